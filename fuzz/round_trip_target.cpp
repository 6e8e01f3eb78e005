// Any bytes compress and decompress back exactly; an input the compressor
// refuses (the format cannot mark where its stream ends) must really be one
// that the reader does not give back.  The fast and the bit-at-a-time forms
// of both directions must give the same bytes.  The input is the data as it
// is, or a program that makes it (input_program.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "in_memory.h"
#include "input_program.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

// What a program makes at most: beyond the code table's windows and the
// 64 KiB buffers, with room for a run of 2^20 bytes.
constexpr size_t kRoundTripLimit = (size_t{1} << 20) + (size_t{1} << 16);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
    const Bytes made = input_data(input, input_size, kRoundTripLimit);
    const uint8_t* data = made.data();
    const size_t size = made.size();
    Compressed fast = compress_one_shot(data, size);

    Compressed reference = compress_by_reference(data, size);
    if (reference.gap != fast.gap || reference.stream != fast.stream)
        fuzz_failure("vorek_compress and compress_reference disagree");

    Bytes back = decompress_one_shot(fast.stream);
    if (decompress_by_reference(fast.stream) != back)
        fuzz_failure("vorek_decompress and decompress_reference disagree");

    bool same = back.size() == size && (size == 0 || std::equal(back.begin(), back.end(), data));
    if (!fast.gap && !same) fuzz_failure("an accepted input does not decompress back");
    if (fast.gap && same) fuzz_failure("a refused input decompresses back all the same");
    return 0;
}
