// The decoder against the reference reader: on any bytes, on every input,
// with the code table switched, between calls, its rests, and drop_ok
// settled once a batch.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

TEST(Decode, DecoderReadsAnyBytesAlike) {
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


// The decoder's model after a whole stream, against the reference update over
// the same bytes, and its output against the input and the reference
// reader's, whole and streamed.
TEST(Decode, DecoderMatchesReferenceOnEveryInput) {
    std::mt19937 rng(31);
    std::vector<Bytes> all = inputs();
    for (const Bytes& b : long_inputs()) all.push_back(b);
    auto reference = std::make_unique<CodeModel>();
    for (const Bytes& input : all) {
        vt::Compressed fast_stream = vt::compress_bytes(input);
        vt::Compressed reference_stream = vt::compress_reference_bytes(input);
        ASSERT_EQ(fast_stream.ok, reference_stream.ok) << "input of " << input.size();
        ASSERT_TRUE(fast_stream.stream == reference_stream.stream) << "input of " << input.size();
        if (!fast_stream.ok) continue;
        const Bytes& s = fast_stream.stream;

        Bytes decoded = vt::decompress_bytes(s);
        ASSERT_TRUE(decoded == input) << "input of " << input.size();
        ASSERT_TRUE(vt::decompress_reference_bytes(s) == input) << "input of " << input.size();
        size_t chunk = 1 + rng() % 5000, space = 1 + rng() % 7000;
        ASSERT_TRUE(vt::decompress_streaming(s, chunk, space) == input)
            << "input of " << input.size() << " in chunks of " << chunk << ", space " << space;

        vt::Decoder d = vt::new_decoder();
        size_t big = 1 + rng() % 70000;
        vt::Streamed run = vt::decode_stream(d.get(), s, big, big);
        ASSERT_EQ(run.result, VOREK_OK);
        ASSERT_TRUE(run.bytes == input) << "input of " << input.size() << " in chunks of " << big;
        model_init(*reference);
        for (unsigned char c : input) update_symbol_reference(*reference, c);
        ASSERT_TRUE(same_model(d->model, *reference)) << "input of " << input.size();
    }
}

// Decodes the stream of `input` in pieces of next_chunk() bytes, with the
// table's work limit at a unit a byte, which the shifting stretches exceed;
// after each call, watch(decoder, bytes decoded, stream bytes given).  The
// output must be the input.
template <typename Chunk, typename Watch>
void decode_watched(const Bytes& input, Chunk next_chunk, Watch watch) {
    vt::Compressed c = vt::compress_bytes(input);
    ASSERT_TRUE(c.ok);
    vt::Decoder d = vt::new_decoder();
    d->table.work_limit = 4096;
    Bytes out(input.size() + 1);
    vorek_output o{out.data(), out.size(), 0};
    for (size_t pos = 0; pos < c.stream.size();) {
        const size_t chunk = std::min<size_t>(next_chunk(), c.stream.size() - pos);
        vorek_input in{c.stream.data() + pos, chunk, 0};
        ASSERT_EQ(vorek_decode(d.get(), &in, &o), VOREK_OK);
        pos += chunk;
        watch(*d, o.pos, pos);
        if (testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(vorek_decode_end(d.get(), &o), VOREK_OK);
    ASSERT_TRUE(Bytes(out.begin(), out.begin() + static_cast<long>(o.pos)) == input);
}

// Where the decoder puts its table aside and takes it up again, in bytes
// decoded by the end of the call in which it does, decoding in pieces of
// `chunk` stream bytes.
struct TableSwitches {
    std::vector<size_t> aside_at, taken_up_at;
};

TableSwitches table_switches(const Bytes& input, size_t chunk) {
    TableSwitches s;
    bool was = vt::new_decoder()->model.keep_table;  // as a decoder starts
    decode_watched(input, [&] { return chunk; }, [&](const vorek_decoder& d, size_t decoded, size_t) {
        const bool now = d.model.keep_table;
        if (was && !now) s.aside_at.push_back(decoded);
        if (!was && now) s.taken_up_at.push_back(decoded);
        was = now;
    });
    return s;
}

// The long inputs do make the decoder put its table aside and take it up
// again, so the tests above see both ways of walking.
TEST(Decode, LongInputsSwitchTheTable) {
#ifdef VOREK_SMALL_BUFFERS
    // A few bytes of input at a time leave almost every code word to the
    // checked path near the end of the bytes held, which never consults the
    // table, so its switching is a matter of the normal build.
    GTEST_SKIP() << "the small-buffer build decodes through the checked path";
#endif
    TableSwitches s;
    ASSERT_NO_FATAL_FAILURE(s = table_switches(long_inputs()[0], 1024));
    EXPECT_GE(s.aside_at.size(), 2u);
    EXPECT_GE(s.taken_up_at.size(), 2u);
}

// The code table between calls, as the decoder leaves it: while kept, it
// is the tree's, through first occurrences (after each of which it is
// built anew) and through its setting aside and taking up.
TEST(Decode, DecoderTableIsTheTreesBetweenCalls) {
#ifdef VOREK_SMALL_BUFFERS
    GTEST_SKIP() << "the small-buffer build decodes through the checked path";
#endif
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[0]);
    all.push_back(long_inputs()[3]);
    std::mt19937 rng(8);
    long checks = 0, aside = 0;
    for (const Bytes& input : all) {
        ASSERT_NO_FATAL_FAILURE(decode_watched(
            input, [&] { return 64 + rng() % 2000; },
            [&](const vorek_decoder& d, size_t, size_t pos) {
                if (!d.model.keep_table) {
                    ++aside;
                    return;
                }
                ++checks;
                ASSERT_TRUE(table_follows_tree(d.model)) << "at byte " << pos;
            }));
    }
    EXPECT_GT(checks, 100);
    EXPECT_GT(aside, 10);
}

// On bytes where the table never pays, each rest between putting it aside
// and taking it up again lasts twice as long as the one before; on a long
// stretch where it pays, once taken up, it stays in use; and where it
// fails again after that, the rest is the first one's again.
TEST(Decode, TableRestsGrowWhileItFails) {
#ifdef VOREK_SMALL_BUFFERS
    GTEST_SKIP() << "the small-buffer build decodes through the checked path";
#endif
    std::mt19937 rng(21);
    // Runs of one value fail the table too, and do so even after the
    // skewed part, where stretches of four values no longer do.
    const Bytes input =
        cat({shifting_bytes(rng, 1000000, 4, 3000), skewed_bytes(rng, 300000, 20), shifting_bytes(rng, 400000, 1, 5000)});
    TableSwitches s;
    ASSERT_NO_FATAL_FAILURE(s = table_switches(input, 512));
    auto& [aside_at, taken_up_at] = s;
    // The table is first taken up at the end of the first window.
    ASSERT_FALSE(taken_up_at.empty());
    EXPECT_LE(taken_up_at[0], 2u * 4096);
    taken_up_at.erase(taken_up_at.begin());
    // A rest of w windows, in bytes decoded: the table is put aside within
    // a window, whose rest counts as the first; and the windows count the
    // bytes of the runs only, not those decoded near the end of what each
    // call holds, which adds a small share.
    auto lasts = [](size_t bytes, size_t windows) {
        return bytes >= (windows - 1) * 4096 && bytes <= windows * 4096 * 9 / 8 + 4096;
    };
    // The rests that end in the first shifting part, each twice the one
    // before.
    ASSERT_GE(aside_at.size(), taken_up_at.size());
    size_t up = 0;
    for (size_t windows = 16; up < taken_up_at.size() && taken_up_at[up] < 1000000; ++up, windows = std::min<size_t>(2 * windows, 128))
        EXPECT_TRUE(lasts(taken_up_at[up] - aside_at[up], windows)) << "rest " << up << ": " << taken_up_at[up] - aside_at[up];
    EXPECT_GE(up, 3u);
    // Taken up in the skewed part, then put aside only in the last part,
    // where its first rest is the shortest again.
    ASSERT_LT(up, taken_up_at.size());
    EXPECT_GT(taken_up_at[up], 1000000u);
    EXPECT_LT(taken_up_at[up], 1300000u);
    ASSERT_LT(up + 1, aside_at.size());
    EXPECT_GT(aside_at[up + 1], 1300000u);
    ASSERT_LT(up + 1, taken_up_at.size());
    EXPECT_TRUE(lasts(taken_up_at[up + 1] - aside_at[up + 1], 16));
}

// The decoder settles drop_ok once for many code words; against the rule
// applied at every boundary, written out bit by bit, on bytes rich in 00,
// FF and 1 bits followed by 0 bits, where words that pass a 1 on are common.
int bit_of(const Bytes& buf, size_t i) { return (buf[i / 8] >> (7 - i % 8)) & 1; }

int drop_ok_word_by_word(const Bytes& buf, const std::vector<size_t>& starts, size_t end, int drop_ok) {
    for (size_t j = 0; j < starts.size(); ++j) {
        size_t start = starts[j];
        size_t stop = j + 1 < starts.size() ? starts[j + 1] : end;
        unsigned pos = static_cast<unsigned>(start % 8);
        uint64_t span = pos + (stop - start);
        unsigned head_or = 0;
        for (size_t i = start; i < start - pos + 8; ++i) head_or |= static_cast<unsigned>(bit_of(buf, i));
        unsigned tail_ones = 1;
        for (size_t i = stop - stop % 8; i < stop; ++i) tail_ones &= static_cast<unsigned>(bit_of(buf, i));
        drop_ok = drop_ok_at_end(span, pos, head_or, tail_ones, drop_ok);
    }
    return drop_ok;
}

TEST(Decode, DropOkSettledOnceMatchesEveryBoundary) {
    std::mt19937 rng(99);
    int ones = 0, passed_on = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        Bytes buf(8 + rng() % 60);
        for (auto& b : buf) {
            unsigned r = rng() % 8;
            unsigned ones_then_zeros = (0xFF00u >> (1 + rng() % 7)) & 0xFFu;
            b = static_cast<unsigned char>(r < 2 ? 0x00 : r < 4 ? 0xFF : r < 7 ? ones_then_zeros : rng());
        }
        std::vector<size_t> starts;
        size_t bit = rng() % 8;
        size_t limit = 8 * buf.size() - 8;  // each boundary's byte is held
        while (true) {
            size_t n = 1 + (rng() % 4 == 0 ? rng() % 24 : rng() % 12);
            if (bit + n > limit) break;
            starts.push_back(bit);
            bit += n;
        }
        if (starts.empty()) continue;
        for (int d : {0, 1}) {
            int expected = drop_ok_word_by_word(buf, starts, bit, d);
            int got = drop_ok_after_words(buf.data(), starts.data(), static_cast<unsigned>(starts.size()), bit, d);
            ASSERT_EQ(got, expected) << "trial " << trial << ", drop_ok " << d << " at the start";
            ones += expected;
            // The last word alone, given drop_ok at its start.
            size_t last = starts.back();
            ASSERT_EQ(drop_ok_after_words(buf.data(), &last, 1, bit, d), drop_ok_word_by_word(buf, {last}, bit, d))
                << "trial " << trial << ", last word alone, drop_ok " << d;
        }
        bool passes = drop_ok_word_by_word(buf, {starts.back()}, bit, 0) != drop_ok_word_by_word(buf, {starts.back()}, bit, 1);
        passed_on += passes && drop_ok_word_by_word(buf, starts, bit, 0) == 1;
    }
    // Both values are common, and so are last words that pass on a 1.
    EXPECT_GT(ones, 1000);
    EXPECT_GT(passed_on, 40);
}


}  // namespace
