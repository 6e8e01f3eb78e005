// Helpers shared by the unit tests: compression and decompression in memory
// through the public calls (whole buffers, or streaming in chunks of a
// given size into output space of a given size), the reference forms
// over byte vectors, text sinks that collect into strings, code words read
// off the current tree, the report of a failed check, and a full
// consistency check of a model that does not rely on check_list.
//
// The tests that drive the model directly share one model, `model` below.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compressor/compress.h"
#include "decompressor/decompress.h"
#include "model/model.h"
#include "reference/reference.h"
#include "vorek.h"

using namespace vorek::detail;

// The model of the tests that call the model's functions themselves.
inline CodeModel model;

namespace vt {

using Bytes = std::vector<unsigned char>;

// Records for trees built by hand.  A node's links lie at a fixed distance
// from its record in a model (links()), so such nodes are the records of a
// model of their own; clear(i) gives record i with every field zero.
struct HandNodes {
    std::unique_ptr<CodeModel> store = std::make_unique<CodeModel>();
    Node* clear(int i) {
        Node* n = &store->nodes[i];
        *n = Node{};
        links(n) = NodeLinks{};
        return n;
    }
};

// Whether a and b hold the same bytes up to left_path, but for the
// child-order pass's own notes of its path, each node's path_mark: those
// depend on how much of the path the pass walked, not on the model.
inline bool same_up_to_path_notes(const CodeModel& a, const CodeModel& b) {
    auto x = std::make_unique<CodeModel>(a);
    auto y = std::make_unique<CodeModel>(b);
    for (int i = 0; i < kNodeCount; ++i) links(&x->nodes[i]).path_mark = links(&y->nodes[i]).path_mark = 0;
    return std::memcmp(x.get(), y.get(), offsetof(CodeModel, left_path)) == 0;
}

inline Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A short input whose stream the tests know by heart.
inline const Bytes kAbracadabra = to_bytes("abracadabra");
inline const Bytes kAbracadabraStream = {0x9e, 0x2f, 0x0d, 0xd0, 0xdd, 0x8e, 0xc9, 0x50};

// The name of a result, for failure messages.
inline std::string result_name(int r) {
    switch (r) {
        case VOREK_OK: return "VOREK_OK";
        case VOREK_MORE_OUTPUT: return "VOREK_MORE_OUTPUT";
        case VOREK_E_GAP: return "VOREK_E_GAP";
        case VOREK_E_ORDER: return "VOREK_E_ORDER";
        case VOREK_E_SHAPE: return "VOREK_E_SHAPE";
        case VOREK_E_WALK: return "VOREK_E_WALK";
        case VOREK_E_LINK: return "VOREK_E_LINK";
        case VOREK_E_ILLEGAL_TREE: return "VOREK_E_ILLEGAL_TREE";
        case VOREK_E_CHECK: return "VOREK_E_CHECK";
        case VOREK_E_ARGUMENT: return "VOREK_E_ARGUMENT";
        case VOREK_E_MEMORY: return "VOREK_E_MEMORY";
        case VOREK_E_DST_SIZE: return "VOREK_E_DST_SIZE";
        default: return "result " + std::to_string(r);
    }
}

// ---- Sinks and sources over memory ---------------------------------------

// A ByteSink that appends to `bytes`.
struct ByteCollector {
    Bytes bytes;
    ByteSink sink() {
        return {this, [](void* c, const unsigned char* data, size_t n) {
                    Bytes& b = static_cast<ByteCollector*>(c)->bytes;
                    b.insert(b.end(), data, data + n);
                }};
    }
};

// A ByteSource over `data`, which must outlive it; `pos` is how far it has
// been read.
struct ByteFeeder {
    const Bytes* data;
    size_t pos = 0;
    explicit ByteFeeder(const Bytes& d) : data(&d) {}
    ByteSource source() {
        return {this, [](void* c, unsigned char* out, size_t n) {
                    ByteFeeder& f = *static_cast<ByteFeeder*>(c);
                    size_t k = std::min(n, f.data->size() - f.pos);
                    std::copy(f.data->begin() + static_cast<std::ptrdiff_t>(f.pos),
                              f.data->begin() + static_cast<std::ptrdiff_t>(f.pos + k), out);
                    f.pos += k;
                    return k;
                }};
    }
};

// A TextSink that appends to `text`.
struct TextCollector {
    std::string text;
    TextSink sink() {
        return {this, [](void* c, const char* s, size_t n) { static_cast<TextCollector*>(c)->text.append(s, n); }};
    }
};

// Everything that `f`, given a sink, writes to it.
template <class F>
std::string text_of(F&& f) {
    TextCollector t;
    f(t.sink());
    return t.text;
}

// ---- The public calls ------------------------------------------------------

struct Compressed {
    Bytes stream;
    bool ok;  // false: the input lies in the format's gap
};

// One vorek_compress call.  Any result but VOREK_OK and VOREK_E_GAP fails
// the test.
inline Compressed compress_bytes(const Bytes& input) {
    size_t bound = vorek_compress_bound(input.size());
    std::unique_ptr<unsigned char[]> dst(new unsigned char[bound]);
    size_t size = 0;
    vorek_result r = vorek_compress(input.data(), input.size(), dst.get(), bound, &size);
    if (r != VOREK_OK && r != VOREK_E_GAP) ADD_FAILURE() << "vorek_compress gave " << result_name(r);
    return {Bytes(dst.get(), dst.get() + size), r == VOREK_OK};
}

// One vorek_decompress call; any result but VOREK_OK fails the test.  The
// space is one byte more than the bound: a call whose space its output
// fills exactly gives VOREK_E_DST_SIZE (api_test.cpp shows it), and with
// the bound alone every empty stream would fail so.  What it writes must
// still be within the bound.
inline Bytes decompress_bytes(const Bytes& stream) {
    size_t bound = vorek_decompress_bound(stream.size());
    std::unique_ptr<unsigned char[]> dst(new unsigned char[bound + 1]);
    size_t size = 0;
    vorek_result r = vorek_decompress(stream.data(), stream.size(), dst.get(), bound + 1, &size);
    if (r != VOREK_OK) ADD_FAILURE() << "vorek_decompress gave " << result_name(r);
    if (size > bound) ADD_FAILURE() << "vorek_decompress wrote " << size << " bytes, beyond its bound " << bound;
    return Bytes(dst.get(), dst.get() + size);
}

struct EncoderFree {
    void operator()(vorek_encoder* e) const { vorek_encoder_free(e); }
};
struct DecoderFree {
    void operator()(vorek_decoder* d) const { vorek_decoder_free(d); }
};
using Encoder = std::unique_ptr<vorek_encoder, EncoderFree>;
using Decoder = std::unique_ptr<vorek_decoder, DecoderFree>;

inline Encoder new_encoder() {
    Encoder e(vorek_encoder_create());
    if (!e) ADD_FAILURE() << "vorek_encoder_create gave none";
    return e;
}
inline Decoder new_decoder() {
    Decoder d(vorek_decoder_create());
    if (!d) ADD_FAILURE() << "vorek_decoder_create gave none";
    return d;
}

// What a streaming run gave, besides the bytes.
struct Streamed {
    Bytes bytes;
    int result;          // of the last call: VOREK_OK, VOREK_E_GAP or a failure
    size_t calls;        // vorek_encode / vorek_decode calls
    size_t end_calls;    // vorek_encode_end / vorek_decode_end calls
    size_t more_output;  // end calls that gave VOREK_MORE_OUTPUT
};

// The calls of one direction, for the driver below.
struct StreamCalls {
    const char* name;
    vorek_result (*step)(void* object, vorek_input* in, vorek_output* out);
    vorek_result (*end)(void* object, vorek_output* out);
    const char* (*fault)(void* object);
    bool gap_allowed;  // VOREK_E_GAP is how the encoder's end reports the gap
};

// Feeds `input` to `object` in chunks of `chunk` bytes (at least 1), each
// call with `space` bytes of output (at least 1), then ends the stream in
// the same space.  Checks on the way that no call writes past its space or
// reads past its input, that every call makes progress, and that an end
// call asks for more only when it has filled its space.  Any other result
// than VOREK_OK (VOREK_E_GAP from the encoder's end) and VOREK_MORE_OUTPUT
// from the end calls fails the test.
inline Streamed run_stream(const StreamCalls& calls, void* object, const Bytes& input, size_t chunk, size_t space) {
    Streamed s{{}, VOREK_OK, 0, 0, 0};
    if (chunk == 0 || space == 0) {
        ADD_FAILURE() << "chunks and output space of at least one byte";
        s.result = VOREK_E_ARGUMENT;
        return s;
    }
    Bytes buf(space + 1);
    const unsigned char guard = 0xA5;
    size_t from = 0;
    do {  // an empty input is one empty call
        size_t n = std::min(chunk, input.size() - from);
        vorek_input in{input.data() + from, n, 0};
        do {
            buf[space] = guard;
            vorek_output out{buf.data(), space, 0};
            size_t before = in.pos;
            int r = calls.step(object, &in, &out);
            ++s.calls;
            if (buf[space] != guard || out.pos > space || in.pos > in.size) {
                ADD_FAILURE() << calls.name << " went past its input or its output";
                s.result = VOREK_E_ARGUMENT;
                return s;
            }
            s.bytes.insert(s.bytes.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(out.pos));
            if (r != VOREK_OK) {
                ADD_FAILURE() << calls.name << " gave " << result_name(r) << ": " << calls.fault(object);
                s.result = r;
                return s;
            }
            if (in.pos == before && out.pos == 0 && in.pos < in.size) {
                ADD_FAILURE() << calls.name << " made no progress with " << space << " bytes of space";
                s.result = VOREK_E_ARGUMENT;
                return s;
            }
        } while (in.pos < in.size);
        from += n;
    } while (from < input.size());
    for (;;) {
        buf[space] = guard;
        vorek_output out{buf.data(), space, 0};
        int r = calls.end(object, &out);
        ++s.end_calls;
        if (buf[space] != guard || out.pos > space) {
            ADD_FAILURE() << calls.name << "_end went past its output";
            s.result = VOREK_E_ARGUMENT;
            return s;
        }
        s.bytes.insert(s.bytes.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(out.pos));
        if (r == VOREK_MORE_OUTPUT) {
            ++s.more_output;
            if (out.pos != space) {
                ADD_FAILURE() << calls.name << "_end asks for more space with " << space - out.pos << " of "
                              << space << " bytes left";
                s.result = r;
                return s;
            }
            continue;
        }
        if (r != VOREK_OK && !(r == VOREK_E_GAP && calls.gap_allowed))
            ADD_FAILURE() << calls.name << "_end gave " << result_name(r) << ": " << calls.fault(object);
        s.result = r;
        return s;
    }
}

inline const StreamCalls kEncodeCalls = {
    "vorek_encode",
    [](void* o, vorek_input* in, vorek_output* out) { return vorek_encode(static_cast<vorek_encoder*>(o), in, out); },
    [](void* o, vorek_output* out) { return vorek_encode_end(static_cast<vorek_encoder*>(o), out); },
    [](void* o) { return vorek_encoder_fault(static_cast<vorek_encoder*>(o)); },
    true};
inline const StreamCalls kDecodeCalls = {
    "vorek_decode",
    [](void* o, vorek_input* in, vorek_output* out) { return vorek_decode(static_cast<vorek_decoder*>(o), in, out); },
    [](void* o, vorek_output* out) { return vorek_decode_end(static_cast<vorek_decoder*>(o), out); },
    [](void* o) { return vorek_decoder_fault(static_cast<vorek_decoder*>(o)); },
    false};

inline Streamed encode_stream(vorek_encoder* enc, const Bytes& input, size_t chunk, size_t space) {
    return run_stream(kEncodeCalls, enc, input, chunk, space);
}
inline Streamed decode_stream(vorek_decoder* dec, const Bytes& stream, size_t chunk, size_t space) {
    return run_stream(kDecodeCalls, dec, stream, chunk, space);
}

// A fresh encoder's or decoder's streaming run.
inline Compressed compress_streaming(const Bytes& input, size_t chunk, size_t space) {
    Encoder enc = new_encoder();
    Streamed s = encode_stream(enc.get(), input, chunk, space);
    return {s.bytes, s.result == VOREK_OK};
}
inline Bytes decompress_streaming(const Bytes& stream, size_t chunk, size_t space) {
    Decoder dec = new_decoder();
    return decode_stream(dec.get(), stream, chunk, space).bytes;
}

// ---- The reference forms --------------------------------------------------

// compress_reference on a model and writer of its own.  Any result but
// VOREK_OK and VOREK_E_GAP fails the test.
inline Compressed compress_reference_bytes(const Bytes& input) {
    auto m = std::make_unique<CodeModel>();
    auto w = std::make_unique<BitWriter>();
    ByteCollector out;
    int r = compress_reference(*m, *w, input.data(), input.size(), out.sink());
    if (r != VOREK_OK && r != VOREK_E_GAP) ADD_FAILURE() << "compress_reference gave " << result_name(r) << ": " << m->fault.text;
    return {out.bytes, r == VOREK_OK};
}

// decompress_reference likewise; any result but VOREK_OK fails the test.
inline Bytes decompress_reference_bytes(const Bytes& stream) {
    auto m = std::make_unique<CodeModel>();
    auto r = std::make_unique<BitReader>();
    ByteFeeder in(stream);
    ByteCollector out;
    int result = decompress_reference(*m, *r, in.source(), out.sink());
    if (result != VOREK_OK) ADD_FAILURE() << "decompress_reference gave " << result_name(result) << ": " << m->fault.text;
    return out.bytes;
}

// ---- Files and text ----------------------------------------------------------

inline Bytes read_file(const std::string& path) {
    Bytes data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    return data;
}

inline std::string hex(const Bytes& data) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) s += ' ';
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// ---- The tree ------------------------------------------------------------------

// The path from the root to `n` in the current tree, '0' for left, '1' for right.
inline std::string path_of(const Node* n) {
    std::string bits;
    for (; n->parent; n = n->parent) bits.insert(bits.begin(), links(n->parent).right == n ? '1' : '0');
    return bits;
}

inline std::string code_word(int byte, const CodeModel& m = model) { return path_of(m.leaf_of[byte]); }

// `value` as `width` binary digits, most significant first.
inline std::string binary(unsigned value, int width) {
    std::string s;
    for (int i = width - 1; i >= 0; --i) s += ((value >> i) & 1u) ? '1' : '0';
    return s;
}

inline const Node* first_in_list(const CodeModel& m = model) {
    const Node* n = m.root;
    while (n->prev) n = n->prev;
    return n;
}

// Every invariant of the model, checked from scratch: the list holds all 511
// nodes once in order of weight, one cell per block naming the block's last
// node, every parent link and every weight sum in the tree, the one leaf
// marked on the known path its start, and no fault.
inline ::testing::AssertionResult model_is_consistent(const CodeModel& m = model) {
    if (failed(m.fault)) return ::testing::AssertionFailure() << "the model has a fault: " << m.fault.text;
    std::vector<int> visits(kNodeCount, 0);
    int count = 0;
    const Node* n = first_in_list(m);
    if (is_internal(n)) return ::testing::AssertionFailure() << "the list does not start with a leaf";
    std::vector<const HeadCell*> cells;
    for (; n; n = n->next) {
        int i = node_index(m, n);
        if (i < 0 || i >= kNodeCount || ++visits[i] > 1 || ++count > kNodeCount)
            return ::testing::AssertionFailure() << "node " << i << " repeats in the list";
        if (n->next && n->next->prev != n)
            return ::testing::AssertionFailure() << "prev link of the node after " << i;
        if (n->next && n->next->weight < n->weight)
            return ::testing::AssertionFailure() << "weight falls after node " << i;
        bool block_end = !n->next || n->next->weight != n->weight;
        if (!links(n).head) return ::testing::AssertionFailure() << "node " << i << " has no cell";
        if (n->next && !block_end && links(n->next).head != links(n).head)
            return ::testing::AssertionFailure() << "block split at node " << i;
        if (block_end) {
            if (links(n).head->node != n)
                return ::testing::AssertionFailure() << "cell of the block ending at " << i << " names another node";
            for (const HeadCell* c : cells)
                if (c == links(n).head) return ::testing::AssertionFailure() << "two blocks share a cell at " << i;
            cells.push_back(links(n).head);
        }
        if (!n->next && n != m.root) return ::testing::AssertionFailure() << "the list does not end at the root";
    }
    if (count != kNodeCount) return ::testing::AssertionFailure() << "the list holds " << count << " nodes";

    if (m.root != &m.nodes[0] || m.root->parent) return ::testing::AssertionFailure() << "the root moved";
    int leaves = 0;
    std::vector<const Node*> stack{m.root};
    while (!stack.empty()) {
        const Node* x = stack.back();
        stack.pop_back();
        int i = node_index(m, x);
        if (!is_internal(x)) {
            ++leaves;
            if (links(x).symbol != i - 255 || m.leaf_of[links(x).symbol] != x || links(x).left || links(x).right)
                return ::testing::AssertionFailure() << "bad leaf " << i;
            continue;
        }
        if (i >= 255 || !links(x).left || !links(x).right)
            return ::testing::AssertionFailure() << "bad internal node " << i;
        if (links(x).left->parent != x || links(x).right->parent != x)
            return ::testing::AssertionFailure() << "parent link below node " << i;
        if (x->weight != links(x).left->weight + links(x).right->weight)
            return ::testing::AssertionFailure() << "weight of node " << i << " is not the sum of its children";
        stack.push_back(links(x).left);
        stack.push_back(links(x).right);
        if (stack.size() > 600) return ::testing::AssertionFailure() << "the tree has a cycle";
    }
    if (leaves != 256) return ::testing::AssertionFailure() << leaves << " leaves reached from the root";
    // The climb tells a leaf on the known path by its being the path's start.
    const LeftPath& lp = m.left_path;
    for (int i = kFirstLeaf; lp.holds && i < kNodeCount; ++i)
        if ((links(&m.nodes[i]).path_mark == lp.epoch) != (&m.nodes[i] == lp.start))
            return ::testing::AssertionFailure() << "leaf " << i << " and the start of the known path disagree";
    return ::testing::AssertionSuccess();
}

