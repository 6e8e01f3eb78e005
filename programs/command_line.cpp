#include "command_line.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "fatal_signals.h"
#include "file_io.h"
#include "messages.h"
#include "named_descriptor.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

void print_usage(char** argv) { std::fprintf(stderr, message::usage, argv[0] ? argv[0] : ""); }

[[noreturn]] void usage_failure(const char* text, char** argv) {
    if (text) std::fputs(text, stderr);
    print_usage(argv);
    std::exit(exit_status::usage);
}

#ifdef _WIN32
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool same_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}
#endif

// True when `path` names the file already open as `in`.  Writing it would
// destroy the input before a byte of it was read.
bool names_open_file(const char* path, int in) {
#ifdef _WIN32
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    bool same = same_file(handle_of(in), other);
    CloseHandle(other);
    return same;
#else
    struct stat open_st, path_st;
    if (fstat(in, &open_st) != 0 || stat(path, &path_st) != 0) return false;
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
#endif
}

// True when both descriptors are open on one file or pipe.
bool same_open_file(int a, int b) {
#ifdef _WIN32
    return same_file(handle_of(a), handle_of(b));
#else
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}

int open_input(const char* path, bool* inherited, char** argv) {
    NamedDescriptor named = descriptor_named_by(path, false);
    *inherited = named.named;
    if (named.named) {
        if (!named.usable) usage_failure(message::cannot_open_input, argv);
        return named.fd;
    }
#ifdef _WIN32
    int fd = _open(path, _O_RDONLY | _O_BINARY);
#else
    int fd = open(path, O_RDONLY);
#endif
    if (fd < 0) usage_failure(message::cannot_open_input, argv);
    return fd;
}

}  // namespace

CommandFiles open_command_files(int argc, char** argv) {
    open_closed_standard_descriptors();
    // Standard output is fully buffered and the error stream unbuffered, so
    // each error message is written whole when it is printed.
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    catch_fatal_signals();
    if (argc != 3) usage_failure(nullptr, argv);
    CommandFiles f;
    f.in = open_input(argv[1], &f.in_inherited, argv);
    // A directory opens, but its first read fails; found now, it leaves the
    // output alone.
    struct stat in_st;
    bool in_known = fstat(f.in, &in_st) == 0;
    if (in_known && S_ISDIR(in_st.st_mode)) fail_output(message::cannot_read, exit_status::io_error);
    if (names_open_file(argv[2], f.in)) usage_failure(message::same_file, argv);
    // A new output may be read by no one the input may not be read by.
    OutputPlan plan{argv[2], -1, in_known ? static_cast<unsigned>(in_st.st_mode & 0777) : 0600u, false, 0};
#ifndef _WIN32
    plan.has_group = in_known;
    plan.group = in_known ? static_cast<unsigned>(in_st.st_gid) : 0;
#endif
    NamedDescriptor named = descriptor_named_by(argv[2], true);
    if (named.named && !named.usable) usage_failure(message::cannot_open_output, argv);
    if (named.named) plan.inherited_fd = named.fd;
    f.out = create_output(plan);
    if (f.out < 0) usage_failure(message::cannot_open_output, argv);
    f.banner = !same_open_file(f.out, 1);
    return f;
}

void finish_command(CommandFiles& files, const char* banner) {
    // An inherited input stays open: it may be standard output as well.
#ifdef _WIN32
    if (!files.in_inherited) _close(files.in);
#else
    if (!files.in_inherited) close(files.in);
#endif
    close_output(files.out);
#ifndef _WIN32
    // The output is complete; a standard output whose reader has gone fails
    // the banner's write instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (!files.banner) return;
    std::fputs(banner, stdout);
    std::fputs("\n", stdout);
}
