// The increment climb (increment_climb.h) against increment_weight: its
// counted and balanced forms, the exchange at a block's end, the first
// settle without branches, and the coders' choice between the forms.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "model/increment_climb.h"
#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

// Once every value is seen, both coders settle the climb's first node
// without branches through the windows after random bytes and with them
// after skewed ones; the streams are the reference writer's and decode
// to the input either way.
TEST(Climb, ClimbsChooseTheirSettleByTheInput) {
#ifdef VOREK_SMALL_BUFFERS
    GTEST_SKIP() << "the small-buffer build decodes through the checked path";
#endif
    std::mt19937 rng(43);
    const Bytes input = cat({random_bytes(rng, 100000), skewed_bytes(rng, 100000, 256), random_bytes(rng, 100000)});
    // The choice in force at each thousand bytes of input.
    std::vector<bool> encoder_choices, decoder_choices;
    vt::Encoder e = vt::new_encoder();
    for (size_t pos = 0; pos < input.size(); pos += 1000) {
        ASSERT_EQ(encode_bytes(*e, &input[pos], 1000), 1000u);
        encoder_choices.push_back(e->branch_free);
        unsigned char out[4096];
        while (drain_code_buffer(e->writer, out, sizeof out) != 0) {
        }
    }
    vt::Compressed c = vt::compress_bytes(input);
    ASSERT_TRUE(c.stream == vt::compress_reference_bytes(input).stream);
    vt::Decoder d = vt::new_decoder();
    Bytes out(input.size() + 1);
    vorek_output o{out.data(), out.size(), 0};
    for (size_t pos = 0; pos < c.stream.size(); pos += 100) {
        vorek_input in{c.stream.data() + pos, std::min<size_t>(100, c.stream.size() - pos), 0};
        ASSERT_EQ(vorek_decode(d.get(), &in, &o), VOREK_OK);
        while (decoder_choices.size() < o.pos / 1000) decoder_choices.push_back(d->table.branch_free);
    }
    ASSERT_EQ(vorek_decode_end(d.get(), &o), VOREK_OK);
    ASSERT_TRUE(Bytes(out.begin(), out.begin() + static_cast<long>(o.pos)) == input);
    // In thousands of bytes: 0 to 100 random, 100 to 200 skewed, 200 on random
    // again; early in the skewed part the tree still changes often.
    for (const std::vector<bool>* choices : {&encoder_choices, &decoder_choices}) {
        const std::vector<bool>& v = *choices;
        ASSERT_GE(v.size(), 290u);
        for (size_t k = 20; k < 95; ++k) EXPECT_TRUE(v[k]) << k;
        for (size_t k = 140; k < 195; ++k) EXPECT_FALSE(v[k]) << k;
        for (size_t k = 230; k < 290; ++k) EXPECT_TRUE(v[k]) << k;
    }
}

