#include "file_io.h"

#include <sys/stat.h>

#include <cstdlib>

#include "messages.h"

namespace {

FILE* guarded_file;
const char* guarded_path;
bool guarded_is_regular;

[[noreturn]] void read_failed() { fail_output(message::cannot_read, exit_status::io_error); }
[[noreturn]] void write_failed() { fail_output(message::cannot_write, exit_status::io_error); }

}  // namespace

size_t read_input(FILE* in, void* data, size_t n) {
    size_t got = std::fread(data, 1, n, in);
    if (got < n && std::ferror(in)) read_failed();
    return got;
}

int read_input_byte(FILE* in) {
    int c = std::getc(in);
    if (c == EOF && std::ferror(in)) read_failed();
    return c;
}

void write_output(FILE* out, const void* data, size_t n) {
    if (n == 0) return;
    if (std::fwrite(data, 1, n, out) != n) write_failed();
}

void guard_output(FILE* out, const char* path) {
    struct stat st;
    guarded_file = out;
    guarded_path = path;
    guarded_is_regular = fstat(fileno(out), &st) == 0 && S_ISREG(st.st_mode);
}

void close_output(FILE* out) {
    bool ok = std::fflush(out) == 0 && !std::ferror(out);
    if (out == guarded_file) guarded_file = nullptr;  // closed below either way
    if (std::fclose(out) != 0) ok = false;
    if (!ok) write_failed();
}

void fail_output(const char* message, int status) {
    std::fputs(message, stderr);
    if (guarded_path) {
        if (guarded_file) std::fclose(guarded_file);
        if (guarded_is_regular) std::remove(guarded_path);
    }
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
