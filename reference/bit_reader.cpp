#include "reference/bit_reader.h"

#include <cstring>

namespace vorek::detail {

void bit_reader_init(BitReader& r) {
    std::memset(&r, 0, sizeof r);
    r.bitpos = kWindowBits;
}

int get_bit(BitReader& r, ByteSource in) {
    if (!r.primed) {
        r.bits_left = 8 * static_cast<int>(in.read(in.context, r.inbuf + kWindowBytes, 2));
        r.primed = 1;
    }
    if (r.bitpos == kWindowBits) {
        r.inbuf[0] = r.inbuf[kWindowBytes];
        r.inbuf[1] = r.inbuf[kWindowBytes + 1];
        r.bits_left += 8 * static_cast<int>(in.read(in.context, r.inbuf + 2, kWindowBytes));
        r.bitpos = 0;
    }
    --r.bits_left;

    int pos = r.bitpos % 8;
    unsigned byte = r.inbuf[r.bitpos / 8];
    int bit = static_cast<int>((byte >> (7 - pos)) & 1u);
    bool first = r.first_bit != 0;
    track_code_bit(r.cw, bit, pos, first);

    // End test, only at the first bit of a code word in the last byte at a
    // position other than 0: the stream has ended when this bit and all
    // later bits of the byte are 0, unless drop_ok says that this byte
    // would have been left out had the stream ended here.
    if (first && r.bits_left <= 6) {
        r.end_seen = bit == 0 ? 1 : 0;
        if (r.bits_left + r.cw.tail_ones > 6 && bit == 0) r.end_seen = 1 - r.cw.drop_ok;
        if (r.bits_left > 0 && (byte & ((1u << r.bits_left) - 1u)) != 0) r.end_seen = 0;
        if (r.end_seen) r.bits_left = 0;
    }

    if (first) {
        r.cw.tail_ones = 0;
    } else {
        if (pos == 0) r.cw.tail_ones = 0;
        r.cw.tail_ones += bit;
    }
    ++r.bitpos;
    int result = r.bits_left < 0 ? 1 : bit;
    r.first_bit = 0;
    return result;
}

}  // namespace vorek::detail
