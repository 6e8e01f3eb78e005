#include "named_descriptor.h"

#ifndef _WIN32

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool closed_at_start[3];

constexpr int kMaxLinks = 40;  // as the kernel follows at most

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when `dir` is the directory whose entries are this process's
// descriptors, under whichever name it was reached.
bool is_descriptor_directory(const char* dir) {
    struct stat st;
    if (stat(*dir ? dir : "/", &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    static const char* const kOwn[] = {"/proc/self/fd", "/proc/thread-self/fd", "/dev/fd"};
    for (const char* own : kOwn) {
        struct stat own_st;
        if (stat(own, &own_st) == 0 && same_file(st, own_st)) return true;
    }
    return false;
}

// The descriptor number a final path component spells, or -1.
int descriptor_number(const char* name) {
    if (!*name || std::strlen(name) > 9) return -1;
    int n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

// Takes the last component off `dir`, a path free of symbolic links; ""
// stands for the root.
void drop_last_component(char* dir) {
    char* slash = std::strrchr(dir, '/');
    const char* last = slash ? slash + 1 : dir;
    if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
        std::strcat(dir, "/..");  // a relative start whose parent is not known
    } else if (slash) {
        *slash = '\0';
    } else {
        std::strcpy(dir, ".");
    }
}

// Resolves `path` one component at a time, following symbolic links, and
// gives the descriptor it ends at, or -1 when it ends anywhere else or
// cannot be resolved (then opening it fails or finds an ordinary file).
int resolve_to_descriptor(const char* path) {
    char done[PATH_MAX];  // resolved so far, free of symbolic links
    char rest[PATH_MAX];  // still to resolve
    if (std::strlen(path) >= sizeof rest) return -1;
    std::strcpy(rest, path);
    if (path[0] == '/') {
        done[0] = '\0';
    } else if (!getcwd(done, sizeof done)) {
        std::strcpy(done, ".");
    } else if (std::strcmp(done, "/") == 0) {
        done[0] = '\0';
    }
    for (int links = 0;;) {
        const char* start = rest + std::strspn(rest, "/");
        size_t length = std::strcspn(start, "/");
        if (length == 0 || length > NAME_MAX) return -1;
        char name[NAME_MAX + 1];
        std::memcpy(name, start, length);
        name[length] = '\0';
        const char* after = start + length;
        bool last = *after == '\0';
        std::memmove(rest, after, std::strlen(after) + 1);
        if (std::strcmp(name, ".") == 0) {
            if (last) return -1;
            continue;
        }
        if (std::strcmp(name, "..") == 0) {
            if (last) return -1;
            if (*done) drop_last_component(done);
            continue;
        }
        int fd = descriptor_number(name);
        if (last && fd >= 0 && is_descriptor_directory(done)) return fd;
        char next[PATH_MAX];
        if (std::snprintf(next, sizeof next, "%s/%s", done, name) >= static_cast<int>(sizeof next)) return -1;
        struct stat st;
        if (lstat(next, &st) != 0) return -1;
        if (!S_ISLNK(st.st_mode)) {
            if (last) return -1;
            std::strcpy(done, next);
            continue;
        }
        if (++links > kMaxLinks) return -1;
        char target[PATH_MAX];
        ssize_t n = readlink(next, target, sizeof target - 1);
        if (n <= 0) return -1;
        target[n] = '\0';
        char joined[PATH_MAX];
        if (std::snprintf(joined, sizeof joined, "%s%s", target, rest) >= static_cast<int>(sizeof joined)) return -1;
        std::strcpy(rest, joined);
        if (target[0] == '/') done[0] = '\0';
    }
}

bool open_for(int fd, bool for_writing) {
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1) return false;
#ifdef O_PATH
    if (flags & O_PATH) return false;
#endif
    int mode = flags & O_ACCMODE;
    return mode == O_RDWR || mode == (for_writing ? O_WRONLY : O_RDONLY);
}

}  // namespace

void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed_at_start[fd] = true;
        int got = open("/dev/null", O_RDWR);
        if (got >= 0 && got != fd) close(got);  // cannot happen: lower ones are open
    }
}

NamedDescriptor descriptor_named_by(const char* path, bool for_writing) {
    int fd = resolve_to_descriptor(path);
    if (fd < 0) return {false, false, -1};
    // Above 2 nothing was opened yet that a path could name but the input,
    // and an output that names the input is refused before this.
    bool was_open = fd > 2 ? fcntl(fd, F_GETFD) != -1 : !closed_at_start[fd];
    return {true, was_open && open_for(fd, for_writing), fd};
}

#else  // _WIN32: no paths name descriptors

void open_closed_standard_descriptors() {}

NamedDescriptor descriptor_named_by(const char*, bool) { return {false, false, -1}; }

#endif
