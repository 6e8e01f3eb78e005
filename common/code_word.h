// Where the current code word lies in its bytes.  The bit writer and the bit
// reader keep these by the same rules, so both reach the same drop_ok at
// every code-word boundary; that is how the reader finds the end of a stream
// that carries no length.
#pragma once

#include <cstdint>

namespace vorek::detail {

struct CodeWordState {
    int span;        // positions from the start of the byte where the code word began
    int head_or;     // OR of the code word's bits in that first byte
    int head_zeros;  // count of 0 bits among them
    int tail_ones;   // writer: trailing run of 1 bits; reader: see bit_reader.cpp
    int drop_ok;     // 1: a stream ending at the last boundary leaves out its unfinished byte
};

// The boundary rule, at the point where the next bit would take position
// `pos`, with the quantities of the code word just finished.  An unfinished
// byte may be left out only when it holds nothing but 1 bits of a code word
// that began in an earlier byte, and a reader can tell that from the bits
// before it.
inline int boundary_drop_ok(const CodeWordState& s, int pos) {
    return s.span > 8 && pos != 0 && s.tail_ones == pos &&
           (s.head_or == 1 || s.drop_ok == 1 || s.head_zeros == 8 || s.span > 16);
}

// Steps shared by writer and reader for each bit, before tail_ones.
inline void track_code_bit(CodeWordState& s, int bit, int pos, bool first_bit) {
    if (first_bit) {
        s.drop_ok = boundary_drop_ok(s, pos);
        s.head_zeros = bit == 0 ? 1 : 0;
        s.head_or = bit;
        s.span = pos + 1;
    } else {
        ++s.span;
        if (s.span <= 8) {
            s.head_or |= bit;
            if (bit == 0) ++s.head_zeros;
        }
    }
}

// The boundary rule at the boundary right after a code word, from what it
// reads there: span (positions from the start of the byte where the code
// word began through its last bit), pos (its first bit's position), head_or
// (a 1 bit among its bits in that first byte), tail_ones (the bits before
// the boundary in the boundary's byte are all 1) and drop_ok at the code
// word's own start.  The rule matters only for span > 8, where the bits of
// both bytes all belong to the code word, so writer and reader agree.
// Branch-free: which way each test goes depends on the data alone.
//
// Why drop_ok can be settled now and then, walking back.  The rule gives
// began_earlier & tail_ones & (drop_ok | rest), where began_earlier,
// tail_ones and rest come from the code word's own bits and its boundary's
// byte: so each word either fixes the value after it (0 or 1, the same
// whatever drop_ok was at its start) or passes on the value at its start.
// The value after a run of words is therefore the one fixed by the last
// word of the run that fixes one, or the value before the run when none
// does; walked from the end, the first word tried nearly always fixes it.
// The coders settle it so every kDropOkSettle code words: often enough
// that a batch's words stay at hand (the writer's log, the reader's
// buffer), rarely enough to cost little a word.  Test:
// tests/compressor/code_writer_test.cpp and the decoder's runs in
// tests/decompressor/decode_test.cpp, against the reference forms.
inline int drop_ok_at_end(uint64_t span, unsigned pos, unsigned head_or, unsigned tail_ones, int drop_ok) {
    unsigned began_earlier = (span > 8) & (span % 8 != 0);
    unsigned more = static_cast<unsigned>(drop_ok) | (span > 16) | head_or | (pos == 0);
    return static_cast<int>(began_earlier & tail_ones & more);
}

constexpr unsigned kDropOkSettle = 256;

}  // namespace vorek::detail
