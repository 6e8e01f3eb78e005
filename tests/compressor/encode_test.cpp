// The encoder's code words: collected on the climb at every depth, kept
// while the tree stands, and read from the code table.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "compressor/code_word_bits.h"
#include "tests/bit_drivers.h"
#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

// The encoder's collection of a code word while it climbs: leaves at every
// depth up to the deepest a tree can have, around each multiple of 64 in
// particular (past 64 links complete() collects the word again, once), on chains of nodes whose links spell a code word; the stream
// of the collected words against put_bit of the words themselves.
TEST(Encode, CodeWordBitsCollectsEveryDepth) {
    std::mt19937 rng(64);
    vt::HandNodes hand;
    Node* chain[kMaxCodeWordBits + 1];
    uint64_t spill[(kMaxCodeWordBits + 63) / 64];
    auto writer = std::make_unique<CodeWriter>();
    for (int trial = 0; trial < 400; ++trial) {
        vt::Words words;
        Bytes fast;
        code_writer_init(*writer);
        for (int k = 0; k < 12; ++k) {
            static const int kNear[] = {1, 2, 63, 64, 65, 127, 128, 129, 191, 192, 193, 255};
            int n = rng() % 3 == 0 ? kNear[rng() % 12] : 1 + static_cast<int>(rng() % kMaxCodeWordBits);
            std::string w;
            for (int i = 0; i < n; ++i) w += rng() % 2 ? '1' : '0';
            words.push_back(w);
            // chain[0] is the root, chain[n] the leaf; the link into
            // chain[d] is the code word's bit d - 1.
            for (int d = 0; d <= n; ++d) {
                chain[d] = hand.clear(d);
                if (d > 0) chain[d]->parent = chain[d - 1];
            }
            for (int d = 1; d <= n; ++d) {
                if (w[d - 1] == '1')
                    links(chain[d - 1]).right = chain[d];
                else
                    links(chain[d - 1]).left = chain[d];
            }
            // Collected as the climb does: one add() per link up to a
            // node of the chain, add_rest() from there, then complete().
            CodeWordBits cw;
            int upto = static_cast<int>(rng() % (n + 1));
            Node* node = chain[n];
            for (; node != chain[upto]; node = node->parent) cw.add(node, node->parent);
            cw.add_rest(node);
            cw.complete(spill, chain[n]);
            // A later call changes nothing, whatever the links have become.
            if (rng() % 2 == 0) {
                for (int d = 0; d < n; ++d) std::swap(links(chain[d]).left, links(chain[d]).right);
                cw.complete(spill, chain[n]);
            }
            cw.put(*writer, spill);
            unsigned char chunk[256];
            for (size_t got; (got = drain_code_buffer(*writer, chunk, sizeof chunk)) > 0;)
                fast.insert(fast.end(), chunk, chunk + got);
        }
        bool ok = finish_code_stream(*writer);
        unsigned char chunk[256];
        for (size_t got; (got = drain_code_buffer(*writer, chunk, sizeof chunk)) > 0;)
            fast.insert(fast.end(), chunk, chunk + got);
        vt::Compressed reference = vt::write_words(words);
        ASSERT_EQ(ok, reference.ok) << "trial " << trial;
        ASSERT_TRUE(fast == reference.stream) << "trial " << trial;
    }
}

// The code word of a leaf, walked from it to the root: bit k from the end
// in bit k, as CodeWordBits collects it, and its length.
struct WalkedCodeWord {
    uint64_t bits;
    int n;
};
WalkedCodeWord walked_code_word(const CodeModel& m, int c) {
    WalkedCodeWord w{0, 0};
    for (const Node* n = m.leaf_of[c]; n->parent; n = n->parent) {
        if (w.n < 64) w.bits |= static_cast<uint64_t>(links(n->parent).right == n) << w.n;
        ++w.n;
    }
    return w;
}