// ---- Faults ----------------------------------------------------------------------

// `fault` holds exactly `code` and `text`.
inline ::testing::AssertionResult has_fault(const Fault& fault, int code, const std::string& text) {
    if (fault.code != code)
        return ::testing::AssertionFailure() << "fault " << result_name(fault.code) << " (\"" << fault.text
                                             << "\"), not " << result_name(code);
    if (fault.text != text)
        return ::testing::AssertionFailure() << "fault text \"" << fault.text << "\", not \"" << text << "\"";
    return ::testing::AssertionSuccess();
}

// `fault` is the report of a failed check of `condition` in `unit`, at
// whatever line: "Assertion failed at <unit> line <n>: <condition>\n".
inline ::testing::AssertionResult has_failed_check(const Fault& fault, const std::string& unit,
                                                   const std::string& condition) {
    if (fault.code != VOREK_E_CHECK)
        return ::testing::AssertionFailure() << "fault " << result_name(fault.code) << " (\"" << fault.text
                                             << "\"), not VOREK_E_CHECK";
    const std::string text = fault.text;
    const std::string head = "Assertion failed at " + unit + " line ";
    const std::string tail = ": " + condition + "\n";
    bool ok = text.size() > head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
              text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    if (ok) {
        std::string line = text.substr(head.size(), text.size() - head.size() - tail.size());
        ok = !line.empty() && line.find_first_not_of("0123456789") == std::string::npos && line[0] != '0';
    }
    if (!ok)
        return ::testing::AssertionFailure() << "fault text \"" << text << "\" is not \"" << head << "<n>" << tail
                                             << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace vt
