// Paths that name one of the process's own descriptors: /dev/stdin,
// /dev/stdout, /dev/fd/N, /proc/self/fd/N, and any symbolic link that leads
// to one of them.  Such a path is the descriptor itself, open as the shell
// left it, with its offset and its flags; opening it again would make a new
// open file, which on a regular file starts at offset 0 and, for writing,
// truncates what came before.
#pragma once

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, and
// remembers which were: a descriptor left closed would be the next one
// open() returns, and the input or the output would become a standard
// stream.  Called first of all.
void open_closed_standard_descriptors();

struct NamedDescriptor {
    bool named;   // the path leads to one of the process's descriptors
    bool usable;  // it was open when the process started, in the direction needed
    int fd;
};

// What `path` names among the descriptors; `for_writing` tells the
// direction the caller needs.  A path that leads to a descriptor closed when
// the process started is named but not usable.
NamedDescriptor descriptor_named_by(const char* path, bool for_writing);
