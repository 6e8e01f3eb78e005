// The debugging aids: exact texts of the dumps and paths, and the checks that
// record a fault on a broken model and stop.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "messages.h"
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
    model_init(model);
    // From the all-left side to the all-right side: bytes ff down to 00.
    std::string expected;
    for (int b = 255; b >= 0; --b)
        expected += format("z%02xz", b) + "W00000001W " + letters(vt::binary(255 - b, 8)) + " bits= 8\n";
    expected += "\n";
    std::string out = vt::text_of([](TextSink sink) { dump_tree(model, model.root, sink); });
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.substr(0, out.find('\n')), "zffzW00000001W llllllll bits= 8");
    EXPECT_EQ(out.substr(32, 32), "zfezW00000001W lllllllr bits= 8\n");
    EXPECT_EQ(out.substr(out.size() - 33), "z00zW00000001W rrrrrrrr bits= 8\n\n");
}

TEST(Diagnostics, ListDumpAfterInit) {
    model_init(model);
    std::string expected;
    for (int b = 255; b >= 0; --b) expected += format("s%xs(1)", b);
    for (int weight = 2, count = 128; count >= 1; weight *= 2, count /= 2)
        for (int i = 0; i < count; ++i) expected += format(".(%u)", weight);
    expected += "\n";
    std::string out = vt::text_of([](TextSink sink) { dump_list(model.list_start, sink); });
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.substr(0, 14), "sffs(1)sfes(1)");
}

