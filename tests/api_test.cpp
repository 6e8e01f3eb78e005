// The public calls of vorek.h beyond a plain round trip: the messages of
// the results, the fault texts, failures that stick until a reset, misuse,
// the one-shot calls' destination size, the end calls' requests for
// more space, and where the coders lie.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using vt::Bytes;
using vt::kAbracadabra;
using vt::kAbracadabraStream;

TEST(Api, Version) {
    EXPECT_EQ(vorek_version_number(), 20000110);
    EXPECT_STREQ(vorek_version_string(), "20000110");
}

// The library's version, apart from the format's: the macros agree with
// each other and with the calls, which report the library linked.
TEST(Api, LibraryVersion) {
    EXPECT_EQ(VOREK_LIB_VERSION_NUMBER,
              VOREK_LIB_VERSION_MAJOR * 10000 + VOREK_LIB_VERSION_MINOR * 100 + VOREK_LIB_VERSION_PATCH);
    const std::string parts = std::to_string(VOREK_LIB_VERSION_MAJOR) + "." + std::to_string(VOREK_LIB_VERSION_MINOR) +
                              "." + std::to_string(VOREK_LIB_VERSION_PATCH);
    EXPECT_EQ(parts, VOREK_LIB_VERSION_STRING);
    EXPECT_EQ(vorek_lib_version_number(), VOREK_LIB_VERSION_NUMBER);
    EXPECT_STREQ(vorek_lib_version_string(), VOREK_LIB_VERSION_STRING);
    EXPECT_GE(vorek_lib_version_number(), 10100);
    EXPECT_NE(vorek_lib_version_number(), vorek_version_number());
}

