#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "fatal_signals.h"
#include "messages.h"

namespace {

[[noreturn]] void read_failed() { fail_output(message::cannot_read, exit_status::io_error); }
[[noreturn]] void write_failed() { fail_output(message::cannot_write, exit_status::io_error); }

enum OutputKind {
    kUnnamed,     // a new file with no name yet, named when complete
    kHiddenTemp,  // a new file under a temporary name beside its own
    kInPlace,     // an existing regular file, or one reached through a link
    kInherited,   // a descriptor the process started with
    kOther,       // a device, FIFO or socket
};

constexpr size_t kPathSize = 4096;

// The guarded output.  All of it is set before `guarded` and changed only
// with the fatal signals held, so that a handler may read it at any moment.
volatile sig_atomic_t guarded;
OutputKind kind;
int out_fd = -1;  // until close_output closes it
const char* out_path;
char temp_path[kPathSize];  // kHiddenTemp: the name it is written under
bool emptied;               // kInPlace: its old contents are gone, so a failure takes its name too
#ifndef _WIN32
dev_t file_dev;  // the file written, for the same-inode rule
ino_t file_ino;
off_t start_offset;  // kInherited: where this run's bytes begin
bool at_end;         // kInherited: nothing of the file lies beyond them
#endif
bool input_ended;

bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// Splits `path` into the directory part, with its last separator, and the
// name; false when the name is empty or the directory part too long.
bool split_path(const char* path, char* dir, size_t dir_size, const char** name) {
    const char* last_separator = nullptr;
    for (const char* p = path; *p; ++p)
        if (is_separator(*p)) last_separator = p;
    *name = last_separator ? last_separator + 1 : path;
    size_t length = last_separator ? static_cast<size_t>(last_separator - path) + 1 : 0;
    if (!**name || length >= dir_size) return false;
    std::memcpy(dir, path, length);
    dir[length] = '\0';
    return true;
}

// A hidden name beside the output, "dir/.name.tmp-1a2b3c4d", different on
// every attempt.
bool make_temp_name(const char* dir, const char* name, unsigned attempt) {
#ifdef _WIN32
    unsigned pid = static_cast<unsigned>(_getpid());
#else
    unsigned pid = static_cast<unsigned>(getpid());
#endif
    unsigned mix = pid * 2654435761u ^ static_cast<unsigned>(std::time(nullptr)) ^ (attempt + 1) * 0x9e3779b9u;
    int n = std::snprintf(temp_path, sizeof temp_path, "%s.%.200s.tmp-%08x", dir, name, mix);
    return n > 0 && static_cast<size_t>(n) < sizeof temp_path;
}

#ifndef _WIN32

bool wait_until_ready(int fd, short events) {
    struct pollfd p = {fd, events, 0};
    return poll(&p, 1, -1) > 0 || errno == EINTR;
}

void guard(int fd, OutputKind k) {
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    file_dev = known ? st.st_dev : 0;
    file_ino = known ? st.st_ino : 0;
    out_fd = fd;
    kind = k;
    emptied = false;
    guarded = 1;
}

// Empties the file written and removes `name`, but only while `name` is
// still that regular file.
void empty_and_unlink(const char* name) {
    if (out_fd >= 0) {
        int truncated = ftruncate(out_fd, 0);  // nothing more to try when it fails
        (void)truncated;
    }
    struct stat st;
    if (lstat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == file_dev && st.st_ino == file_ino)
        unlink(name);
}

// A new file takes the input's group where the user may give it.  Else its
// group bits are cleared: the group it got may be one that could not read
// the input.
bool set_group(int fd, const OutputPlan& plan) {
    struct stat st;
    if (!plan.has_group) return true;
    if (fstat(fd, &st) != 0) return false;
    if (st.st_gid == static_cast<gid_t>(plan.group)) return true;
    if (fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(plan.group)) == 0) return true;
    mode_t mode = st.st_mode & 0777;
    mode_t cleared = mode & ~mode_t{070};
    return cleared == mode || fchmod(fd, cleared) == 0;
}

// An existing file, opened without truncation.
int adopt_existing(int fd) {
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || fstat(fd, &st) != 0) {
        close(fd);
        return -1;
    }
    guard(fd, S_ISREG(st.st_mode) ? kInPlace : kOther);
    return fd;
}

