// The code word of a leaf, collected link by link while the encoder climbs
// from the leaf to the root, and handed to the code writer whole.
#pragma once

#include <cstdint>

#include "code_writer.h"
#include "model.h"

// The position of the one bit of `mask`.
inline int bit_position(uint64_t mask) {
#if defined(__GNUC__)
    return __builtin_ctzll(mask);
#else
    int k = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++k;
    }
    return k;
#endif
}

// The code word of a leaf, collected while climbing: the link k levels
// above the leaf is the code word's bit k counted from its end.  `mask`
// holds the one bit of `bits` that the next link takes, 1 << (k % 64);
// when it shifts out after the 64th bit of a word, that word goes to
// `spill` (the first 64 links in spill[0], which are the code word's last
// bits) and the next word starts again at 1.  So bits and mask stay those
// of the collected links modulo 64, with no count of them kept in the
// climb: the length is 64 * words + the position of mask, which is never
// 0 between links.  Only `bits` and `mask` live in registers through the
// climb.
struct CodeWordBits {
    uint64_t bits = 0;
    uint64_t mask = 1;
    int words = 0;  // 64-bit words in spill

    void add(uint64_t* spill, const Node* node, const Node* parent) {
        if (parent->right == node) bits |= mask;
        mask <<= 1;
        if (mask == 0) {
            spill[words++] = bits;
            bits = 0;
            mask = 1;
        }
    }
    void put(CodeWriter& w, uint64_t* spill) {
        int n = 64 * words + bit_position(mask);
        if (n <= 64) {
            put_code_word(w, words == 0 ? bits : spill[0], n);
        } else {
            int count = (n + 63) / 64;
            if (mask != 1) spill[count - 1] = bits;
            put_long_code_word(w, spill, count, n - 64 * (count - 1));
        }
    }
};
