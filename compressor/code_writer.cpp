#include "code_writer.h"

#include <cstring>

#include "file_io.h"

CodeWriter code_writer;

void flush_code_buffer() {
    CodeWriter& w = code_writer;
    size_t n = static_cast<size_t>(w.pos - w.buf);
    if (n <= kCodeBufferKeep) return;
    write_output(w.out, w.buf, n - kCodeBufferKeep);
    std::memmove(w.buf, w.buf + n - kCodeBufferKeep, kCodeBufferKeep);
    w.flushed += n - kCodeBufferKeep;
    w.pos = w.buf + kCodeBufferKeep;
}

namespace {

// Makes room before it stores: the buffer may be full between calls.
void store_byte(unsigned char b) {
    CodeWriter& w = code_writer;
    if (static_cast<size_t>(w.pos - w.buf) >= sizeof w.buf) flush_code_buffer();
    *w.pos++ = b;
}

}  // namespace

void code_writer_init(FILE* out) {
    std::memset(&code_writer, 0, sizeof code_writer);
    code_writer.out = out;
    code_writer.pos = code_writer.buf;
}

void put_long_code_word(const uint64_t* words, int count, int n_top) {
    CodeWriter& w = code_writer;
    note_code_word_start();
    uint64_t n = static_cast<uint64_t>(n_top) + 64u * static_cast<uint64_t>(count - 1);
    // More than 16 positions: the head of the code word does not count.
    unsigned pos = static_cast<unsigned>(w.total_bits % 8);
    unsigned tail_ones = (~words[0] & ((1u << ((pos + n) % 8)) - 1)) == 0;
    w.drop_ok = drop_ok_at_end(pos + n, pos, 0, tail_ones, w.drop_ok);
    w.total_bits += n;
    for (int k = count - 1; k >= 0; --k) {
        int bits = k == count - 1 ? n_top : 64;
        if (bits > 32) {
            append_bits(words[k] >> 32, bits - 32);
            bits = 32;
        }
        append_bits(words[k] & 0xffffffffu, bits);
    }
}

bool finish_code_stream() {
    CodeWriter& w = code_writer;
    // Whole bytes still in the accumulator, then the unfinished byte:
    // completed with 0 bits, or left out when drop_ok allows it.
    while (w.acc_bits >= 8) {
        store_byte(static_cast<unsigned char>(w.acc >> 56));
        w.acc <<= 8;
        w.acc_bits -= 8;
    }
    if (w.acc_bits > 0 && !w.drop_ok) store_byte(static_cast<unsigned char>(w.acc >> 56));
    uint64_t file_bytes = w.flushed + static_cast<uint64_t>(w.pos - w.buf);

    // A reader ends the stream at the first code word that begins in the
    // last byte at a position other than 0, with drop_ok 0 and nothing but
    // 0 bits from there to the end of the byte.  Only the end may be there.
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
    write_output(w.out, w.buf, static_cast<size_t>(w.pos - w.buf));
    w.flushed = file_bytes;
    w.pos = w.buf;
    return ends_readably;
}
