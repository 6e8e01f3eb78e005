// The compressor's bit writer.  Stream format, in short: the code words of
// the input bytes back to back, most significant bit first in each byte, no
// header, no length, no checksum.  An unfinished last byte is completed with
// 0 bits, or left out when it holds only 1 bits of a last code word that
// began in an earlier byte and the boundary rule (code_word.h) allows it.
#pragma once

#include <cstdio>

#include "code_word.h"

struct BitWriter {
    // Bit j of the held bits lies in outbuf[j / 8] under 0x80 >> (j % 8).
    unsigned char outbuf[513];
    int bloc;       // bits held in outbuf
    int first_bit;  // set before the first bit of every code word
    CodeWordState cw;
};

extern BitWriter writer;

void bit_writer_init();
void put_bit(unsigned char bit, FILE* out);
void finish_stream(FILE* out);