// The climbs that count the nodes to the root from the leaf's depth,
// against those that test each node for the root: from every leaf of
// models along the inputs, the same node stops a fused climb, the same
// nodes are visited, and each climb leaves the same model, moves and
// faults alike.  The same for the climb that settles its first node by
// selects, which takes a leaf at depth 8 up unrolled: such climbs that
// stop above the leaf at a node that moves are counted.
TEST(Climb, CountedClimbsAreTheClimbs) {
    auto base = std::make_unique<CodeModel>();
    auto counted = std::make_unique<CodeModel>();
    auto tested = std::make_unique<CodeModel>();
    std::mt19937 rng(41);
    int fused = 0, moved = 0, depth_one = 0, balanced = 0, balanced_moved_above = 0;
    // A climb's visit that lists the nodes it passes, by their index in m.
    auto listing = [](const CodeModel& m, std::vector<int>& seen) {
        return [&m, &seen](const Node* n, const Node*) { seen.push_back(node_index(m, n)); };
    };
    models_along_inputs(*base, rng, 64, [&](size_t i) {
        for (int c = 0; c < 256; ++c) {
            size_t depth = 0;
            for (const Node* n = base->leaf_of[c]; n->parent; n = n->parent) ++depth;
            depth_one += depth == 1;
            std::vector<int> seen_counted, seen_tested;
            if (base->unseen_count != 0 && base->seen[c]) {
                copy_model(*counted, *base);
                copy_model(*tested, *base);
                Node* a =
                    fused_climb<512, 2, true, true>(*counted, counted->leaf_of[c], listing(*counted, seen_counted), depth);
                Node* b = fused_climb<512, 2, true>(*tested, tested->leaf_of[c], listing(*tested, seen_tested));
                ASSERT_EQ(index_of(*counted, a), index_of(*tested, b)) << "byte " << c << " after byte " << i;
                ASSERT_EQ(seen_counted, seen_tested) << "byte " << c << " after byte " << i;
                ASSERT_TRUE(same_model(*counted, *tested)) << "byte " << c << " after byte " << i;
                ++fused;
            }
            copy_model(*counted, *base);
            copy_model(*tested, *base);
            seen_counted.clear();
            seen_tested.clear();
            auto none = [](const Node*) {};
            const bool a =
                increment_climb<1024, true>(*counted, counted->leaf_of[c], listing(*counted, seen_counted), none, depth);
            const bool b = increment_climb<1024>(*tested, tested->leaf_of[c], listing(*tested, seen_tested), none);
            ASSERT_EQ(a, b) << "byte " << c << " after byte " << i;
            ASSERT_EQ(seen_counted, seen_tested) << "byte " << c << " after byte " << i;
            ASSERT_TRUE(same_model(*counted, *tested)) << "byte " << c << " after byte " << i;
            moved += counted->tree_changes != base->tree_changes;

            copy_model(*counted, *base);
            seen_counted.clear();
            const bool selects =
                increment_climb<1024, true, true>(*counted, counted->leaf_of[c], listing(*counted, seen_counted), none, depth);
            ASSERT_EQ(selects, b) << "byte " << c << " after byte " << i;
            ASSERT_EQ(seen_counted, seen_tested) << "byte " << c << " after byte " << i;
            ASSERT_TRUE(same_model(*counted, *tested)) << "byte " << c << " after byte " << i;
            if (depth == kBalancedDepth) {
                ++balanced;
                const Node* leaf = base->leaf_of[c];
                balanced_moved_above += leaf->next->weight != leaf->weight && counted->tree_changes != base->tree_changes;
            }
        }
    });
    EXPECT_GT(fused, 1000);
    EXPECT_GT(moved, 1000);
    EXPECT_GT(depth_one, 0);
    EXPECT_GT(balanced, 1000);
    EXPECT_GT(balanced_moved_above, 10);
}

// The climb's exchange of a node with the last node of its block, against
// swap_subtrees and exchange_list_positions: at every node whose next has
// its weight, in models along the inputs, with the code table kept and
// not.  The last node is often the node's list neighbour
// and often not, and now and then its sibling; what is known of the left
// path comes out the same, and often changes; while it is known, the last
// node is often a leaf, which the climb tells from the path's start by its
// place.
TEST(Climb, MoveToBlockEndIsTheExchange) {
    auto base = std::make_unique<CodeModel>();
    auto fast = std::make_unique<CodeModel>();
    auto plain = std::make_unique<CodeModel>();
    std::mt19937 rng(31);
    int neighbours = 0, siblings = 0, apart = 0, path_touched = 0, leaf_ends = 0;
    models_along_inputs(*base, rng, 256, [&](size_t i) {
        base->keep_table = rng() % 2 == 0;
        if (base->keep_table) table_build(*base);
        for (int k = 1; k < kNodeCount; ++k) {
            const Node& n = base->nodes[k];
            if (!n.next || n.next->weight != n.weight) continue;
            copy_model(*fast, *base);
            copy_model(*plain, *base);
            // Both forms of the note: by the last node's place (the climbs'
            // move_to_block_end) and by its mark.
            const bool by_place = rng() % 2 == 0;
            Node* moved = &fast->nodes[k];
            ASSERT_TRUE(by_place ? move_to_block_end(*fast, moved) : move_to_block_end_inline<false>(*fast, moved))
                << fast->fault.text;
            Node* pn = &plain->nodes[k];
            Node* h = links(pn).head->node;
            swap_subtrees(*plain, h, pn);
            exchange_list_positions(h, pn);
            ASSERT_TRUE(same_model(*fast, *plain)) << "node " << k << " after byte " << i;
            const LeftPath& fl = fast->left_path;
            const LeftPath& pl = plain->left_path;
            ASSERT_TRUE(fl.holds == pl.holds && fl.change == pl.change && index_of(*fast, fl.clean) == index_of(*plain, pl.clean) &&
                        index_of(*fast, fl.changed) == index_of(*plain, pl.changed) &&
                        index_of(*fast, fl.old_parent) == index_of(*plain, pl.old_parent))
                << "what is known of the left path, node " << k << " after byte " << i;
            if (base->keep_table) {
                ASSERT_TRUE(table_follows_tree(*fast)) << "node " << k << " after byte " << i;
                ASSERT_TRUE(table_follows_tree(*plain)) << "node " << k << " after byte " << i;
            }
            const Node* bh = links(&base->nodes[k]).head->node;
            (bh == n.next ? neighbours : apart) += 1;
            siblings += bh->parent == n.parent;
            path_touched += base->left_path.holds && (!pl.holds || pl.change != base->left_path.change);
            leaf_ends += by_place && base->left_path.holds && is_leaf_record(*base, bh);
        }
    });
    EXPECT_GT(neighbours, 1000);
    EXPECT_GT(apart, 1000);
    EXPECT_GT(siblings, 100);
    EXPECT_GT(path_touched, 100);
    EXPECT_GT(leaf_ends, 1000);
}

