// The streaming calls however the data is cut: every chunk size of the
// input and every size of the output space gives the bytes of one call
// each way, and the end calls ask for more space only when they have
// filled what they got.
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using vt::Bytes;

std::vector<Bytes> inputs() {
    std::vector<Bytes> in = {{},
                             vt::to_bytes("a"),
                             vt::to_bytes("ab"),
                             vt::to_bytes("abracadabra"),
                             vt::to_bytes("badcdda"),  // the gap
                             Bytes(100, 0)};
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<unsigned char>(b));
    in.push_back(all);
    std::mt19937 rng(515);
    Bytes mixed;
    for (int i = 0; i < 700; ++i)
        mixed.push_back(static_cast<unsigned char>(i % 5 == 0 ? rng() : "ab  cd\n"[rng() % 7]));
    in.push_back(mixed);
    return in;
}

constexpr size_t kMaxCut = 16;

TEST(Streaming, EveryCutGivesTheBytesOfOneCall) {
    size_t runs = 0;
    for (const Bytes& input : inputs()) {
        SCOPED_TRACE(vt::hex(Bytes(input.begin(), input.begin() + std::min<std::ptrdiff_t>(16, input.size()))));
        vt::Compressed whole = vt::compress_bytes(input);
        Bytes back = vt::decompress_bytes(whole.stream);
        ASSERT_EQ(back == input, whole.ok);
        const std::vector<size_t> spaces = {1, 2, 3, 4, 5, 7, 8, 13, 64, 4096};
        for (size_t chunk = 1; chunk <= kMaxCut + 1; ++chunk) {
            // The last chunk size takes the input in one piece.
            size_t cut = chunk <= kMaxCut ? chunk : input.size() + 1;
            for (size_t space : spaces) {
                SCOPED_TRACE(::testing::Message() << "chunks of " << cut << ", space " << space);
                vt::Compressed c = vt::compress_streaming(input, cut, space);
                ASSERT_EQ(c.ok, whole.ok);
                ASSERT_EQ(vt::hex(c.stream), vt::hex(whole.stream));
                ASSERT_EQ(vt::hex(vt::decompress_streaming(whole.stream, cut, space)), vt::hex(back));
                ++runs;
            }
        }
    }
    EXPECT_EQ(runs, inputs().size() * (kMaxCut + 1) * 10);
}

// With one byte of space the end calls hand out one byte each: all but the
// last give VOREK_MORE_OUTPUT, and there is always something left for
// them, since the encoder holds the last bytes back until the end and the
// decoder the bytes of the code words that begin in the last byte.
TEST(Streaming, OneByteOfSpaceAtEveryStep) {
    const Bytes& input = vt::kAbracadabra;
    const Bytes& stream = vt::kAbracadabraStream;
    for (size_t chunk : {size_t{1}, size_t{3}, input.size()}) {
        SCOPED_TRACE(chunk);
        vt::Encoder enc = vt::new_encoder();
        ASSERT_TRUE(enc);
        vt::Streamed e = vt::encode_stream(enc.get(), input, chunk, 1);
        EXPECT_EQ(e.result, VOREK_OK);
        EXPECT_EQ(vt::hex(e.bytes), vt::hex(stream));
        EXPECT_GE(e.calls, (input.size() + chunk - 1) / chunk);
        EXPECT_GE(e.more_output, 1u);
        EXPECT_EQ(e.more_output, e.end_calls - 1);

        vt::Decoder dec = vt::new_decoder();
        ASSERT_TRUE(dec);
        vt::Streamed d = vt::decode_stream(dec.get(), stream, chunk, 1);
        EXPECT_EQ(d.result, VOREK_OK);
        EXPECT_EQ(vt::hex(d.bytes), vt::hex(input));
        EXPECT_GE(d.more_output, 1u);
        EXPECT_EQ(d.more_output, d.end_calls - 1);
    }
}

// The library keeps no global state: two encoders and two decoders used by
// turns, a byte at a time, give what each gives alone.
TEST(Streaming, ObjectsAreIndependent) {
    const Bytes a = vt::to_bytes("abracadabra, abracadabra");
    const Bytes b(300, 'z');
    const vt::Compressed ca = vt::compress_bytes(a), cb = vt::compress_bytes(b);
    ASSERT_TRUE(ca.ok && cb.ok);
    vt::Encoder ea = vt::new_encoder(), eb = vt::new_encoder();
    vt::Decoder da = vt::new_decoder(), db = vt::new_decoder();
    ASSERT_TRUE(ea && eb && da && db);
    Bytes out_a, out_b, back_a, back_b;
    unsigned char space[64];
    auto encode_one = [&space](vorek_encoder* e, const Bytes& in, size_t i, Bytes& out) {
        vorek_input input{in.data() + i, 1, 0};
        vorek_output output{space, sizeof space, 0};
        EXPECT_EQ(vorek_encode(e, &input, &output), VOREK_OK);
        EXPECT_EQ(input.pos, 1u);
        out.insert(out.end(), space, space + output.pos);
    };
    auto decode_one = [&space](vorek_decoder* d, const Bytes& in, size_t i, Bytes& out) {
        vorek_input input{in.data() + i, 1, 0};
        vorek_output output{space, sizeof space, 0};
        EXPECT_EQ(vorek_decode(d, &input, &output), VOREK_OK);
        EXPECT_EQ(input.pos, 1u);
        out.insert(out.end(), space, space + output.pos);
    };
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size()) encode_one(ea.get(), a, i, out_a);
        if (i < b.size()) encode_one(eb.get(), b, i, out_b);
    }
    for (size_t i = 0; i < std::max(ca.stream.size(), cb.stream.size()); ++i) {
        if (i < ca.stream.size()) decode_one(da.get(), ca.stream, i, back_a);
        if (i < cb.stream.size()) decode_one(db.get(), cb.stream, i, back_b);
    }
    auto finish = [&space](auto end, auto* object, Bytes& out) {
        vorek_output output{space, sizeof space, 0};
        EXPECT_EQ(end(object, &output), VOREK_OK);
        out.insert(out.end(), space, space + output.pos);
    };
    finish(vorek_encode_end, ea.get(), out_a);
    finish(vorek_encode_end, eb.get(), out_b);
    finish(vorek_decode_end, da.get(), back_a);
    finish(vorek_decode_end, db.get(), back_b);
    EXPECT_EQ(vt::hex(out_a), vt::hex(ca.stream));
    EXPECT_EQ(vt::hex(out_b), vt::hex(cb.stream));
    EXPECT_TRUE(back_a == a);
    EXPECT_TRUE(back_b == b);
}

}  // namespace
