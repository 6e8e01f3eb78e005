#include "command_line.h"

#include <sys/stat.h>

#include <cstdlib>

#include "file_io.h"
#include "messages.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace {

void print_usage(char** argv) { std::fprintf(stderr, message::usage, argv[0] ? argv[0] : ""); }

[[noreturn]] void usage_failure(const char* text, char** argv) {
    if (text) std::fputs(text, stderr);
    print_usage(argv);
    std::exit(exit_status::usage);
}

// True when `path` names the file already open as `in`.  Opening it "wb"
// would truncate the input before a byte of it was read.
bool names_open_file(const char* path, FILE* in) {
#ifdef _WIN32
    HANDLE open_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    bool same = GetFileInformationByHandle(open_handle, &a) && GetFileInformationByHandle(other, &b) &&
                a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
#else
    struct stat open_st, path_st;
    if (fstat(fileno(in), &open_st) != 0 || stat(path, &path_st) != 0) return false;
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
#endif
}

}  // namespace

CommandFiles open_command_files(int argc, char** argv) {
    // Standard output is fully buffered and the error stream unbuffered, so
    // each error message is written whole when it is printed.
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    if (argc != 3) usage_failure(nullptr, argv);
    CommandFiles f;
    f.in = std::fopen(argv[1], "rb");
    if (!f.in) usage_failure(message::cannot_open_input, argv);
    if (names_open_file(argv[2], f.in)) usage_failure(message::same_file, argv);
    f.out = std::fopen(argv[2], "wb");
    if (!f.out) usage_failure(message::cannot_open_output, argv);
    guard_output(f.out, argv[2]);
    return f;
}

void finish_command(CommandFiles& files, const char* banner) {
    std::fclose(files.in);
    close_output(files.out);
    std::fputs(banner, stdout);
    std::fputs("\n", stdout);
}
