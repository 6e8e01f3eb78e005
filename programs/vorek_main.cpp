// vorek inputfile outputfile: compress one file.
#include "coder_loop.h"
#include "command_line.h"
#include "file_io.h"
#include "messages.h"
#include "vorek.h"

namespace {

vorek_encoder* encoder(void* object) { return static_cast<vorek_encoder*>(object); }

}  // namespace

int main(int argc, char** argv) {
    CommandFiles files = open_command_files(argc, argv);
    vorek_encoder* enc = vorek_encoder_create();
    // The output file already exists here, so the exit goes through fail_output, which discards it
    // and ends with status 4.
    if (!enc) fail_output(message::out_of_memory, exit_status::io_error);
    // Lambdas without captures convert to Coder's plain function pointers; enc travels as the void
    // pointer each one casts back.
    run_coder(files, {enc, [](void* e, vorek_input* in, vorek_output* out) { return vorek_encode(encoder(e), in, out); },
                      [](void* e, vorek_output* out) { return vorek_encode_end(encoder(e), out); },
                      [](const void* e) { return vorek_encoder_fault(static_cast<const vorek_encoder*>(e)); }});
    // Reached only after a complete stream, since run_coder ends the process on failure.
    vorek_encoder_free(enc);
    // The banner line is followed by an empty line.
    finish_command(files, message::vorek_banner);
    return exit_status::success;
}
