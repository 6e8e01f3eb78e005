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

}  // namespace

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
            if (in.pos < in.size || out.pos == out.size) write_block(files.out, out);
        }
    }
    for (;;) {
        vorek_result r = coder.end(coder.object, &out);
        write_block(files.out, out);
        if (r == VOREK_OK) return;
        if (r != VOREK_MORE_OUTPUT) fail_with_result(r, coder.fault(coder.object));
    }
}
