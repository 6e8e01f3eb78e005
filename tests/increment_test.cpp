// increment_weight from the state right after model_init: which nodes move,
// which cells blocks keep, and the order check.
#include <cstring>
#include <map>
#include <random>

#include "messages.h"
#include "test_support.h"

namespace {

class Increment : public ::testing::Test {
protected:
    void SetUp() override { model_init(model); }
};

TEST_F(Increment, HeadOfLeafBlockMovesNothing) {
    increment_weight(model, model.leaf_of[0], 1);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(vt::code_word(b), vt::binary(255 - b, 8)) << b;

    const Node* nodes = model.nodes;
    // The leaf block, now 255 leaves, names byte 1's leaf.
    EXPECT_EQ(model.cell_pool[0].node, &nodes[256]);
    EXPECT_EQ(links(&nodes[256]).head, &model.cell_pool[0]);
    // Byte 0's leaf joins the depth-7 block, whose cell now names nodes[128].
    EXPECT_EQ(nodes[255].weight, 2);
    EXPECT_EQ(links(&nodes[255]).head, &model.cell_pool[1]);
    EXPECT_EQ(model.cell_pool[1].node, &nodes[128]);
    // Each ancestor opens a block of its own with a new cell.
    struct Opened {
        int index;
        int64_t weight;
    };
    int pool_pos = 9;
    for (Opened o : {Opened{127, 3}, Opened{63, 5}, Opened{31, 9}, Opened{15, 17}, Opened{7, 33}, Opened{3, 65},
                     Opened{1, 129}}) {
        SCOPED_TRACE(o.index);
        EXPECT_EQ(nodes[o.index].weight, o.weight);
        EXPECT_EQ(links(&nodes[o.index]).head, &model.cell_pool[pool_pos++]);
        EXPECT_EQ(links(&nodes[o.index]).head->node, &nodes[o.index]);
    }
    EXPECT_EQ(model.cell_pool_pos, 9 + 7);
    // The root's cell goes back to the free list and is taken again at once.
    EXPECT_EQ(links(model.root).head, &model.cell_pool[8]);
    EXPECT_EQ(model.free_cells, nullptr);
    EXPECT_EQ(model.root->weight, 257);
    EXPECT_EQ(model.list_start, &nodes[510]);
    EXPECT_TRUE(vt::model_is_consistent());
}

// One increment of 1 on a leaf; the code words named afterwards.
struct MoveCase {
    int byte;
    std::map<int, std::string> codes;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << "byte " << c.byte; }

class IncrementMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(IncrementMoves, CodeWordsAfterwards) {
    model_init(model);
    increment_weight(model, model.leaf_of[GetParam().byte], 1);
    for (const auto& [byte, code] : GetParam().codes) EXPECT_EQ(vt::code_word(byte), code) << "byte " << byte;
    EXPECT_EQ(model.leaf_of[GetParam().byte]->weight, 2);
    EXPECT_EQ(model.root->weight, 257);
    EXPECT_TRUE(vt::model_is_consistent());
}

INSTANTIATE_TEST_SUITE_P(FromInit, IncrementMoves,
                         ::testing::Values(
                             // Siblings: byte 1 and the block head, byte 0.
                             MoveCase{1, {{0, "11111110"}, {1, "11111111"}}},
                             MoveCase{65, {{65, "11111111"}, {0, "10111110"}}},
                             // The child-order walk puts list_start's leaf back on the all-left path.
                             MoveCase{255, {{255, "00000000"}, {0, "10000000"}, {1, "00000001"}}}));

TEST_F(Increment, ListStartIsNotMovedAlong) {
    increment_weight(model, model.leaf_of[255], 1);
    EXPECT_EQ(model.list_start, model.leaf_of[255]);
    EXPECT_NE(model.list_start->prev, nullptr);
    EXPECT_EQ(vt::first_in_list(), model.leaf_of[0]);
}

TEST_F(Increment, NoneDoesNothing) {
    static CodeModel before;
    before = model;
    increment_weight(model, nullptr, 1);
    EXPECT_EQ(std::memcmp(&before, &model, sizeof model), 0);
}

// Steps of 1 on leaves never fail the order check, whichever leaf.
TEST_F(Increment, StepsOfOneKeepEveryInvariant) {
    for (int b = 0; b < 256; ++b) {
        model_init(model);
        increment_weight(model, model.leaf_of[b], 1);
        ASSERT_TRUE(vt::model_is_consistent()) << "byte " << b;
        EXPECT_EQ(model.root->weight, 257) << "byte " << b;
    }
    model_init(model);
    std::mt19937 rng(1);
    for (int step = 1; step <= 3000; ++step) {
        increment_weight(model, model.leaf_of[rng() % 256], 1);
        if (step % 100 == 0) {
            ASSERT_TRUE(vt::model_is_consistent()) << "step " << step;
        }
    }
    EXPECT_EQ(model.root->weight, 256 + 3000);
}

// The order check: from the initial state, 512 on byte 0's leaf (the head
// of the leaf block, so nothing moves first) would make it heavier than
// the node after it.  The leaf keeps the new weight, and the increment
// stops there: no ancestor gains anything.
TEST(IncrementFault, StepPastTheNextWeightIsRecordedAndStops) {
    model_init(model);
    increment_weight(model, model.leaf_of[0], 512);
    EXPECT_TRUE(vt::has_fault(model.fault, VOREK_E_ORDER, " *** errir \n 2 201 200\n"));
    // The tools print it on standard output and exit with status 8.
    EXPECT_TRUE(report_of(model.fault.code).on_stdout);
    EXPECT_EQ(report_of(model.fault.code).status, 8);
    EXPECT_EQ(model.leaf_of[0]->weight, 0x201);
    EXPECT_EQ(model.leaf_of[0]->parent->weight, 2);
    EXPECT_EQ(model.root->weight, 256);
    EXPECT_EQ(model.nodes[254].weight, 2);
}

}  // namespace
