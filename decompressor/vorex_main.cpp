// vorex inputfile outputfile: decompress one file.
#include "command_line.h"
#include "decompress.h"
#include "fatal.h"

int main(int argc, char** argv) {
    CommandFiles files = open_command_files(argc, argv);
    decompress_stream(files.in, files.out);
    // Comes after decompress_stream has returned, since that call passes its last buffered bytes
    // to files.out only at its end.
    finish_command(files, " program vorex.exe version 20000110");
    return exit_status::success;
}
