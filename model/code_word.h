// Where the current code word lies in its bytes.  The bit writer and the bit
// reader keep these by the same rules, so both reach the same drop_ok at
// every code-word boundary; that is how the reader finds the end of a stream
// that carries no length.
#pragma once

#include <cstdint>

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

// drop_ok at the boundary right after a code word of n bits (1..64, first
// bit most significant in `code`) whose first bit took position `pos`, with
// `drop_ok` the value at that code word's own start.  Equal to what the
// bit-at-a-time steps give: span = pos + n, and when the code word began in
// an earlier byte (span > 8) the bits of the current byte before the
// boundary all belong to it, so tail_ones == pos_next says they are all 1.
inline int drop_ok_after(uint64_t code, int n, int pos, int drop_ok) {
    int span = pos + n;
    int next_pos = span % 8;
    if (span <= 8 || next_pos == 0) return 0;
    if ((~code & ((1u << next_pos) - 1)) != 0) return 0;
    if (drop_ok || span > 16) return 1;
    // head_or and head_zeros: the first 8 - pos bits lie in the first byte.
    uint64_t head = code >> (n - (8 - pos));
    return head != 0 || pos == 0 ? 1 : 0;
}
