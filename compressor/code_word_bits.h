// The code word of a leaf, collected link by link while the encoder climbs
// from the leaf to the root, and handed to the code writer whole.
#pragma once

#include <cstdint>

#include "code_writer.h"
#include "model.h"

// The code word of a leaf, collected while climbing: bit k of the code
// word counted from its end is bit k % 64 of `bits` once the earlier words
// are spilled.  Deep leaves only: the encoder's spill takes the 64-bit
// words of a code word longer than 64, from its end.  Only `bits` and `n`
// live in registers through the climb, and the bit goes in without a
// branch: which child a node is depends on the data alone, so a branch
// there is mispredicted half the time on incompressible input.
struct CodeWordBits {
    uint64_t bits = 0;
    int n = 0;  // bits collected

    void add(uint64_t* spill, const Node* node, const Node* parent) {
        if ((n & 63) == 0 && n != 0) {
            spill[n / 64 - 1] = bits;
            bits = 0;
        }
        bits |= static_cast<uint64_t>(parent->right == node) << (n & 63);
        ++n;
    }
    void put(CodeWriter& w, uint64_t* spill) {
        if (n <= 64) {
            put_code_word(w, bits, n);
        } else {
            int count = (n + 63) / 64;
            spill[count - 1] = bits;
            put_long_code_word(w, spill, count, n - 64 * (count - 1));
        }
    }
};
