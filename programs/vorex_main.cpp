// vorex inputfile outputfile: decompress one file.
#include "coder_loop.h"
#include "command_line.h"
#include "file_io.h"
#include "messages.h"
#include "vorek.h"

int main(int argc, char** argv) {
    CommandFiles files = open_command_files(argc, argv);
    vorek_decoder* dec = vorek_decoder_create();
    // A null decoder is reported as out of memory here, before decoder_calls takes the pointer.
    if (!dec) fail_output(message::out_of_memory, exit_status::io_error);
    run_coder(files, decoder_calls(dec));
    // Freed only after run_coder returns, since the loop decodes through this object.
    vorek_decoder_free(dec);
    finish_command(files, message::vorex_banner);
    return exit_status::success;
}
