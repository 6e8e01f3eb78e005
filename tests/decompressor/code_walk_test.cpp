// The decoder's walk (code_walk.h): its step, every depth, and the leaf
// told by its left link.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "decompressor/code_walk.h"
#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

// The walk's step against the portable form and against child_of by the
// bit itself, at both children of a node, for peeks of every top bit and
// of bits below it of every kind.
TEST(CodeWalk, DecoderWalkStepTakesTheTopBit) {
    std::mt19937_64 rng(63);
    vt::HandNodes hand;
    Node* parent = hand.clear(0);
    links(parent).left = hand.clear(1);
    links(parent).right = hand.clear(2);
    int ones = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        uint64_t bits = rng();
        if (trial % 4 == 1) bits = bits >> (rng() % 64);
        if (trial % 4 == 2) bits = ~uint64_t{0} << (rng() % 64);
        uint64_t peek = mark(bits);
        uint64_t portable = peek;
        const Node* by_step = step(parent, peek);
        const Node* by_portable = portable_step(parent, portable);
        ASSERT_EQ(by_step, child_of(parent, static_cast<unsigned>(bits >> 63))) << "bits " << bits;
        ASSERT_EQ(by_portable, by_step) << "bits " << bits;
        ASSERT_EQ(peek, mark(bits) << 1) << "bits " << bits;
        ASSERT_EQ(portable, peek) << "bits " << bits;
        ones += static_cast<int>(bits >> 63);
    }
    EXPECT_GT(ones, 5000);
    EXPECT_LT(ones, 15000);
}

// The decoder's walk through its peek, by its mark, and on bit by bit:
// trees whose deepest leaf lies at every depth a tree can have, around
// each whole byte of the peek in particular, walked from every start
// position in a byte, from the root and, as after the code table,
// from the node at depth 8; against the walk bit by bit from the root.
TEST(CodeWalk, DecoderWalkReachesEveryDepth) {
    std::mt19937 rng(56);
    // chain[0] is the root and chain[d + 1] the child of chain[d] by bit d
    // of the word; side[d] is chain[d]'s other child, a leaf.
    vt::HandNodes hand;
    Node* chain[kMaxCodeWordBits + 1];
    Node* side[kMaxCodeWordBits];
    static_assert(2 * kMaxCodeWordBits + 1 <= kNodeCount, "a model holds the chain and its sides");
    std::vector<unsigned char> buf(kMaxCodeWordBytes + kInputMargin);
    int deep = 0, at_each_byte = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        static const int kNear[] = {1, 7, 8, 9, 55, 56, 57, 63, 64, 65, 200, 255};
        int n = rng() % 3 == 0 ? kNear[rng() % 12] : 1 + static_cast<int>(rng() % kMaxCodeWordBits);
        std::string w;
        for (int i = 0; i < n; ++i) w += rng() % 2 ? '1' : '0';
        for (int d = 0; d <= n; ++d) {
            chain[d] = hand.clear(d);
            links(chain[d]).symbol = d < n ? kInternalSymbol : d % 256;
        }
        for (int d = 0; d < n; ++d) {
            side[d] = hand.clear(kMaxCodeWordBits + 1 + d);
            links(side[d]).symbol = (d + 1) % 256;
            bool one = w[d] == '1';
            (one ? links(chain[d]).right : links(chain[d]).left) = chain[d + 1];
            (one ? links(chain[d]).left : links(chain[d]).right) = side[d];
        }
        for (auto& b : buf) b = static_cast<unsigned char>(rng());
        size_t start = rng() % 8;
        // Mostly the whole word, else the bits as they fall, which leave
        // the chain at a random depth.
        if (rng() % 4 != 0)
            for (int i = 0; i < n; ++i) {
                size_t at = start + static_cast<size_t>(i);
                unsigned mask = 0x80u >> (at % 8);
                buf[at / 8] = static_cast<unsigned char>(w[i] == '1' ? buf[at / 8] | mask : buf[at / 8] & ~mask);
            }
        const Node* leaf = chain[0];
        size_t depth = 0;
        while (is_internal(leaf)) {
            leaf = (buf[(start + depth) / 8] >> (7 - (start + depth) % 8)) & 1 ? links(leaf).right : links(leaf).left;
            ++depth;
        }
        Walk whole = walk_from(chain[0], buf.data(), start);
        ASSERT_EQ(whole.leaf, leaf) << "trial " << trial;
        ASSERT_EQ(whole.depth, depth) << "trial " << trial;
        deep += depth > kWalkPeekBits;
        at_each_byte += depth % 8 == 0;
        if (depth <= 8) continue;
        const Node* at8 = chain[0];
        for (size_t i = 0; i < 8; ++i) at8 = child_of(at8, static_cast<unsigned>(bit_at(buf.data(), start + i)));
        Walk after_table = walk_on(at8, marked_peek(buf.data(), start) << 8, 8, buf.data(), start);
        ASSERT_EQ(after_table.leaf, leaf) << "trial " << trial;
        ASSERT_EQ(after_table.depth, depth) << "trial " << trial;
    }
    EXPECT_GT(deep, 500);
    EXPECT_GT(at_each_byte, 100);
}

// The decoder's walk tells a leaf by its left link (has_children in
// code_walk.h), and after the code table by its record's place
// (is_leaf_record): in every model that the updates reach, a node has both
// children when its symbol says internal and none when it names a byte,
// the leaves are the last records, each with its byte (leaf_record, which
// the encoder uses), and the root has children.
TEST(CodeWalk, LeavesAloneHaveNoChildren) {
    auto m = std::make_unique<CodeModel>();
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    long checked = 0;
    for (const Bytes& input : all) {
        model_init(*m);
        for (size_t i = 0; i <= input.size(); ++i) {
            if (i == 0 || m->unseen_count != 0 || i % 97 == 0 || i == input.size()) {
                for (const Node& n : m->nodes) {
                    bool internal = is_internal(&n);
                    ASSERT_EQ(links(&n).left != nullptr, internal)
                        << "node " << node_index(*m, &n) << " after byte " << i;
                    ASSERT_EQ(links(&n).right != nullptr, internal)
                        << "node " << node_index(*m, &n) << " after byte " << i;
                    ASSERT_EQ(has_children(&n), internal);
                    ASSERT_EQ(is_leaf_record(*m, &n), !internal) << "node " << node_index(*m, &n);
                    if (!internal) {
                        ASSERT_EQ(leaf_byte(*m, &n), links(&n).symbol) << "node " << node_index(*m, &n);
                    }
                }
                for (int b = 0; b < 256; ++b) ASSERT_EQ(leaf_record(*m, static_cast<unsigned char>(b)), m->leaf_of[b]);
                // walk_from takes its first step without the test.
                ASSERT_TRUE(has_children(m->root)) << "after byte " << i;
                ++checked;
            }
            if (i < input.size()) update_symbol(*m, input[i]);
        }
        ASSERT_EQ(m->fault.code, VOREK_OK) << m->fault.text;
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace
