// Round trips through vorek_compress and vorek_decompress.  An input either
// comes back unchanged, or vorek_compress reported it as lying in the
// format's gap, and then it must indeed not come back.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using vt::Bytes;

// Checks one input both ways; gives true when it lay in the gap.
bool expect_exact_round_trip(const Bytes& input, int* failures) {
    vt::Compressed c = vt::compress_bytes(input);
    Bytes back = vt::decompress_bytes(c.stream);
    bool returns = back == input;
    if (c.ok != returns && ++*failures <= 5)
        ADD_FAILURE() << "vorek_compress gave " << (c.ok ? "VOREK_OK" : "VOREK_E_GAP") << " but the stream "
                      << (returns ? "decodes" : "does not decode") << " back; input " << vt::hex(input);
    return !c.ok;
}

TEST(RoundTrip, EveryCorpusFileComesBack) {
    const std::filesystem::path dir = std::string(VOREK_SHARED_DIR) + "/corpus";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        Bytes input = vt::read_file(entry.path().string());
        vt::Compressed c = vt::compress_bytes(input);
        EXPECT_TRUE(c.ok);
        EXPECT_TRUE(vt::decompress_bytes(c.stream) == input);
        ++files;
    }
    EXPECT_GT(files, 0);
}

// Every string over four letters up to length 8 (87381 of them):
// vorek_compress says VOREK_OK exactly when the stream decodes back.
// Running both directions in full for each string would spend most of its
// time repeating the same model updates for shared prefixes, so the strings
// are walked as a tree of prefixes: each prefix's model and writer are kept
// and reused, by the steps of compress_reference and decompress_reference with
// the model's update_symbol.  Every prefix's model is a value (its links
// point into itself only), so a copy assigned back to `model` is the model
// again.
class PrefixWalk {
public:
    static constexpr int kMaxLength = 8;
    int strings = 0, gaps = 0, failures = 0, full_runs = 0;

    void run() {
        model_init(model);
        bit_writer_init(writer_);
        levels_[0] = {model, writer_, {}};
        visit(0);
    }

private:
    struct Level {
        CodeModel model;
        BitWriter writer;
        Bytes written;  // bytes the writer has passed on so far
    };
    Level levels_[kMaxLength + 1];
    Bytes input_;
    BitWriter writer_;
    BitReader reader_;

    static bool in_pool(const HeadCell* c) {
        return c >= model.cell_pool && c < model.cell_pool + kCellPoolSize;
    }
    static bool self_contained() {
        for (const Node& n : model.nodes)
            if (!in_pool(links(&n).head)) return false;
        for (const HeadCell* c = model.free_cells; c; c = c->next_free)
            if (!in_pool(c)) return false;
        return true;
    }

    void visit(int depth) {
        // The stream of the current input: what was passed on, then finish_stream.
        writer_ = levels_[depth].writer;
        Fault fault{};
        vt::ByteCollector tail;
        bool ok = finish_stream(writer_, fault, tail.sink());
        ASSERT_EQ(fault.code, VOREK_OK) << fault.text;
        Bytes stream = levels_[depth].written;
        stream.insert(stream.end(), tail.bytes.begin(), tail.bytes.end());
        Bytes back = decode(stream);
        ++strings;
        gaps += !ok;
        if (ok != (back == input_) && ++failures <= 5)
            ADD_FAILURE() << "finish_stream returned " << ok << " for " << vt::hex(input_) << ", stream "
                          << vt::hex(stream) << " decodes to " << vt::hex(back);
        // The public calls, for the short strings, the gap and a sample.
        if (depth <= 5 || !ok || strings % 61 == 0) {
            ++full_runs;
            vt::Compressed c = vt::compress_bytes(input_);
            EXPECT_EQ(c.ok, ok) << vt::hex(input_);
            EXPECT_EQ(vt::hex(c.stream), vt::hex(stream)) << vt::hex(input_);
            EXPECT_EQ(vt::hex(vt::decompress_bytes(c.stream)), vt::hex(back)) << vt::hex(input_);
        }
        if (depth == kMaxLength) return;
        for (unsigned char c : {'a', 'b', 'c', 'd'}) {
            model = levels_[depth].model;
            writer_ = levels_[depth].writer;
            vt::ByteCollector out;
            encode_symbol(model, writer_, c, out.sink());
            update_symbol(model, c);
            ASSERT_EQ(model.fault.code, VOREK_OK) << model.fault.text;
            Level& next = levels_[depth + 1];
            ASSERT_TRUE(self_contained()) << "a head cell lies outside the model; copies would share it";
            next.model = model;
            next.writer = writer_;
            next.written = levels_[depth].written;
            next.written.insert(next.written.end(), out.bytes.begin(), out.bytes.end());
            input_.push_back(c);
            visit(depth + 1);
            input_.pop_back();
        }
    }

    // decompress_reference's loop; while the decoded bytes follow the input,
    // the model after each of them is the kept one.
    Bytes decode(const Bytes& stream) {
        vt::ByteFeeder in(stream);
        model = levels_[0].model;
        bit_reader_init(reader_);
        Bytes out;
        bool on_input = true;
        for (;;) {
            reader_.first_bit = 1;
            reader_.end_seen = 0;
            int s = decode_symbol(model, reader_, in.source());
            if (s < 0) {
                ADD_FAILURE() << "the walk met an absent node in " << vt::hex(stream);
                break;
            }
            if (reader_.end_seen) break;
            size_t k = out.size();
            out.push_back(static_cast<unsigned char>(s));
            on_input = on_input && k < input_.size() && s == input_[k];
            if (on_input)
                model = levels_[k + 1].model;
            else
                update_symbol(model, s);
            if (reader_.bits_left <= 0) break;
        }
        return out;
    }
};

