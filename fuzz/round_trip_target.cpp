// Any bytes compress and decompress back exactly; an input the compressor
// refuses (the format cannot mark where its stream ends) must really be one
// that the reader does not give back.  The fast and the bit-at-a-time forms
// of both directions must give the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "in_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Compressed fast = compress_one_shot(data, size);

    Compressed reference = compress_step_by_step(data, size);
    if (reference.gap != fast.gap || reference.stream != fast.stream)
        fuzz_failure("vorek_compress and compress_reference disagree");

    Bytes back = decompress_one_shot(fast.stream);
    if (decompress_step_by_step(fast.stream) != back)
        fuzz_failure("vorek_decompress and decompress_reference disagree");

    bool same = back.size() == size && (size == 0 || std::equal(back.begin(), back.end(), data));
    if (!fast.gap && !same) fuzz_failure("an accepted input does not decompress back");
    if (fast.gap && same) fuzz_failure("a refused input decompresses back all the same");
    return 0;
}
