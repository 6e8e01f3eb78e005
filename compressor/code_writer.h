// Writes whole code words into a large buffer through a 64-bit accumulator.
// The bytes and the end of the stream are exactly those of the bit writer
// (bit_writer.h): only the moments at which bytes reach the file differ.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bounds.h"
#include "code_word.h"

struct CodeWriter {
    FILE* out;
    uint64_t acc;      // pending bits, first at the top
    int acc_bits;      // 0..31 between calls
    uint64_t total_bits;
    uint64_t flushed;  // bytes already handed to the file
    unsigned char* pos;
    int drop_ok;       // at the boundary after the last code word
    // Start bit and drop_ok of the last code words: the end check needs the
    // ones that begin in the last byte of the file.
    uint64_t start_bit[16];
    unsigned char start_drop_ok[16];
    uint64_t start_count;  // 64 bits: the count of code words never wraps
    unsigned char buf[kCodeBufferSize];
};

extern CodeWriter code_writer;

void code_writer_init(FILE* out);
// A code word of n bits (1..64), first bit most significant.
inline void put_code_word(uint64_t code, int n);
// A code word of more than 64 bits: `words` from the last bits up, the
// first bits in words[count - 1], which holds n_top bits.
void put_long_code_word(const uint64_t* words, int count, int n_top);
void flush_code_buffer();

// As finish_stream: the end rule, the last bytes, false for the format's gap.
bool finish_code_stream();

// Appends n bits (0..32) of `bits`, which has no bits above them.
inline void append_bits(uint64_t bits, int n) {
    CodeWriter& w = code_writer;
    w.acc |= bits << (64 - w.acc_bits - n);
    w.acc_bits += n;
    if (w.acc_bits < 32) return;
    if (sizeof w.buf - static_cast<size_t>(w.pos - w.buf) < kCodeStoreBytes) flush_code_buffer();
    uint32_t top = static_cast<uint32_t>(w.acc >> 32);
    w.pos[0] = static_cast<unsigned char>(top >> 24);
    w.pos[1] = static_cast<unsigned char>(top >> 16);
    w.pos[2] = static_cast<unsigned char>(top >> 8);
    w.pos[3] = static_cast<unsigned char>(top);
    w.pos += 4;
    w.acc <<= 32;
    w.acc_bits -= 32;
}

// The end check needs the code words that begin in the last byte.
inline void note_code_word_start() {
    CodeWriter& w = code_writer;
    unsigned i = static_cast<unsigned>(w.start_count++ % 16);
    w.start_bit[i] = w.total_bits;
    w.start_drop_ok[i] = static_cast<unsigned char>(w.drop_ok);
}

inline void put_code_word(uint64_t code, int n) {
    CodeWriter& w = code_writer;
    note_code_word_start();
    w.drop_ok = drop_ok_after(code, n, static_cast<int>(w.total_bits % 8), w.drop_ok);
    w.total_bits += static_cast<uint64_t>(n);
    if (n > 32) {
        append_bits(code >> 32, n - 32);
        code &= 0xffffffffu;
        n = 32;
    }
    append_bits(code, n);
}