int adopt_inherited(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    start_offset = 0;
    at_end = false;
    if (S_ISREG(st.st_mode)) {
        int flags = fcntl(fd, F_GETFL);
        start_offset = flags != -1 && (flags & O_APPEND) ? st.st_size : lseek(fd, 0, SEEK_CUR);
        at_end = start_offset >= st.st_size;
    }
    guard(fd, kInherited);
    return fd;
}

// A new file: unnamed in the output's directory where the file system
// allows it, else under a hidden name beside it.  The mode and group are
// set before the first byte.  Called with the fatal signals held.
int create_new(const OutputPlan& plan) {
    char dir[kPathSize];
    const char* name;
    if (!split_path(plan.path, dir, sizeof dir, &name)) return -1;
    const mode_t bits = static_cast<mode_t>(plan.mode & 0777);
#ifdef O_TMPFILE
    int unnamed = open(*dir ? dir : ".", O_TMPFILE | O_WRONLY, bits);
    if (unnamed >= 0) {
        // It is named at the end through /proc/self/fd, which needs /proc.
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", unnamed);
        if (access(self, F_OK) == 0 && set_group(unnamed, plan)) {
            guard(unnamed, kUnnamed);
            return unnamed;
        }
        close(unnamed);
    }
#endif
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        if (!make_temp_name(dir, name, attempt)) return -1;
        int fd = open(temp_path, O_WRONLY | O_CREAT | O_EXCL, bits);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        guard(fd, kHiddenTemp);
        if (set_group(fd, plan)) return fd;
        discard_output();
        close(fd);
        return -1;
    }
    return -1;
}

// Gives the unnamed file its name, never replacing what took the name
// meanwhile.
void link_unnamed() {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", out_fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, out_path, AT_SYMLINK_FOLLOW) != 0) write_failed();
    // Named now: a failure from here takes the name away again.
    kind = kInPlace;
    emptied = true;
}

bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

// Moves the hidden file to its name, never replacing what took the name
// meanwhile: an atomic rename that refuses to replace, else a second link
// and the temporary name removed.
void rename_temp() {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, temp_path, AT_FDCWD, out_path, RENAME_NOREPLACE) == 0) return;
    if (!unsupported(errno)) write_failed();
#endif
    if (link(temp_path, out_path) == 0) {
        unlink(temp_path);
        return;
    }
    if (errno != EPERM && !unsupported(errno)) write_failed();
    // A file system with neither: look, then rename.
    struct stat st;
    if (lstat(out_path, &st) == 0 || errno != ENOENT || rename(temp_path, out_path) != 0) write_failed();
}

#else  // _WIN32: no unnamed files, no descriptors to inherit by name

void guard(int fd, OutputKind k) {
    out_fd = fd;
    kind = k;
    emptied = false;
    guarded = 1;
}

int adopt_existing(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        _close(fd);
        return -1;
    }
    guard(fd, S_ISREG(st.st_mode) ? kInPlace : kOther);
    return fd;
}

int create_new(const OutputPlan& plan) {
    char dir[kPathSize];
    const char* name;
    if (!split_path(plan.path, dir, sizeof dir, &name)) return -1;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        if (!make_temp_name(dir, name, attempt)) return -1;
        int fd = _open(temp_path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            guard(fd, kHiddenTemp);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// MoveFileEx without MOVEFILE_REPLACE_EXISTING refuses to replace a file.
void rename_temp() {
    if (!MoveFileExA(temp_path, out_path, 0)) write_failed();
}

#endif

}  // namespace

void forget_input_end() { input_ended = false; }

size_t read_input(int in, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < n && !input_ended) {
#ifdef _WIN32
        int r = _read(in, p + got, static_cast<unsigned>(n - got));
#else
        ssize_t r = read(in, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(in, POLLIN)) continue;
#endif
        if (r < 0) read_failed();
        if (r == 0) input_ended = true;
        got += static_cast<size_t>(r);
    }
    return got;
}

void write_output(int out, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
#ifdef _WIN32
        int w = _write(out, p, static_cast<unsigned>(n));
#else
        ssize_t w = write(out, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(out, POLLOUT)) continue;
#endif
        if (w <= 0) write_failed();
        p += w;
        n -= static_cast<size_t>(w);
    }
}

#ifndef _WIN32

