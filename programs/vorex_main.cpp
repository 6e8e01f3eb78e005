// vorex inputfile outputfile: decompress one file.
#include "coder_loop.h"
#include "command_line.h"
#include "file_io.h"
#include "messages.h"
#include "vorek.h"

namespace {

vorek_decoder* decoder(void* object) { return static_cast<vorek_decoder*>(object); }

}  // namespace

int main(int argc, char** argv) {
    CommandFiles files = open_command_files(argc, argv);
    vorek_decoder* dec = vorek_decoder_create();
    // Nothing has been decoded yet, but the output was created or truncated above, so it is
    // discarded here too.
    if (!dec) fail_output(message::out_of_memory, exit_status::io_error);
    run_coder(files, {dec, [](void* d, vorek_input* in, vorek_output* out) { return vorek_decode(decoder(d), in, out); },
                      [](void* d, vorek_output* out) { return vorek_decode_end(decoder(d), out); },
                      [](const void* d) { return vorek_decoder_fault(static_cast<const vorek_decoder*>(d)); }});
    // run_coder no longer needs the decoder once it returns, and its failures exit without coming
    // here.
    vorek_decoder_free(dec);
    finish_command(files, message::vorex_banner);
    // Success is status 7, not 0, so a shell's plain success test fails even on a good run.
    return exit_status::success;
}
