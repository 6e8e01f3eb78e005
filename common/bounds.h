// Sizes of the I/O buffers and the bounds that the buffered writer and
// reader rely on, each derived from the one it must cover.
#pragma once

#include <cstddef>

#include "common/format.h"

namespace vorek::detail {

// The decoder's walk loads 64 bits at the byte where a code word begins.
constexpr size_t kPeekBytes = 8;
// Bytes from the one where a code word begins to the one holding its last
// bit, at the worst start position 7.
constexpr size_t kMaxCodeWordBytes = (7 + kMaxCodeWordBits + 7) / 8;

// The code writer keeps its last two bytes back for the end check and
// stores 32 bits at a time from an accumulator that holds at most 31 bits
// between code words: one code word stores at most this many bytes.
constexpr size_t kCodeBufferKeep = 2;
constexpr size_t kCodeStoreBytes = 4;
constexpr size_t kCodeWordRoom = (31 + kMaxCodeWordBits) / 32 * kCodeStoreBytes;

// The test build with VOREK_SMALL_BUFFERS shrinks every buffer to a few
// bytes (the code buffer to one code word's room beyond what it keeps), so
// that short inputs reach each of their edges.
#ifdef VOREK_SMALL_BUFFERS
constexpr size_t kCodeBufferSize = kCodeBufferKeep + kCodeWordRoom + 1;
constexpr size_t kInputBufferSize = 5;  // decoder: input beyond the margin
#else
constexpr size_t kCodeBufferSize = size_t{1} << 16;
constexpr size_t kInputBufferSize = size_t{1} << 16;
#endif

static_assert(kCodeBufferSize >= kCodeBufferKeep + kCodeWordRoom,
              "the code buffer must hold what it keeps and one code word");
static_assert(kCodeWordRoom >= kCodeStoreBytes, "the end of a stream stores at most one accumulator");

// While this many bytes lie ahead of a code word's first byte, the decoder
// walks it and reads the boundary after it with no bound checks: the whole
// code word, the byte after it, and a full peek from its first byte.
constexpr size_t kInputMargin = 48;
static_assert(kInputMargin >= kMaxCodeWordBytes + 1, "the margin must hold the longest code word and the byte after it");
static_assert(kInputMargin >= kPeekBytes, "the margin must hold a peek");

}  // namespace vorek::detail
