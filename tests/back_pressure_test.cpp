// How much the coders take when their output cannot take it: with no
// output space, call after call, each holds at most its stated number of
// bytes and then takes nothing, says so by the rule on pos, and reports
// what it holds; with one byte of space a call, the same bound holds at
// every call and the bytes are those of a whole run.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using vt::Bytes;

// Inputs from the most compressible (one bit a byte, the most input per
// held byte) to the least.
struct Input {
    const char* name;
    Bytes bytes;
};

Bytes splitmix_bytes(size_t n, uint64_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t z = (seed += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        b[i] = static_cast<unsigned char>(z ^ (z >> 31));
    }
    return b;
}

Bytes text_bytes(size_t n) {
    const std::string words = "the quick brown fox jumps over a lazy dog and runs far away, ";
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(words[(i * 7 + i / 61) % words.size()]);
    return b;
}

// What the encoder may hold: the test build's code buffer is smaller.
const size_t kMostHeld = std::min<size_t>(VOREK_ENCODER_HOLD_MAX, kCodeBufferSize);

std::vector<Input> inputs(size_t n) {
    return {{"zeros", Bytes(n, 0)}, {"text", text_bytes(n)}, {"random", splitmix_bytes(n, 29)}};
}

// With no space, one call takes what the encoder may hold and no more; the
// calls after it take nothing, write nothing and give VOREK_OK with input
// left, which says that output space is needed.  With space again the run
// ends in the stream of one call.
TEST(BackPressure, EncoderWithNoSpaceHoldsItsBound) {
    for (const Input& input : inputs(800000)) {
        SCOPED_TRACE(input.name);
        vt::Encoder enc = vt::new_encoder();
        ASSERT_TRUE(enc);
        unsigned char none[1];
        vorek_input in{input.bytes.data(), input.bytes.size(), 0};
        size_t first_pos = 0;
        for (int call = 0; call < 4; ++call) {
            vorek_output out{none, 0, 0};
            ASSERT_EQ(vorek_encode(enc.get(), &in, &out), VOREK_OK);
            EXPECT_EQ(out.pos, 0u);
            ASSERT_LT(in.pos, in.size);
            // Each byte taken left at least one bit behind.
            EXPECT_LE(in.pos, size_t{8} * VOREK_ENCODER_HOLD_MAX);
            // Full but for less than a code word's room.
            EXPECT_LE(vorek_encoder_pending(enc.get()), size_t{VOREK_ENCODER_HOLD_MAX});
            EXPECT_GE(vorek_encoder_pending(enc.get()) + kCodeWordRoom + kCodeStoreBytes, kMostHeld);
            if (call == 0) first_pos = in.pos;
            EXPECT_EQ(in.pos, first_pos) << "call " << call << " took more with no space";
        }
        vt::Streamed rest = vt::encode_stream(enc.get(), Bytes(input.bytes.begin() + static_cast<std::ptrdiff_t>(in.pos),
                                                               input.bytes.end()),
                                              1 << 20, 1 << 20);
        EXPECT_EQ(rest.result, VOREK_OK);
        EXPECT_EQ(vorek_encoder_pending(enc.get()), 0u);
        EXPECT_EQ(vt::hex(rest.bytes), vt::hex(vt::compress_bytes(input.bytes).stream));
    }
}

// One byte of space a call: each call writes its byte, holds at most the
// bound, and gives VOREK_OK with input left only when its byte is written.
TEST(BackPressure, EncoderWithOneByteOfSpace) {
    for (const Input& input : inputs(120000)) {
        SCOPED_TRACE(input.name);
        vt::Encoder enc = vt::new_encoder();
        ASSERT_TRUE(enc);
        Bytes stream;
        vorek_input in{input.bytes.data(), input.bytes.size(), 0};
        while (in.pos < in.size) {
            unsigned char one;
            vorek_output out{&one, 1, 0};
            ASSERT_EQ(vorek_encode(enc.get(), &in, &out), VOREK_OK);
            if (in.pos < in.size) {
                ASSERT_EQ(out.pos, 1u);
            }
            stream.insert(stream.end(), &one, &one + out.pos);
            ASSERT_LE(vorek_encoder_pending(enc.get()), size_t{VOREK_ENCODER_HOLD_MAX});
            ASSERT_LE(in.pos, size_t{8} * (stream.size() + vorek_encoder_pending(enc.get())));
        }
        for (int r = VOREK_MORE_OUTPUT; r == VOREK_MORE_OUTPUT;) {
            unsigned char one;
            vorek_output out{&one, 1, 0};
            r = vorek_encode_end(enc.get(), &out);
            ASSERT_TRUE(r == VOREK_OK || r == VOREK_MORE_OUTPUT) << vt::result_name(r);
            stream.insert(stream.end(), &one, &one + out.pos);
        }
        EXPECT_EQ(vorek_encoder_pending(enc.get()), 0u);
        EXPECT_EQ(vt::hex(stream), vt::hex(vt::compress_bytes(input.bytes).stream));
    }
}

