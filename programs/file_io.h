// Checked file access shared by both commands.  Every read of the input and
// every write of the output goes through these helpers; a failure ends the
// process with its message, and a half-written output is discarded.
//
// The command's output is guarded from the moment it is created until it is
// complete and closed: a failure, or a signal that ends the run, discards it.
// Discarding takes away what this process wrote, never anything else: the
// open file is truncated to length 0, and its name is removed only when that
// name still names the same regular file, not a symbolic link to it nor a
// file put there since.  Devices, FIFOs and sockets are left alone.  Once
// close_output has succeeded nothing removes the output any more.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads up to n bytes; fewer only at the end of the input.
size_t read_input(FILE* in, void* data, size_t n);
void write_output(FILE* out, const void* data, size_t n);

// Makes the signals that end a run (interrupt, hangup, quit, terminate)
// discard the guarded output first and then end the process as they would
// have; a signal ignored when the process started stays ignored.  A write
// past the file size limit fails like any other write instead of ending the
// process.  Called once, before the output is created.
void catch_fatal_signals();
// Creates or truncates `path` for writing, as the guarded output, and returns
// it, or nullptr when it cannot be opened.  A new file gets the permission
// bits `mode` less the umask from the moment it exists; an existing one keeps
// its own.  `path` must stay valid until the process ends.
FILE* create_output(const char* path, unsigned mode);
// Closes the guarded output, checking that every byte reached the file; from
// then on nothing discards it.
void close_output(FILE* out);
// Discards the guarded output, writes `message` to the error stream and ends
// the process with `status`.  With no output guarded it only reports and ends.
[[noreturn]] void fail_output(const char* message, int status);
// A failure of the library: its text where the tools have always printed
// it, then the same cleanup and status as every other failure.
[[noreturn]] void fail_with_result(int result, const char* text);
// Discards the guarded output as described above and stops guarding it.
// Async-signal-safe; does nothing when no output is guarded.
void discard_output();
