// The debugging aids: exact texts of the dumps and paths, and the checks that
// end the process on a broken model.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "test_support.h"

namespace {

std::string format(const char* fmt, unsigned value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

// A path as letters: "l" for bit 0, "r" for bit 1.
std::string letters(const std::string& bits) {
    std::string s;
    for (char b : bits) s += b == '1' ? 'r' : 'l';
    return s;
}

TEST(Diagnostics, TreeDumpAfterInit) {
    model_init();
    // From the all-left side to the all-right side: bytes ff down to 00.
    std::string expected;
    for (int b = 255; b >= 0; --b)
        expected += format("z%02xz", b) + "W00000001W " + letters(vt::binary(255 - b, 8)) + " bits= 8\n";
    expected += "\n";
    std::string out = vt::capture_stdout([] { dump_tree(model.root); });
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.substr(0, out.find('\n')), "zffzW00000001W llllllll bits= 8");
    EXPECT_EQ(out.substr(32, 32), "zfezW00000001W lllllllr bits= 8\n");
    EXPECT_EQ(out.substr(out.size() - 33), "z00zW00000001W rrrrrrrr bits= 8\n\n");
}

TEST(Diagnostics, ListDumpAfterInit) {
    model_init();
    std::string expected;
    for (int b = 255; b >= 0; --b) expected += format("s%xs(1)", b);
    for (int weight = 2, count = 128; count >= 1; weight *= 2, count /= 2)
        for (int i = 0; i < count; ++i) expected += format(".(%u)", weight);
    expected += "\n";
    std::string out = vt::capture_stdout([] { dump_list(model.list_start); });
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.substr(0, 14), "sffs(1)sfes(1)");
}

TEST(Diagnostics, TreeDumpLineOfTheFirstByte) {
    model_init();
    update_symbol(0x61);
    std::string out = vt::capture_stdout([] { dump_tree(model.root); });
    EXPECT_NE(out.find("\nz61zW00000400W r bits= 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 27), "\nz61zW00000400W r bits= 1\n\n");
}

TEST(Diagnostics, PrintPathGivesLettersAndDepth) {
    model_init();
    EXPECT_EQ(vt::capture_stdout([] { print_path(model.leaf_of[0x61]); }), "rllrrrrl");
    EXPECT_EQ(path_bits, 8);
    update_symbol(0x61);
    EXPECT_EQ(vt::capture_stdout([] { print_path(model.leaf_of[0x61]); }), "r");
    EXPECT_EQ(path_bits, 1);
    // The root has no path: nothing printed, the count untouched.
    path_bits = 42;
    EXPECT_EQ(vt::capture_stdout([] { print_path(model.root); }), "");
    EXPECT_EQ(path_bits, 42);
}

TEST(Diagnostics, NoneDumpsNothing) {
    model_init();
    EXPECT_EQ(vt::capture_stdout([] {
                  check_list(nullptr);
                  dump_tree(nullptr);
              }),
              "");
    EXPECT_EQ(vt::capture_stdout([] { dump_list(nullptr); }), "\n");
}

// Only the low 32 bits of a weight are printed, as a signed number in the
// list dump.
TEST(Diagnostics, DumpsPrintLow32BitsOfWeights) {
    model_init();
    model.root->weight = (int64_t{3} << 32) + 0x80000005;
    EXPECT_EQ(vt::capture_stdout([] { dump_list(model.root); }), ".(-2147483643)\n");
    model.leaf_of[0]->weight = (int64_t{1} << 32) + 0x400;
    std::string out = vt::capture_stdout([] { dump_tree(model.root); });
    EXPECT_NE(out.find("z00zW00000400W rrrrrrrr bits= 8\n"), std::string::npos);
}

TEST(Diagnostics, ChecksPassAfterEveryUpdate) {
    model_init();
    const std::string text = "abracadabra, and a second line\r\n\x1a";
    for (char c : text) {
        update_symbol(static_cast<unsigned char>(c));
        std::string out = vt::capture_stdout([] {
            check_list(vt::first_in_list());
            dump_tree(model.root);
        });
        ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 257);
    }
}

// A broken model and the check that reports it.
struct Breakage {
    const char* name;
    void (*damage)();
    const char* condition;
};

void heavier_first() { model.nodes[510].weight = 5; }
void no_cell() { model.nodes[510].head = nullptr; }
void equal_weights_own_cells() {
    HeadCell* other = alloc_head_cell();
    other->node = &model.nodes[509];
    model.nodes[510].head = other;
}
void different_weights_one_cell() { model.nodes[254].head = model.nodes[255].head; }
void wrong_left_parent() { model.nodes[256].parent = &model.nodes[1]; }
void wrong_right_parent() { model.nodes[255].parent = &model.nodes[1]; }

void PrintTo(const Breakage& b, std::ostream* os) { *os << b.name; }

class DiagnosticsDeathTest : public ::testing::TestWithParam<Breakage> {};

TEST_P(DiagnosticsDeathTest, FailedCheckEndsTheProcess) {
    const Breakage& b = GetParam();
    const bool list = std::strstr(b.condition, "lnode") != nullptr;
    EXPECT_EXIT(
        {
            model_init();
            b.damage();
            if (list)
                check_list(model.list_start);
            else
                dump_tree(model.root);
        },
        ::testing::ExitedWithCode(255), vt::failed_check(b.condition));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticsDeathTest,
    ::testing::Values(Breakage{"order", heavier_first, "!lnode->next || lnode->next->weight >= lnode->weight"},
                      Breakage{"cell", no_cell,
                               "lnode->head && *(lnode->head) && (*lnode->head)->weight == lnode->weight"},
                      Breakage{"split", equal_weights_own_cells, "lnode->next->head == lnode->head"},
                      Breakage{"merged", different_weights_one_cell, "lnode->next->head != lnode->head"},
                      Breakage{"left", wrong_left_parent, "node->left->parent == node"},
                      Breakage{"right", wrong_right_parent, "node->right->parent == node"}),
    [](const ::testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });

// A node that is neither child of its parent: the letters above it, then
// the message.  nodes[128] lies at "rrrrrrl".
TEST(DiagnosticsExitTest, BrokenLinkOnAPath) {
    EXPECT_EXIT(
        {
            model_init();
            model.nodes[255].parent = &model.nodes[128];
            vt::stdout_to_stderr();
            print_path(&model.nodes[255]);
        },
        ::testing::ExitedWithCode(10), vt::exactly("rrrrrrl TREE ERROR \n"));
}

}  // namespace
