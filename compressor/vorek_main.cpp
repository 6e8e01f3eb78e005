// vorek inputfile outputfile: compress one file.
#include "command_line.h"
#include "compress.h"
#include "fatal.h"
#include "file_io.h"

int main(int argc, char** argv) {
    CommandFiles files = open_command_files(argc, argv);
    if (!compress_stream(files.in, files.out))
        fail_output("Cannot compress this input: the format cannot mark where it ends.\n", exit_status::gap);
    // The banner line is followed by an empty line.
    finish_command(files, " program vorek.exe version 20000110\n");
    return exit_status::success;
}
