// Any bytes compress and decompress back exactly; an input the compressor
// refuses (the format cannot mark where its stream ends) must really be one
// that the reader does not give back.  The fast and the bit-at-a-time forms
// of both directions must give the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes stream;
    bool accepted = compress_bytes(data, size, stream);

    Bytes literal_stream;
    bool literal_accepted = compress_bytes(data, size, literal_stream, compress_stream_literal);
    if (literal_accepted != accepted || literal_stream != stream)
        fuzz_failure("compress_stream and compress_stream_literal disagree");

    Bytes back = decompress_bytes(stream);
    if (decompress_bytes(stream, decompress_stream_literal) != back)
        fuzz_failure("decompress_stream and decompress_stream_literal disagree");

    bool same = back.size() == size && (size == 0 || std::equal(back.begin(), back.end(), data));
    if (accepted && !same) fuzz_failure("an accepted input does not decompress back");
    if (!accepted && same) fuzz_failure("a refused input decompresses back all the same");
    return 0;
}