// Every result has a short text of its own: one line, no conversions, no
// newline, distinct from the others' and from the tools' messages; values
// that are no result share "unknown result".
TEST(Api, ResultTexts) {
    std::set<std::string> seen;
    for (int r = VOREK_E_DST_SIZE; r <= VOREK_MORE_OUTPUT; ++r) {
        const char* text = vorek_result_text(r);
        ASSERT_NE(text, nullptr) << vt::result_name(r);
        const std::string s = text;
        EXPECT_FALSE(s.empty()) << vt::result_name(r);
        EXPECT_EQ(s.find_first_of("%\n\r"), std::string::npos) << vt::result_name(r) << ": " << s;
        EXPECT_LE(s.size(), 64u) << vt::result_name(r);
        EXPECT_NE(s, vorek_result_message(r)) << vt::result_name(r);
        EXPECT_TRUE(seen.insert(s).second) << vt::result_name(r) << " shares its text";
    }
    EXPECT_STREQ(vorek_result_text(VOREK_E_DST_SIZE), "the destination buffer is too small");
    for (int r : {2, VOREK_E_DST_SIZE - 1, 1000, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(vorek_result_text(r), "unknown result") << r;
    }
}

// The results that the tools report carry the text they print (with its
// conversions); the others have texts of their own.
TEST(Api, ResultMessages) {
    struct Printed {
        int result;
        const char* text;
    };
    for (Printed p : {Printed{VOREK_E_GAP, "Cannot compress this input: the format cannot mark where it ends.\n"},
                      Printed{VOREK_E_ORDER, " *** errir \n %x %x %x\n"}, Printed{VOREK_E_SHAPE, " magor error \n"},
                      Printed{VOREK_E_WALK, " **fatal DV error ** i = %d \n"},
                      Printed{VOREK_E_LINK, " TREE ERROR \n"}, Printed{VOREK_E_ILLEGAL_TREE, "Illegal tree!\n"},
                      Printed{VOREK_E_CHECK, "Assertion failed at %s line %d: %s\n"}})
        EXPECT_STREQ(vorek_result_message(p.result), p.text) << vt::result_name(p.result);
    std::set<std::string> seen;
    for (int r = VOREK_E_DST_SIZE; r <= VOREK_MORE_OUTPUT; ++r) {
        const char* text = vorek_result_message(r);
        ASSERT_NE(text, nullptr) << vt::result_name(r);
        EXPECT_TRUE(seen.insert(text).second) << vt::result_name(r) << " shares its message";
        if (r == VOREK_OK) continue;
        std::string s = text;
        EXPECT_FALSE(s.empty()) << vt::result_name(r);
        EXPECT_EQ(s.back(), '\n') << vt::result_name(r);
    }
    // Values outside the enumeration still have a message, none of the above.
    for (int r : {2, VOREK_E_DST_SIZE - 1, 1000, INT_MIN, INT_MAX}) {
        const char* text = vorek_result_message(r);
        ASSERT_NE(text, nullptr) << r;
        EXPECT_EQ(seen.count(text), 0u) << r;
    }
}

// ---- Faults of the model ----------------------------------------------------

// A model damaged before the first byte, the input that meets the damage,
// and the fault it gives.  No sound model is known to fail; these are the
// cases the model's own tests build.
struct Damage {
    const char* name;
    void (*damage)(CodeModel& m);
    Bytes input;
    int code;
    const char* text;
};

Bytes all_values() {
    Bytes b;
    for (int v = 0; v < 256; ++v) b.push_back(static_cast<unsigned char>(v));
    return b;
}

// As if every value had been seen: the first byte takes a step of 1024,
// past the weight of the node after its leaf.
void none_unseen(CodeModel& m) { m.unseen_count = 0; }
// One value more unseen than there are: the last first occurrence cannot
// take the shape it must.
void one_too_many_unseen(CodeModel& m) { m.unseen_count = 257; }

const Damage kDamages[] = {
    {"order", none_unseen, vt::to_bytes("a"), VOREK_E_ORDER, " *** errir \n 2 401 400\n"},
    {"shape", one_too_many_unseen, all_values(), VOREK_E_SHAPE, " magor error \n"},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class ApiFault : public ::testing::TestWithParam<Damage> {};

INSTANTIATE_TEST_SUITE_P(Table, ApiFault, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// The fault comes back from the call that meets it, with its text; every
// later call gives it again, takes nothing and writes nothing; a reset
// makes the encoder as new.
TEST_P(ApiFault, EncoderFaultSticksUntilReset) {
    const Damage& d = GetParam();
    vt::Encoder enc = vt::new_encoder();
    ASSERT_TRUE(enc);
    EXPECT_STREQ(vorek_encoder_fault(enc.get()), "");
    d.damage(enc->model);
    unsigned char space[4096];
    vorek_input in{d.input.data(), d.input.size(), 0};
    vorek_output out{space, sizeof space, 0};
    int r = vorek_encode(enc.get(), &in, &out);
    if (r == VOREK_OK) r = vorek_encode_end(enc.get(), &out);
    EXPECT_EQ(r, d.code) << vt::result_name(r);
    EXPECT_STREQ(vorek_encoder_fault(enc.get()), d.text);

    for (int again = 0; again < 2; ++again) {
        vorek_input more{kAbracadabra.data(), kAbracadabra.size(), 0};
        vorek_output rest{space, sizeof space, 0};
        EXPECT_EQ(vorek_encode(enc.get(), &more, &rest), d.code);
        EXPECT_EQ(more.pos, 0u);
        EXPECT_EQ(rest.pos, 0u);
        EXPECT_EQ(vorek_encode_end(enc.get(), &rest), d.code);
        EXPECT_EQ(rest.pos, 0u);
        EXPECT_STREQ(vorek_encoder_fault(enc.get()), d.text);
    }

    vorek_encoder_reset(enc.get());
    EXPECT_STREQ(vorek_encoder_fault(enc.get()), "");
    vt::Streamed s = vt::encode_stream(enc.get(), kAbracadabra, kAbracadabra.size(), 64);
    EXPECT_EQ(s.result, VOREK_OK);
    EXPECT_EQ(vt::hex(s.bytes), vt::hex(kAbracadabraStream));
}

// The same for the decoder, on the stream of the input.
TEST_P(ApiFault, DecoderFaultSticksUntilReset) {
    const Damage& d = GetParam();
    const Bytes stream = vt::compress_bytes(d.input).stream;
    vt::Decoder dec = vt::new_decoder();
    ASSERT_TRUE(dec);
    EXPECT_STREQ(vorek_decoder_fault(dec.get()), "");
    d.damage(dec->model);
    unsigned char space[4096];
    vorek_input in{stream.data(), stream.size(), 0};
    vorek_output out{space, sizeof space, 0};
    int r = vorek_decode(dec.get(), &in, &out);
    if (r == VOREK_OK) r = vorek_decode_end(dec.get(), &out);
    EXPECT_EQ(r, d.code) << vt::result_name(r);
    EXPECT_STREQ(vorek_decoder_fault(dec.get()), d.text);

    for (int again = 0; again < 2; ++again) {
        vorek_input more{kAbracadabraStream.data(), kAbracadabraStream.size(), 0};
        vorek_output rest{space, sizeof space, 0};
        EXPECT_EQ(vorek_decode(dec.get(), &more, &rest), d.code);
        EXPECT_EQ(more.pos, 0u);
        EXPECT_EQ(rest.pos, 0u);
        EXPECT_EQ(vorek_decode_end(dec.get(), &rest), d.code);
        EXPECT_EQ(rest.pos, 0u);
        EXPECT_STREQ(vorek_decoder_fault(dec.get()), d.text);
    }

    vorek_decoder_reset(dec.get());
    EXPECT_STREQ(vorek_decoder_fault(dec.get()), "");
    vt::Streamed s = vt::decode_stream(dec.get(), kAbracadabraStream, kAbracadabraStream.size(), 64);
    EXPECT_EQ(s.result, VOREK_OK);
    EXPECT_EQ(vt::hex(s.bytes), vt::hex(kAbracadabra));
}

// ---- The gap, and the end of a stream ----------------------------------------

// The gap is the end's result: the stream is complete all the same, the
// fault text is the message vorek prints, and it stays until a reset.
TEST(Api, GapSticksUntilReset) {
    const Bytes input = vt::to_bytes("badcdda");
    const Bytes stream = vt::compress_bytes(vt::to_bytes("badcdd")).stream;
    vt::Encoder enc = vt::new_encoder();
    ASSERT_TRUE(enc);
    vt::Streamed s = vt::encode_stream(enc.get(), input, input.size(), 64);
    EXPECT_EQ(s.result, VOREK_E_GAP);
    EXPECT_EQ(vt::hex(s.bytes), vt::hex(stream));
    EXPECT_STREQ(vorek_encoder_fault(enc.get()), vorek_result_message(VOREK_E_GAP));
    unsigned char space[64];
    vorek_output out{space, sizeof space, 0};
    EXPECT_EQ(vorek_encode_end(enc.get(), &out), VOREK_E_GAP);
    EXPECT_EQ(out.pos, 0u);
    vorek_input more{kAbracadabra.data(), kAbracadabra.size(), 0};
    EXPECT_EQ(vorek_encode(enc.get(), &more, &out), VOREK_E_GAP);
    EXPECT_EQ(more.pos, 0u);
    EXPECT_EQ(out.pos, 0u);

    vorek_encoder_reset(enc.get());
    EXPECT_STREQ(vorek_encoder_fault(enc.get()), "");
    s = vt::encode_stream(enc.get(), kAbracadabra, 3, 5);
    EXPECT_EQ(s.result, VOREK_OK);
    EXPECT_EQ(vt::hex(s.bytes), vt::hex(kAbracadabraStream));
}

// The coders are placed by hand at their alignment, which malloc does not
// promise; many of them at once, so that malloc's addresses vary, each
// released again.
TEST(Api, CodersLieAtTheirAlignment) {
    std::vector<vt::Encoder> encoders;
    std::vector<vt::Decoder> decoders;
    for (int i = 0; i < 40; ++i) {
        encoders.push_back(vt::new_encoder());
        decoders.push_back(vt::new_decoder());
        ASSERT_TRUE(encoders.back() && decoders.back());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(encoders.back().get()) % alignof(vorek_encoder), 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(decoders.back()->model.nodes) % 64, 0u);
        // Freshly allocated, each works from its first byte.
        EXPECT_EQ(vt::hex(vt::encode_stream(encoders.back().get(), vt::to_bytes("ab"), 2, 64).bytes), "9e 2f 00");
    }
    EXPECT_GE(alignof(vorek_encoder), 64u);
    EXPECT_GE(alignof(vorek_decoder), 64u);
}

// A finished stream ends the object's use: encoding more is a misuse, the
// end call only says again that the stream is complete, and a reset starts
// a new stream.
TEST(Api, ResetStartsANewStream) {
    unsigned char space[64];
    vt::Encoder enc = vt::new_encoder();
    ASSERT_TRUE(enc);
    EXPECT_EQ(vt::hex(vt::encode_stream(enc.get(), vt::to_bytes("ab"), 2, 64).bytes), "9e 2f 00");
    vorek_input in{kAbracadabra.data(), kAbracadabra.size(), 0};
    vorek_output out{space, sizeof space, 0};
    EXPECT_EQ(vorek_encode(enc.get(), &in, &out), VOREK_E_ARGUMENT);
    EXPECT_EQ(in.pos, 0u);
    EXPECT_EQ(out.pos, 0u);
    EXPECT_EQ(vorek_encode_end(enc.get(), &out), VOREK_OK);
    EXPECT_EQ(out.pos, 0u);
    vorek_encoder_reset(enc.get());
    EXPECT_EQ(vt::hex(vt::encode_stream(enc.get(), vt::to_bytes("ac"), 2, 64).bytes), "9e 2e");

    vt::Decoder dec = vt::new_decoder();
    ASSERT_TRUE(dec);
    EXPECT_EQ(vt::hex(vt::decode_stream(dec.get(), {0x9e, 0x2f, 0x00}, 3, 64).bytes), vt::hex(vt::to_bytes("ab")));
    vorek_input din{kAbracadabraStream.data(), kAbracadabraStream.size(), 0};
    vorek_output dout{space, sizeof space, 0};
    EXPECT_EQ(vorek_decode(dec.get(), &din, &dout), VOREK_E_ARGUMENT);
    EXPECT_EQ(din.pos, 0u);
    EXPECT_EQ(dout.pos, 0u);
    EXPECT_EQ(vorek_decode_end(dec.get(), &dout), VOREK_OK);
    EXPECT_EQ(dout.pos, 0u);
    vorek_decoder_reset(dec.get());
    EXPECT_EQ(vt::hex(vt::decode_stream(dec.get(), {0x9e, 0x2e}, 2, 64).bytes), vt::hex(vt::to_bytes("ac")));
}

// With no space at all the end calls ask for more, write nothing, and give
// everything once they get room.
TEST(Api, EndCallsAskForMoreOutput) {
    // The encoder holds the last bytes back until the end.
    vt::Encoder enc = vt::new_encoder();
    ASSERT_TRUE(enc);
    unsigned char space[64];
    Bytes stream;
    vorek_input in{kAbracadabra.data(), kAbracadabra.size(), 0};
    while (in.pos < in.size) {
        vorek_output one{space, 1, 0};
        ASSERT_EQ(vorek_encode(enc.get(), &in, &one), VOREK_OK);
        stream.insert(stream.end(), space, space + one.pos);
    }
    ASSERT_LT(stream.size(), kAbracadabraStream.size());
    for (int k = 0; k < 2; ++k) {
        vorek_output none{space, 0, 0};
        EXPECT_EQ(vorek_encode_end(enc.get(), &none), VOREK_MORE_OUTPUT);
        EXPECT_EQ(none.pos, 0u);
    }
    vorek_output out{space, sizeof space, 0};
    EXPECT_EQ(vorek_encode_end(enc.get(), &out), VOREK_OK);
    stream.insert(stream.end(), space, space + out.pos);
    EXPECT_EQ(vt::hex(stream), vt::hex(kAbracadabraStream));

    // The decoder holds the bytes of the code words that begin in the last
    // byte it has until the end.
    vt::Decoder dec = vt::new_decoder();
    ASSERT_TRUE(dec);
    Bytes back;
    vorek_input din{kAbracadabraStream.data(), kAbracadabraStream.size(), 0};
    while (din.pos < din.size) {
        vorek_output one{space, 1, 0};
        ASSERT_EQ(vorek_decode(dec.get(), &din, &one), VOREK_OK);
        back.insert(back.end(), space, space + one.pos);
    }
    ASSERT_LT(back.size(), kAbracadabra.size());
    for (int k = 0; k < 2; ++k) {
        vorek_output zero{space, 0, 0};
        EXPECT_EQ(vorek_decode_end(dec.get(), &zero), VOREK_MORE_OUTPUT);
        EXPECT_EQ(zero.pos, 0u);
    }
    vorek_output dout{space, sizeof space, 0};
    EXPECT_EQ(vorek_decode_end(dec.get(), &dout), VOREK_OK);
    back.insert(back.end(), space, space + dout.pos);
    EXPECT_EQ(vt::hex(back), vt::hex(kAbracadabra));
}

// ---- Misuse --------------------------------------------------------------------

// Every call that gets a null object, a null buffer with a size, or a
// position past its size gives VOREK_E_ARGUMENT and moves nothing.
TEST(Api, NullPointersAndBadPositions) {
    vt::Encoder enc = vt::new_encoder();
    vt::Decoder dec = vt::new_decoder();
    ASSERT_TRUE(enc && dec);
    unsigned char src[4] = {0x9e, 0x2f, 0x00, 0x00};
    unsigned char dst[16];
    struct Call {
        const char* name;
        vorek_input in;
        vorek_output out;
        bool null_object, null_in, null_out;
    };
    const Call calls[] = {
        {"null object", {src, 3, 0}, {dst, 16, 0}, true, false, false},
        {"null input", {src, 3, 0}, {dst, 16, 0}, false, true, false},
        {"null output", {src, 3, 0}, {dst, 16, 0}, false, false, true},
        {"null source with a size", {nullptr, 3, 0}, {dst, 16, 0}, false, false, false},
        {"null destination with a size", {src, 3, 0}, {nullptr, 16, 0}, false, false, false},
        {"input position past its size", {src, 3, 4}, {dst, 16, 0}, false, false, false},
        {"output position past its size", {src, 3, 0}, {dst, 16, 17}, false, false, false},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        vorek_input in = c.in;
        vorek_output out = c.out;
        vorek_input* pin = c.null_in ? nullptr : &in;
        vorek_output* pout = c.null_out ? nullptr : &out;
        EXPECT_EQ(vorek_encode(c.null_object ? nullptr : enc.get(), pin, pout), VOREK_E_ARGUMENT);
        EXPECT_EQ(vorek_decode(c.null_object ? nullptr : dec.get(), pin, pout), VOREK_E_ARGUMENT);
        EXPECT_EQ(in.pos, c.in.pos);
        EXPECT_EQ(out.pos, c.out.pos);
        if (c.null_in || c.in.pos != 0 || !c.in.src) continue;  // the end calls take no input
        EXPECT_EQ(vorek_encode_end(c.null_object ? nullptr : enc.get(), pout), VOREK_E_ARGUMENT);
        EXPECT_EQ(vorek_decode_end(c.null_object ? nullptr : dec.get(), pout), VOREK_E_ARGUMENT);
        EXPECT_EQ(out.pos, c.out.pos);
    }
    // A null object has no fault text, and freeing or resetting none is harmless.
    EXPECT_STREQ(vorek_encoder_fault(nullptr), "");
    EXPECT_STREQ(vorek_decoder_fault(nullptr), "");
    vorek_encoder_reset(nullptr);
    vorek_decoder_reset(nullptr);
    vorek_encoder_free(nullptr);
    vorek_decoder_free(nullptr);

    size_t size = 99;
    EXPECT_EQ(vorek_compress(nullptr, 3, dst, sizeof dst, &size), VOREK_E_ARGUMENT);
    EXPECT_EQ(vorek_compress(src, 3, nullptr, sizeof dst, &size), VOREK_E_ARGUMENT);
    EXPECT_EQ(vorek_compress(src, 3, dst, sizeof dst, nullptr), VOREK_E_ARGUMENT);
    EXPECT_EQ(vorek_decompress(nullptr, 3, dst, sizeof dst, &size), VOREK_E_ARGUMENT);
    EXPECT_EQ(vorek_decompress(src, 3, nullptr, sizeof dst, &size), VOREK_E_ARGUMENT);
    EXPECT_EQ(vorek_decompress(src, 3, dst, sizeof dst, nullptr), VOREK_E_ARGUMENT);
    // Null buffers of no size are empty buffers.
    EXPECT_EQ(vorek_compress(nullptr, 0, dst, sizeof dst, &size), VOREK_OK);
    EXPECT_EQ(size, 0u);
}

// ---- One call for a whole buffer ---------------------------------------------

struct OneShotCase {
    const char* name;
    Bytes input;
};

std::vector<OneShotCase> one_shot_cases() {
    return {{"empty", {}},
            {"ab", vt::to_bytes("ab")},
            {"ac", vt::to_bytes("ac")},
            {"abracadabra", kAbracadabra},
            {"badcdda", vt::to_bytes("badcdda")},
            {"zeros", Bytes(100, 0)},
            {"all values", all_values()}};
}

// Any destination smaller than the stream (the first few sizes and the last
// few below it) gives VOREK_E_DST_SIZE, with what was written a beginning
// of the stream and nothing written past it; one of the stream's size
// takes it.
TEST(Api, CompressDestinationSize) {
    for (const OneShotCase& c : one_shot_cases()) {
        SCOPED_TRACE(c.name);
        const vt::Compressed full = vt::compress_bytes(c.input);
        const size_t n = full.stream.size();
        for (size_t cap = 0; cap <= n; cap = cap == 8 && n > 16 ? n - 8 : cap + 1) {
            SCOPED_TRACE(cap);
            Bytes dst(cap + 8, 0xA5);
            size_t size = 99;
            int r = vorek_compress(c.input.data(), c.input.size(), dst.data(), cap, &size);
            if (cap < n) {
                EXPECT_EQ(r, VOREK_E_DST_SIZE) << vt::result_name(r);
                EXPECT_LE(size, cap);
            } else {
                EXPECT_EQ(r, full.ok ? VOREK_OK : VOREK_E_GAP) << vt::result_name(r);
                EXPECT_EQ(size, n);
            }
            ASSERT_LE(size, cap);
            EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(size), full.stream.begin()));
            for (size_t i = cap; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xA5) << "written at " << i;
        }
    }
}

