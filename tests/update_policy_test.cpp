// update_symbol: first occurrences, repeated values, the phase after all 256
// values, and the model's invariants after every update over real files.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "messages.h"
#include "test_support.h"

namespace {

class FirstByte : public ::testing::TestWithParam<int> {};

TEST_P(FirstByte, LeafBecomesTheRootsRightChild) {
    model_init(model);
    const int b = GetParam();
    update_symbol(model, b);
    const Node* leaf = model.leaf_of[b];
    EXPECT_EQ(leaf->weight, 1024);
    EXPECT_EQ(links(model.root).right, leaf);
    EXPECT_EQ(vt::code_word(b), "1");
    // 511 steps on the leaf, 257 on the lightest nodes, then 512.
    EXPECT_EQ(model.root->weight, 1536);
    EXPECT_EQ(model.unseen_count, 255);
    EXPECT_EQ(model.seen[b], 1);
    EXPECT_EQ(model.list_start, vt::first_in_list());
    EXPECT_TRUE(vt::model_is_consistent());
}

INSTANTIATE_TEST_SUITE_P(Bytes, FirstByte, ::testing::Values(0, 1, 0x61, 127, 128, 255));

// update_symbol and its reference form must both give the examples.
using Update = void (*)(CodeModel&, int32_t);

class BothForms : public ::testing::TestWithParam<Update> {};

INSTANTIATE_TEST_SUITE_P(UpdatePolicy, BothForms, ::testing::Values(&update_symbol, &update_symbol_reference));

TEST_P(BothForms, Abracadabra) {
    Update update = GetParam();
    model_init(model);
    const std::string text = "abracadabra";
    const std::vector<std::string> expected = {"10011110", "001011110", "0001101110", "10",  "00011011101", "1",
                                               "00011101100", "1",      "001",        "010", "1"};
    std::vector<std::string> written;
    for (char c : text) {
        written.push_back(vt::code_word(c));
        update(model, c);
    }
    EXPECT_EQ(written, expected);
    struct Leaf {
        char c;
        int64_t weight;
        const char* code;
    };
    for (Leaf l : {Leaf{'a', 5120, "1"}, Leaf{'b', 2048, "011"}, Leaf{'r', 2048, "010"}, Leaf{'c', 1024, "001"},
                   Leaf{'d', 1024, "0001"}}) {
        EXPECT_EQ(model.leaf_of[static_cast<int>(l.c)]->weight, l.weight) << l.c;
        EXPECT_EQ(vt::code_word(l.c), l.code) << l.c;
    }
    EXPECT_EQ(model.root->weight, 11776);
    EXPECT_EQ(model.unseen_count, 251);
}

TEST(UpdatePolicy, RunOfOneValueCostsOneBitPerRepeat) {
    model_init(model);
    long bits = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string code = vt::code_word(0x41);
        ASSERT_EQ(code, i == 0 ? vt::binary(255 - 0x41, 8) : "1") << "byte " << i;
        bits += static_cast<long>(code.size());
        update_symbol(model, 0x41);
    }
    EXPECT_EQ(bits, 100007);
}

std::set<int> leaves_below(const Node* n) {
    if (!is_internal(n)) return {links(n).symbol};
    std::set<int> a = leaves_below(links(n).left), b = leaves_below(links(n).right);
    a.insert(b.begin(), b.end());
    return a;
}

class AllValuesOnce : public ::testing::TestWithParam<std::tuple<Update, int>> {};

// Every first occurrence but the last leaves the leaf at 1024 beside a
// subtree of 512 holding exactly the values not seen yet.
TEST_P(AllValuesOnce, ShapeAfterEachFirstOccurrence) {
    std::vector<int> order(256);
    for (int i = 0; i < 256; ++i) order[i] = i;
    const auto [update, kind] = GetParam();
    if (kind == 1) std::reverse(order.begin(), order.end());
    if (kind == 2) std::shuffle(order.begin(), order.end(), std::mt19937(99));
    model_init(model);
    std::set<int> unseen(order.begin(), order.end());
    for (int k = 0; k < 256; ++k) {
        const int b = order[k];
        SCOPED_TRACE(::testing::Message() << "byte " << b << ", occurrence " << k);
        update(model, b);
        unseen.erase(b);
        EXPECT_EQ(model.unseen_count, 255 - k);
        EXPECT_EQ(model.seen[b], 1);
        ASSERT_TRUE(vt::model_is_consistent());
        if (k == 255) break;
        const Node* leaf = model.leaf_of[b];
        const Node* parent = leaf->parent;
        const Node* sibling = links(parent).left == leaf ? links(parent).right : links(parent).left;
        EXPECT_EQ(leaf->weight, 1024);
        EXPECT_EQ(parent->weight, 1536);
        EXPECT_EQ(sibling->weight, 512);
        EXPECT_EQ(leaves_below(sibling), unseen);
        EXPECT_EQ(model.root->weight, 1024 * (k + 1) + 512);
    }
    EXPECT_EQ(model.unseen_count, 0);
    EXPECT_EQ(model.root->weight, 262144);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(model.leaf_of[b]->weight, 1024) << b;
}

