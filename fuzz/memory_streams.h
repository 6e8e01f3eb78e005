// Runs the compressor and the decompressor on byte buffers instead of files,
// so the fuzz targets reach the same stream entry points as the commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <cstdio>

#include "compress.h"
#include "decompress.h"

using Bytes = std::vector<uint8_t>;
using CompressFn = bool (*)(FILE*, FILE*);
using DecompressFn = void (*)(FILE*, FILE*);

// The stream that `compress` (compress_stream unless named) writes for
// `data`; false when it refuses the input (the format's gap), with `stream`
// holding what it wrote anyway.
bool compress_bytes(const uint8_t* data, size_t size, Bytes& stream, CompressFn compress = compress_stream);
// What `decompress` gives back for the stream `data`.
Bytes decompress_bytes(const uint8_t* data, size_t size, DecompressFn decompress = decompress_stream);

inline Bytes decompress_bytes(const Bytes& stream, DecompressFn decompress = decompress_stream) {
    return decompress_bytes(stream.data(), stream.size(), decompress);
}

// Reports a broken property of the code under test and ends the run
// through abort, which libFuzzer records as a crash with its input.
[[noreturn]] void fuzz_failure(const char* what);
