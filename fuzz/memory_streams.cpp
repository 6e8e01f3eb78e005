/*
 * Wraps byte buffers in stdio streams, runs the given coder on them and collects its output in a
 * vector. The input stream closes itself when its wrapper goes out of scope; the output must be
 * closed explicitly, and once only, because its bytes are taken at that point.
 */
#include "memory_streams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A private copy of the input: fmemopen wants a writable buffer, and an
// exact-size heap block lets AddressSanitizer catch any read past its end.
struct InputFile {
    Bytes copy;
    FILE* file;
    InputFile(const uint8_t* data, size_t size) : copy(data, data + size) {
        file = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
        if (!file) fuzz_failure("fmemopen failed");
    }
    // Runs before copy is destroyed, so the stream never outlives its memory.
    ~InputFile() { std::fclose(file); }
};

struct OutputFile {
    char* buffer = nullptr;
    size_t length = 0;
    FILE* file;
    OutputFile() {
        file = open_memstream(&buffer, &length);
        if (!file) fuzz_failure("open_memstream failed");
    }
    Bytes close() {
        // fclose flushes what is pending and settles buffer and length, so both are read only
        // afterwards.
        if (std::fclose(file) != 0) fuzz_failure("closing the memory stream failed");
        Bytes bytes(buffer, buffer + length);
        std::free(buffer);
        return bytes;
    }
};

}  // namespace

bool compress_bytes(const uint8_t* data, size_t size, Bytes& stream, CompressFn compress) {
    InputFile in(data, size);
    OutputFile out;
    bool accepted = compress(in.file, out.file);
    stream = out.close();
    return accepted;
}

Bytes decompress_bytes(const uint8_t* data, size_t size, DecompressFn decompress) {
    InputFile in(data, size);
    OutputFile out;
    decompress(in.file, out.file);
    return out.close();
}

void fuzz_failure(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}
