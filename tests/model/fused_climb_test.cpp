// The fused climb (fused_update.h): its room test, and two increments or
// nothing.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "model/fused_update.h"
#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

// fused_room, one comparison with room for all rounds and the parent asked
// about only where that fails, against the limit chosen first, for every
// room around both limits, with the next as the parent and as another node.
template <int64_t Amount, int Rounds>
void check_fused_room() {
    constexpr int64_t total = Amount * Rounds;
    Node parent{}, other{};
    int passed = 0, narrow = 0;
    for (int64_t w : {int64_t{1}, int64_t{512}, int64_t{1024}, int64_t{777777}}) {
        for (int64_t room = -2; room <= total + 2; ++room) {
            for (Node* nx : {&parent, &other}) {
                nx->weight = w + room;
                bool chosen = nx->weight > w + (nx == &parent ? Amount : total);
                ASSERT_EQ((fused_room<Amount, Rounds>(nx, &parent, w)), chosen)
                    << "weight " << w << ", room " << room << (nx == &parent ? ", next the parent" : "");
                passed += chosen;
                narrow += chosen && room <= total;
            }
        }
    }
    EXPECT_GT(passed, 0);
    EXPECT_EQ(narrow, 4 * static_cast<int>(total - Amount));
}

TEST(FusedClimb, FusedRoomIsTheLimitOfItsNext) {
    check_fused_room<512, 2>();
    check_fused_room<512, 1>();
    check_fused_room<3, 4>();
}

// The fused climb of a repeated byte against the two increments it stands
// for, from models reached by varied inputs: where it passes, the model is
// the one two increment_weight(leaf, 512) leave, and it has visited the
// path from the leaf up, the root aside; where it stops, at the leaf or
// above, the model is as it was.
TEST(FusedClimb, FusedClimbIsTwoIncrementsOrNothing) {
    auto base = std::make_unique<CodeModel>();
    auto fused = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    int passed = 0, stopped_at_leaf = 0, stopped_above = 0;
    for (const Bytes& input : inputs()) {
        model_init(*base);
        for (size_t i = 0; i < input.size(); ++i) {
            const int c = input[i];
            if (base->unseen_count != 0 && base->seen[c]) {
                copy_model(*fused, *base);
                std::vector<int> visited, path;
                Node* stop = fused_climb<512, 2, true>(*fused, fused->leaf_of[c], [&](const Node* n, const Node* p) {
                    EXPECT_EQ(n->parent, p);
                    visited.push_back(node_index(*fused, n));
                });
                if (!stop) {
                    copy_model(*reference, *base);
                    increment_weight(*reference, reference->leaf_of[c], 512);
                    increment_weight(*reference, reference->leaf_of[c], 512);
                    ASSERT_TRUE(same_model(*fused, *reference)) << "byte " << i << " of an input of " << input.size();
                    for (const Node* n = base->leaf_of[c]; n->parent; n = n->parent) path.push_back(node_index(*base, n));
                    ASSERT_EQ(visited, path) << "byte " << i << " of an input of " << input.size();
                    ++passed;
                } else {
                    ASSERT_TRUE(same_model(*fused, *base)) << "byte " << i << " of an input of " << input.size();
                    (stop == fused->leaf_of[c] ? stopped_at_leaf : stopped_above) += 1;
                }
            }
            update_symbol_reference(*base, c);
        }
    }
    EXPECT_GT(passed, 1000);
    EXPECT_GT(stopped_at_leaf, 10);
    EXPECT_GT(stopped_above, 10);
}

}  // namespace
