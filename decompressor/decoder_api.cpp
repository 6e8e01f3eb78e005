// vorek_decoder: the streaming decompressor of vorek.h, and the one-shot call.
#include <algorithm>
#include <cstring>

#include "common/aligned_object.h"
#include "common/streaming_calls.h"
#include "decompressor/decompress.h"

using namespace vorek::detail;

// The header's number is what the input buffer holds; the test build's
// buffers hold less.
static_assert(sizeof(DecoderInput::buf) <= VOREK_DECODER_HOLD_MAX, "the decoder holds at most its stated bytes");
#ifndef VOREK_SMALL_BUFFERS
static_assert(sizeof(DecoderInput::buf) == VOREK_DECODER_HOLD_MAX, "the stated bytes are the input buffer's");
#endif

namespace {

void decode_into(vorek_decoder& d, vorek_output* out) {
    out->pos = decode_held(d, static_cast<unsigned char*>(out->dst), out->pos, out->size);
}

// Takes what input fits, first moving the bytes still needed to the front
// when the space behind them is short.
size_t take_input(vorek_decoder& d, vorek_input* in) {
    DecoderInput& s = d.input;
    size_t avail = in->size - in->pos;
    size_t used = s.bit / 8;
    if (avail > sizeof s.buf - s.len && used > 0) {
        std::memmove(s.buf, s.buf + used, s.len - used);
        s.len -= used;
        s.bit -= 8 * used;
    }
    size_t n = std::min(avail, sizeof s.buf - s.len);
    if (n > 0) std::memcpy(s.buf + s.len, static_cast<const unsigned char*>(in->src) + in->pos, n);
    s.len += n;
    in->pos += n;
    return n;
}

}  // namespace

extern "C" {

vorek_decoder* vorek_decoder_create(void) { return vorek_decoder_create_with(nullptr, nullptr, nullptr); }

vorek_decoder* vorek_decoder_create_with(vorek_alloc_fn alloc, vorek_free_fn release, void* opaque) {
    vorek_decoder* d = create_object<vorek_decoder>(alloc, release, opaque);
    if (d) decoder_init(*d);
    return d;
}

size_t vorek_decoder_size(void) { return object_size<vorek_decoder>(); }

size_t vorek_decoder_alignment(void) { return object_alignment<vorek_decoder>(); }

vorek_decoder* vorek_decoder_init(void* memory, size_t size) {
    vorek_decoder* d = place_object<vorek_decoder>(memory, size, nullptr, nullptr);
    if (d) decoder_init(*d);
    return d;
}

void vorek_decoder_free(vorek_decoder* dec) { release_object(dec); }

void vorek_decoder_reset(vorek_decoder* dec) {
    if (dec) decoder_init(*dec);
}

vorek_result vorek_decode(vorek_decoder* dec, vorek_input* in, vorek_output* out) {
    if (!dec) return VOREK_E_ARGUMENT;
    vorek_decoder& d = *dec;
    if (d.result != VOREK_OK) return static_cast<vorek_result>(d.result);
    if (bad_input(in) || bad_output(out) || d.input_ended) return VOREK_E_ARGUMENT;
    // Input is taken while there is room for it, even with the output
    // full, so that a caller who has given everything can end at once.
    for (;;) {
        size_t taken = take_input(d, in);
        size_t before = out->pos;
        if (out->pos < out->size) decode_into(d, out);
        if (failed(d.model.fault)) return fail(d, d.model.fault.code);
        if (taken == 0 && out->pos == before) return VOREK_OK;
    }
}

vorek_result vorek_decode_end(vorek_decoder* dec, vorek_output* out) {
    if (!dec) return VOREK_E_ARGUMENT;
    vorek_decoder& d = *dec;
    if (d.result != VOREK_OK) return static_cast<vorek_result>(d.result);
    if (bad_output(out)) return VOREK_E_ARGUMENT;
    d.input_ended = true;
    decode_into(d, out);
    if (failed(d.model.fault)) return fail(d, d.model.fault.code);
    return d.done ? VOREK_OK : VOREK_MORE_OUTPUT;
}

size_t vorek_decoder_pending(const vorek_decoder* dec) {
    if (!dec || dec->done) return 0;
    const size_t next = dec->input.bit / 8;
    return next < dec->input.len ? dec->input.len - next : 0;
}

const char* vorek_decoder_fault(const vorek_decoder* dec) {
    if (!dec) return "";
    return failed(dec->model.fault) ? dec->model.fault.text : "";
}

size_t vorek_decompress_bound(size_t size) {
    // Every code word starts at a bit of the stream.
    if (size > static_cast<size_t>(-1) / 8) return static_cast<size_t>(-1);
    return size * 8;
}

vorek_result vorek_decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                              size_t* dst_size) {
    if ((!src && src_size) || (!dst && dst_capacity) || !dst_size) return VOREK_E_ARGUMENT;
    *dst_size = 0;
    vorek_decoder* dec = vorek_decoder_create();
    if (!dec) return VOREK_E_MEMORY;
    vorek_input in{src, src_size, 0};
    vorek_output out{dst, dst_capacity, 0};
    vorek_result r = vorek_decode(dec, &in, &out);
    if (r == VOREK_OK && in.pos < in.size) r = VOREK_E_DST_SIZE;
    if (r == VOREK_OK) {
        r = vorek_decode_end(dec, &out);
        if (r == VOREK_MORE_OUTPUT) r = VOREK_E_DST_SIZE;
    }
    *dst_size = out.pos;
    vorek_decoder_free(dec);
    return r;
}

}  // extern "C"
