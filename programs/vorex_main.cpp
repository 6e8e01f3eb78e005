// vorex inputfile outputfile: decompress one file.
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
    vorek_decoder* dec = vorek_decoder_create();
    if (!dec) fail_output(message::out_of_memory, exit_status::io_error);

    vorek_output out{out_block, sizeof out_block, 0};
    for (size_t got; (got = read_input(files.in, in_block, sizeof in_block)) > 0;) {
        vorek_input in{in_block, got, 0};
        while (in.pos < in.size) {
            vorek_result r = vorek_decode(dec, &in, &out);
            if (r != VOREK_OK) fail_with_result(r, vorek_decoder_fault(dec));
            if (in.pos < in.size || out.pos == out.size) write_block(files.out, out);
        }
    }
    for (;;) {
        vorek_result r = vorek_decode_end(dec, &out);
        write_block(files.out, out);
        if (r == VOREK_OK) break;
        if (r != VOREK_MORE_OUTPUT) fail_with_result(r, vorek_decoder_fault(dec));
    }
    vorek_decoder_free(dec);
    finish_command(files, message::vorex_banner);
    return exit_status::success;
}
