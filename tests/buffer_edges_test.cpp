// Streams whose ends fall on each edge of the writer's and the decoder's
// buffers.  A run of one value is one bit per byte after the first, so
// n zero bytes give n + 7 bits of 1 and the stream's length moves by one
// byte every eight inputs: sizes around a multiple of the code buffer put
// its last byte, its keep-back and a full buffer at the end of the stream,
// and sizes around the point where the buffer has less than a code word's
// room put the end where the encoder stops to drain it.  The decoder gets
// prefixes of one long stream, cut at every length around its input buffer
// and margin.
#include <cstddef>
#include <vector>

#include "common/bounds.h"
#include "test_support.h"

using namespace vorek::detail;

namespace {

// n zero bytes: the code word 11111111, then n - 1 code words 1; the last
// unfinished byte holds single-bit code words begun in it, so it is
// completed with 0 bits.
vt::Bytes stream_of_zeros(size_t n) {
    size_t bits = n == 0 ? 0 : n + 7;
    vt::Bytes s(bits / 8, 0xFF);
    if (bits % 8) s.push_back(static_cast<unsigned char>(0xFF00u >> (bits % 8)));
    return s;
}

TEST(BufferEdges, RunsEndingAtEachEdgeOfTheCodeBuffer) {
    // 524,283 zero bytes fill the code buffer of 65,536 bytes exactly in
    // the normal build; the small-buffer build reaches later edges too.
    // The encoder drains the buffer once it has less than kCodeWordRoom
    // bytes free, which it reaches a store of kCodeStoreBytes earlier.
    std::vector<size_t> edges;
    for (size_t buffers : {size_t{1}, size_t{2}}) {
        if (buffers > 1 && kCodeBufferSize > 64) break;
        edges.push_back(8 * buffers * kCodeBufferSize);
        edges.push_back(8 * (buffers * kCodeBufferSize - kCodeWordRoom + kCodeStoreBytes));
    }
    for (size_t edge : edges) {
        for (size_t n = edge - 8 * (kCodeBufferKeep + 1); n <= edge + 16; ++n) {
            SCOPED_TRACE(n);
            vt::Bytes input(n, 0);
            vt::Compressed out = vt::compress_bytes(input);
            ASSERT_TRUE(out.ok);
            ASSERT_TRUE(out.stream == stream_of_zeros(n)) << "stream of " << out.stream.size() << " bytes";
            ASSERT_TRUE(vt::decompress_bytes(out.stream) == input);
        }
    }
}

// Any bytes decode to something: each prefix of a stream must decode as
// the bit-at-a-time reader decodes it, whichever edge its end falls on.
TEST(BufferEdges, StreamsEndingAtEachEdgeOfTheInputBuffer) {
    vt::Bytes text;
    for (unsigned i = 0; text.size() < 3 * (kInputBufferSize + kInputMargin) + 64; ++i) {
        // Mixed text: short and long code words, refills inside code words.
        unsigned char c = static_cast<unsigned char>("the quick brown fox jumps "[i % 26] ^ ((i * 2654435761u) >> 29));
        text.push_back(c);
    }
    vt::Bytes full = vt::compress_bytes(text).stream;
    // The end at each edge, and a margin before it, where the fast path
    // hands over to the checked one.
    std::vector<size_t> lengths;
    for (size_t edge : {kInputBufferSize, kInputBufferSize + kInputMargin, 2 * kInputBufferSize + kInputMargin})
        for (size_t from : {edge - 2, edge > kInputMargin + 2 ? edge - kInputMargin - 2 : size_t{0}})
            for (size_t len = from; len <= from + 4 && len <= full.size(); ++len) lengths.push_back(len);
    for (size_t len : lengths) {
        SCOPED_TRACE(len);
        vt::Bytes stream(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
        vt::Bytes reference = vt::decompress_reference_bytes(stream);
        ASSERT_TRUE(vt::decompress_bytes(stream) == reference);
        // Fed as a caller with a buffer of the decoder's size would feed it.
        ASSERT_TRUE(vt::decompress_streaming(stream, kInputBufferSize, kInputBufferSize) == reference);
    }
    EXPECT_TRUE(vt::decompress_bytes(full) == text);
}

}  // namespace
