// The decompressor's bit reader.  It reads two bytes ahead of the bit it
// delivers, so bits_left tells whether that bit lies in the last byte of the
// file, and it recognises the end of the stream at the first bit of a code
// word from the same boundary rule the writer follows.  Bits asked for
// beyond the end of the file are 1 bits.
//
// The reference form, one bit per call, that the decoder is tested against.
#pragma once

#include <cstddef>

#include "reference/byte_streams.h"
#include "common/code_word.h"

namespace vorek::detail {

struct BitReader {
    // Bytes 0..127: the window being delivered; 128 and 129: the lookahead.
    unsigned char inbuf[130];
    int bitpos;     // next bit within the window; 1024 forces a refill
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
