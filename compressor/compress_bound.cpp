// vorek_compress_bound: the longest stream that any input of n bytes can
// give, from how deep the code model can put a byte's leaf and how often.
//
// The tree.  Between bytes the weight list holds the 511 nodes in order of
// weight, and the two children of a node stand side by side in it, always
// in the same pair of places: model_init sets them so, an increment
// exchanges a node with its block's last node in the tree and in the list
// together, and the child-order pass only swaps two siblings.  Take a node
// x0 at depth d, its ancestors x1 .. xd (the root), and the sibling s_i of
// each x_i.  x_i is heavier than both x(i-1) and s(i-1), so its pair stands
// after theirs and w(s_i) >= w(x(i-1)); so w(x(i+1)) >= w(x_i) + w(x(i-1)),
// and with F the Fibonacci numbers (F1 = F2 = 1) and W the root's weight
//     W >= F(d+1) w(x0) + F(d) w(s0).                                  (1)
//
// The weights.  After t >= 1 bytes the root weighs 1024 t + 512 while some
// value is unseen (1024 t after), a value seen k times weighs 1024 k, the
// unseen values form one subtree U of weight 512, and every node outside U
// weighs a multiple of 512, at least 1024.  The first byte's code word has
// 8 bits.
//
// A repeated byte, at byte t with k earlier occurrences: w(s0) >= 512 in
// (1) gives F(d+1) k <= t, and as F(d+1) >= phi^(d-1), d <= 1 +
// log_phi(t / k).  The repeats' t are distinct, and value c's k run through
// 1 .. n_c - 1, so the product of all t / k is at most
// (n-1)! / ((s-1)! prod_c (n_c - 1)!) = multinomial(R) * C(n-1, s-1),
// at most s^R C(n-1, s-1), for s values seen and R = n - s repeats.  The
// repeats take at most R (1 + log2 s / log2 phi) + log2 C(n-1, s-1) /
// log2 phi bits, and s <= 256.
//
// A first occurrence, at byte t >= 1 with u values unseen: first U's path,
// whose depth e has 512 F(e+1) + 1024 F(e) <= 1024 t + 512 by (1), so
// phi^e <= F(e+2) <= 2t + 1; then the path in U.  The top-up raises the
// lightest leaf, so the unseen values weigh within 1 of each other, at
// least 2 after the first byte, and U is a complete tree: ceil(log2 u)
// bits.  The first occurrences take at most 8 + 1785 (the sum of
// ceil(log2 u) for u = 1 .. 255) + 255 log_phi(2n) bits.
//
// With log2 C(n-1, s-1) <= 255 log2 n - log2 255! (n >= 256), the whole is
// at most 12.5234 n + 734.6 log2 n - 253 bits; below 256 bytes the terms,
// maximised over s, stay under the same form (tests/compress_bound_test.cpp
// sums them for every n below 4096).  So a stream has at most
// 12.5234 n + 735 L bits, L the bit length of n, which is less than
//     n + ceil(37056 n / 65536) + 92 L bytes.
//
// The proof lets every repeat sit at the Fibonacci depth of (1) at once,
// which no input keeps up: the tree that puts one leaf that deep puts the
// heavy values near the root.  The inputs built to keep hitting the
// deepest leaves give 9.03 bits a byte over long runs, and 14.34 over
// their first 192 bytes (tests/compress_bound_test.cpp).
#include <cstdint>

#include "vorek.h"

namespace {

int bit_length(uint64_t n) {
    int bits = 0;
    for (; n; n >>= 1) ++bits;
    return bits;
}

}  // namespace

extern "C" size_t vorek_compress_bound(size_t size) {
    const uint64_t n = size;
    // 37056 / 65536 >= 12.5234 / 8 - 1; 92 >= 735 / 8.
    const uint64_t fraction = (n >> 16) * 37056 + ((n & 0xFFFF) * 37056 + 0xFFFF) / 65536;
    const uint64_t rest = fraction + 92 * static_cast<uint64_t>(bit_length(n));
    if (n > SIZE_MAX - rest) return SIZE_MAX;
    return static_cast<size_t>(n + rest);
}
