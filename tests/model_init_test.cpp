// The state model_init builds: the balanced tree, the weight list, its nine
// blocks with their cells, and the head-cell free list.
#include <cstring>
#include <memory>

#include "test_support.h"

namespace {

// model_init must give the same state whether the model is fresh or worn.
class ModelInit : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        model_init(model);
        if (GetParam()) {
            for (int c : {120, 121, 120, 0, 255, 121}) update_symbol(model, c);
            // What else a model carries from its use: the shortcut turned
            // off, a depth printed, a fault.
            model.child_order_shortcut = false;
            model.path_bits = 42;
            set_fault(model.fault, VOREK_E_SHAPE, " magor error \n");
            model_init(model);
        }
    }
};

INSTANTIATE_TEST_SUITE_P(FreshAndWorn, ModelInit, ::testing::Bool());

TEST_P(ModelInit, CodeWordOfByteIs255MinusByte) {
    struct Case {
        int byte;
        const char* code;
    };
    for (Case c : {Case{0, "11111111"}, Case{1, "11111110"}, Case{127, "10000000"}, Case{128, "01111111"},
                   Case{255, "00000000"}})
        EXPECT_EQ(vt::code_word(c.byte), c.code) << "byte " << c.byte;
    for (int b = 0; b < 256; ++b) EXPECT_EQ(vt::code_word(b), vt::binary(255 - b, 8)) << "byte " << b;
}

TEST_P(ModelInit, TreeIsBalancedOverTheIndices) {
    EXPECT_EQ(model.root, &model.nodes[0]);
    EXPECT_EQ(model.root->parent, nullptr);
    for (int p = 0; p < 255; ++p) {
        EXPECT_EQ(links(&model.nodes[p]).left, &model.nodes[2 * p + 2]) << p;
        EXPECT_EQ(links(&model.nodes[p]).right, &model.nodes[2 * p + 1]) << p;
        EXPECT_EQ(links(&model.nodes[p]).symbol, 256) << p;
    }
    for (int b = 0; b < 256; ++b) {
        const Node* leaf = &model.nodes[255 + b];
        EXPECT_EQ(model.leaf_of[b], leaf);
        EXPECT_EQ(links(leaf).symbol, b);
        EXPECT_EQ(links(leaf).left, nullptr);
        EXPECT_EQ(links(leaf).right, nullptr);
    }
    EXPECT_TRUE(vt::model_is_consistent());
}

TEST_P(ModelInit, ListRunsFromByte255DownTheIndicesToTheRoot) {
    EXPECT_EQ(model.list_start, &model.nodes[510]);
    EXPECT_EQ(model.nodes[510].prev, nullptr);
    int expected = 510, count = 0;
    for (const Node* n = model.list_start; n; n = n->next, --expected, ++count) {
        ASSERT_EQ(n, &model.nodes[expected]);
        if (n->next) {
            EXPECT_EQ(n->next->prev, n);
        }
    }
    EXPECT_EQ(count, 511);
    EXPECT_EQ(model.root->next, nullptr);
}

TEST_P(ModelInit, NineBlocksOneCellEach) {
    struct Block {
        int low, high;
        int64_t weight;
    };
    const Block blocks[] = {{255, 510, 1}, {127, 254, 2}, {63, 126, 4}, {31, 62, 8},  {15, 30, 16},
                            {7, 14, 32},   {3, 6, 64},    {1, 2, 128},  {0, 0, 256}};
    for (int k = 0; k < 9; ++k) {
        const Block& b = blocks[k];
        SCOPED_TRACE(::testing::Message() << "block of weight " << b.weight);
        // The k-th pool cell is the block's and names its lowest index.
        EXPECT_EQ(model.cell_pool[k].node, &model.nodes[b.low]);
        for (int i = b.low; i <= b.high; ++i) {
            EXPECT_EQ(model.nodes[i].weight, b.weight) << i;
            EXPECT_EQ(links(&model.nodes[i]).head, &model.cell_pool[k]) << i;
        }
    }
    EXPECT_EQ(model.root->weight, 256);
    EXPECT_EQ(model.cell_pool_pos, 9);
    EXPECT_EQ(model.free_cells, nullptr);
}

TEST_P(ModelInit, NothingSeenYet) {
    EXPECT_EQ(model.unseen_count, 256);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(model.seen[b], 0) << b;
    EXPECT_EQ(model.path_bits, 0);
    EXPECT_TRUE(model.child_order_shortcut);
    EXPECT_EQ(model.fault.code, VOREK_OK);
    EXPECT_STREQ(model.fault.text, "");
}