INSTANTIATE_TEST_SUITE_P(Orders, AllValuesOnce,
                         ::testing::Combine(::testing::Values(&update_symbol, &update_symbol_reference),
                                            ::testing::Values(0, 1, 2)));

TEST(UpdatePolicy, AfterAllValuesEachByteIsOneStepOf1024) {
    model_init(model);
    for (int b = 0; b < 256; ++b) update_symbol(model, b);
    const Node* start = model.list_start;
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        int b = static_cast<int>(rng() % 256);
        int64_t leaf = model.leaf_of[b]->weight, root = model.root->weight;
        update_symbol(model, b);
        ASSERT_EQ(model.leaf_of[b]->weight, leaf + 1024);
        ASSERT_EQ(model.root->weight, root + 1024);
        ASSERT_EQ(model.list_start, start);
        ASSERT_EQ(model.unseen_count, 0);
    }
    for (int b = 0; b < 256; ++b) EXPECT_EQ(model.seen[b], 1);
    EXPECT_TRUE(vt::model_is_consistent());
}

TEST(UpdatePolicy, RepeatWhileValuesUnseenGains1024WithoutRefresh) {
    model_init(model);
    for (int b : {7, 9, 200}) update_symbol(model, b);
    // Move list_start off the front, so that a refresh would show.
    model.list_start = model.list_start->next->next;
    const Node* start = model.list_start;
    for (int b : {9, 7, 9, 200, 9}) {
        int64_t before = model.leaf_of[b]->weight;
        update_symbol(model, b);
        EXPECT_EQ(model.leaf_of[b]->weight, before + 1024) << b;
        EXPECT_EQ(model.list_start, start);
        EXPECT_EQ(model.unseen_count, 253);
    }
}

// The root weighs 1024 n + 512 after n bytes while some value is unseen,
// 1024 n once all have occurred.
TEST(UpdatePolicy, RootWeightFollowsTheByteCount) {
    std::mt19937 rng(11);
    for (int alphabet : {1, 2, 50, 256}) {
        model_init(model);
        std::set<int> seen;
        for (int64_t n = 1; n <= 3000; ++n) {
            int b = static_cast<int>(rng() % alphabet);
            update_symbol(model, b);
            seen.insert(b);
            ASSERT_EQ(model.root->weight, 1024 * n + (seen.size() < 256 ? 512 : 0))
                << "alphabet " << alphabet << ", byte " << n;
        }
    }
}

// The invariants hold after every update over real files.
TEST(UpdatePolicy, ModelStaysConsistentOverCorpusFiles) {
    const std::string dir = std::string(VOREK_SHARED_DIR) + "/corpus/";
    const char* files[] = {"calgary/obj1", "calgary/geo", "calgary/paper1", "calgary/pic", "canterbury/kennedy.xls",
                           "canterbury/fields.c"};
    int checked = 0;
    for (const char* name : files) {
        vt::Bytes data = vt::read_file(dir + name);
        if (data.empty()) continue;
        SCOPED_TRACE(name);
        model_init(model);
        for (size_t i = 0; i < data.size() && i < 12000; ++i) {
            update_symbol(model, data[i]);
            check_list(model, vt::first_in_list());
            ASSERT_EQ(model.fault.code, VOREK_OK) << model.fault.text << " after byte " << i;
            ASSERT_TRUE(vt::model_is_consistent()) << "after byte " << i;
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus at " << dir;
}

// Only a model that lies about how many values are unseen reaches the check
// of the last first occurrence with values still to come.  The update stops
// there: the value is not marked as seen and its leaf stays at the 512 of
// the ramp.
TEST_P(BothForms, WrongShapeIsRecordedAndStops) {
    Update update = GetParam();
    model_init(model);
    model.unseen_count = 257;
    int b = 0;
    for (; b < 256; ++b) {
        update(model, b);
        if (failed(model.fault)) break;
    }
    EXPECT_TRUE(vt::has_fault(model.fault, VOREK_E_SHAPE, " magor error \n"));
    // The tools print it on standard output and exit with status 1.
    EXPECT_TRUE(report_of(model.fault.code).on_stdout);
    EXPECT_EQ(report_of(model.fault.code).status, 1);
    // The values before the last one each leave a correct shape.
    EXPECT_EQ(b, 255);
    EXPECT_EQ(model.unseen_count, 1);
    EXPECT_EQ(model.seen[255], 0);
    EXPECT_EQ(model.leaf_of[255]->weight, 512);
}

}  // namespace
