// Any bytes at all, read as a compressed stream: the reader must finish
// without a crash, a sanitizer report or a failure result, must not give
// back more than the file can hold, and must agree with its bit-at-a-time
// form.
#include <cstddef>
#include <cstdint>

#include "in_memory.h"
#include "reference/reference.h"

using namespace vorek::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes out = decompress_one_shot(data, size);

    // Every code word starts at a bit of the file (the bits delivered past its
    // end only finish the last one), so there is at most one byte per bit.
    if (out.size() > 8 * size) fuzz_failure("more bytes decoded than the stream has bits");

    if (decompress_by_reference(data, size) != out)
        fuzz_failure("vorek_decompress and decompress_reference disagree");

    // What the reader gives is ordinary input, and must survive a round trip
    // unless the compressor refuses it.
    Compressed c = compress_one_shot(out.data(), out.size());
    if (!c.gap && decompress_one_shot(c.stream) != out) fuzz_failure("decoded bytes do not survive a round trip");
    return 0;
}
