// The compressor's bit writer.  Stream format, in short: the code words of
// the input bytes back to back, most significant bit first in each byte, no
// header, no length, no checksum.  An unfinished last byte is completed with
// 0 bits, or left out when it holds only 1 bits of a last code word that
// began in an earlier byte and the boundary rule (code_word.h) allows it.
//
// The reference form, one bit per call, that the encoder's code writer is
// tested against.
#pragma once

#include <cstddef>

#include "common/code_word.h"
#include "common/fault.h"
#include "reference/byte_streams.h"

namespace vorek::detail {

struct BitWriter {
    // Bit j of the held bits lies in outbuf[j / 8] under 0x80 >> (j % 8).
    unsigned char outbuf[513];
    int bloc;       // bits held in outbuf
    int first_bit;  // set before the first bit of every code word
    CodeWordState cw;
    // 1 when the current byte holds, from a position other than 0 on, only
    // 0 bits that begin with a code word whose boundary has drop_ok = 0: a
    // reader finding the byte last in the file ends the stream there.
    int zero_tail_here;
    int zero_tail_prev;  // the same for the byte before the current one
};

void bit_writer_init(BitWriter& w);
// A failed check is left in `fault` and the bit is not written.
void put_bit(BitWriter& w, Fault& fault, unsigned char bit, ByteSink out);
// Ends the stream by the end-of-stream rule and writes every byte still held.
// Returns false when the reader would end the stream before its last code
// word (the format's gap); the bytes written then do not decode back.
bool finish_stream(BitWriter& w, Fault& fault, ByteSink out);

}  // namespace vorek::detail
