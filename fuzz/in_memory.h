// Compression and decompression of byte buffers through the library, for
// the fuzz targets: the one-shot calls of vorek.h (the fast forms) and the
// reference forms they are checked against.  A failure result of the
// library is a finding: these helpers report it and abort, so a target sees
// only results that are allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vorek.h"

using Bytes = std::vector<uint8_t>;

// Reports a broken property of the code under test and ends the run
// through abort, which libFuzzer records as a crash with its input.
[[noreturn]] void fuzz_failure(const char* what);
// A failure result where none is allowed: prints the call, the result and
// the exact text of the fault, then ends the run as fuzz_failure does.
[[noreturn]] void fuzz_fault(const char* call, int result, const char* fault_text);

struct Compressed {
    Bytes stream;
    // VOREK_E_GAP: the input ends in a way the format cannot mark; the
    // stream is written all the same.
    bool gap;
};

// vorek_compress into vorek_compress_bound bytes.
Compressed compress_one_shot(const uint8_t* data, size_t size);
// compress_reference, one bit at a time.
Compressed compress_by_reference(const uint8_t* data, size_t size);

// vorek_decompress.  The destination holds a little more than
// vorek_decompress_bound, so that a decoder breaking that bound shows in
// the size of what it gives rather than as a failed call.
Bytes decompress_one_shot(const uint8_t* data, size_t size);
// decompress_reference, one bit at a time.
Bytes decompress_by_reference(const uint8_t* data, size_t size);

inline Bytes decompress_one_shot(const Bytes& stream) { return decompress_one_shot(stream.data(), stream.size()); }
inline Bytes decompress_by_reference(const Bytes& stream) {
    return decompress_by_reference(stream.data(), stream.size());
}

// The exact fault text that the streaming encoder or decoder gives for the
// whole buffer at once: the one-shot calls free their object before the
// caller could ask for it.
std::string encoder_fault_text(const uint8_t* data, size_t size);
std::string decoder_fault_text(const uint8_t* data, size_t size);
