#include "decompress.h"

#include <cstdint>
#include <cstring>

#include "bit_reader.h"
#include "bounds.h"
#include "decode.h"
#include "file_io.h"
#include "fused_update.h"
#include "model.h"

namespace {

constexpr size_t kMargin = kInputMargin;

struct StreamInput {
    FILE* in;
    size_t len;        // bytes in buf
    size_t bit;        // next bit, counted from buf[0]
    bool at_eof;
    unsigned char buf[kInputBufferSize + kMargin];
};

struct StreamOutput {
    FILE* out;
    size_t len;
    unsigned char buf[kOutputBufferSize];
};

StreamInput input;
StreamOutput output;

void refill() {
    StreamInput& s = input;
    size_t keep_from = s.bit / 8;
    std::memmove(s.buf, s.buf + keep_from, s.len - keep_from);
    s.len -= keep_from;
    s.bit -= 8 * keep_from;
    while (!s.at_eof && s.len < sizeof s.buf) {
        size_t got = read_input(s.in, s.buf + s.len, sizeof s.buf - s.len);
        if (got == 0) s.at_eof = true;
        s.len += got;
    }
}

void emit(int symbol) {
    StreamOutput& o = output;
    if (o.len >= sizeof o.buf) {
        write_output(o.out, o.buf, o.len);
        o.len = 0;
    }
    o.buf[o.len++] = static_cast<unsigned char>(symbol);
}

inline int bit_at(const unsigned char* buf, size_t i) { return (buf[i / 8] >> (7 - i % 8)) & 1; }

inline uint64_t load_be64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// drop_ok at the boundary after the n-bit code word that starts at `start`,
// from the bits themselves: both ends of a code word that began in an
// earlier byte than the boundary's are whole bits of the file.
int drop_ok_after_bits(const unsigned char* buf, size_t start, size_t n, int drop_ok) {
    unsigned pos = static_cast<unsigned>(start % 8);
    unsigned next_pos = static_cast<unsigned>((start + n) % 8);
    unsigned before_boundary = (0xFF00u >> next_pos) & 0xFFu;  // the bits before it in its byte
    unsigned tail_ones = (buf[(start + n) / 8] & before_boundary) == before_boundary;
    unsigned head_or = (buf[start / 8] & (0xFFu >> pos)) != 0;
    return drop_ok_at_end(pos + n, pos, head_or, tail_ones, drop_ok);
}

// Where the first 8 bits of a code word lead from the root: the leaf, when
// its code word has at most 8 bits, else the node at depth 8.  An entry is
// valid while its count in model.prefix_changes stands where it was filled.
// Entries are filled one at a time as they are needed, so a tree that
// changes at nearly every byte, as on random data, costs no more than
// walking it.
struct FirstByteTable {
    const Node* node[256];
    unsigned char depth[256];
    uint64_t filled_at[256];
};

FirstByteTable first_byte;

void fill_first_byte(unsigned bits) {
    const Node* node = model.root;
    unsigned char depth = 0;
    while (depth < 8 && is_internal(node)) node = (bits >> (7 - depth++)) & 1 ? node->right : node->left;
    first_byte.node[bits] = node;
    first_byte.depth[bits] = depth;
    first_byte.filled_at[bits] = model.prefix_changes[bits];
}

// Walks the tree from the root on bits that all lie in the buffer.
struct Walk {
    const Node* leaf;
    size_t depth;
};

inline Walk walk(const unsigned char* buf, size_t start) {
    uint64_t peek = load_be64(buf + start / 8) << (start % 8);  // 57 bits at least
    unsigned first = static_cast<unsigned>(peek >> 56);
    if (first_byte.filled_at[first] != model.prefix_changes[first]) fill_first_byte(first);
    const Node* node = first_byte.node[first];
    size_t n = first_byte.depth[first];
    if (!is_internal(node)) return {node, n};
    peek <<= 8;
    while (is_internal(node)) {
        if (n == 57) {  // a deep leaf: go on bit by bit
            while (is_internal(node)) node = bit_at(buf, start + n++) ? node->right : node->left;
            break;
        }
        node = (peek >> 63) ? node->right : node->left;
        peek <<= 1;
        ++n;
    }
    return {node, n};
}

// The last code words, where the end of the file is near.  A code word that
// begins in the last byte at a position other than 0, with drop_ok 0 and
// only 0 bits from there to the end of that byte, is the end of the stream;
// bits beyond the end of the file read as 1; and the stream ends after the
// code word that uses the file's last bit.  Returns false at the end.
bool decode_near_end(int* drop_ok) {
    StreamInput& s = input;
    const size_t total = 8 * s.len;  // bits of the file from buf[0] on
    if (total == 0) return false;
    size_t start = s.bit;
    size_t pos = start % 8;
    if (start + 7 >= total) {
        unsigned last_byte = s.buf[start / 8];
        if ((last_byte & (0xFFu >> pos)) == 0 && *drop_ok == 0) return false;
    }
    const Node* node = model.root;
    size_t i = start;
    while (is_internal(node)) {
        int bit = i < total ? bit_at(s.buf, i) : 1;
        node = bit ? node->right : node->left;
        ++i;
    }
    emit(node->symbol);
    update_symbol(node->symbol);
    if (i >= total) return false;
    *drop_ok = drop_ok_after_bits(s.buf, start, i - start, *drop_ok);
    s.bit = i;
    return true;
}

}  // namespace

void decompress_stream(FILE* in, FILE* out) {
    model_init();
    std::memset(&input, 0, sizeof input);
    input.in = in;
    output.out = out;
    output.len = 0;
    for (unsigned i = 0; i < 256; ++i) first_byte.filled_at[i] = model.prefix_changes[i] - 1;
    int drop_ok = 0;

    // The walk for the next code word runs before the update of the current
    // one, so the two overlap: a fused update changes only weights and
    // leaves the walk valid; any other update counts in tree_changes.
    Walk next{nullptr, 0};
    uint64_t next_tree = 0;
    for (;;) {
        StreamInput& s = input;
        if (s.bit / 8 + kMargin > s.len) {
            next.leaf = nullptr;
            if (!s.at_eof) refill();
            if (s.bit / 8 + kMargin > s.len) {
                if (!decode_near_end(&drop_ok)) break;
                continue;
            }
        }
        Walk w = next;
        if (!w.leaf || next_tree != model.tree_changes) w = walk(s.buf, s.bit);
        drop_ok = drop_ok_after_bits(s.buf, s.bit, w.depth, drop_ok);
        s.bit += w.depth;
        emit(w.leaf->symbol);
        if (s.bit / 8 + kMargin <= s.len) {
            next = walk(s.buf, s.bit);
            next_tree = model.tree_changes;
        } else {
            next.leaf = nullptr;
        }
        update_symbol_inline(w.leaf->symbol);
    }
    write_output(output.out, output.buf, output.len);
    output.len = 0;
}

void decompress_stream_literal(FILE* in, FILE* out) {
    model_init();
    bit_reader_init();
    for (;;) {
        reader.first_bit = 1;
        reader.end_seen = 0;
        int s = decode_symbol(in);
        if (reader.end_seen) break;  // nothing is written for this walk
        unsigned char byte = static_cast<unsigned char>(s);
        write_output(out, &byte, 1);
        update_symbol_literal(s);
        if (reader.bits_left <= 0) break;
    }
}
