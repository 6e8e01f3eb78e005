// The tools end a failed internal check through their own abort handler,
// which exits at once with status 255 and so hides the input from libFuzzer.
// The fuzz targets are linked with --wrap for assertion_failed, which sends
// every such check here instead: same report, then the plain abort signal
// that libFuzzer turns into a crash with its reproducing input.
#include <cstdio>
#include <cstdlib>

extern "C" [[noreturn]] void __wrap__Z16assertion_failedPKciS0_(const char* file, int line, const char* text) {
    std::fprintf(stderr, "Assertion failed at %s line %d: %s\n", file, line, text);
    std::abort();
}
