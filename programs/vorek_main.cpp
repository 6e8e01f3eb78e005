// vorek inputfile outputfile: compress one file.
#include "coder_loop.h"
#include "command_line.h"
#include "file_io.h"
#include "messages.h"
#include "vorek.h"

int main(int argc, char** argv) {
    CommandFiles files = open_command_files(argc, argv);
    vorek_encoder* enc = vorek_encoder_create();
    if (!enc) fail_output(message::out_of_memory, exit_status::io_error);
    run_coder(files, encoder_calls(enc));
    vorek_encoder_free(enc);
    // The banner line is followed by an empty line.
    finish_command(files, message::vorek_banner);
    return exit_status::success;
}