// The encoder keeps a byte's code word while tree_changes stands still:
// before every byte, each code word it holds as valid is the one walked
// from the tree, and the stream is the reference writer's.  The inputs
// use many of the kept words.
TEST(Encode, KeptCodeWordsAreThoseOfTheTree) {
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    long used = 0;
    for (const Bytes& input : all) {
        vt::Encoder e = vt::new_encoder();
        const KeptCodeWords& k = e->kept;
        for (size_t i = 0; i < input.size(); ++i) {
            for (int c = 0; c < 256; ++c) {
                if (k.at[c] != e->model.tree_changes) continue;
                WalkedCodeWord w = walked_code_word(e->model, c);
                ASSERT_EQ(k.n[c], w.n) << "byte " << c << " before byte " << i << " of an input of " << input.size();
                ASSERT_EQ(k.bits[c], w.bits) << "byte " << c << " before byte " << i << " of an input of " << input.size();
            }
            used += k.at[input[i]] == e->model.tree_changes;
            ASSERT_EQ(encode_bytes(*e, &input[i], 1), 1u);
            unsigned char out[256];
            while (drain_code_buffer(e->writer, out, sizeof out) != 0) {
            }
        }
        vt::Compressed reference = vt::compress_reference_bytes(input);
        vt::Compressed fast = vt::compress_bytes(input);
        ASSERT_TRUE(fast.stream == reference.stream) << "input of " << input.size();
    }
    EXPECT_GT(used, 1000);
}

// Where the encoder keeps the code table (in the windows of a tree that
// changes often) a leaf at depth 8 or less has its code word from the
// table and a deeper one from the climb, which keeps the table in step all
// the same: the stream is the reference writer's, the table is the
// tree's at every thousandth byte, and both kinds of leaves are met with
// the table kept.  With a low limit of the table's work it is also put
// aside and taken up again, with the same stream.  A reset then leaves
// nothing of it behind.
TEST(Encode, EncoderCodeWordsFromTheTable) {
    std::mt19937 rng(45);
    // 16 values take half of the bytes and the other 240 share the rest:
    // their leaves lie below depth 8, and the tree still changes often.
    Bytes mixed(60000);
    for (unsigned char& b : mixed) b = static_cast<unsigned char>(rng() % 2 ? rng() % 16 : 16 + rng() % 240);
    const Bytes input = cat({random_bytes(rng, 60000), mixed, random_bytes(rng, 30000)});
    const Bytes expected = vt::compress_reference_bytes(input).stream;
    for (uint32_t limit : {uint32_t{16 * 4096}, uint32_t{256}}) {
        vt::Encoder e = vt::new_encoder();
        e->table_work_limit = limit;
        // Rests of 1 window and more, so that the trials come often.
        e->table_rest = table_rest_of(1);
        Bytes stream(vorek_compress_bound(input.size()));
        vorek_output o{stream.data(), stream.size(), 0};
        long shallow = 0, deep = 0, taken_up = 0, aside = 0;
        bool was = false;
        for (size_t pos = 0; pos < input.size(); ++pos) {
            const CodeModel& m = e->model;
            if (m.keep_table) {
                const uint16_t slot = m.table_slot[node_index(m, m.leaf_of[input[pos]])];
                (slot == kNoSlot ? deep : shallow) += 1;
                if (pos % 1000 == 0) {
                    ASSERT_TRUE(table_follows_tree(m)) << "byte " << pos << ", limit " << limit;
                }
            }
            taken_up += !was && m.keep_table;
            aside += was && !m.keep_table;
            was = m.keep_table;
            vorek_input in{&input[pos], 1, 0};
            ASSERT_EQ(vorek_encode(e.get(), &in, &o), VOREK_OK);
            ASSERT_EQ(in.pos, 1u);
        }
        ASSERT_EQ(vorek_encode_end(e.get(), &o), VOREK_OK);
        EXPECT_TRUE(Bytes(stream.begin(), stream.begin() + static_cast<long>(o.pos)) == expected) << "limit " << limit;
        if (limit == 256) {
            EXPECT_GE(aside, 2);
            EXPECT_GE(taken_up, 3);
            EXPECT_GT(shallow, 1000);
        } else {
            EXPECT_GT(shallow, 50000);
            EXPECT_GT(deep, 1000);
            // A reset with the table kept starts the next stream without it.
            ASSERT_TRUE(e->model.keep_table);
            vorek_encoder_reset(e.get());
            EXPECT_FALSE(e->model.keep_table);
            EXPECT_EQ(vt::hex(vt::encode_stream(e.get(), mixed, mixed.size(), 1 << 20).bytes),
                      vt::hex(vt::compress_reference_bytes(mixed).stream));
        }
    }
}

}  // namespace
