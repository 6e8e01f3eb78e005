#include "compress.h"

#include "bit_writer.h"
#include "bounds.h"
#include "code_writer.h"
#include "encode.h"
#include "file_io.h"
#include "fused_update.h"
#include "model.h"

namespace {

// Deep leaves only: the earlier 64-bit words of a code word longer than 64.
uint64_t spill[4];

// The code word of a leaf, collected while climbing: bit k of `bits` is
// the k-th bit from the end.
struct CodeWordBits {
    uint64_t bits = 0;
    int n = 0;
    int spilled = 0;

    void add(const Node* node, const Node* parent) {
        if (n == 64) {
            spill[spilled++] = bits;
            bits = 0;
            n = 0;
        }
        bits |= static_cast<uint64_t>(parent->right == node) << n;
        ++n;
    }
    void put() const {
        if (spilled == 0) {
            put_code_word(bits, n);
        } else {
            spill[spilled] = bits;
            put_long_code_word(spill, spilled + 1, n);
        }
    }
};

void collect_rest(CodeWordBits& cw, Node* node) {
    for (Node* p; (p = node->parent); node = p) cw.add(node, p);
}

// A repeated byte: `Rounds` increments of `Amount`.  One climb collects the
// code word (from the tree before the update) and applies the fused
// increment on the way; that changes only weights, so the bits are those of
// the tree as it stood.  Where the fused test fails, the increments run one
// by one after the code word is complete.
template <int64_t Amount, int Rounds>
void encode_repeated(Node* leaf) {
    CodeWordBits cw;
    Node* stop = fused_climb<Amount, Rounds>(leaf, [&cw](const Node* n, const Node* p) { cw.add(n, p); });
    if (stop) collect_rest(cw, stop);
    cw.put();
    if (stop)
        for (int r = 0; r < Rounds; ++r) increment_weight(leaf, static_cast<int32_t>(Amount));
}

void encode_first(int c) {
    CodeWordBits cw;
    collect_rest(cw, model.leaf_of[c]);
    cw.put();
    update_first_occurrence(c);
}

void encode_and_update(int c) {
    Node* leaf = model.leaf_of[c];
    if (model.unseen_count == 0)
        encode_repeated<1024, 1>(leaf);
    else if (model.seen[c])
        encode_repeated<512, 2>(leaf);
    else
        encode_first(c);
}

}  // namespace

bool compress_stream(FILE* in, FILE* out) {
    model_init();
    code_writer_init(out);
    static unsigned char block[kReadBlockSize];
    for (size_t got; (got = read_input(in, block, sizeof block)) > 0;)
        for (size_t i = 0; i < got; ++i) encode_and_update(block[i]);
    return finish_code_stream();
}

bool compress_stream_literal(FILE* in, FILE* out) {
    model_init();
    bit_writer_init();
    for (int c; (c = read_input_byte(in)) != EOF;) {
        encode_symbol(c, out);
        update_symbol_literal(c);
    }
    return finish_stream(out);
}
