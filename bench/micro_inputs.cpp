#include "micro_inputs.h"

#include <cstdio>
#include <cstdlib>

#include "compress.h"
#include "decompress.h"
#include "model.h"
#include "splitmix64.h"

namespace {

Bytes read_file(const std::string& path) {
    Bytes data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    unsigned char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// Runs `body` with a read stream over `input` and a growing memory stream,
// and gives back what was written.
template <typename Body>
Bytes through_memory(const Bytes& input, Body body) {
    // fmemopen wants a writable buffer even for reading, and a size above 0.
    Bytes copy = input.empty() ? Bytes(1) : input;
    FILE* in = fmemopen(copy.data(), input.size(), "rb");
    char* out_data = nullptr;
    size_t out_size = 0;
    FILE* out = open_memstream(&out_data, &out_size);
    if (!in || !out) {
        std::perror("memory stream");
        std::exit(1);
    }
    body(in, out);
    std::fclose(in);
    std::fclose(out);
    Bytes result(out_data, out_data + out_size);
    std::free(out_data);
    return result;
}

}  // namespace

const Bytes& book1() {
    static const Bytes data = [] {
        const char* dir = std::getenv("VOREK_CORPUS_DIR");
        return read_file(std::string(dir ? dir : VOREK_BENCH_CORPUS) + "/calgary/book1");
    }();
    return data;
}

Bytes random_bytes(size_t size, uint64_t seed) {
    Bytes data(size);
    uint64_t state = seed;
    for (size_t i = 0; i < size; i += 8) {
        uint64_t r = splitmix64_next(state);
        for (size_t k = 0; k < 8 && i + k < size; ++k) data[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    return data;
}

void warm_model(const Bytes& text) {
    model_init();
    for (int b = 0; b < 256; ++b) update_symbol(b);
    for (unsigned char c : text) update_symbol(c);
}

Bytes compress_bytes(const Bytes& input) {
    bool whole = true;
    Bytes stream = through_memory(input, [&](FILE* in, FILE* out) { whole = compress_stream(in, out); });
    if (!whole) stream.clear();  // in the format's gap: the stream would not decode back
    return stream;
}

Bytes decompress_bytes(const Bytes& stream) {
    return through_memory(stream, [](FILE* in, FILE* out) { decompress_stream(in, out); });
}
