#include "bit_writer.h"

#include <cstring>

#include "fatal.h"
#include "output_file.h"

BitWriter writer;

void bit_writer_init() { std::memset(&writer, 0, sizeof writer); }

void put_bit(unsigned char bit, FILE* out) {
    BitWriter& w = writer;
    CHECK_THAT(bit == 0 || bit == 1, "bit == 0 || bit == 1");
    CHECK_THAT(w.bloc / 8 <= 2 * 128, "bloc/8 <= 2*128");

    // At a byte boundary pass finished bytes on, but hold back the last one
    // while it ends in a 1 bit of the current code word: the end rule may
    // still need to look at it.
    if (w.bloc % 8 == 0) {
        int n = (w.bloc - w.cw.tail_ones) / 8;
        if (n > 0) {
            write_output(out, w.outbuf, static_cast<size_t>(n));
            std::memmove(w.outbuf, w.outbuf + n, sizeof w.outbuf - static_cast<size_t>(n));
            w.bloc -= 8 * n;
        }
    }

    w.outbuf[w.bloc / 8 + 1] = 0;
    if (bit) w.outbuf[w.bloc / 8] |= static_cast<unsigned char>(0x80 >> (w.bloc % 8));

    int pos = w.bloc % 8;
    track_code_bit(w.cw, bit, pos, w.first_bit != 0);
    if (w.first_bit) {
        w.cw.tail_ones = 0;
        w.first_bit = 0;
    }
    if (w.bloc % 8 == 0) w.cw.tail_ones = 0;
    ++w.bloc;
}

void finish_stream(FILE* out) {
    BitWriter& w = writer;
    // The end of the stream is a boundary like the start of a code word.
    w.cw.drop_ok = boundary_drop_ok(w.cw, w.bloc % 8);
    if (w.cw.drop_ok) {
        w.bloc -= w.bloc % 8;  // the unfinished byte holds only 1 bits: leave it out
    } else {
        while (w.bloc % 8 != 0) put_bit(0, out);
    }
    CHECK_THAT(w.bloc % 8 == 0, "bloc%8 == 0");
    write_output(out, w.outbuf, static_cast<size_t>((w.bloc + 7) / 8));
    w.bloc = 0;
}
