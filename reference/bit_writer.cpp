#include "reference/bit_writer.h"

#include <cstring>

namespace vorek::detail {

void bit_writer_init(BitWriter& w) { std::memset(&w, 0, sizeof w); }

namespace {

void track_zero_tail(BitWriter& w, int bit, int pos) {
    if (pos == 0) {
        w.zero_tail_prev = w.zero_tail_here;
        w.zero_tail_here = 0;
    }
    if (bit)
        w.zero_tail_here = 0;
    else if (w.first_bit && pos != 0 && w.cw.drop_ok == 0)
        w.zero_tail_here = 1;
}

}  // namespace

void put_bit(BitWriter& w, Fault& fault, unsigned char bit, ByteSink out) {
    CHECK_THAT(fault, bit == 0 || bit == 1, "bit == 0 || bit == 1");
    CHECK_THAT(fault, w.bloc / 8 <= 2 * 128, "bloc/8 <= 2*128");

    // At a byte boundary pass finished bytes on, but hold back the last one
    // while it ends in a 1 bit of the current code word: the end rule may
    // still need to look at it.
    if (w.bloc % 8 == 0) {
        int n = (w.bloc - w.cw.tail_ones) / 8;
        if (n > 0) {
            out.write(out.context, w.outbuf, static_cast<size_t>(n));
            std::memmove(w.outbuf, w.outbuf + n, sizeof w.outbuf - static_cast<size_t>(n));
            w.bloc -= 8 * n;
        }
    }

    w.outbuf[w.bloc / 8 + 1] = 0;
    if (bit) w.outbuf[w.bloc / 8] |= static_cast<unsigned char>(0x80 >> (w.bloc % 8));

    int pos = w.bloc % 8;
    track_code_bit(w.cw, bit, pos, w.first_bit != 0);
    track_zero_tail(w, bit, pos);
    if (w.first_bit) {
        w.cw.tail_ones = 0;
        w.first_bit = 0;
    }
    if (w.bloc % 8 == 0) w.cw.tail_ones = 0;
    ++w.bloc;
}

bool finish_stream(BitWriter& w, Fault& fault, ByteSink out) {
    // The end of the stream is a boundary like the start of a code word.
    w.cw.drop_ok = boundary_drop_ok(w.cw, w.bloc % 8);
    // The reader looks for the end only in the last byte of the file: the
    // unfinished byte when it is filled, else the last complete byte.  Fill
    // bits are not code words, so they never mark a byte themselves.
    bool ends_readably;
    if (w.cw.drop_ok) {
        ends_readably = !w.zero_tail_prev;
        w.bloc -= w.bloc % 8;  // the unfinished byte holds only 1 bits: leave it out
    } else {
        ends_readably = !w.zero_tail_here;
        while (w.bloc % 8 != 0 && !failed(fault)) put_bit(w, fault, 0, out);
    }
    CHECK_THAT(fault, w.bloc % 8 == 0, "bloc%8 == 0", false);
    if (w.bloc > 0) out.write(out.context, w.outbuf, static_cast<size_t>((w.bloc + 7) / 8));
    w.bloc = 0;
    return ends_readably;
}

}  // namespace vorek::detail
