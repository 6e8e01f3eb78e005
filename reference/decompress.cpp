// The decompressor one bit at a time: a walk from the root per byte, by
// the bits of get_bit, until the reader recognises the end of the stream or
// every bit of the file has been used.
#include "reference/reference.h"

namespace vorek::detail {

int decode_symbol(CodeModel& m, BitReader& r, ByteSource in) {
    const Node* node = m.root;
    if (!node) return -1;
    while (is_internal(node)) {
        node = get_bit(r, in) ? links(node).right : links(node).left;
        if (!node) return -1;  // reported even when this bit ended the stream
        if (r.end_seen) break;
    }
    return links(node).symbol;
}

int decompress_reference(CodeModel& m, BitReader& r, ByteSource in, ByteSink out) {
    model_init(m);
    bit_reader_init(r);
    for (;;) {
        r.first_bit = 1;
        r.end_seen = 0;
        int s = decode_symbol(m, r, in);
        if (s < 0) return VOREK_E_ILLEGAL_TREE;
        if (r.end_seen) break;  // nothing is written for this walk
        unsigned char byte = static_cast<unsigned char>(s);
        out.write(out.context, &byte, 1);
        update_symbol_reference(m, s);
        if (failed(m.fault)) return m.fault.code;
        if (r.bits_left <= 0) break;
    }
    return VOREK_OK;
}

}  // namespace vorek::detail
