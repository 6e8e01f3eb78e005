// The command-line contract both tools share: exactly two arguments, an
// input read from its start and an output that ends up holding the data
// alone, status 3 for every failure to get them, status 7 for success.
#pragma once

struct CommandFiles {
    int in;
    bool in_inherited;  // the input is a descriptor the process started with
    int out;
    // False when the output is the very file or pipe that standard output
    // is, where a banner would be written into the data.
    bool banner;
};

// Checks the arguments and opens both files, or ends the process with the
// message, the usage line and status 3.  The output is neither created nor
// truncated when the input cannot be opened, is a directory (status 4) or is
// the output itself.  A path that names one of the process's descriptors
// (/dev/stdin, /dev/fd/1...) is that descriptor, as the shell left it; one
// that was closed when the process started cannot be opened.  Also opens
// /dev/null on any of descriptors 0, 1 and 2 that is closed, and makes the
// fatal signals discard the output.
CommandFiles open_command_files(int argc, char** argv);

// Closes both files, checking the output, then prints the banner.  A banner
// that cannot be written leaves the success as it is.
void finish_command(CommandFiles& files, const char* banner);
