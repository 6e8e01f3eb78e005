// The fast forms against the step-by-step ones: the fused update leaves the
// model byte for byte as update_symbol_reference does, the word-at-a-time
// writer writes what put_bit writes, and the buffered decoder reads what
// get_bit reads, on any bytes.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <random>

#include "bit_drivers.h"
#include "decompressor/code_walk.h"
#include "compressor/code_word_bits.h"
#include "compressor/code_writer.h"
#include "test_support.h"

using namespace vorek::detail;

namespace {

using vt::Bytes;

// Inputs that reach every regime: few values, runs, all 256 values.
Bytes generated(std::mt19937& rng, int alphabet, size_t length, bool runs) {
    Bytes data;
    while (data.size() < length) {
        unsigned char c = static_cast<unsigned char>(rng() % alphabet);
        size_t repeat = runs && rng() % 8 == 0 ? rng() % 300 : 1;
        data.insert(data.end(), repeat, c);
    }
    data.resize(length);
    return data;
}

std::vector<Bytes> sample_inputs() {
    std::vector<Bytes> inputs;
    std::mt19937 rng(20000110);
    for (int alphabet : {2, 3, 4, 16, 256})
        for (int i = 0; i < 60; ++i)
            inputs.push_back(generated(rng, alphabet, rng() % 4000, i % 2 == 1));
    // Every value once, each new one after a stretch of values already
    // seen: the unseen values' subtree sits at many depths and beside many
    // shapes when each first occurrence ramps its leaf.
    for (int t = 0; t < 6; ++t) {
        std::vector<unsigned char> order(256);
        for (int i = 0; i < 256; ++i) order[i] = static_cast<unsigned char>(i);
        std::shuffle(order.begin(), order.end(), rng);
        Bytes data;
        for (int i = 0; i < 256; ++i) {
            data.push_back(order[i]);
            for (unsigned k = rng() % (t < 3 ? 6 : 60); k > 0; --k) data.push_back(order[rng() % (i + 1)]);
        }
        inputs.push_back(data);
    }
    for (const char* name : {"calgary/paper1", "calgary/obj1", "canterbury/grammar.lsp"}) {
        Bytes file = vt::read_file(std::string(VOREK_SHARED_DIR) + "/corpus/" + name);
        if (!file.empty()) inputs.push_back(file);
    }
    return inputs;
}

TEST(FastPaths, UpdateLeavesTheSameModel) {
    auto reference = std::make_unique<CodeModel>();
    std::mt19937 rng(7);
    std::vector<Bytes> inputs = sample_inputs();
    inputs.push_back(generated(rng, 256, 300000, true));  // long past the last first occurrence
    for (const Bytes& input : inputs) {
        // The reference model is rebuilt up to each checkpoint; checkpoints
        // are dense at the start, where first occurrences cluster.
        model_init(model);
        std::vector<size_t> checkpoints;
        for (size_t i = 0; i < input.size(); i += i < 2048 ? 61 : 997) checkpoints.push_back(i);
        if (!input.empty()) checkpoints.push_back(input.size() - 1);
        std::vector<std::unique_ptr<CodeModel>> snapshots;
        size_t next = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol_reference(model, input[i]);
            if (next < checkpoints.size() && checkpoints[next] == i) {
                snapshots.push_back(std::make_unique<CodeModel>(model));
                while (next < checkpoints.size() && checkpoints[next] == i) ++next;
            }
        }
        model_init(model);
        next = 0;
        size_t snap = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(model, input[i]);
            if (next < checkpoints.size() && checkpoints[next] == i) {
                ASSERT_EQ(std::memcmp(snapshots[snap].get(), &model, sizeof model), 0)
                    << "models differ after byte " << i << " of an input of " << input.size();
                ++snap;
                while (next < checkpoints.size() && checkpoints[next] == i) ++next;
            }
        }
    }
}

