#include "code_writer.h"

#include <algorithm>
#include <cstring>

void code_writer_init(CodeWriter& w) { std::memset(&w, 0, sizeof w); }

void put_long_code_word(CodeWriter& w, const uint64_t* words, int count, int n_top) {
    note_code_word_start(w);
    uint64_t n = static_cast<uint64_t>(n_top) + 64u * static_cast<uint64_t>(count - 1);
    // More than 16 positions: the head of the code word does not count.
    unsigned pos = static_cast<unsigned>(w.total_bits % 8);
    unsigned tail_ones = (~words[0] & ((1u << ((pos + n) % 8)) - 1)) == 0;
    w.drop_ok = drop_ok_at_end(pos + n, pos, 0, tail_ones, w.drop_ok);
    w.total_bits += n;
    for (int k = count - 1; k >= 0; --k) {
        int bits = k == count - 1 ? n_top : 64;
        if (bits > 32) {
            append_bits(w, words[k] >> 32, bits - 32);
            bits = 32;
        }
        append_bits(w, words[k] & 0xffffffffu, bits);
    }
}

bool finish_code_stream(CodeWriter& w) {
    // Whole bytes still in the accumulator, then the unfinished byte:
    // completed with 0 bits, or left out when drop_ok allows it.
    while (w.acc_bits >= 8) {
        w.buf[w.len++] = static_cast<unsigned char>(w.acc >> 56);
        w.acc <<= 8;
        w.acc_bits -= 8;
    }
    if (w.acc_bits > 0 && !w.drop_ok) w.buf[w.len++] = static_cast<unsigned char>(w.acc >> 56);
    w.acc = 0;
    w.acc_bits = 0;
    w.finished = true;
    uint64_t file_bytes = w.flushed + w.len;

    // A reader ends the stream at the first code word that begins in the
    // last byte at a position other than 0, with drop_ok 0 and nothing but
    // 0 bits from there to the end of the byte.  Only the end may be there.
    // The last byte is still in buf: the drain keeps two back until now.
    bool ends_readably = true;
    if (file_bytes > 0) {
        uint64_t last = file_bytes - 1;
        unsigned char byte = w.buf[last - w.flushed];
        unsigned kept = w.start_count < 16 ? static_cast<unsigned>(w.start_count) : 16;
        for (unsigned k = 0; k < kept; ++k) {
            uint64_t s = w.start_bit[k];
            int spos = static_cast<int>(s % 8);
            if (s / 8 == last && spos != 0 && !w.start_drop_ok[k] && (byte & (0xFFu >> spos)) == 0)
                ends_readably = false;
        }
    }
    return ends_readably;
}

size_t drain_code_buffer(CodeWriter& w, unsigned char* out, size_t space) {
    size_t hold = w.finished ? 0 : kCodeBufferKeep;
    size_t ready = w.len > hold ? w.len - hold : 0;
    size_t n = ready > w.taken ? std::min(ready - w.taken, space) : 0;
    if (n > 0) std::memcpy(out, w.buf + w.taken, n);
    w.taken += n;
    // Everything ready is out: move what is held to the front.
    if (w.taken == ready && w.taken > 0) {
        std::memmove(w.buf, w.buf + w.taken, w.len - w.taken);
        w.flushed += w.taken;
        w.len -= w.taken;
        w.taken = 0;
    }
    return n;
}
