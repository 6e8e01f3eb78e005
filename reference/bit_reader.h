// The decompressor's bit reader.  It reads two bytes ahead of the bit it
// delivers, so bits_left tells whether that bit lies in the last byte of the
// file, and it recognises the end of the stream at the first bit of a code
// word from the same boundary rule the writer follows.  Bits asked for
// beyond the end of the file are 1 bits.
//
// The reference form, one bit per call, that the decoder is tested against.
#pragma once

#include <cstddef>

#include "common/code_word.h"
#include "reference/byte_streams.h"

namespace vorek::detail {

// The reader takes its input a window of kWindowBytes at a time.
constexpr int kWindowBytes = 128;
constexpr int kWindowBits = 8 * kWindowBytes;

struct BitReader {
    // The window being delivered, then the two bytes of the lookahead.
    unsigned char inbuf[kWindowBytes + 2];
    int bitpos;     // next bit within the window; kWindowBits forces a refill
    int primed;     // the first two-byte read has been made
    int bits_left;  // bits read from the file after the one just delivered
    int first_bit;  // set by the caller before the first bit of a code word
    int end_seen;   // set when the end of the stream is recognised
    // Reader's tail_ones: the 1 bits of the current code word in the current
    // byte, not counting its first bit.  Where it matters (a code word that
    // began in an earlier byte) it equals the writer's trailing run.
    CodeWordState cw;
};

void bit_reader_init(BitReader& r);
int get_bit(BitReader& r, ByteSource in);

}  // namespace vorek::detail
