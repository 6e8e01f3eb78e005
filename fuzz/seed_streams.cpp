// fuzz_seed_streams DIR FILE...: writes to DIR/<name> the stream of each
// FILE's data, read as the round-trip target reads it (a program, or the
// bytes as they are), where the format can hold it.  The decode target
// starts from these, so that its seeds need not hold streams of hundreds
// of kilobytes.
#include <cstdio>
#include <string>
#include <vector>

#include "in_memory.h"
#include "input_program.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR FILE...\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        Bytes input;
        if (FILE* f = std::fopen(argv[i], "rb")) {
            for (int c; (c = std::getc(f)) != EOF;) input.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
        } else {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            status = 1;
            continue;
        }
        Bytes data = input_data(input.data(), input.size(), kMaxProgramRun + (size_t{1} << 16));
        Compressed c = compress_one_shot(data.data(), data.size());
        if (c.gap) continue;
        std::string name = argv[i];
        name = std::string(argv[1]) + "/" + name.substr(name.find_last_of('/') + 1);
        FILE* out = std::fopen(name.c_str(), "wb");
        if (!out || std::fwrite(c.stream.data(), 1, c.stream.size(), out) != c.stream.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], name.c_str());
            status = 1;
        }
    }
    return status;
}