// The encoder's count is what the end writes, but for the unfinished byte
// that the end rule may leave out.
TEST(BackPressure, EncoderPendingIsWhatTheEndWrites) {
    for (const char* text : {"", "a", "ab", "ac", "abracadabra", "badcdd"}) {
        SCOPED_TRACE(text);
        const Bytes input = vt::to_bytes(text);
        vt::Encoder enc = vt::new_encoder();
        ASSERT_TRUE(enc);
        unsigned char space[64];
        vorek_input in{input.data(), input.size(), 0};
        vorek_output none{space, 0, 0};
        ASSERT_EQ(vorek_encode(enc.get(), &in, &none), VOREK_OK);
        // The test build's small buffers fill before the input is all in:
        // the rest goes in a byte of output at a time.
        size_t written = 0;
        while (in.pos < in.size) {
            vorek_output one{space, 1, 0};
            ASSERT_EQ(vorek_encode(enc.get(), &in, &one), VOREK_OK);
            written += one.pos;
        }
        const size_t pending = vorek_encoder_pending(enc.get());
        vorek_output out{space, sizeof space, 0};
        ASSERT_EQ(vorek_encode_end(enc.get(), &out), VOREK_OK);
        EXPECT_TRUE(out.pos == pending || out.pos + 1 == pending) << out.pos << " of " << pending;
        EXPECT_EQ(written + out.pos, vt::compress_bytes(input).stream.size());
        EXPECT_EQ(vorek_encoder_pending(enc.get()), 0u);
    }
    EXPECT_EQ(vorek_encoder_pending(nullptr), 0u);
}

// The decoder takes input into its buffer with no space, up to its bound,
// and then nothing; what it holds is what it took.
TEST(BackPressure, DecoderWithNoSpaceHoldsItsBound) {
    for (const Input& input : inputs(800000)) {
        SCOPED_TRACE(input.name);
        const Bytes stream = vt::compress_bytes(input.bytes).stream;
        ASSERT_GT(stream.size(), size_t{VOREK_DECODER_HOLD_MAX});
        vt::Decoder dec = vt::new_decoder();
        ASSERT_TRUE(dec);
        unsigned char none[1];
        vorek_input in{stream.data(), stream.size(), 0};
        for (int call = 0; call < 4; ++call) {
            vorek_output out{none, 0, 0};
            ASSERT_EQ(vorek_decode(dec.get(), &in, &out), VOREK_OK);
            EXPECT_EQ(out.pos, 0u);
            EXPECT_EQ(in.pos, sizeof(DecoderInput::buf));
            EXPECT_LE(in.pos, size_t{VOREK_DECODER_HOLD_MAX});
            EXPECT_EQ(vorek_decoder_pending(dec.get()), in.pos);
        }
        vt::Streamed rest = vt::decode_stream(
            dec.get(), Bytes(stream.begin() + static_cast<std::ptrdiff_t>(in.pos), stream.end()), 1 << 20, 1 << 20);
        EXPECT_EQ(rest.result, VOREK_OK);
        EXPECT_EQ(vorek_decoder_pending(dec.get()), 0u);
        EXPECT_TRUE(rest.bytes == input.bytes);
    }
}

// One byte of space a call: the decoder holds at most its bound, every
// call with input left has written its byte, and the bytes come back.
TEST(BackPressure, DecoderWithOneByteOfSpace) {
    for (const Input& input : inputs(60000)) {
        SCOPED_TRACE(input.name);
        const Bytes stream = vt::compress_bytes(input.bytes).stream;
        vt::Decoder dec = vt::new_decoder();
        ASSERT_TRUE(dec);
        Bytes back;
        vorek_input in{stream.data(), stream.size(), 0};
        while (in.pos < in.size) {
            unsigned char one;
            vorek_output out{&one, 1, 0};
            ASSERT_EQ(vorek_decode(dec.get(), &in, &out), VOREK_OK);
            if (in.pos < in.size) {
                ASSERT_EQ(out.pos, 1u);
            }
            back.insert(back.end(), &one, &one + out.pos);
            ASSERT_LE(vorek_decoder_pending(dec.get()), size_t{VOREK_DECODER_HOLD_MAX});
        }
        for (int r = VOREK_MORE_OUTPUT; r == VOREK_MORE_OUTPUT;) {
            unsigned char one;
            vorek_output out{&one, 1, 0};
            r = vorek_decode_end(dec.get(), &out);
            ASSERT_TRUE(r == VOREK_OK || r == VOREK_MORE_OUTPUT) << vt::result_name(r);
            back.insert(back.end(), &one, &one + out.pos);
        }
        EXPECT_EQ(vorek_decoder_pending(dec.get()), 0u);
        EXPECT_TRUE(back == input.bytes);
    }
    EXPECT_EQ(vorek_decoder_pending(nullptr), 0u);
}

}  // namespace
