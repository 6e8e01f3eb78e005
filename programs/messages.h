// Every message and exit status of vorek and vorex, in one place.  The
// README's table and the manual pages follow this file.
#pragma once

namespace exit_status {
constexpr int success = 7;
constexpr int usage = 3;         // arguments or files that cannot be opened
constexpr int io_error = 4;      // the input cannot be read or the output written
constexpr int gap = 6;           // vorek: the stream could not mark where it ends
constexpr int illegal_tree = 5;  // vorex: the tree walk met an absent node
constexpr int order_error = 8;   // an increment would break the weight order
constexpr int shape_error = 1;   // a first occurrence ended in the wrong shape
constexpr int walk_error = 9;    // the child-order walk ran away
constexpr int link_error = 10;   // the diagnostics met a broken parent link
constexpr int assertion = 255;   // a failed internal check
}  // namespace exit_status

namespace message {
// On the error stream; the usage line names entry 0 of the argument vector.
constexpr const char* usage = "Usage: %s inputfile outputfile\n";
constexpr const char* cannot_open_input = "Cannot open input file.\n";
constexpr const char* same_file = "Input and output are the same file.\n";
constexpr const char* cannot_open_output = "Cannot open output file.\n";
constexpr const char* cannot_read = "Cannot read input file.\n";
constexpr const char* cannot_write = "Cannot write output file.\n";
constexpr const char* out_of_memory = "Not enough memory.\n";
// On standard output.  vorek's banner line is followed by an empty line.
constexpr const char* vorek_banner = " program vorek.exe version 20000110\n";
constexpr const char* vorex_banner = " program vorex.exe version 20000110";
}  // namespace message

// How a failure of the library is reported: its text (from the encoder or
// decoder) on this stream, then this status.
struct FailureReport {
    bool on_stdout;  // the model's own faults go to standard output
    int status;
};
FailureReport report_of(int result);
