// Any bytes compress and decompress back exactly; an input the compressor
// refuses (the format cannot mark where its stream ends) must really be one
// that the reader does not give back.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes stream;
    bool accepted = compress_bytes(data, size, stream);
    Bytes back = decompress_bytes(stream);
    bool same = back.size() == size && (size == 0 || std::equal(back.begin(), back.end(), data));
    if (accepted && !same) fuzz_failure("an accepted input does not decompress back");
    if (!accepted && same) fuzz_failure("a refused input decompresses back all the same");
    return 0;
}
