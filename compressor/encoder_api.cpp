// vorek_encoder: the streaming compressor of vorek.h, and the one-shot call.

#include "common/aligned_object.h"
#include "common/streaming_calls.h"
#include "compressor/compress.h"

using namespace vorek::detail;

// The header's number is the encoder's own: at most that many bytes held
// while the output is full.
constexpr size_t kEncoderHold = VOREK_ENCODER_HOLD_MAX;
static_assert(kEncoderHold > kCodeStoreBytes + kCodeBufferKeep + kCodeWordRoom, "room for a code word beyond what is kept");

namespace {

unsigned char* out_at(vorek_output* out) { return static_cast<unsigned char*>(out->dst) + out->pos; }

// Moves pending code bytes to the caller's buffer and advances pos by what was copied. The
// subtraction relies on bad_output having rejected pos > size, since it would wrap otherwise.
void drain(vorek_encoder& e, vorek_output* out) {
    out->pos += drain_code_buffer(e.writer, out_at(out), out->size - out->pos);
}

// The stream bytes held: those stored and not handed out, and the bits
// of a byte not yet whole in the accumulator.
size_t held_bytes(const CodeWriter& w) { return code_bytes_pending(w) + (static_cast<size_t>(w.acc_bits) + 7) / 8; }

// How far the code buffer may fill: to the space the output has left and
// VOREK_ENCODER_HOLD_MAX beyond it, less the accumulator's room, so that
// what it holds after the output's share is gone stays within the number.
// With much space that is the whole buffer.
size_t fill_limit(const CodeWriter& w, const vorek_output* out) {
    const size_t space = out->size - out->pos;
    const size_t reach = sizeof w.buf - w.taken;
    const size_t allowed = kEncoderHold - kCodeStoreBytes;
    return w.taken + (space >= reach || reach - space <= allowed ? reach : space + allowed);
}

}  // namespace

extern "C" {

vorek_encoder* vorek_encoder_create(void) { return vorek_encoder_create_with(nullptr, nullptr, nullptr); }

vorek_encoder* vorek_encoder_create_with(vorek_alloc_fn alloc, vorek_free_fn release, void* opaque) {
    vorek_encoder* e = create_object<vorek_encoder>(alloc, release, opaque);
    if (e) encoder_init(*e);
    return e;
}

size_t vorek_encoder_size(void) { return object_size<vorek_encoder>(); }

size_t vorek_encoder_alignment(void) { return object_alignment<vorek_encoder>(); }

vorek_encoder* vorek_encoder_init(void* memory, size_t size) {
    vorek_encoder* e = place_object<vorek_encoder>(memory, size, nullptr, nullptr);
    if (e) encoder_init(*e);
    return e;
}

void vorek_encoder_free(vorek_encoder* enc) { release_object(enc); }

void vorek_encoder_reset(vorek_encoder* enc) {
    if (enc) encoder_init(*enc);
}

vorek_result vorek_encode(vorek_encoder* enc, vorek_input* in, vorek_output* out) {
    if (!enc) return VOREK_E_ARGUMENT;
    vorek_encoder& e = *enc;
    if (e.result != VOREK_OK) return static_cast<vorek_result>(e.result);
    if (bad_input(in) || bad_output(out) || e.ended) return VOREK_E_ARGUMENT;
    const unsigned char* src = static_cast<const unsigned char*>(in->src);
    for (;;) {
        drain(e, out);
        if (in->pos == in->size) return VOREK_OK;
        size_t taken = encode_bytes(e, src + in->pos, in->size - in->pos, fill_limit(e.writer, out));
        in->pos += taken;
        if (failed(e.model.fault)) return fail(e, e.model.fault.code);
        // The output is full and the encoder holds what it may.
        if (taken == 0) return VOREK_OK;
    }
}

size_t vorek_encoder_pending(const vorek_encoder* enc) { return enc ? held_bytes(enc->writer) : 0; }

vorek_result vorek_encode_end(vorek_encoder* enc, vorek_output* out) {
    if (!enc) return VOREK_E_ARGUMENT;
    vorek_encoder& e = *enc;
    // A gap is let through because it is recorded below while code bytes may still be pending;
    // repeated calls must be able to collect them.
    if (e.result != VOREK_OK && e.result != VOREK_E_GAP) return static_cast<vorek_result>(e.result);
    if (bad_output(out)) return VOREK_E_ARGUMENT;
    if (!e.ended) {
        // The accumulator's last bytes need room; an earlier full output may
        // have left none.
        drain(e, out);
        if (code_room(e.writer) < kCodeStoreBytes) return VOREK_MORE_OUTPUT;
        // Set before finishing, so a call repeated after VOREK_MORE_OUTPUT only drains and never
        // finishes the stream twice.
        e.ended = true;
        if (!finish_code_stream(e.writer)) e.result = VOREK_E_GAP;
    }
    drain(e, out);
    // Pending bytes come before the stored result: a gap is reported only once the whole stream is
    // out.
    if (code_bytes_pending(e.writer) > 0) return VOREK_MORE_OUTPUT;
    return static_cast<vorek_result>(e.result);
}

const char* vorek_encoder_fault(const vorek_encoder* enc) {
    if (!enc) return "";
    if (failed(enc->model.fault)) return enc->model.fault.text;
    return enc->result == VOREK_E_GAP ? vorek_result_message(VOREK_E_GAP) : "";
}

vorek_result vorek_compress(const void* src, size_t src_size, void* dst, size_t dst_capacity, size_t* dst_size) {
    if ((!src && src_size) || (!dst && dst_capacity) || !dst_size) return VOREK_E_ARGUMENT;
    *dst_size = 0;
    vorek_encoder* enc = vorek_encoder_create();
    if (!enc) return VOREK_E_MEMORY;
    vorek_input in{src, src_size, 0};
    vorek_output out{dst, dst_capacity, 0};
    vorek_result r = vorek_encode(enc, &in, &out);
    // vorek_encode also returns VOREK_OK when the output is full, so input left over is what shows
    // that dst was too small. Ending the stream here would finish a truncated one.
    if (r == VOREK_OK && in.pos < in.size) r = VOREK_E_DST_SIZE;
    if (r == VOREK_OK) {
        r = vorek_encode_end(enc, &out);
        // No further room will come in a one-shot call, so a request for more output is final.
        if (r == VOREK_MORE_OUTPUT) r = VOREK_E_DST_SIZE;
    }
    *dst_size = out.pos;
    vorek_encoder_free(enc);
    return r;
}

}  // extern "C"
