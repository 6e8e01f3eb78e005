#include "file_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "messages.h"

namespace {

FILE* open_output;  // the guarded output's stream, until it is closed

[[noreturn]] void read_failed() { fail_output(message::cannot_read, exit_status::io_error); }
[[noreturn]] void write_failed() { fail_output(message::cannot_write, exit_status::io_error); }

#ifndef _WIN32

// What discard_output needs, all set before `guarded` and left alone while
// it is set, so that a signal handler may read them at any moment.
volatile sig_atomic_t guarded;
int guard_fd = -1;  // a descriptor of its own, still open after the stream is closed
const char* guard_path;
bool guard_regular;
dev_t guard_dev;
ino_t guard_ino;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t fatal_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kFatalSignals) sigaddset(&set, sig);
    return set;
}

// Holds the fatal signals back while the guard changes, so that a handler
// never sees it half changed.
class FatalSignalsHeld {
  public:
    FatalSignalsHeld() {
        sigset_t set = fatal_signal_set();
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~FatalSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    FatalSignalsHeld(const FatalSignalsHeld&) = delete;
    FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

  private:
    sigset_t saved_;
};

// The signal is blocked while this runs; raised again under the default
// action, it ends the process as soon as the handler returns, with the
// status the shell expects of it (130 for an interrupt, 143 for terminate).
// A C function, as signal() wants one; declared for the warning on
// definitions without one.
extern "C" void on_fatal_signal(int sig);
extern "C" void on_fatal_signal(int sig) {
    int saved_errno = errno;
    discard_output();
    errno = saved_errno;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void guard(FILE* out, int fd, const char* path) {
    struct stat st;
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own >= 0 && fstat(fd, &st) == 0) {
        guard_fd = own;
        guard_path = path;
        guard_regular = S_ISREG(st.st_mode);
        guard_dev = st.st_dev;
        guard_ino = st.st_ino;
        guarded = 1;
    } else if (own >= 0) {
        close(own);
    }
    open_output = out;
}

void stop_guarding() {
    guarded = 0;
    close(guard_fd);
    guard_fd = -1;
}

#else  // _WIN32: no signals to catch; the output is emptied while open, then removed by name

const char* guard_path;
bool guard_regular;

#endif

}  // namespace

size_t read_input(FILE* in, void* data, size_t n) {
    size_t got = std::fread(data, 1, n, in);
    if (got < n && std::ferror(in)) read_failed();
    return got;
}

void write_output(FILE* out, const void* data, size_t n) {
    if (n == 0) return;
    if (std::fwrite(data, 1, n, out) != n) write_failed();
}

#ifndef _WIN32

void catch_fatal_signals() {
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    action.sa_mask = fatal_signal_set();
    action.sa_flags = SA_RESTART;
    for (int sig : kFatalSignals) {
        struct sigaction before;
        // Started with the signal ignored (nohup, a background job of a
        // script), the user asked for it not to end the run: leave it so.
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
    // Beyond the file size limit a write then fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
}

FILE* create_output(const char* path, unsigned mode) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    const mode_t bits = static_cast<mode_t>(mode & 0777);
    {
        // Held from before the file exists until it is guarded.  Opened
        // without blocking, so that a FIFO with no reader yet does not keep
        // the signals held while it waits for one.
        FatalSignalsHeld held;
        int fd = open(path, flags | O_NONBLOCK, bits);
        if (fd >= 0) {
            FILE* out = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, "wb") : nullptr;
            if (!out) {
                close(fd);
                return nullptr;
            }
            guard(out, fd, path);
            return out;
        }
        if (errno != ENXIO) return nullptr;
    }
    // A FIFO nobody reads yet: wait for a reader.  Nothing of it is ever
    // discarded, so no signal needs holding back meanwhile.
    int fd = open(path, flags, bits);
    if (fd < 0) return nullptr;
    FILE* out = fdopen(fd, "wb");
    if (!out) {
        close(fd);
        return nullptr;
    }
    FatalSignalsHeld held;
    guard(out, fd, path);
    return out;
}

void close_output(FILE* out) {
    if (std::fflush(out) != 0 || std::ferror(out)) write_failed();
    // Complete now; held back until the guard is gone, a signal either finds
    // the output still open and discards it or finds it closed and keeps it.
    FatalSignalsHeld held;
    bool was_guarded = out == open_output;
    if (was_guarded) open_output = nullptr;  // closed below either way
    if (std::fclose(out) != 0) write_failed();
    if (was_guarded && guarded) stop_guarding();
}

void discard_output() {
    FatalSignalsHeld held;
    if (!guarded) return;
    guarded = 0;
    if (guard_regular) {
        // Through the descriptor, so that every name of the file loses the
        // partial stream; then the name, only while it is still this file.
        int truncated = ftruncate(guard_fd, 0);  // nothing more to try when it fails
        (void)truncated;
        struct stat st;
        if (lstat(guard_path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == guard_dev &&
            st.st_ino == guard_ino)
            unlink(guard_path);
    }
    close(guard_fd);
    guard_fd = -1;
}

#else  // _WIN32

void catch_fatal_signals() {}

FILE* create_output(const char* path, unsigned) {
    FILE* out = std::fopen(path, "wb");
    if (!out) return nullptr;
    struct stat st;
    open_output = out;
    guard_path = path;
    guard_regular = fstat(_fileno(out), &st) == 0 && S_ISREG(st.st_mode);
    return out;
}

void close_output(FILE* out) {
    bool ok = std::fflush(out) == 0 && !std::ferror(out);
    bool was_guarded = out == open_output;
    if (was_guarded) open_output = nullptr;  // closed below either way
    if (std::fclose(out) != 0) ok = false;
    if (!ok) write_failed();
    if (was_guarded) guard_path = nullptr;
}

void discard_output() {
    if (!guard_path) return;
    if (open_output) {
        std::fflush(open_output);
        if (guard_regular) _chsize(_fileno(open_output), 0);
        std::fclose(open_output);
        open_output = nullptr;
    }
    if (guard_regular) std::remove(guard_path);
    guard_path = nullptr;
}

#endif

void fail_output(const char* message, int status) {
#ifndef _WIN32
    // Written out before it is truncated, so that nothing of it stays in the
    // stream's buffer for the exit to write back.
    if (open_output) {
        FILE* out = open_output;
        open_output = nullptr;
        std::fclose(out);
    }
#endif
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