// model_init writes each node's fields and clears only the rest, so its
// bytes must not depend on what the memory held: over memory filled with
// one pattern and over memory filled with another, the same bytes.
TEST(ModelInitBytes, SameWhateverTheMemoryHeld) {
    auto a = std::make_unique<CodeModel>();
    auto b = std::make_unique<CodeModel>();
    std::memset(static_cast<void*>(a.get()), 0x00, sizeof(CodeModel));
    std::memset(static_cast<void*>(b.get()), 0xA5, sizeof(CodeModel));
    model_init(*a);
    model_init(*b);
    // The links point into each model, so they are compared as indices.
    for (int i = 0; i < kNodeCount; ++i) {
        const Node& x = a->nodes[i];
        const Node& y = b->nodes[i];
        auto index = [](const CodeModel& m, const Node* n) { return n ? node_index(m, n) : -1; };
        EXPECT_EQ(x.weight, y.weight) << "node " << i;
        EXPECT_EQ(links(&x).symbol, links(&y).symbol) << "node " << i;
        EXPECT_EQ(links(&x).path_mark, links(&y).path_mark) << "node " << i;
        EXPECT_EQ(index(*a, links(&x).left), index(*b, links(&y).left)) << "node " << i;
        EXPECT_EQ(index(*a, links(&x).right), index(*b, links(&y).right)) << "node " << i;
        EXPECT_EQ(index(*a, x.parent), index(*b, y.parent)) << "node " << i;
        EXPECT_EQ(index(*a, x.next), index(*b, y.next)) << "node " << i;
        EXPECT_EQ(index(*a, x.prev), index(*b, y.prev)) << "node " << i;
        EXPECT_EQ(links(&x).head - a->cell_pool, links(&y).head - b->cell_pool) << "node " << i;
    }
    // Past the nodes, the bytes that are not links: each cell in use names
    // a node, so the pool is compared as the nodes it names.
    for (int c = 0; c < a->cell_pool_pos; ++c)
        EXPECT_EQ(node_index(*a, a->cell_pool[c].node), node_index(*b, b->cell_pool[c].node)) << "cell " << c;
    EXPECT_EQ(a->cell_pool_pos, b->cell_pool_pos);
    EXPECT_EQ(std::memcmp(a->table_slot, b->table_slot, sizeof a->table_slot), 0);
    EXPECT_EQ(std::memcmp(a->table_depth, b->table_depth, sizeof a->table_depth), 0);
    EXPECT_EQ(a->keep_table, b->keep_table);
    EXPECT_EQ(std::memcmp(a->seen, b->seen, sizeof a->seen), 0);
    EXPECT_EQ(a->left_path.holds, b->left_path.holds);
    EXPECT_EQ(a->left_path.epoch, b->left_path.epoch);
    EXPECT_EQ(b->left_path.start, nullptr);
    EXPECT_EQ(b->free_cells, nullptr);
    for (int c = a->cell_pool_pos; c < kCellPoolSize; ++c)
        EXPECT_EQ(b->cell_pool[c].node, nullptr) << "unused cell " << c << " left as the memory held it";
}

TEST(HeadCells, ReleasedCellsComeBackLastInFirstOut) {
    model_init(model);
    HeadCell* a = alloc_head_cell(model);
    HeadCell* b = alloc_head_cell(model);
    // An empty free list takes the next pool cell.
    EXPECT_EQ(a, &model.cell_pool[9]);
    EXPECT_EQ(b, &model.cell_pool[10]);
    EXPECT_EQ(model.cell_pool_pos, 11);
    release_head_cell(model, a);
    release_head_cell(model, b);
    EXPECT_EQ(alloc_head_cell(model), b);
    EXPECT_EQ(alloc_head_cell(model), a);
    EXPECT_EQ(model.free_cells, nullptr);
    EXPECT_EQ(alloc_head_cell(model), &model.cell_pool[11]);
    EXPECT_EQ(model.fault.code, VOREK_OK);
}

// No consistent model uses up the pool; a broken one gets a spare cell to
// write to, and the fault.
TEST(HeadCells, EmptyPoolIsAFailedCheck) {
    model_init(model);
    model.cell_pool_pos = kCellPoolSize;
    EXPECT_EQ(alloc_head_cell(model), &model.spare_cell);
    EXPECT_TRUE(vt::has_failed_check(model.fault, "model.h", "cell_pool_pos < kCellPoolSize"));
    EXPECT_EQ(model.cell_pool_pos, kCellPoolSize);
    // A released cell still comes back first.
    release_head_cell(model, &model.cell_pool[3]);
    EXPECT_EQ(alloc_head_cell(model), &model.cell_pool[3]);
}

}  // namespace
