/*
 * Gives the benchmarks their bytes, read from disk or generated, along with a warmed model and
 * one-call coding of whole buffers. A file that cannot be opened and a coding call that fails both
 * come back as an empty buffer, so callers test for emptiness before they measure.
 */
#include "micro_inputs.h"

#include <cstdio>
#include <cstdlib>

#include "splitmix64.h"
#include "vorek.h"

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

void report(const char* call, vorek_result r) { std::fprintf(stderr, "%s: %s", call, vorek_result_message(r)); }

}  // namespace

const Bytes& book1() {
    // Read on the first call only; later calls return the same buffer, even if the environment
    // variable has changed since.
    static const Bytes data = [] {
        const char* dir = std::getenv("VOREK_CORPUS_DIR");
        return read_file(std::string(dir ? dir : VOREK_BENCH_CORPUS) + "/calgary/book1");
    }();
    return data;
}

Bytes random_bytes(size_t size, uint64_t seed) {
    Bytes data(size);
    uint64_t state = seed;
    // One draw fills eight bytes, lowest first whatever the machine's byte order; for size 10 the
    // second draw supplies just two.
    for (size_t i = 0; i < size; i += 8) {
        uint64_t r = splitmix64_next(state);
        for (size_t k = 0; k < 8 && i + k < size; ++k) data[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    return data;
}

void warm_model(CodeModel& m, const Bytes& text) {
    model_init(m);
    // Covers values that `text` may lack.
    for (int b = 0; b < 256; ++b) update_symbol(m, b);
    for (unsigned char c : text) update_symbol(m, c);
}

Bytes compress_bytes(const Bytes& input) {
    Bytes stream(vorek_compress_bound(input.size()));
    size_t size = 0;
    vorek_result r = vorek_compress(input.data(), input.size(), stream.data(), stream.size(), &size);
    if (r != VOREK_OK) {
        // In the format's gap the stream would not decode back.
        if (r != VOREK_E_GAP) report("vorek_compress", r);
        size = 0;
    }
    // Trims the worst-case allocation to the bytes written, or to nothing after a failure.
    stream.resize(size);
    return stream;
}

Bytes decompress_bytes(const Bytes& stream) {
    Bytes out(vorek_decompress_bound(stream.size()));
    size_t size = 0;
    vorek_result r = vorek_decompress(stream.data(), stream.size(), out.data(), out.size(), &size);
    if (r != VOREK_OK) {
        report("vorek_decompress", r);
        size = 0;
    }
    out.resize(size);
    return out;
}
