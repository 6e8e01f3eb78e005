// The child-order pass's shortcut (child_order.h) changes nothing, its
// epoch comes round, and the pass follows its rule.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

// The child-order pass skips its first phase while the path from list_start
// is known to be all left, and mends only what changed while one change is
// known; without the shortcut the model must come out the same (but for
// what the shortcut itself keeps), after every first occurrence, where the
// path changes most, and at the end.
TEST(ChildOrderShortcut, ChildOrderShortcutChangesNothing) {
    std::mt19937 rng(5);
    std::vector<Bytes> inputs = sample_inputs();
    inputs.push_back(generated(rng, 256, 60000, false));
    for (const Bytes& input : inputs) {
        // Both runs use `model`, so that the links of the snapshots and of
        // the model compare as they are.
        std::vector<size_t> checkpoints;
        std::vector<std::unique_ptr<CodeModel>> snapshots;
        model_init(model);
        ASSERT_TRUE(model.child_order_shortcut);
        for (size_t i = 0; i < input.size(); ++i) {
            bool first = model.unseen_count != 0 && !model.seen[input[i]];
            update_symbol_reference(model, input[i]);
            if (first || i + 1 == input.size()) {
                checkpoints.push_back(i);
                snapshots.push_back(std::make_unique<CodeModel>(model));
            }
        }
        model_init(model);
        model.child_order_shortcut = false;
        size_t next = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol_reference(model, input[i]);
            if (next < checkpoints.size() && checkpoints[next] == i) {
                ASSERT_EQ(model.fault.code, VOREK_OK) << model.fault.text;
                ASSERT_TRUE(vt::same_up_to_path_notes(*snapshots[next], model))
                    << "after byte " << i << " of an input of " << input.size();
                ++next;
            }
        }
    }
}

// The pass's marks are 32-bit epochs, and a stream long enough makes the
// epoch come round to values that marks left long ago still hold, the 0 of
// every node never on the path since model_init among them.  Started a few
// whole walks before it comes round, the pass leaves the same models as
// from 0, the epoch having passed 0.
TEST(ChildOrderShortcut, ChildOrderEpochComesRound) {
    std::mt19937 rng(11);
    const Bytes input = generated(rng, 256, 60000, false);
    // Both runs use `model`, so that the links of the snapshots and of the
    // model compare as they are.
    std::vector<std::unique_ptr<CodeModel>> snapshots;
    model_init(model);
    for (size_t i = 0; i < input.size(); ++i) {
        update_symbol(model, input[i]);
        if (i % 256 == 0) snapshots.push_back(std::make_unique<CodeModel>(model));
    }
    for (uint32_t before_end : {1u, 2u, 7u, 40u}) {
        model_init(model);
        model.left_path.epoch = 0u - before_end;
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(model, input[i]);
            if (i % 256 != 0) continue;
            ASSERT_TRUE(vt::same_up_to_path_notes(*snapshots[i / 256], model))
                << "after byte " << i << ", " << before_end << " walks before the epoch comes round";
        }
        EXPECT_LT(model.left_path.epoch, 1000u) << "the epoch did not come round";
    }
}

// The child-order pass against its rule written out plainly, at every
// internal node of models reached by varied inputs: the walk from
// list_start makes each node on the way its parent's left child, then the
// node's children are exchanged when the right depth of the right one
// exceeds the left depth of the left one, or when that left depth is not 0
// and the right one's index is lower.
void plain_child_order(CodeModel& m, Node* node) {
    for (Node* x = m.list_start; x; x = x->parent) {
        Node* p = x->parent;
        if (p && links(p).left != x) {
            links(p).right = links(p).left;
            links(p).left = x;
        }
    }
    Node* r = links(node).right;
    Node* l = links(node).left;
    if (!r || !l) return;
    int rs = 0, ls = 0;
    for (const Node* n = r; links(n).right; n = links(n).right) ++rs;
    for (const Node* n = l; links(n).left; n = links(n).left) ++ls;
    if (rs > ls || (ls != 0 && node_index(m, r) < node_index(m, l))) {
        links(node).left = r;
        links(node).right = l;
    }
}

TEST(ChildOrderShortcut, ChildOrderMatchesItsRule) {
    auto base = std::make_unique<CodeModel>();
    auto fast = std::make_unique<CodeModel>();
    auto plain = std::make_unique<CodeModel>();
    std::mt19937 rng(77);
    int exchanged = 0, kept = 0;
    models_along_inputs(*base, rng, 64, [&](size_t i) {
        for (int k = 0; k < 255; ++k) {
            copy_model(*fast, *base);
            copy_model(*plain, *base);
            order_children(*fast, &fast->nodes[k]);
            plain_child_order(*plain, &plain->nodes[k]);
            ASSERT_TRUE(same_model(*fast, *plain)) << "node " << k << " after byte " << i;
            (node_index(*fast, links(&fast->nodes[k]).left) == node_index(*base, links(&base->nodes[k]).left)
                 ? kept
                 : exchanged) += 1;
        }
    });
    // Both outcomes are seen often.
    EXPECT_GT(exchanged, 1000);
    EXPECT_GT(kept, 1000);
}

}  // namespace