// The same for decompression, below the size of what the stream decodes
// to; one byte more than that takes it all.
TEST(Api, DecompressDestinationSize) {
    for (const OneShotCase& c : one_shot_cases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = vt::compress_bytes(c.input).stream;
        const Bytes back = vt::decompress_bytes(stream);
        const size_t n = back.size();
        for (size_t cap = 0; cap <= n + 1; cap = cap == 8 && n > 16 ? n - 8 : cap + 1) {
            if (cap == n) continue;  // DecompressFitsItsExactSize
            SCOPED_TRACE(cap);
            Bytes dst(cap + 8, 0xA5);
            size_t size = 99;
            int r = vorek_decompress(stream.data(), stream.size(), dst.data(), cap, &size);
            if (cap < n) {
                EXPECT_EQ(r, VOREK_E_DST_SIZE) << vt::result_name(r);
            } else {
                EXPECT_EQ(r, VOREK_OK) << vt::result_name(r);
                EXPECT_EQ(size, n);
            }
            ASSERT_LE(size, cap);
            EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(size), back.begin()));
            for (size_t i = cap; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xA5) << "written at " << i;
        }
    }
}

// A destination of exactly the decoded size is not too small, and
// vorek_decompress_bound is enough room for any stream, the empty one
// included: also where the end of the stream is marked in its last byte
// (as for "ab", or for no bytes at all), vorek_decompress finds that end
// without a byte of room beyond the output.
TEST(Api, DecompressFitsItsExactSize) {
    for (const OneShotCase& c : one_shot_cases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = vt::compress_bytes(c.input).stream;
        const Bytes back = vt::decompress_bytes(stream);
        Bytes dst(back.size() + 1);
        size_t size = 99;
        EXPECT_EQ(vorek_decompress(stream.data(), stream.size(), dst.data(), back.size(), &size), VOREK_OK);
        EXPECT_EQ(size, back.size());
    }
    size_t size = 99;
    EXPECT_EQ(vorek_decompress_bound(0), 0u);
    EXPECT_EQ(vorek_decompress(nullptr, 0, nullptr, vorek_decompress_bound(0), &size), VOREK_OK);
    EXPECT_EQ(size, 0u);
}

TEST(Api, Bounds) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{1000}}) {
        // The 256 values once each take 14 bits a byte (compress_bound_test.cpp
        // holds the bound to its proof and to the longest streams found); a
        // code word has at least one bit.
        EXPECT_GE(vorek_compress_bound(n), n * 14 / 8) << n;
        EXPECT_GE(vorek_decompress_bound(n), n * 8) << n;
    }
    // Sizes whose bound does not fit in a size_t must not wrap to less.
    for (size_t n : {SIZE_MAX / 32 + 1, SIZE_MAX / 8 + 1, SIZE_MAX}) {
        EXPECT_GE(vorek_compress_bound(n), n) << n;
        EXPECT_GE(vorek_decompress_bound(n), n) << n;
    }
}

}  // namespace
