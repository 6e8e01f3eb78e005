/*
 * Adapts encoder and decoder to one set of type-erased calls, so a single loop can drive either.
 * Input passes through one static block and output collects in another, which is written out when
 * full or when the coder leaves input unread.
 */
#include "coder_loop.h"

#include "file_io.h"
#include "io_block.h"

namespace {

unsigned char in_block[kIoBlockSize];
unsigned char out_block[kIoBlockSize];

void write_block(int out, vorek_output& o) {
    write_output(out, o.dst, o.pos);
    o.pos = 0;
}

vorek_encoder* encoder(void* object) { return static_cast<vorek_encoder*>(object); }
vorek_decoder* decoder(void* object) { return static_cast<vorek_decoder*>(object); }

}  // namespace

// The lambdas capture nothing, so they convert to plain function pointers; enc is only borrowed
// and must outlive the Coder.
Coder encoder_calls(vorek_encoder* enc) {
    return {enc, [](void* e, vorek_input* in, vorek_output* out) { return vorek_encode(encoder(e), in, out); },
            [](void* e, vorek_output* out) { return vorek_encode_end(encoder(e), out); },
            [](const void* e) { return vorek_encoder_fault(static_cast<const vorek_encoder*>(e)); }};
}

Coder decoder_calls(vorek_decoder* dec) {
    return {dec, [](void* d, vorek_input* in, vorek_output* out) { return vorek_decode(decoder(d), in, out); },
            [](void* d, vorek_output* out) { return vorek_decode_end(decoder(d), out); },
            [](const void* d) { return vorek_decoder_fault(static_cast<const vorek_decoder*>(d)); }};
}

void run_coder(const CommandFiles& files, const Coder& coder) {
    vorek_output out{out_block, sizeof out_block, 0};
    size_t got = read_input(files.in, in_block, sizeof in_block);
    // Only now, with the input known to be readable, may an existing output
    // give up its old contents.
    begin_output();
    for (; got > 0; got = read_input(files.in, in_block, sizeof in_block)) {
        vorek_input in{in_block, got, 0};
        while (in.pos < in.size) {
            vorek_result r = coder.feed(coder.object, &in, &out);
            if (r != VOREK_OK) fail_with_result(r, coder.fault(coder.object));
            // Output that leaves room stays for later calls: with 10 bytes pending and the input
            // used up, nothing is written yet.
            if (in.pos < in.size || out.pos == out.size) write_block(files.out, out);
        }
    }
    for (;;) {
        vorek_result r = coder.end(coder.object, &out);
        // Written before r is checked, so bytes left from feeding and the last call's bytes go out
        // too, even on empty input.
        write_block(files.out, out);
        if (r == VOREK_OK) return;
        if (r != VOREK_MORE_OUTPUT) fail_with_result(r, coder.fault(coder.object));
    }
}
