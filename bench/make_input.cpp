// vorek_bench_input: writes the benchmark's generated inputs, the same bytes
// on every machine and every run, so that figures from different runs can be
// compared.
//
//   vorek_bench_input repeat SIZE OUT FILE...   the files in the given order,
//                                               again and again, cut to SIZE
//   vorek_bench_input random SIZE SEED OUT      SIZE bytes from splitmix64
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "splitmix64.h"

namespace {

[[noreturn]] void die(const char* what, const char* name) {
    std::fprintf(stderr, "vorek_bench_input: %s %s: %s\n", what, name, std::strerror(errno));
    std::exit(1);
}

uint64_t parse_count(const char* text) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end) {
        std::fprintf(stderr, "vorek_bench_input: not a number: %s\n", text);
        std::exit(2);
    }
    return v;
}

std::vector<unsigned char> read_whole(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) die("cannot open", path);
    std::vector<unsigned char> data;
    unsigned char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
    if (std::ferror(f)) die("cannot read", path);
    std::fclose(f);
    return data;
}

void write_all(FILE* out, const void* data, size_t n, const char* path) {
    if (std::fwrite(data, 1, n, out) != n) die("cannot write", path);
}

void write_repeated(uint64_t size, const char* path, int count, char** files) {
    std::vector<unsigned char> cycle;
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned char> part = read_whole(files[i]);
        cycle.insert(cycle.end(), part.begin(), part.end());
    }
    if (cycle.empty() && size > 0) {
        std::fprintf(stderr, "vorek_bench_input: the files hold no bytes\n");
        std::exit(1);
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) die("cannot create", path);
    for (uint64_t left = size; left > 0;) {
        size_t n = left < cycle.size() ? static_cast<size_t>(left) : cycle.size();
        write_all(out, cycle.data(), n, path);
        left -= n;
    }
    if (std::fclose(out) != 0) die("cannot close", path);
}

void write_random(uint64_t size, uint64_t seed, const char* path) {
    FILE* out = std::fopen(path, "wb");
    if (!out) die("cannot create", path);
    uint64_t state = seed;
    unsigned char buf[1 << 16];
    for (uint64_t left = size; left > 0;) {
        size_t n = left < sizeof buf ? static_cast<size_t>(left) : sizeof buf;
        for (size_t i = 0; i < n; i += 8) {
            uint64_t r = splitmix64_next(state);
            for (size_t k = 0; k < 8 && i + k < n; ++k) buf[i + k] = static_cast<unsigned char>(r >> (8 * k));
        }
        write_all(out, buf, n, path);
        left -= n;
    }
    if (std::fclose(out) != 0) die("cannot close", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "repeat") == 0) {
        write_repeated(parse_count(argv[2]), argv[3], argc - 4, argv + 4);
    } else if (argc == 5 && std::strcmp(argv[1], "random") == 0) {
        write_random(parse_count(argv[2]), parse_count(argv[3]), argv[4]);
    } else {
        std::fprintf(stderr,
                     "usage: %s repeat SIZE OUT FILE...\n"
                     "       %s random SIZE SEED OUT\n",
                     argv[0], argv[0]);
        return 2;
    }
    return 0;
}
