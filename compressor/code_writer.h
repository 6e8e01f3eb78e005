// The encoder's code writer: whole code words through a 64-bit accumulator
// into a buffer that the caller drains.  The bytes and the end of the
// stream are exactly those of the bit writer (bit_writer.h); only the
// moments at which bytes are handed out differ.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bounds.h"
#include "code_word.h"

struct CodeWriter {
    uint64_t acc;      // pending bits, first at the top
    int acc_bits;      // 0..31 between calls
    uint64_t total_bits;
    uint64_t flushed;  // bytes of the stream before buf[0]
    size_t len;        // bytes stored in buf
    size_t taken;      // of those, bytes already handed out
    int drop_ok;       // at the boundary after the last code word
    bool finished;     // the end rule has been applied
    // Start bit and drop_ok of the last code words: the end check needs the
    // ones that begin in the last byte of the file.
    uint64_t start_bit[16];
    unsigned char start_drop_ok[16];
    uint64_t start_count;  // 64 bits: the count of code words never wraps
    unsigned char buf[kCodeBufferSize];
};

void code_writer_init(CodeWriter& w);

// Room for one more code word: every put_code_word and put_long_code_word
// must find at least kCodeWordRoom bytes free.
inline size_t code_room(const CodeWriter& w) { return sizeof w.buf - w.len; }

// A code word of n bits (1..64), first bit most significant.
inline void put_code_word(CodeWriter& w, uint64_t code, int n);
// A code word of more than 64 bits: `words` from the last bits up, the
// first bits in words[count - 1], which holds n_top bits.
void put_long_code_word(CodeWriter& w, const uint64_t* words, int count, int n_top);

// The end rule and the last bytes.  False for the format's gap: the reader
// would end the stream before its last code word.  Needs 4 bytes of room.
bool finish_code_stream(CodeWriter& w);

// Copies bytes that are ready into out (all of them once the stream is
// finished; until then the last two stay for the end check) and makes
// their room free again.  Returns the count copied.
size_t drain_code_buffer(CodeWriter& w, unsigned char* out, size_t space);
// Bytes stored and not handed out yet.
inline size_t code_bytes_pending(const CodeWriter& w) { return w.len - w.taken; }

// Appends n bits (0..32) of `bits`, which has no bits above them.  The
// caller has made sure of the room.
inline void append_bits(CodeWriter& w, uint64_t bits, int n) {
    w.acc |= bits << (64 - w.acc_bits - n);
    w.acc_bits += n;
    if (w.acc_bits < 32) return;
    uint32_t top = static_cast<uint32_t>(w.acc >> 32);
    unsigned char* p = w.buf + w.len;
    p[0] = static_cast<unsigned char>(top >> 24);
    p[1] = static_cast<unsigned char>(top >> 16);
    p[2] = static_cast<unsigned char>(top >> 8);
    p[3] = static_cast<unsigned char>(top);
    w.len += kCodeStoreBytes;
    w.acc <<= 32;
    w.acc_bits -= 32;
}

// The end check needs the code words that begin in the last byte.
inline void note_code_word_start(CodeWriter& w) {
    unsigned i = static_cast<unsigned>(w.start_count++ % 16);
    w.start_bit[i] = w.total_bits;
    w.start_drop_ok[i] = static_cast<unsigned char>(w.drop_ok);
}

inline void put_code_word(CodeWriter& w, uint64_t code, int n) {
    note_code_word_start(w);
    w.drop_ok = drop_ok_after(code, n, static_cast<int>(w.total_bits % 8), w.drop_ok);
    w.total_bits += static_cast<uint64_t>(n);
    if (n > 32) {
        append_bits(w, code >> 32, n - 32);
        code &= 0xffffffffu;
        n = 32;
    }
    append_bits(w, code, n);
}