// The child-order pass skips its first phase while the path from list_start
// is known to be all left, and mends only what changed while one change is
// known; without the shortcut the model must come out the same (but for
// what the shortcut itself keeps), after every first occurrence, where the
// path changes most, and at the end.
TEST(FastPaths, ChildOrderShortcutChangesNothing) {
    std::mt19937 rng(5);
    std::vector<Bytes> inputs = sample_inputs();
    inputs.push_back(generated(rng, 256, 60000, false));
    for (const Bytes& input : inputs) {
        // Both runs use `model`, so that the links of the snapshots and of
        // the model compare as they are.
        std::vector<size_t> checkpoints;
        std::vector<std::unique_ptr<CodeModel>> snapshots;
        model_init(model);
        ASSERT_TRUE(model.child_order_shortcut);
        for (size_t i = 0; i < input.size(); ++i) {
            bool first = model.unseen_count != 0 && !model.seen[input[i]];
            update_symbol_reference(model, input[i]);
            if (first || i + 1 == input.size()) {
                checkpoints.push_back(i);
                snapshots.push_back(std::make_unique<CodeModel>(model));
            }
        }
        model_init(model);
        model.child_order_shortcut = false;
        size_t next = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol_reference(model, input[i]);
            if (next < checkpoints.size() && checkpoints[next] == i) {
                ASSERT_EQ(model.fault.code, VOREK_OK) << model.fault.text;
                ASSERT_TRUE(vt::same_up_to_path_notes(*snapshots[next], model))
                    << "after byte " << i << " of an input of " << input.size();
                ++next;
            }
        }
    }
}

// The pass's marks are 32-bit epochs, and a stream long enough makes the
// epoch come round to values that marks left long ago still hold, the 0 of
// every node never on the path since model_init among them.  Started a few
// whole walks before it comes round, the pass leaves the same models as
// from 0, the epoch having passed 0.
TEST(FastPaths, ChildOrderEpochComesRound) {
    std::mt19937 rng(11);
    const Bytes input = generated(rng, 256, 60000, false);
    // Both runs use `model`, so that the links of the snapshots and of the
    // model compare as they are.
    std::vector<std::unique_ptr<CodeModel>> snapshots;
    model_init(model);
    for (size_t i = 0; i < input.size(); ++i) {
        update_symbol(model, input[i]);
        if (i % 256 == 0) snapshots.push_back(std::make_unique<CodeModel>(model));
    }
    for (uint32_t before_end : {1u, 2u, 7u, 40u}) {
        model_init(model);
        model.left_path.epoch = 0u - before_end;
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(model, input[i]);
            if (i % 256 != 0) continue;
            ASSERT_TRUE(vt::same_up_to_path_notes(*snapshots[i / 256], model))
                << "after byte " << i << ", " << before_end << " walks before the epoch comes round";
        }
        EXPECT_LT(model.left_path.epoch, 1000u) << "the epoch did not come round";
    }
}

TEST(FastPaths, CompressorWritesTheSameStreams) {
    for (const Bytes& input : sample_inputs()) {
        vt::Compressed fast = vt::compress_bytes(input);
        vt::Compressed reference = vt::compress_reference_bytes(input);
        ASSERT_EQ(fast.ok, reference.ok) << "input of " << input.size();
        ASSERT_TRUE(fast.stream == reference.stream) << "input of " << input.size();
    }
}

// A code word of '0' and '1' as the writer takes it: 64-bit words from its
// end, the first holding its last bits.
std::vector<uint64_t> word_chunks(const std::string& w) {
    std::vector<uint64_t> chunks;
    for (size_t end = w.size(); end > 0; end = end > 64 ? end - 64 : 0) {
        size_t begin = end > 64 ? end - 64 : 0;
        uint64_t v = 0;
        for (size_t i = begin; i < end; ++i) v = v << 1 | static_cast<uint64_t>(w[i] == '1');
        chunks.push_back(v);
    }
    return chunks;
}

