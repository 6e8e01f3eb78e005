// Checked file access shared by both commands.  Every read of the input and
// every write of the output goes through these helpers; a failure ends the
// process with its message, and a half-written output is removed.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads up to n bytes; fewer only at the end of the input.
size_t read_input(FILE* in, void* data, size_t n);
// One byte 0..255, or EOF at the end of the input.
int read_input_byte(FILE* in);
void write_output(FILE* out, const void* data, size_t n);

// The command's output file, removed by fail_output when it is a regular file.
void guard_output(FILE* out, const char* path);
// Closes the guarded output, checking that every byte reached the file.
void close_output(FILE* out);
[[noreturn]] void fail_output(const char* message, int status);
// A failure of the library: its text where the tools have always printed
// it, then the same cleanup and status as every other failure.
[[noreturn]] void fail_with_result(int result, const char* text);
