#include "fatal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Streams are flushed and closed as on any other exit; the status the caller
// sees is 255 rather than the platform's signal status.
extern "C" void exit_on_abort(int) {
    std::fflush(nullptr);
    std::_Exit(exit_status::assertion);
}

const char* unit_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

void assertion_failed(const char* file, int line, const char* text) {
    std::fprintf(stderr, "Assertion failed at %s line %d: %s\n", unit_name(file), line, text);
    std::signal(SIGABRT, exit_on_abort);
    std::raise(SIGABRT);
    std::_Exit(exit_status::assertion);  // not reached
}
