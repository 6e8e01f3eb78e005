// The encoder's code writer: whole code words through a 64-bit accumulator
// into a buffer that the caller drains.  The bytes and the end of the
// stream are exactly those of the bit writer (bit_writer.h); only the
// moments at which bytes are handed out differ.
//
// Shortcuts here: proof / reference form / test
//   whole code words through an accumulator: the bit order of append_bits
//     / put_bit (reference/bit_writer.h) / CodeWriter.CodeWriterMatchesBitWriter
//   drop_ok settled every kDropOkSettle words: the walk back of code_word.h
//     / put_bit / CodeWriter.CodeWriterSettlesDropOkLikeBitWriter
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/bounds.h"
#include "common/code_word.h"

namespace vorek::detail {

// drop_ok is settled at every kDropOkSettle-th boundary (code_word.h), and
// the log keeps the code words back to the settled boundary before the
// last one.
constexpr uint64_t kCodeWordLog = 2 * uint64_t{kDropOkSettle};

struct CodeWriter {
    uint64_t acc;      // pending bits, first at the top
    int acc_bits;      // 0..31 between calls
    uint64_t flushed;  // bytes of the stream before buf[0]
    size_t len;        // bytes stored in buf
    size_t taken;      // of those, bytes already handed out
    bool finished;     // the end rule has been applied
    // The last code words, word k at k % kCodeWordLog: its length and its
    // last 64 bits.  Where a word begins follows from the lengths of those
    // after it and the bits written (code_bits_written), so no count of
    // bits is kept per word.  drop_ok is not kept per code word either: it
    // is worked out only where it is needed (code_writer.cpp).
    uint64_t word_count;  // 64 bits: the count of code words never wraps
    uint64_t word_length[kCodeWordLog];
    uint64_t word_last_bits[kCodeWordLog];
    // drop_ok at the boundary before word k for the last two k that are
    // multiples of kDropOkSettle, the one for k at (k / kDropOkSettle) % 2.
    int settled_drop_ok[2];
    unsigned char buf[kCodeBufferSize];  // last: code_writer_init clears what comes before it
};

void code_writer_init(CodeWriter& w);

// The bits of the stream so far: those stored, before buf[0] and in it,
// and those pending in the accumulator.  Until the end rule is applied.
inline uint64_t code_bits_written(const CodeWriter& w) {
    return 8 * (w.flushed + w.len) + static_cast<uint64_t>(w.acc_bits);
}

// Room for one more code word: every put_code_word and put_long_code_word
// must find at least kCodeWordRoom bytes free.
inline size_t code_room(const CodeWriter& w) { return sizeof w.buf - w.len; }

// A code word of n bits (1..64), first bit most significant.
inline void put_code_word(CodeWriter& w, uint64_t code, int n);
// The same for n at most 32 (64 bits wide, as the log keeps it).
inline void put_short_code_word(CodeWriter& w, uint64_t code, int64_t n);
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

// v's 4 bytes at p, the most significant first.  Where the compiler
// tells the host's byte order, one byte swap (if any) and one store: it
// makes a poor job of merging the four byte stores itself.
inline void store_be32(unsigned char* p, uint32_t v) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
#elif defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::memcpy(p, &v, sizeof v);
#else
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
#endif
}

// Appends n bits (0..32) of `bits`, which has no bits above them.  The
// caller has made sure of the room.
inline void append_bits(CodeWriter& w, uint64_t bits, int n) {
    w.acc |= bits << (64 - w.acc_bits - n);
    w.acc_bits += n;
    if (w.acc_bits < 32) return;
    static_assert(kCodeStoreBytes == 4, "the accumulator stores 32 bits at a time");
    store_be32(w.buf + w.len, static_cast<uint32_t>(w.acc >> 32));
    w.len += kCodeStoreBytes;
    w.acc <<= 32;
    w.acc_bits -= 32;
}

// Settles drop_ok at the boundary before word_count, a multiple of
// kDropOkSettle, from the one kDropOkSettle words back.
void settle_code_words(CodeWriter& w);

// Logs a code word of n bits, of which `last_bits` are the last 64 bits
// (all of them, with 0 above, for n <= 64).
inline void log_code_word(CodeWriter& w, uint64_t last_bits, uint64_t n) {
    uint64_t k = w.word_count++;
    w.word_length[k % kCodeWordLog] = n;
    w.word_last_bits[k % kCodeWordLog] = last_bits;
}

// After a code word is logged and its bits appended.
inline void settle_now_and_then(CodeWriter& w) {
    if (w.word_count % kDropOkSettle == 0) settle_code_words(w);
}

// The same for a code word of at most 32 bits.
inline void put_short_code_word(CodeWriter& w, uint64_t code, int64_t n) {
    log_code_word(w, code, static_cast<uint64_t>(n));
    append_bits(w, code, static_cast<int>(n));
    settle_now_and_then(w);
}

inline void put_code_word(CodeWriter& w, uint64_t code, int n) {
    log_code_word(w, code, static_cast<uint64_t>(n));
    if (n > 32) {
        append_bits(w, code >> 32, n - 32);
        code &= 0xffffffffu;
        n = 32;
    }
    append_bits(w, code, n);
    settle_now_and_then(w);
}

}  // namespace vorek::detail