// Code words of every length, long ones included, through both writers.
TEST(FastPaths, CodeWriterMatchesBitWriter) {
    auto writer = std::make_unique<CodeWriter>();
    std::mt19937 rng(3);
    for (int trial = 0; trial < 3000; ++trial) {
        vt::Words words;
        int count = static_cast<int>(rng() % 40);
        for (int k = 0; k < count; ++k) {
            int length = rng() % 10 == 0 ? 1 + static_cast<int>(rng() % 200) : 1 + static_cast<int>(rng() % 12);
            int ones = static_cast<int>(rng() % 4);  // from mostly 0 bits to mostly 1 bits
            std::string w;
            for (int i = 0; i < length; ++i) w += rng() % 4 < static_cast<unsigned>(ones) ? '1' : '0';
            words.push_back(w);
        }
        vt::Compressed reference = vt::write_words(words);

        // The writer takes each code word only with room for it; the bytes
        // are drained as a caller of the encoder drains them.
        Bytes fast;
        auto drain = [&fast](CodeWriter& w) {
            unsigned char chunk[64];
            for (size_t n; (n = drain_code_buffer(w, chunk, sizeof chunk)) > 0;) fast.insert(fast.end(), chunk, chunk + n);
        };
        code_writer_init(*writer);
        for (const std::string& w : words) {
            const std::vector<uint64_t> chunks = word_chunks(w);
            if (code_room(*writer) < kCodeWordRoom) drain(*writer);
            ASSERT_GE(code_room(*writer), kCodeWordRoom);
            // Short code words go in by either call, by turns.
            if (w.size() <= 32 && trial % 2 == 1)
                put_short_code_word(*writer, chunks[0], static_cast<int>(w.size()));
            else if (w.size() <= 64)
                put_code_word(*writer, chunks[0], static_cast<int>(w.size()));
            else
                put_long_code_word(*writer, chunks.data(), static_cast<int>(chunks.size()),
                                   static_cast<int>((w.size() - 1) % 64 + 1));
        }
        drain(*writer);
        ASSERT_GE(code_room(*writer), kCodeStoreBytes);
        bool ok = finish_code_stream(*writer);
        drain(*writer);
        EXPECT_EQ(code_bytes_pending(*writer), 0u);
        ASSERT_EQ(ok, reference.ok) << "trial " << trial;
        ASSERT_TRUE(fast == reference.stream) << "trial " << trial;
    }
}

// The code writer works drop_ok out only at the end and now and then from
// its log of the last code words: streams of hundreds to thousands of code
// words, across the boundaries where it settles, against put_bit.  Many
// words pass drop_ok on (0 bits to the end of their first byte, then only
// 1 bits), often in long chains, so the settled value and the walk back to
// it decide the end; the counts below show that each way occurs.
TEST(FastPaths, CodeWriterSettlesDropOkLikeBitWriter) {
    auto writer = std::make_unique<CodeWriter>();
    std::mt19937 rng(12);
    int dropped = 0, gaps = 0;
    for (int trial = 0; trial < 600; ++trial) {
        static const int kCounts[] = {255, 256, 257, 300, 511, 512, 513, 767, 768, 769, 1100};
        int count = kCounts[rng() % 11] + (trial % 3 == 0 ? static_cast<int>(rng() % 40) - 20 : 0);
        int bit = 0;  // position of the next code word in its byte
        int chain = trial % 2 == 0 ? 1 + static_cast<int>(rng() % 600) : 0;
        vt::Words words;
        for (int k = 0; k < count; ++k) {
            std::string w;
            unsigned r = rng() % 8;
            if (bit != 0 && (chain > 0 || r < 3)) {
                // 0 bits to the end of the byte, then 1 to 7 bits of 1.
                w = std::string(8 - bit, '0') + std::string(1 + rng() % 7, '1');
                if (chain > 0) --chain;
            } else if (r < 6) {
                int length = 1 + static_cast<int>(rng() % 12);
                for (int i = 0; i < length; ++i) w += rng() % 2 ? '1' : '0';
            } else if (r < 7) {
                w = std::string(1 + rng() % 5, '0');
            } else {
                int length = 1 + static_cast<int>(rng() % 150);
                for (int i = 0; i < length; ++i) w += rng() % 4 ? '1' : '0';
            }
            bit = static_cast<int>((bit + w.size()) % 8);
            words.push_back(w);
        }
        vt::Compressed reference = vt::write_words(words);

        Bytes fast;
        auto drain = [&fast](CodeWriter& w) {
            unsigned char chunk[256];
            for (size_t n; (n = drain_code_buffer(w, chunk, sizeof chunk)) > 0;) fast.insert(fast.end(), chunk, chunk + n);
        };
        code_writer_init(*writer);
        for (const std::string& w : words) {
            const std::vector<uint64_t> chunks = word_chunks(w);
            if (code_room(*writer) < kCodeWordRoom) drain(*writer);
            if (w.size() <= 64)
                put_code_word(*writer, chunks[0], static_cast<int>(w.size()));
            else
                put_long_code_word(*writer, chunks.data(), static_cast<int>(chunks.size()),
                                   static_cast<int>((w.size() - 1) % 64 + 1));
        }
        drain(*writer);
        bool ok = finish_code_stream(*writer);
        drain(*writer);
        ASSERT_EQ(ok, reference.ok) << "trial " << trial;
        ASSERT_TRUE(fast == reference.stream) << "trial " << trial;
        uint64_t bits = 0;
        for (const std::string& w : words) bits += w.size();
        dropped += bits % 8 != 0 && reference.stream.size() == bits / 8;
        gaps += !reference.ok;
    }
    EXPECT_GT(dropped, 30);
    EXPECT_GT(gaps, 10);
}

