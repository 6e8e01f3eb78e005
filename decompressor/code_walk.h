// The decoder's walk from a node of the code tree down to a leaf, by the
// bits of its input buffer: one 64-bit load at the byte where the walk
// begins, stepped through a bit at a time, and beyond that bit by bit
// from the buffer.
//
// Shortcuts here: proof / reference form / test
//   the marked peek and its step: mark() and step() below / decode_symbol
//     (reference/decompress.cpp) / CodeWalk.DecoderWalkStepTakesTheTopBit,
//     CodeWalk.DecoderWalkReachesEveryDepth
//   a leaf told by its left link: has_children / the symbol
//     / CodeWalk.LeavesAloneHaveNoChildren
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bounds.h"
#include "model/increment_climb.h"
#include "model/model.h"

namespace vorek::detail {

inline int bit_at(const unsigned char* buf, size_t i) { return (buf[i / 8] >> (7 - i % 8)) & 1; }

// Big-endian on every host; written out so that compilers see one load
// and, on a little-endian host, one byte swap.
inline uint64_t load_be64(const unsigned char* p) {
    static_assert(kPeekBytes == 8, "a peek is one 64-bit load");
    return static_cast<uint64_t>(p[0]) << 56 | static_cast<uint64_t>(p[1]) << 48 |
           static_cast<uint64_t>(p[2]) << 40 | static_cast<uint64_t>(p[3]) << 32 |
           static_cast<uint64_t>(p[4]) << 24 | static_cast<uint64_t>(p[5]) << 16 |
           static_cast<uint64_t>(p[6]) << 8 | static_cast<uint64_t>(p[7]);
}

// The walk peeks at least this many bits, whatever the start position.
constexpr size_t kPeekBits = 8 * kPeekBytes - 7;
static_assert(kPeekBits >= 8, "a peek must cover the code table's 8 bits");

// The bits of a peek that the walk steps through before it goes on bit by
// bit: whole bytes, all within the bits that a peek holds.
constexpr unsigned kWalkPeekBits = 56;
static_assert(kWalkPeekBits % 8 == 0 && kWalkPeekBits <= kPeekBits, "the walk steps through whole bytes of a peek");

// The walk steps through a peek held complemented, first bit most
// significant (see step), with bit 0 set as a mark: mark(bits) for the
// bits of a peek.  A peek from position s holds 64 - s >= 57 bits of the
// buffer, and the walk uses at most kWalkPeekBits = 56 of them, so bit 0
// is never one that it uses.  Each step shifts the peek left by one, which
// carries the mark up with it and fills in 0 bits below: the bits taken so
// far are the mark's position, ctz(peek), and the steps need no count of
// their own.  Test: CodeWalk.DecoderWalkReachesEveryDepth.
inline uint64_t mark(uint64_t bits) { return ~bits | 1; }

inline uint64_t marked_peek(const unsigned char* buf, size_t start) {
    return mark(load_be64(buf + start / 8) << (start % 8));
}

// A leaf has no children and an internal node has both: model_init gives
// each leaf none and each internal node two, and the tree's changes after
// it, exchanges of two subtrees or of a node's two children, only ever put
// a node into a link that held one.  So the walk tells a leaf by its left
// link, which takes one compare with memory at each step, where the test
// of the symbol keeps the symbol in a register for the leaf's use and
// costs a load besides.  Test: CodeWalk.LeavesAloneHaveNoChildren.
inline bool has_children(const Node* n) { return links(n).left != nullptr; }

// One step of the walk: the link from `node` by the top bit of the
// complemented peek, which is shifted out.  Doubling the peek carries out
// its top bit, 1 exactly when the code word's bit is 0; `back` is then -1,
// else 0, and the link is read at that many links from `right`: left
// (bit 0) or right (bit 1).
VOREK_HOT_INLINE const Node* link_back(const Node* node, ptrdiff_t back) { return *child_link(node, 1 + back); }

VOREK_HOT_INLINE const Node* portable_step(const Node* node, uint64_t& peek) {
    const ptrdiff_t back = -static_cast<ptrdiff_t>(peek >> 63);
    peek <<= 1;
    return link_back(node, back);
}

// The same step.  On x86-64 the doubling's carry gives `back` by a
// subtraction with borrow of a register from itself: two instructions
// where the compilers take three (a copy, a shift of it, the shift of the
// peek).  The tests hold it to portable_step.
VOREK_HOT_INLINE const Node* step(const Node* node, uint64_t& peek) {
#if defined(__GNUC__) && defined(__x86_64__)
    ptrdiff_t back;
    __asm__("add %0, %0\n\tsbb %1, %1" : "+r"(peek), "=r"(back) : : "cc");
    return link_back(node, back);
#else
    return portable_step(node, peek);
#endif
}

// Steps from `node` by the bits of the marked `peek` until a leaf or bit
// kWalkPeekBits of the walk, whichever comes first, and gives the node
// reached; `taken` bits of the walk were shifted out of peek before `node`.
// Unrolled whole, the steps need no test of their end: the bits taken
// before `node` are known where the walk is inlined.
VOREK_HOT_INLINE const Node* walk_peek(const Node* node, uint64_t& peek, unsigned taken) {
#pragma GCC unroll 56
    for (unsigned n = taken; n < kWalkPeekBits; ++n) {
        if (!has_children(node)) break;
        node = step(node, peek);
    }
    return node;
}

struct Walk {
    const Node* leaf;
    size_t depth;
};

// A leaf deeper than kWalkPeekBits, bit by bit from the internal node at
// bit n of the code word that begins at bit `start`.  Out of line, it
// takes no registers from the walks it ends.
VOREK_NO_INLINE inline Walk walk_deep(const Node* node, const unsigned char* buf, size_t start, size_t n) {
    while (has_children(node)) node = child_of(node, static_cast<unsigned>(bit_at(buf, start + n++)));
    return {node, n};
}

// The rest of a walk whose code word begins at bit `start` of buf and
// which stands at `node` with the marked `peek` that led there: through
// the peek, then, for a leaf deeper than kWalkPeekBits, bit by bit.  Every
// bit of the code word lies in buf.
VOREK_HOT_INLINE Walk walk_on(const Node* node, uint64_t peek, unsigned taken, const unsigned char* buf,
                              size_t start) {
    node = walk_peek(node, peek, taken);
    // Still internal, the walk took every bit of the peek that it steps through.
    if (has_children(node)) return walk_deep(node, buf, start, kWalkPeekBits);
    return {node, static_cast<unsigned>(__builtin_ctzll(peek))};
}

// The whole walk from `root`.  The root has children, the tree's 256
// leaves lying below it, so the first step goes without the test.
VOREK_HOT_INLINE Walk walk_from(const Node* root, const unsigned char* buf, size_t start) {
    uint64_t peek = marked_peek(buf, start);
    const Node* node = step(root, peek);
    return walk_on(node, peek, 1, buf, start);
}

}  // namespace vorek::detail