int create_output(const OutputPlan& plan) {
    out_path = plan.path;
    if (plan.inherited_fd >= 0) {
        FatalSignalsHeld held;
        return adopt_inherited(plan.inherited_fd);
    }
    const mode_t bits = static_cast<mode_t>(plan.mode & 0777);
    bool fifo_without_reader = false;
    // Each pass looks at what the name is now; another pass only when the
    // name changed between two looks.
    for (int pass = 0; pass < 8 && !fifo_without_reader; ++pass) {
        // Opened without blocking, so that a FIFO with no reader yet does
        // not keep the signals held while it waits for one.
        FatalSignalsHeld held;
        int fd = open(plan.path, O_WRONLY | O_NONBLOCK);
        if (fd >= 0) return adopt_existing(fd);
        if (errno == ENXIO) {
            fifo_without_reader = true;
            continue;
        }
        if (errno != ENOENT) return -1;
        struct stat st;
        if (lstat(plan.path, &st) != 0) return errno == ENOENT ? create_new(plan) : -1;
        if (S_ISLNK(st.st_mode)) {
            // A symbolic link to nothing: the file is created where it
            // points, as "wb" has always done.
            fd = open(plan.path, O_WRONLY | O_CREAT | O_NONBLOCK, bits);
            if (fd >= 0) return adopt_existing(fd);
            if (errno != ENOENT) return -1;
        }
    }
    if (!fifo_without_reader) return -1;
    // A FIFO nobody reads yet: wait for a reader.  Nothing of it is ever
    // discarded, so no signal needs holding back meanwhile.
    int fd = open(plan.path, O_WRONLY);
    if (fd < 0) return -1;
    FatalSignalsHeld held;
    return adopt_existing(fd);
}

void begin_output() {
    FatalSignalsHeld held;
    if (!guarded || kind != kInPlace || emptied) return;
    if (ftruncate(out_fd, 0) != 0) write_failed();
    emptied = true;
}

void close_output(int out) {
    // Complete now; held back until the guard is gone, a signal either finds
    // the output still guarded and discards it or finds it named and keeps it.
    FatalSignalsHeld held;
    if (!guarded || out != out_fd) {
        if (close(out) != 0) write_failed();
        return;
    }
    begin_output();  // an empty input still empties an existing file
    if (kind == kUnnamed) link_unnamed();
    int closed = close(out_fd);
    out_fd = -1;
    if (closed != 0) write_failed();
    if (kind == kHiddenTemp) rename_temp();
    guarded = 0;
}

void discard_output() {
    FatalSignalsHeld held;
    if (!guarded) return;
    guarded = 0;
    switch (kind) {
        case kUnnamed:  // never named: the exit frees it
        case kOther:
            break;
        case kHiddenTemp:
            empty_and_unlink(temp_path);
            break;
        case kInPlace:
            if (emptied) empty_and_unlink(out_path);
            break;
        case kInherited:
            if (at_end) {
                // Back to where the run began, offset included, as if it
                // had written nothing.
                int truncated = ftruncate(out_fd, start_offset);
                (void)truncated;
                lseek(out_fd, start_offset, SEEK_SET);
            }
            break;
    }
}

#else  // _WIN32

int create_output(const OutputPlan& plan) {
    out_path = plan.path;
    int fd = _open(plan.path, _O_WRONLY | _O_BINARY);
    if (fd >= 0) return adopt_existing(fd);
    if (errno != ENOENT) return -1;
    return create_new(plan);
}

void begin_output() {
    if (!guarded || kind != kInPlace || emptied) return;
    if (_chsize(out_fd, 0) != 0) write_failed();
    emptied = true;
}

void close_output(int out) {
    if (!guarded || out != out_fd) {
        if (_close(out) != 0) write_failed();
        return;
    }
    begin_output();
    int closed = _close(out_fd);
    out_fd = -1;
    if (closed != 0) write_failed();
    if (kind == kHiddenTemp) rename_temp();
    guarded = 0;
}

// Windows removes no file that is open: closed first, then removed.
void discard_output() {
    if (!guarded) return;
    guarded = 0;
    const char* name = kind == kHiddenTemp ? temp_path : kind == kInPlace && emptied ? out_path : nullptr;
    if (out_fd >= 0) {
        if (name) _chsize(out_fd, 0);
        _close(out_fd);
        out_fd = -1;
    }
    if (name) std::remove(name);
}

#endif

void fail_output(const char* message, int status) {
    // The output goes first: a message to an error stream whose reader has
    // gone may end the process before anything after it runs.
    discard_output();
    std::fputs(message, stderr);
    std::exit(status);
}

void fail_with_result(int result, const char* text) {
    FailureReport report = report_of(result);
    if (report.on_stdout) {
        std::fputs(text, stdout);
        fail_output("", report.status);
    }
    fail_output(text, report.status);
}
