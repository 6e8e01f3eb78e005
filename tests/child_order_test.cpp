// order_children: the walk that puts list_start's node on the all-left path,
// and the comparison of one-sided depths and indices at the given node.
#include <cstddef>
#include <cstring>

#include "messages.h"
#include "test_support.h"

namespace {

TEST(ChildOrder, WalkChangesNothingRightAfterInit) {
    model_init(model);
    static CodeModel before;
    before = model;
    // Both children of nodes[127] are leaves, so the comparison keeps them too.
    order_children(model, &model.nodes[127]);
    // All but the pass's own note of the path it walked.
    EXPECT_TRUE(vt::same_up_to_path_notes(before, model));
}

// With list_start on byte 0's leaf (all right), the walk exchanges the
// children of each of its eight ancestors.  A leaf below the ancestor at
// depth d has bit d flipped, so bit d of a new code word is the old bit d
// XOR "the old bits 0..d-1 were all 1".
TEST(ChildOrder, WalkMakesListStartsPathAllLeft) {
    model_init(model);
    model.list_start = model.leaf_of[0];
    order_children(model, &model.nodes[127]);
    for (int b = 0; b < 256; ++b) {
        std::string old = vt::binary(255 - b, 8), expected;
        bool on_path = true;
        for (char bit : old) {
            expected += (bit == '1') != on_path ? '1' : '0';
            on_path = on_path && bit == '1';
        }
        EXPECT_EQ(vt::code_word(b), expected) << "byte " << b;
    }
    EXPECT_EQ(vt::code_word(0), "00000000");
    EXPECT_TRUE(vt::model_is_consistent());
}

TEST(ChildOrder, IncrementOnListStartsLeafWalksItBack) {
    model_init(model);
    increment_weight(model, model.leaf_of[255], 1);
    // Byte 255's leaf took byte 0's place below nodes[127] ...
    const int path[] = {127, 63, 31, 15, 7, 3, 1, 0};
    const Node* n = model.leaf_of[255];
    for (int index : path) {
        ASSERT_EQ(n->parent, &model.nodes[index]);
        // ... and every node on that path is now a left child.
        EXPECT_EQ(links(n->parent).left, n);
        n = n->parent;
    }
    EXPECT_EQ(vt::code_word(255), "00000000");
    EXPECT_EQ(vt::code_word(0), "10000000");
}

// The comparison alone, on a node whose children are built by hand: L with a
// left chain of ls steps, R with a right chain of rs steps, each also with a
// long chain on its other side that the rule must not look at.
struct Shape {
    int l_index, ls, r_index, rs;
    bool exchanged;
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << "L " << s.l_index << " ls " << s.ls << ", R " << s.r_index << " rs " << s.rs;
}

class ChildComparison : public ::testing::TestWithParam<Shape> {
protected:
    int spare_ = 150;  // indices for chain nodes, clear of those in the table

    Node* node(int i) { return &model.nodes[i]; }

    void chain(Node* from, int length, bool right) {
        for (int k = 0; k < length; ++k) {
            Node* child = node(spare_++);
            child->parent = from;
            (right ? links(from).right : links(from).left) = child;
            from = child;
        }
    }

    void SetUp() override {
        std::memset(&model, 0, sizeof model);
        model.child_order_shortcut = true;
        for (int i = 0; i < kNodeCount; ++i) links(&model.nodes[i]).symbol = i < 255 ? 256 : i - 255;
        // list_start on a lone leaf: the walk has nothing to do.
        model.list_start = node(400);
    }
};

TEST_P(ChildComparison, ExchangesExactlyByTheRule) {
    const Shape& s = GetParam();
    Node* p = node(10);
    Node* l = node(s.l_index);
    Node* r = node(s.r_index);
    links(p).left = l;
    links(p).right = r;
    l->parent = r->parent = p;
    if (s.l_index < 255) {
        chain(l, s.ls, false);
        chain(l, 4, true);
    }
    if (s.r_index < 255) {
        chain(r, s.rs, true);
        chain(r, 4, false);
    }
    order_children(model, p);
    EXPECT_EQ(links(p).left, s.exchanged ? r : l);
    EXPECT_EQ(links(p).right, s.exchanged ? l : r);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChildComparison,
    ::testing::Values(Shape{300, 0, 301, 0, false},  // two leaves
                      Shape{301, 0, 300, 0, false},  // two leaves, right one of lower index
                      Shape{300, 0, 20, 1, true},    // leaf left, internal right
                      Shape{20, 1, 300, 0, false},   // internal left, leaf right
                      Shape{30, 2, 20, 2, true},     // equal depths, right of lower index
                      Shape{20, 2, 30, 2, false},    // equal depths, right of higher index
                      Shape{20, 1, 30, 3, true},     // deeper right chain
                      Shape{30, 3, 20, 1, true},     // shallower right chain, lower index
                      Shape{20, 2, 30, 1, false}));  // shallower right chain, higher index

TEST_F(ChildComparison, MissingChildChangesNothing) {
    Node* p = node(10);
    links(p).left = node(300);
    node(300)->parent = p;
    order_children(model, p);
    EXPECT_EQ(links(p).left, node(300));
    EXPECT_EQ(links(p).right, nullptr);
}

// Only a corrupt, cyclic parent chain can run the walk past its limit.  The
// pass stops at the limit: it never records the path as all left.
TEST(ChildOrderFault, RunawayWalkIsRecordedAndStops) {
    model_init(model);
    model.list_start = &model.nodes[300];
    model.nodes[300].parent = &model.nodes[20];
    model.nodes[20].parent = &model.nodes[300];
    order_children(model, &model.nodes[127]);
    EXPECT_TRUE(vt::has_fault(model.fault, VOREK_E_WALK, " **fatal DV error ** i = 301 \n"));
    // The tools print it on standard output and exit with status 9.
    EXPECT_TRUE(report_of(model.fault.code).on_stdout);
    EXPECT_EQ(report_of(model.fault.code).status, 9);
    EXPECT_FALSE(model.left_path.holds);
    EXPECT_EQ(model.left_path.start, nullptr);
}

}  // namespace