// The encoder's collection of a code word while it climbs: leaves at every
// depth up to the deepest a tree can have, around each multiple of 64 in
// particular (past 64 links complete() collects the word again, once), on chains of nodes whose links spell a code word; the stream
// of the collected words against put_bit of the words themselves.
TEST(FastPaths, CodeWordBitsCollectsEveryDepth) {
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

// The walk's step against the portable form and against child_of by the
// bit itself, at both children of a node, for peeks of every top bit and
// of bits below it of every kind.
TEST(FastPaths, DecoderWalkStepTakesTheTopBit) {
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
TEST(FastPaths, DecoderWalkReachesEveryDepth) {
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

TEST(FastPaths, DecoderReadsAnyBytesAlike) {
    std::mt19937 rng(11);
    std::vector<Bytes> streams;
    for (int t = 0; t < 1300; ++t) {
        Bytes s(t < 1000 ? rng() % 40 : rng() % 1500);
        int mode = t % 4;
        for (auto& b : s)
            b = static_cast<unsigned char>(mode == 0 ? rng() : mode == 1 ? (rng() % 2 ? 0 : 0xFF)
                                                   : mode == 2          ? rng() % 4
                                                                        : (rng() % 16 ? 0 : rng()));
        streams.push_back(s);
    }
    for (const Bytes& input : sample_inputs()) {
        Bytes c = vt::compress_bytes(input).stream;
        streams.push_back(c);
        if (c.empty()) continue;
        Bytes cut(c.begin(), c.begin() + static_cast<long>(rng() % c.size()));
        streams.push_back(cut);
        Bytes flipped = c;
        flipped[rng() % c.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
        streams.push_back(flipped);
        Bytes zero_last = c;
        zero_last.back() = 0;
        streams.push_back(zero_last);
    }
    for (const Bytes& s : streams) {
        const Bytes reference = vt::decompress_reference_bytes(s);
        ASSERT_TRUE(vt::decompress_bytes(s) == reference) << "stream of " << s.size() << " bytes";
        // Every other one cut anyhow, into little space.
        if (rng() % 2) continue;
        size_t chunk = 1 + rng() % 9, space = 1 + rng() % 9;
        ASSERT_TRUE(vt::decompress_streaming(s, chunk, space) == reference)
            << "stream of " << s.size() << " bytes in chunks of " << chunk << ", space " << space;
    }
}

}  // namespace
