// The command-line contract both tools share: exactly two arguments, an
// input opened "rb" and an output opened "wb", status 3 for every failure to
// get them, status 7 for success.
#pragma once

#include <cstdio>

struct CommandFiles {
    FILE* in;
    FILE* out;
};

// Checks the arguments and opens both files, or ends the process with the
// message, the usage line and status 3.  The output is neither created nor
// truncated when the input cannot be opened or is the output itself.
CommandFiles open_command_files(int argc, char** argv);

// Closes both files, checking the output, then prints the banner.
void finish_command(CommandFiles& files, const char* banner);
