// The compressor's fast forms against the reference writer: the streams,
// the word-at-a-time code writer and its settling of drop_ok.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "compressor/code_writer.h"
#include "tests/bit_drivers.h"
#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

TEST(CodeWriter, CompressorWritesTheSameStreams) {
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

// The words through the code writer, each taken only with room for it, the
// bytes drained `drain_size` at a time (at most 256) as a caller of the
// encoder drains them.  With `short_calls`, code words of up to 32 bits go
// in by put_short_code_word.
void write_with_code_writer(CodeWriter& writer, const vt::Words& words, size_t drain_size, bool short_calls,
                            vt::Compressed& out) {
    out.stream.clear();
    auto drain = [&] {
        unsigned char chunk[256];
        for (size_t n; (n = drain_code_buffer(writer, chunk, drain_size)) > 0;)
            out.stream.insert(out.stream.end(), chunk, chunk + n);
    };
    code_writer_init(writer);
    for (const std::string& w : words) {
        const std::vector<uint64_t> chunks = word_chunks(w);
        if (code_room(writer) < kCodeWordRoom) drain();
        ASSERT_GE(code_room(writer), kCodeWordRoom);
        if (w.size() <= 32 && short_calls)
            put_short_code_word(writer, chunks[0], static_cast<int>(w.size()));
        else if (w.size() <= 64)
            put_code_word(writer, chunks[0], static_cast<int>(w.size()));
        else
            put_long_code_word(writer, chunks.data(), static_cast<int>(chunks.size()),
                               static_cast<int>((w.size() - 1) % 64 + 1));
    }
    drain();
    ASSERT_GE(code_room(writer), kCodeStoreBytes);
    out.ok = finish_code_stream(writer);
    drain();
    EXPECT_EQ(code_bytes_pending(writer), 0u);
}

// Code words of every length, long ones included, through both writers.
TEST(CodeWriter, CodeWriterMatchesBitWriter) {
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
        vt::Compressed fast;
        // Short code words go in by either call, by turns.
        ASSERT_NO_FATAL_FAILURE(write_with_code_writer(*writer, words, 64, trial % 2 == 1, fast)) << "trial " << trial;
        ASSERT_EQ(fast.ok, reference.ok) << "trial " << trial;
        ASSERT_TRUE(fast.stream == reference.stream) << "trial " << trial;
    }
}

// The code writer works drop_ok out only at the end and now and then from
// its log of the last code words: streams of hundreds to thousands of code
// words, across the boundaries where it settles, against put_bit.  Many
// words pass drop_ok on (0 bits to the end of their first byte, then only
// 1 bits), often in long chains, so the settled value and the walk back to
// it decide the end; the counts below show that each way occurs.
TEST(CodeWriter, CodeWriterSettlesDropOkLikeBitWriter) {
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
        vt::Compressed fast;
        ASSERT_NO_FATAL_FAILURE(write_with_code_writer(*writer, words, 256, false, fast)) << "trial " << trial;
        ASSERT_EQ(fast.ok, reference.ok) << "trial " << trial;
        ASSERT_TRUE(fast.stream == reference.stream) << "trial " << trial;
        uint64_t bits = 0;
        for (const std::string& w : words) bits += w.size();
        dropped += bits % 8 != 0 && reference.stream.size() == bits / 8;
        gaps += !reference.ok;
    }
    EXPECT_GT(dropped, 30);
    EXPECT_GT(gaps, 10);
}

}  // namespace