TEST(RoundTrip, ExhaustiveFourLetterStringsAreExactBothWays) {
    static PrefixWalk walk;  // nine models: too large for the stack
    walk.run();
    EXPECT_EQ(walk.failures, 0);
    EXPECT_EQ(walk.strings, 87381);
    EXPECT_GT(walk.full_runs, 1365);
    // badcdda is one of them, so the gap is not empty.
    EXPECT_GT(walk.gaps, 0);
    RecordProperty("gap_strings", walk.gaps);
}

// Inputs over small and full alphabets, with and without long runs.
Bytes generated_input(std::mt19937& rng, int alphabet, int length, bool runs) {
    std::vector<unsigned char> values(256);
    for (int i = 0; i < 256; ++i) values[i] = static_cast<unsigned char>(i);
    for (int i = 255; i > 0; --i) std::swap(values[i], values[rng() % (i + 1)]);
    Bytes input;
    while (static_cast<int>(input.size()) < length) {
        unsigned char v = values[rng() % alphabet];
        int run = runs ? 1 + static_cast<int>(rng() % (rng() % 8 == 0 ? 2000 : 20)) : 1;
        for (int i = 0; i < run && static_cast<int>(input.size()) < length; ++i) input.push_back(v);
    }
    return input;
}

TEST(RoundTrip, GeneratedInputsAreExactBothWays) {
    std::mt19937 rng(20000110);
    int failures = 0, total = 0;
    for (int alphabet : {2, 3, 4, 16, 256}) {
        for (bool runs : {false, true}) {
            for (int k = 0; k < 250; ++k) {
                // Mostly short inputs, where the gap is likeliest, some long ones.
                int length = k % 10 == 0 ? static_cast<int>(rng() % 6000) : static_cast<int>(rng() % 64);
                expect_exact_round_trip(generated_input(rng, alphabet, length, runs), &failures);
                ++total;
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(total, 2500);
}

TEST(RoundTrip, AllValuesThenOneValueComesBack) {
    Bytes input;
    for (int b = 0; b < 256; ++b) input.push_back(static_cast<unsigned char>(b));
    input.insert(input.end(), 3000, 0x41);
    for (int b = 255; b >= 0; --b) input.push_back(static_cast<unsigned char>(b));
    vt::Compressed c = vt::compress_bytes(input);
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(vt::decompress_bytes(c.stream) == input);
}

// More than 4,194,304 bytes take the root's weight past 2^32; the model must
// keep the full 64 bits on both sides.
TEST(RoundTrip, WeightsPast32BitsComeBack) {
    const int64_t n = 4194304 + 4096;
    Bytes input;
    input.reserve(n);
    for (int b = 0; b < 256; ++b) input.push_back(static_cast<unsigned char>(b));
    std::mt19937 rng(7);
    while (static_cast<int64_t>(input.size()) < n) {
        unsigned r = rng() % 16;
        input.push_back(r < 12 ? 'e' : r < 15 ? 't' : 'z');
    }
    vt::Encoder enc = vt::new_encoder();
    ASSERT_TRUE(enc);
    vt::Streamed c = vt::encode_stream(enc.get(), input, input.size(), size_t{1} << 20);
    // Once all 256 values have occurred the root weighs 1024 per byte.
    EXPECT_EQ(enc->model.root->weight, 1024 * n);
    EXPECT_GT(enc->model.root->weight, int64_t{1} << 32);
    EXPECT_GT(enc->model.leaf_of[static_cast<unsigned char>('e')]->weight, int64_t{1} << 31);
    ASSERT_EQ(c.result, VOREK_OK);
    vt::Decoder dec = vt::new_decoder();
    ASSERT_TRUE(dec);
    Bytes back = vt::decode_stream(dec.get(), c.bytes, c.bytes.size(), size_t{1} << 20).bytes;
    EXPECT_EQ(dec->model.root->weight, 1024 * n);
    EXPECT_EQ(back.size(), input.size());
    EXPECT_TRUE(back == input);
    // The one-shot calls give the same.
    EXPECT_TRUE(vt::compress_bytes(input).stream == c.bytes);
    EXPECT_TRUE(vt::decompress_bytes(c.bytes) == input);
}

// The gap's example: b a d c d d a ends with the code word 000 in the last
// byte, where a reader ends the stream before it.
TEST(RoundTrip, BadcddaIsRefused) {
    vt::Compressed full = vt::compress_bytes(vt::to_bytes("badcdda"));
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(vt::hex(vt::decompress_bytes(full.stream)), vt::hex(vt::to_bytes("badcdd")));
    // Its stream is the very stream of the input without the last byte.
    vt::Compressed shorter = vt::compress_bytes(vt::to_bytes("badcdd"));
    EXPECT_TRUE(shorter.ok);
    EXPECT_EQ(vt::hex(full.stream), vt::hex(shorter.stream));
}

}  // namespace
