// vorek inputfile outputfile: compress one file.
#include "command_line.h"
#include "file_io.h"
#include "io_block.h"
#include "messages.h"
#include "vorek.h"

namespace {

unsigned char in_block[kIoBlockSize];
unsigned char out_block[kIoBlockSize];

void write_block(FILE* out, vorek_output& o) {
    write_output(out, o.dst, o.pos);
    o.pos = 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandFiles files = open_command_files(argc, argv);
    vorek_encoder* enc = vorek_encoder_create();
    if (!enc) fail_output(message::out_of_memory, exit_status::io_error);

    vorek_output out{out_block, sizeof out_block, 0};
    for (size_t got; (got = read_input(files.in, in_block, sizeof in_block)) > 0;) {
        vorek_input in{in_block, got, 0};
        while (in.pos < in.size) {
            vorek_result r = vorek_encode(enc, &in, &out);
            if (r != VOREK_OK) fail_with_result(r, vorek_encoder_fault(enc));
            if (in.pos < in.size || out.pos == out.size) write_block(files.out, out);
        }
    }
    for (;;) {
        vorek_result r = vorek_encode_end(enc, &out);
        write_block(files.out, out);
        if (r == VOREK_OK) break;
        if (r != VOREK_MORE_OUTPUT) fail_with_result(r, vorek_encoder_fault(enc));
    }
    vorek_encoder_free(enc);
    // The banner line is followed by an empty line.
    finish_command(files, message::vorek_banner);
    return exit_status::success;
}