// increment_climb from every node below the root, against
// increment_weight, from the models that varied inputs reach: the first
// node's settle, by branches and, with `BranchFree`, by selects, in each of
// its cases (alone or not, joining its next's block or not), with and
// without a prev, with an empty free list, and where the order check fails;
// and that of a first node that moves, joining the block after its new
// place or not.  SettleCases counts the cases seen.
struct SettleCases {
    int64_t alone_joins = 0, alone_only = 0, shared_joins = 0, shared_only = 0, no_prev = 0, empty_free = 0, fails = 0,
            moved_joins = 0, moved_only = 0;
};

template <int64_t Amount, bool BranchFree>
void check_climb_from_every_node(SettleCases& seen) {
    auto base = std::make_unique<CodeModel>();
    auto fast = std::make_unique<CodeModel>();
    auto plain = std::make_unique<CodeModel>();
    std::mt19937 rng(37);
    models_along_inputs(*base, rng, 128, [&](size_t i) {
        for (int k = 0; k < kNodeCount; ++k) {
            const Node& n = base->nodes[k];
            if (!n.next) continue;
            const int64_t room = n.next->weight - n.weight;
            // Moves are many and each dear to check: one in eight.
            if (room == 0 && rng() % 8 != 0) continue;
            copy_model(*fast, *base);
            copy_model(*plain, *base);
            auto nothing = [](const Node*, const Node*) {};
            auto none = [](const Node*) {};
            const bool ok = increment_climb<Amount, false, BranchFree>(*fast, &fast->nodes[k], nothing, none);
            increment_weight(*plain, &plain->nodes[k], static_cast<int32_t>(Amount));
            ASSERT_EQ(ok, !failed(plain->fault)) << "node " << k << " after byte " << i;
            ASSERT_TRUE(same_model(*fast, *plain)) << "node " << k << " after byte " << i;
            if (room == 0) {
                // It moves to the end of its block, before the node after the block.
                const int64_t room_after = links(&n).head->node->next->weight - n.weight;
                if (room_after >= Amount) (room_after == Amount ? seen.moved_joins : seen.moved_only) += 1;
                continue;
            }
            if (room < Amount) {
                ++seen.fails;
                continue;
            }
            const bool alone = !n.prev || n.prev->weight != n.weight;
            const bool joins = room == Amount;
            (alone ? (joins ? seen.alone_joins : seen.alone_only) : (joins ? seen.shared_joins : seen.shared_only)) += 1;
            seen.no_prev += !n.prev;
            seen.empty_free += !base->free_cells;
        }
    });
}

TEST(Climb, ClimbsFirstSettleMatchesIncrement) {
    using Check = void (*)(SettleCases&);
    // Increments of 1024 and of 1, the first node settled by branches and
    // by selects.
    const Check checks[] = {check_climb_from_every_node<1024, false>, check_climb_from_every_node<1024, true>,
                            check_climb_from_every_node<1, false>, check_climb_from_every_node<1, true>};
    SettleCases seen;
    for (Check check : checks) check(seen);
    EXPECT_GT(seen.moved_joins, 100);
    EXPECT_GT(seen.moved_only, 100);
    EXPECT_GT(seen.alone_joins, 100);
    EXPECT_GT(seen.alone_only, 100);
    EXPECT_GT(seen.shared_joins, 100);
    EXPECT_GT(seen.shared_only, 100);
    EXPECT_GT(seen.no_prev, 10);
    EXPECT_GT(seen.empty_free, 10);
    EXPECT_GT(seen.fails, 100);
}

}  // namespace
