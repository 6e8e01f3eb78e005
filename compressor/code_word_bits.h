// The code word of a leaf, collected link by link while the encoder climbs
// from the leaf to the root, and handed to the code writer whole.
//
// Shortcuts here: proof / reference form / test
//   the code word collected on the climb: CodeWordBits' comment / emit_path
//     (reference/compress.cpp) / Encode.CodeWordBitsCollectsEveryDepth
#pragma once

#include <cstdint>

#include "compressor/code_writer.h"
#include "model/model.h"

namespace vorek::detail {

// The code word of a leaf, collected while climbing: bit k of the code
// word counted from its end is bit k of `bits`.  Only `bits` and `n` live
// in registers through the climb, and the bit goes in without a branch:
// which child a node is depends on the data alone, so a branch there is
// mispredicted half the time on incompressible input.
//
// add() takes no care of words longer than 64 bits, which a tree reaches
// only under extreme weights: past 64 links it ORs into bits already
// collected (the shift counts modulo 64).  n stays exact, so complete()
// knows such a word and collects it again from the leaf, with the spill,
// while the links are still those of the climb.
struct CodeWordBits {
    uint64_t bits = 0;
    int n = 0;                     // links collected
    bool collected_again = false;  // complete() has taken a long word again

    void add(const Node* node, const Node* parent) {
        bits |= static_cast<uint64_t>(links(parent).right == node) << (n & 63);
        ++n;
    }
    // The links from node up to the root, two per round so that node and
    // parent trade no registers.
    void add_rest(const Node* node) {
        for (;;) {
            const Node* p = node->parent;
            if (!p) return;
            add(node, p);
            node = p->parent;
            if (!node) return;
            add(p, node);
        }
    }
    // Once every link from `leaf` to the root is in, and before any of them
    // changes: a code word of more than 64 bits is collected again into
    // `spill`, 64-bit words from its end, the first bits in `bits`.  Only
    // the first call does that; later ones change nothing, whatever the
    // links have become.
    void complete(uint64_t* spill, const Node* leaf) {
        if (n <= 64 || collected_again) return;
        collected_again = true;
        bits = 0;
        n = 0;
        for (const Node* p; (p = leaf->parent); leaf = p) {
            if (n != 0 && n % 64 == 0) {
                spill[n / 64 - 1] = bits;
                bits = 0;
            }
            bits |= static_cast<uint64_t>(links(p).right == leaf) << (n % 64);
            ++n;
        }
    }
    // After complete().
    void put(CodeWriter& w, uint64_t* spill) const {
        if (n <= 64) {
            put_code_word(w, bits, n);
        } else {
            int count = (n + 63) / 64;
            spill[count - 1] = bits;
            put_long_code_word(w, spill, count, n - 64 * (count - 1));
        }
    }
};

}  // namespace vorek::detail
