// The compressor one bit at a time: each code word is the path from the
// root to the byte's leaf, written root first through put_bit.
#include "reference/reference.h"

namespace vorek::detail {

void emit_path(CodeModel& m, BitWriter& w, const Node* node, const Node* child, ByteSink out) {
    if (node->parent) emit_path(m, w, node->parent, node, out);
    if (!child || failed(m.fault)) return;
    if (child == links(node).right) {
        put_bit(w, m.fault, 1, out);
        ++w.cw.tail_ones;
    } else {
        CHECK_THAT(m.fault, links(node).left == child, "node->left == child");
        put_bit(w, m.fault, 0, out);
        w.cw.tail_ones = 0;
    }
}

void encode_symbol(CodeModel& m, BitWriter& w, int c, ByteSink out) {
    w.first_bit = 1;
    const Node* leaf = m.leaf_of[c];
    if (leaf->parent) emit_path(m, w, leaf->parent, leaf, out);
}

int compress_reference(CodeModel& m, BitWriter& w, const unsigned char* data, size_t n, ByteSink out) {
    model_init(m);
    bit_writer_init(w);
    for (size_t i = 0; i < n && !failed(m.fault); ++i) {
        encode_symbol(m, w, data[i], out);
        if (!failed(m.fault)) update_symbol_reference(m, data[i]);
    }
    if (failed(m.fault)) return m.fault.code;
    bool readable = finish_stream(w, m.fault, out);
    if (failed(m.fault)) return m.fault.code;
    return readable ? VOREK_OK : VOREK_E_GAP;
}

}  // namespace vorek::detail
