#include "encode.h"

#include "bit_writer.h"
#include "fatal.h"

void emit_path(const Node* node, const Node* child, FILE* out) {
    if (node->parent) emit_path(node->parent, node, out);
    if (!child) return;
    if (child == node->right) {
        put_bit(1, out);
        ++writer.cw.tail_ones;
    } else {
        CHECK_THAT(node->left == child, "node->left == child");
        put_bit(0, out);
        writer.cw.tail_ones = 0;
    }
}

void encode_symbol(int c, FILE* out) {
    writer.first_bit = 1;
    const Node* leaf = model.leaf_of[c];
    if (leaf->parent) emit_path(leaf->parent, leaf, out);
}