TEST(Diagnostics, TreeDumpLineOfTheFirstByte) {
    model_init(model);
    update_symbol(model, 0x61);
    std::string out = vt::text_of([](TextSink sink) { dump_tree(model, model.root, sink); });
    EXPECT_NE(out.find("\nz61zW00000400W r bits= 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 27), "\nz61zW00000400W r bits= 1\n\n");
}

TEST(Diagnostics, PrintPathGivesLettersAndDepth) {
    model_init(model);
    EXPECT_EQ(vt::text_of([](TextSink sink) { print_path(model, model.leaf_of[0x61], sink); }), "rllrrrrl");
    EXPECT_EQ(model.path_bits, 8);
    update_symbol(model, 0x61);
    EXPECT_EQ(vt::text_of([](TextSink sink) { print_path(model, model.leaf_of[0x61], sink); }), "r");
    EXPECT_EQ(model.path_bits, 1);
    // The root has no path: nothing printed, the count untouched.
    model.path_bits = 42;
    EXPECT_EQ(vt::text_of([](TextSink sink) { print_path(model, model.root, sink); }), "");
    EXPECT_EQ(model.path_bits, 42);
}

TEST(Diagnostics, NoneDumpsNothing) {
    model_init(model);
    EXPECT_EQ(vt::text_of([](TextSink sink) {
                  check_list(model, nullptr);
                  dump_tree(model, nullptr, sink);
              }),
              "");
    EXPECT_EQ(vt::text_of([](TextSink sink) { dump_list(nullptr, sink); }), "\n");
    EXPECT_EQ(model.fault.code, VOREK_OK) << model.fault.text;
}

// Only the low 32 bits of a weight are printed, as a signed number in the
// list dump.
TEST(Diagnostics, DumpsPrintLow32BitsOfWeights) {
    model_init(model);
    model.root->weight = (int64_t{3} << 32) + 0x80000005;
    EXPECT_EQ(vt::text_of([](TextSink sink) { dump_list(model.root, sink); }), ".(-2147483643)\n");
    model.leaf_of[0]->weight = (int64_t{1} << 32) + 0x400;
    std::string out = vt::text_of([](TextSink sink) { dump_tree(model, model.root, sink); });
    EXPECT_NE(out.find("z00zW00000400W rrrrrrrr bits= 8\n"), std::string::npos);
}

TEST(Diagnostics, ChecksPassAfterEveryUpdate) {
    model_init(model);
    const std::string text = "abracadabra, and a second line\r\n\x1a";
    for (char c : text) {
        update_symbol(model, static_cast<unsigned char>(c));
        std::string out = vt::text_of([](TextSink sink) {
            check_list(model, vt::first_in_list());
            dump_tree(model, model.root, sink);
        });
        ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 257);
        ASSERT_EQ(model.fault.code, VOREK_OK) << model.fault.text;
    }
}

// A broken model and the check that reports it.
struct Breakage {
    const char* name;
    void (*damage)();
    const char* condition;
};

void heavier_first() { model.nodes[510].weight = 5; }
void no_cell() { links(&model.nodes[510]).head = nullptr; }
void equal_weights_own_cells() {
    HeadCell* other = alloc_head_cell(model);
    other->node = &model.nodes[509];
    links(&model.nodes[510]).head = other;
}
void different_weights_one_cell() { links(&model.nodes[254]).head = links(&model.nodes[255]).head; }
void wrong_left_parent() { model.nodes[256].parent = &model.nodes[1]; }
void wrong_right_parent() { model.nodes[255].parent = &model.nodes[1]; }

void PrintTo(const Breakage& b, std::ostream* os) { *os << b.name; }

// The tree dump of the initial state up to byte `last`'s line: bytes ff
// down to `last`, each at depth 8.
std::string initial_dump_through(int last) {
    std::string text;
    for (int b = 255; b >= last; --b)
        text += format("z%02xz", b) + "W00000001W " + letters(vt::binary(255 - b, 8)) + " bits= 8\n";
    return text;
}

class DiagnosticsFault : public ::testing::TestWithParam<Breakage> {};

// The report names the unit and the condition; vorek and vorex print it on
// the error stream and exit with status 255.  The check that fails stops
// the walk: the tree dump ends with the last leaf before nodes[127], whose
// children are bytes 1 and 0, and the root's closing line never comes.
TEST_P(DiagnosticsFault, FailedCheckIsRecordedAndStops) {
    const Breakage& b = GetParam();
    const bool list = std::strstr(b.condition, "lnode") != nullptr;
    model_init(model);
    b.damage();
    std::string out = vt::text_of([list](TextSink sink) {
        if (list)
            check_list(model, model.list_start);
        else
            dump_tree(model, model.root, sink);
    });
    EXPECT_TRUE(vt::has_failed_check(model.fault, "diagnostics.cpp", b.condition));
    EXPECT_FALSE(report_of(model.fault.code).on_stdout);
    EXPECT_EQ(report_of(model.fault.code).status, 255);
    EXPECT_EQ(out, list ? "" : initial_dump_through(2));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticsFault,
    ::testing::Values(Breakage{"order", heavier_first, "!lnode->next || lnode->next->weight >= lnode->weight"},
                      Breakage{"cell", no_cell,
                               "lnode->head && *(lnode->head) && (*lnode->head)->weight == lnode->weight"},
                      Breakage{"split", equal_weights_own_cells, "lnode->next->head == lnode->head"},
                      Breakage{"merged", different_weights_one_cell, "lnode->next->head != lnode->head"},
                      Breakage{"left", wrong_left_parent, "node->left->parent == node"},
                      Breakage{"right", wrong_right_parent, "node->right->parent == node"}),
    [](const ::testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });

// A node that is neither child of its parent: the letters above it, then
// the message, which is also the fault; vorek and vorex print it on
// standard output and exit with status 10.  nodes[128] lies at "rrrrrrl".
TEST(DiagnosticsLink, BrokenLinkOnAPath) {
    model_init(model);
    model.nodes[255].parent = &model.nodes[128];
    EXPECT_EQ(vt::text_of([](TextSink sink) { print_path(model, &model.nodes[255], sink); }), "rrrrrrl TREE ERROR \n");
    EXPECT_TRUE(vt::has_fault(model.fault, VOREK_E_LINK, " TREE ERROR \n"));
    EXPECT_TRUE(report_of(model.fault.code).on_stdout);
    EXPECT_EQ(report_of(model.fault.code).status, 10);
}

}  // namespace
