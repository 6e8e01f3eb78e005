#include "compress.h"

#include "bit_writer.h"
#include "code_writer.h"
#include "encode.h"
#include "file_io.h"
#include "fused_update.h"
#include "model.h"

namespace {

// The code word of a leaf, collected while climbing: bit k of `bits` is
// the k-th bit from the end; words of 64 bits fill `spill` for deep leaves.
struct CodeWordBits {
    uint64_t bits = 0;
    int n = 0;
    uint64_t spill[4];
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
    void put() {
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
// the tree as it stood.  Where the fused test fails, the weights added so
// far are taken back and the increments run one by one.
template <int64_t Amount, int Rounds>
void encode_repeated(Node* leaf) {
    constexpr int64_t total = Amount * Rounds;
    CodeWordBits cw;
    Node* const root = model.root;
    Node* node = leaf;
    const Node* child = nullptr;  // the leaf has none: its prev may be any node
    while (node != root) {
        Node* p = node->parent;
        const Node* nx = node->next;  // only the root has none
        const Node* pv = node->prev;  // only the first node, a leaf, has none
        int64_t w = node->weight;
        int64_t limit = nx == p ? Amount : total;
        if (nx->weight <= w + limit || (pv != child && pv && pv->weight == w)) {
            collect_rest(cw, node);
            cw.put();
            for (Node* m = leaf; m != node; m = m->parent) m->weight -= total;
            for (int r = 0; r < Rounds; ++r) increment_weight(leaf, static_cast<int32_t>(Amount));
            return;
        }
        node->weight = w + total;
        cw.add(node, p);
        child = node;
        node = p;
    }
    root->weight += total;  // the root is alone and last: it always passes
    cw.put();
}

void encode_first(int c) {
    CodeWordBits cw;
    collect_rest(cw, model.leaf_of[c]);
    cw.put();
    update_symbol(c);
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
    static unsigned char block[1 << 16];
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
