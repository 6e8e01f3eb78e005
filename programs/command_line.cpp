#include "command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "file_io.h"
#include "messages.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

void print_usage(char** argv) { std::fprintf(stderr, message::usage, argv[0] ? argv[0] : ""); }

[[noreturn]] void usage_failure(const char* text, char** argv) {
    if (text) std::fputs(text, stderr);
    print_usage(argv);
    std::exit(exit_status::usage);
}

// A descriptor 0, 1 or 2 left closed by whoever started the process would be
// the next one open() returns: the input or the output would become the
// standard input or error stream, and messages would go into the output.
void open_closed_standard_descriptors() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int got = open("/dev/null", O_RDWR);
        if (got >= 0 && got != fd) close(got);  // cannot happen: lower ones are open
    }
#endif
}

#ifdef _WIN32
HANDLE handle_of(FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

bool same_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}
#endif

// True when `path` names the file already open as `in`.  Opening it "wb"
// would truncate the input before a byte of it was read.
bool names_open_file(const char* path, FILE* in) {
#ifdef _WIN32
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    bool same = same_file(handle_of(in), other);
    CloseHandle(other);
    return same;
#else
    struct stat open_st, path_st;
    if (fstat(fileno(in), &open_st) != 0 || stat(path, &path_st) != 0) return false;
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
#endif
}

// True when both streams are open on one file or pipe.
bool same_open_file(FILE* a, FILE* b) {
#ifdef _WIN32
    return same_file(handle_of(a), handle_of(b));
#else
    struct stat sa, sb;
    return fstat(fileno(a), &sa) == 0 && fstat(fileno(b), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
#endif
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
    f.in = std::fopen(argv[1], "rb");
    if (!f.in) usage_failure(message::cannot_open_input, argv);
    // A directory opens, but its first read fails; found now, it leaves the
    // output alone.
    struct stat in_st;
    bool in_known = fstat(fileno(f.in), &in_st) == 0;
    if (in_known && S_ISDIR(in_st.st_mode)) fail_output(message::cannot_read, exit_status::io_error);
    if (names_open_file(argv[2], f.in)) usage_failure(message::same_file, argv);
    // A new output may be read by no one the input may not be read by.
    f.out = create_output(argv[2], in_known ? static_cast<unsigned>(in_st.st_mode & 0777) : 0600u);
    if (!f.out) usage_failure(message::cannot_open_output, argv);
    f.banner = !same_open_file(f.out, stdout);
    return f;
}

void finish_command(CommandFiles& files, const char* banner) {
    std::fclose(files.in);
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
