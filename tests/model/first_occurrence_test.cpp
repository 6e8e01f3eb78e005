// The first occurrences' shortcuts: a seen leaf is never first in the
// list while values are unseen, and the runs held back above a node are
// the increments one by one.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "model/climb_below.h"
#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

// While a value is unseen, every seen leaf weighs at least 1024 and every
// unseen one at most 512 plus the count of first occurrences so far, so
// the first node of the list, which weighs least, is never a seen leaf:
// fused_climb with LeafHasPrev reads a seen leaf's prev without a test.
// Checked after every byte of varied inputs, the inputs with every value
// among them.
TEST(FirstOccurrence, SeenLeafIsNeverFirstWhileValuesAreUnseen) {
    auto m = std::make_unique<CodeModel>();
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    long checked = 0;
    int64_t heaviest_unseen = 0;
    for (const Bytes& input : all) {
        model_init(*m);
        for (size_t i = 0; i < input.size() && m->unseen_count != 0; ++i) {
            update_symbol(*m, input[i]);
            if (m->unseen_count == 0) break;
            const int64_t first_occurrences = 256 - m->unseen_count;
            const Node* first = m->list_start;
            while (first->prev) first = first->prev;
            for (int c = 0; c < 256; ++c) {
                const Node* leaf = m->leaf_of[c];
                if (m->seen[c]) {
                    ASSERT_GE(leaf->weight, 1024) << "byte " << c << " after byte " << i;
                    ASSERT_NE(leaf, first) << "byte " << c << " after byte " << i;
                    ASSERT_NE(leaf->prev, nullptr) << "byte " << c << " after byte " << i;
                    ++checked;
                } else {
                    ASSERT_LE(leaf->weight, 512 + first_occurrences) << "byte " << c << " after byte " << i;
                    heaviest_unseen = std::max(heaviest_unseen, leaf->weight);
                }
            }
        }
    }
    EXPECT_GT(checked, 100000);
    // Top-ups do raise unseen leaves, some far past 1.
    EXPECT_GT(heaviest_unseen, 256);
}

// A run of increments of 1 that holds back the gain of top's ancestors
// (climb_below.h) against as many calls of increment_weight, from the
// models that varied inputs reach, for values not seen yet, from the start
// of their ramp and from within it.  The run ends early where the path
// would leave top's subtree; both endings are seen often, and so is each
// case of the leaf's own steps, which the run takes with its ancestors'
// gain owed.
TEST(FirstOccurrence, HeldBackRunMatchesIncrements) {
    auto base = std::make_unique<CodeModel>();
    auto fast = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    std::mt19937 rng(41);
    int whole = 0, left_early = 0;
    long beside_one = 0, beside_more = 0, sharing = 0, joining = 0;
    for (const Bytes& input : inputs()) {
        model_init(*base);
        for (size_t i = 0; i <= input.size() && base->unseen_count > 0; ++i) {
            if (i > 0) update_symbol(*base, input[i - 1]);
            if (base->unseen_count == 0 || rng() % 4 != 0) continue;
            int b;
            do b = static_cast<int>(rng() % 256);
            while (base->seen[b]);
            copy_model(*fast, *base);
            copy_model(*reference, *base);
            Node* leaf = fast->leaf_of[b];
            for (unsigned r = rng() % 2 ? rng() % 400 : 0; r > 0 && leaf->weight <= 511; --r) {
                increment_weight(*fast, leaf, 1);
                increment_weight(*reference, reference->leaf_of[b], 1);
            }
            if (leaf->weight > 511) continue;
            const int64_t left = 512 - leaf->weight;
            Node* top = held_back_top(leaf, left);
            if (!top) continue;
            ASSERT_NE(top, fast->root);
            // The top passes for the rest of the ramp.
            const int64_t run = left;
            ASSERT_EQ(unit_steps(top, nullptr, left), run);
            const int64_t before = leaf->weight;
            ASSERT_TRUE(climb_run_below(*fast, leaf, top, run)) << fast->fault.text;
            const int64_t steps = leaf->weight - before;
            ASSERT_GE(steps, 1);
            ASSERT_LE(steps, run);
            // What the leaf's own steps meet along the run: its parent as
            // its next (beside a sibling of 1 or heavier), a prev of its
            // weight, a next one heavier (it joins that block).
            Node* ref_leaf = reference->leaf_of[b];
            for (int64_t k = 0; k < steps; ++k) {
                const Node* nx = ref_leaf->next;
                if (nx == ref_leaf->parent) (nx->weight - ref_leaf->weight == 1 ? beside_one : beside_more) += 1;
                if (!alone_in_block(ref_leaf, ref_leaf->weight)) ++sharing;
                if (nx->weight - ref_leaf->weight == 1) ++joining;
                increment_weight(*reference, ref_leaf, 1);
            }
            ASSERT_TRUE(same_model(*fast, *reference)) << "value " << b << " after byte " << i << ", " << steps
                                                     << " of " << run << " increments";
            (steps < run ? left_early : whole) += 1;
        }
    }
    EXPECT_GT(whole, 1000);
    EXPECT_GT(left_early, 1000);
    // The leaf's own steps (climb_run_below's loop) meet each case often;
    // a sibling of 1 needs an unseen leaf of weight 1, which no input has
    // after its first byte, and is handed to the climb.
    EXPECT_GT(beside_more, 10000);
    EXPECT_GT(sharing, 1000);
    EXPECT_GT(joining, 10000);
}

}  // namespace
