// Runs the compressor and the decompressor on byte buffers instead of files,
// so the fuzz targets reach the same stream entry points as the commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The stream that compress_stream writes for `data`; false when it refuses
// the input (the format's gap), with `stream` holding what it wrote anyway.
bool compress_bytes(const uint8_t* data, size_t size, Bytes& stream);
// What decompress_stream gives back for the stream `data`.
Bytes decompress_bytes(const uint8_t* data, size_t size);

inline Bytes decompress_bytes(const Bytes& stream) { return decompress_bytes(stream.data(), stream.size()); }

// Reports a broken property of the code under test and ends the run
// through abort, which libFuzzer records as a crash with its input.
[[noreturn]] void fuzz_failure(const char* what);
