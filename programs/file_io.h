// Checked file access shared by both commands.  Every read of the input and
// every write of the output goes through these helpers; a failure ends the
// process with its message, and a half-written output is discarded.
//
// The output is guarded from the moment it is opened until it is complete:
// a failure, or a signal that ends the run, discards it.  Discarding takes
// away what this process wrote, never anything else:
// - a new regular file is written unnamed (or under a hidden temporary
//   name) and given its name only once complete, without replacing anything
//   that took the name meanwhile; until then there is nothing to remove, and
//   after a kill at most an unnamed or clearly named temporary file remains;
// - an existing regular file is written in place; it keeps its contents
//   until the first block of input has been read, and once emptied a
//   failure empties it again and removes its name, but only while that name
//   still names the same regular file, not a symbolic link to it nor a file
//   put there since;
// - a descriptor the process inherited is written at its offset, and a
//   failure cuts a regular file back to where this run began, when the run
//   was writing at its end;
// - devices, FIFOs and sockets are left alone.
// Once close_output has succeeded nothing discards the output any more.
#pragma once

#include <cstddef>

// Reads up to n bytes; fewer only at the end of the input.
size_t read_input(int in, void* data, size_t n);
// Once an input has ended read_input reads no more of it (a terminal may
// give more after an end); a process that codes a second input, as the
// fuzz target of the block loop does, forgets the end first.
void forget_input_end();

struct OutputPlan {
    const char* path;  // must stay valid until the process ends
    int inherited_fd;  // >= 0: an open descriptor the path names, used as it is
    unsigned mode;     // the permission bits of a new file, less the umask
    bool has_group;    // a new file takes this group where the user may give it
    unsigned group;
};

// Opens the output as the guarded output and returns its descriptor, or -1
// when it cannot be opened; nothing is left behind then.
int create_output(const OutputPlan& plan);
// Called once the first block of input has been read: an existing regular
// output gives up its old contents only now.
void begin_output();
void write_output(int out, const void* data, size_t n);
// Closes the guarded output, checking that every byte reached the file, and
// gives a new file its name; from then on nothing discards it.
void close_output(int out);
// Discards the guarded output, writes `message` to the error stream and ends
// the process with `status`.  With no output guarded it only reports and ends.
[[noreturn]] void fail_output(const char* message, int status);
// A failure of the library: its text where the tools have always printed
// it, then the same cleanup and status as every other failure.
[[noreturn]] void fail_with_result(int result, const char* text);
// Discards the guarded output as described above and stops guarding it.
// Async-signal-safe; does nothing when no output is guarded.
void discard_output();
