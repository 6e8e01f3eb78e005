// vorek_bench_time: runs one command several times and prints the median
// wall time in seconds and the largest peak resident size in KiB:
//
//   vorek_bench_time [--anon] RUNS STATUS STDOUT_FILE COMMAND [ARG...]
//                    [::: STATUS STDOUT_FILE COMMAND [ARG...]]...
//
// With several commands (separated by :::) the runs are interleaved, each
// command once per round, and one line is printed per command, in order.
//
// The command's standard output goes to STDOUT_FILE (truncated before every
// run), so that `gzip -c` can be timed without a shell in between.  Every run
// must end with exit status STATUS (7 for vorek and vorex, 0 for gzip);
// otherwise nothing is printed and the status here is 1.
//
// The peak size comes from wait4's rusage of the child.  The child is a fork
// of this small program until it execs, so sizes below this program's own
// few hundred KiB of private pages cannot be told apart.  Most of the peak
// is pages of the shared libraries, and how many of those the kernel maps
// varies from run to run by a few hundred KiB.  --anon therefore also polls
// the child's RssAnon (heap, stack, data) every millisecond once it has
// exec'd and prints its largest value as a third figure: that part is what
// would grow if the program held more memory for a longer input.  Polling
// costs time on another core, so it is meant for the memory check only.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct RunResult {
    double seconds;
    long peak_kib;
    long anon_kib;  // largest RssAnon seen, with --anon
    int status;     // exit status, or 128 + signal
};

std::string exe_of(pid_t pid) {
    char path[64], target[4096];
    std::snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(pid));
    ssize_t n = readlink(path, target, sizeof target - 1);
    return n > 0 ? std::string(target, n) : std::string();
}

// RssAnon of a running process in KiB, or -1 once it is gone.
long anon_kib_of(pid_t pid) {
    char path[64], line[256];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "RssAnon: %ld", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

RunResult run_once(char** command, const char* stdout_path, bool poll_anon) {
    static const std::string self = exe_of(getpid());
    double start = now_seconds();
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("vorek_bench_time: fork");
        std::exit(1);
    }
    if (pid == 0) {
        int fd = open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
        close(fd);
        execvp(command[0], command);
        _exit(127);
    }
    int wstatus = 0;
    rusage usage{};
    long anon = 0;
    bool exec_seen = false;  // before the exec the child is a copy of this program
    for (;;) {
        pid_t got = wait4(pid, &wstatus, poll_anon ? WNOHANG : 0, &usage);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) {
            std::perror("vorek_bench_time: wait4");
            std::exit(1);
        }
        if (got == 0) {
            if (!exec_seen) exec_seen = exe_of(pid) != self;
            if (exec_seen) anon = std::max(anon, anon_kib_of(pid));
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
    RunResult r;
    r.anon_kib = anon;
    r.seconds = now_seconds() - start;
    r.peak_kib = usage.ru_maxrss;  // KiB on Linux
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

}  // namespace

// One command of the list: its expected status, where its standard output
// goes, and its words (null-terminated for execvp).
struct Command {
    int expected;
    const char* stdout_path;
    std::vector<char*> words;
    std::vector<double> times;
    long peak = 0, anon = 0;
};

int main(int argc, char** argv) {
    bool poll_anon = argc > 1 && std::strcmp(argv[1], "--anon") == 0;
    if (poll_anon) {
        --argc;
        ++argv;
    }
    const char* usage = "usage: vorek_bench_time [--anon] RUNS STATUS STDOUT_FILE COMMAND [ARG...] [::: STATUS STDOUT_FILE COMMAND [ARG...]]...\n";
    if (argc < 5) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    int runs = std::atoi(argv[1]);
    if (runs < 1) {
        std::fprintf(stderr, "vorek_bench_time: RUNS must be at least 1\n");
        return 2;
    }
    std::vector<Command> commands;
    for (int i = 2; i < argc;) {
        if (argc - i < 3) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
        Command c;
        c.expected = std::atoi(argv[i]);
        c.stdout_path = argv[i + 1];
        for (i += 2; i < argc && std::strcmp(argv[i], ":::") != 0; ++i) c.words.push_back(argv[i]);
        if (c.words.empty()) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
        c.words.push_back(nullptr);
        commands.push_back(c);
        if (i < argc) ++i;  // past the separator
    }
    // Round by round, each command once: a change of the machine's load
    // during the runs then falls on all of them alike.
    for (int i = 0; i < runs; ++i) {
        for (Command& c : commands) {
            RunResult r = run_once(c.words.data(), c.stdout_path, poll_anon);
            if (r.status != c.expected) {
                std::fprintf(stderr, "vorek_bench_time: %s ended with status %d, not %d\n", c.words[0], r.status,
                             c.expected);
                return 1;
            }
            c.times.push_back(r.seconds);
            c.peak = std::max(c.peak, r.peak_kib);
            c.anon = std::max(c.anon, r.anon_kib);
        }
    }
    for (Command& c : commands) {
        std::vector<double>& t = c.times;
        std::sort(t.begin(), t.end());
        // An even count takes the mean of the middle two.
        double median = runs % 2 ? t[runs / 2] : (t[runs / 2 - 1] + t[runs / 2]) / 2;
        if (poll_anon)
            std::printf("%.6f %ld %ld\n", median, c.peak, c.anon);
        else
            std::printf("%.6f %ld\n", median, c.peak);
    }
    return 0;
}
