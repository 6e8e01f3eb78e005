/*
 * Runs whole buffers through the library's one-shot calls and its reference forms, and aborts the
 * process on a result the caller could not use. Compressing accepts VOREK_OK and VOREK_E_GAP,
 * decompressing VOREK_OK alone. A one-shot call hands back just a result code, so after a failure
 * the same input goes through a streaming object to fetch the fault text. The reference forms move
 * their bytes through the two callbacks below and leave their text in the model.
 */
#include "in_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "compressor/compress.h"
#include "decompressor/decompress.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

// Room beyond vorek_decompress_bound in the one-shot decoder's destination.
constexpr size_t kDecodeSlack = 64;

void append(void* context, const unsigned char* data, size_t n) {
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), data, data + n);
}

struct Reading {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Gives at most what is left: 10 bytes asked for in fours come as 4, 4, 2 and then 0. As pos never
// passes size, the subtraction cannot wrap.
size_t read_some(void* context, unsigned char* out, size_t n) {
    Reading& r = *static_cast<Reading*>(context);
    size_t k = n < r.size - r.pos ? n : r.size - r.pos;
    // With nothing to copy, memcpy is skipped, since it needs valid pointers even for a length of
    // 0.
    if (k > 0) std::memcpy(out, r.data + r.pos, k);
    r.pos += k;
    return k;
}

// The model's own text where it has one, else the result's fixed message.
const char* text_of(const CodeModel& m, int result) { return failed(m.fault) ? m.fault.text : vorek_result_message(result); }

}  // namespace

void fuzz_failure(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

// Does not return, as fuzz_failure aborts; callers therefore go on as if the call had succeeded.
void fuzz_fault(const char* call, int result, const char* fault_text) {
    // The texts end in a newline of their own, as the tools print them.
    std::fprintf(stderr, "%s failed with result %d: %s", call, result, vorek_result_message(result));
    std::fprintf(stderr, "fault text: %s", fault_text);
    size_t n = std::strlen(fault_text);
    if (n == 0 || fault_text[n - 1] != '\n') std::fputc('\n', stderr);
    fuzz_failure("a call of the library failed");
}

// A refused input still returns the bytes written, with gap set, so that callers can compare that
// stream too.
Compressed compress_one_shot(const uint8_t* data, size_t size) {
    Compressed c;
    c.stream.resize(vorek_compress_bound(size));
    size_t written = 0;
    vorek_result r = vorek_compress(data, size, c.stream.data(), c.stream.size(), &written);
    if (r != VOREK_OK && r != VOREK_E_GAP) fuzz_fault("vorek_compress", r, encoder_fault_text(data, size).c_str());
    // Must come before the resize, which would otherwise grow the vector with zeros and hide the
    // overrun.
    if (written > c.stream.size()) fuzz_failure("vorek_compress wrote more than its destination holds");
    c.stream.resize(written);
    c.gap = r == VOREK_E_GAP;
    return c;
}

Compressed compress_by_reference(const uint8_t* data, size_t size) {
    auto m = std::make_unique<CodeModel>();
    auto w = std::make_unique<BitWriter>();
    Compressed c;
    // The sink appends to the stream as it grows, so no bound is needed here.
    int r = compress_reference(*m, *w, data, size, ByteSink{&c.stream, append});
    if (r != VOREK_OK && r != VOREK_E_GAP) fuzz_fault("compress_reference", r, text_of(*m, r));
    c.gap = r == VOREK_E_GAP;
    return c;
}

Bytes decompress_one_shot(const uint8_t* data, size_t size) {
    Bytes out(vorek_decompress_bound(size) + kDecodeSlack);
    size_t written = 0;
    vorek_result r = vorek_decompress(data, size, out.data(), out.size(), &written);
    if (r != VOREK_OK) fuzz_fault("vorek_decompress", r, decoder_fault_text(data, size).c_str());
    if (written > out.size()) fuzz_failure("vorek_decompress wrote more than its destination holds");
    out.resize(written);
    return out;
}

Bytes decompress_by_reference(const uint8_t* data, size_t size) {
    auto m = std::make_unique<CodeModel>();
    auto r = std::make_unique<BitReader>();
    Reading in{data, size, 0};
    Bytes out;
    int result = decompress_reference(*m, *r, ByteSource{&in, read_some}, ByteSink{&out, append});
    if (result != VOREK_OK) fuzz_fault("decompress_reference", result, text_of(*m, result));
    return out;
}

std::string encoder_fault_text(const uint8_t* data, size_t size) {
    vorek_encoder* enc = vorek_encoder_create();
    if (!enc) return "(no memory for an encoder)";
    Bytes out(vorek_compress_bound(size));
    vorek_input in{data, size, 0};
    vorek_output o{out.data(), out.size(), 0};
    // The fault may arise in either call; the end call is made only if the first succeeded.
    if (vorek_encode(enc, &in, &o) == VOREK_OK) vorek_encode_end(enc, &o);
    // Copied into a string before the encoder is freed, so the text outlives it.
    std::string text = vorek_encoder_fault(enc);
    vorek_encoder_free(enc);
    return text.empty() ? "(the streaming encoder gives no fault text)" : text;
}

std::string decoder_fault_text(const uint8_t* data, size_t size) {
    vorek_decoder* dec = vorek_decoder_create();
    if (!dec) return "(no memory for a decoder)";
    Bytes out(vorek_decompress_bound(size) + kDecodeSlack);
    vorek_input in{data, size, 0};
    vorek_output o{out.data(), out.size(), 0};
    if (vorek_decode(dec, &in, &o) == VOREK_OK) vorek_decode_end(dec, &o);
    std::string text = vorek_decoder_fault(dec);
    vorek_decoder_free(dec);
    // Empty if the streaming run did not fail as the one-shot call did; the report then says so.
    return text.empty() ? "(the streaming decoder gives no fault text)" : text;
}
