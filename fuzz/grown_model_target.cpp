// Coding from a model that the fuzz input grows at once rather than byte by
// byte: a valid model with leaf weights that the input chooses, up to
// Fibonacci-shaped weights whose tree is 70 and more levels deep, and with
// every value seen or some unseen, their leaves one subtree of weight 512
// as the update policy keeps them, but with weights of the input's choice.  Input of 10^10 bytes and more would be needed to grow such a tree
// through the updates, and only such trees give code words of more than 64
// bits, every entry of the code table below depth 8 and the long walks of
// the child-order pass.  The input also sets the pass's 32-bit epoch a few
// walks short of coming round to 0.  The unseen values' weights reach
// first occurrences that input does not make (where the policy's own
// weights never lead), and there the two forms of the update must still
// agree, also on a fault.
//
// From that model: update_symbol and update_symbol_reference with the
// shortcut of the child-order pass off must leave the same model after
// every byte; the encoder must give the stream of the reference form;
// the decoder, started from the same model, must give the data back.
//
// The input: byte 0 gives k = byte % 73 leaves weighted by the Fibonacci
// numbers F(j + 1), F(j + 2), ... (times 1024) from j = byte 5 % 24, at most
// 72 - j of them, byte 1 the first of their values (then one up each),
// byte 2 how many walks the epoch is short of 2^32, byte 3 the count u of
// unseen values and byte 4 the first of them (then one up each; the
// Fibonacci leaves are seen).  With the Fibonacci numbers begun where
// they outweigh the other leaves together, their chain stands on those, 60
// and more levels over a subtree 8 deep.  The next 256 bytes give each
// value's weight otherwise (1024 times 1 + the low 7 bits for a seen value,
// an unseen one's share of 512 by the same 1 + low 7 bits) and by their top
// bit which child of each new node the lighter one becomes.  The rest is
// the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "compressor/compress.h"
#include "decompressor/decompress.h"
#include "in_memory.h"
#include "model/model.h"
#include "model_checks.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

constexpr size_t kHeader = 6 + 256;
constexpr size_t kWeights = 6;
// Fibonacci leaves at most: 1024 times the sum of F(j + 1) .. F(72) stays
// below 2^61, which leaves the root room for the data's weight.
constexpr int kMaxFibonacciLeaves = 72;
constexpr int kMaxFibonacciStart = 23;
constexpr size_t kCheckStride = 16;

void require(bool ok, const char* what) {
    if (!ok) fuzz_failure(what);
}

uint8_t at(const uint8_t* input, size_t size, size_t i) { return i < size ? input[i] : 0; }

// The model after model_init, with its tree and list replaced: the leaves
// merged two lightest at a time, each new node placed in the list after
// every node of its weight or less, so that the list is in order of weight
// with a parent after its children.  The root, made last, is nodes[0].
void grow_model(CodeModel& m, const uint8_t* input, size_t size) {
    model_init(m);
    const int fib_start = at(input, size, 5) % (kMaxFibonacciStart + 1);
    const int k = std::min(at(input, size, 0) % (kMaxFibonacciLeaves + 1), kMaxFibonacciLeaves - fib_start);
    const uint8_t fib_first = at(input, size, 1);
    const int unseen = at(input, size, 3);
    const uint8_t unseen_first = at(input, size, 4);
    std::memset(m.seen, 1, sizeof m.seen);
    for (int i = 0; i < unseen; ++i) m.seen[static_cast<uint8_t>(unseen_first + i)] = 0;
    m.unseen_count = unseen;
    int64_t w[kNodeCount];
    auto share = [&](int b) { return int64_t{1} + (at(input, size, kWeights + b) & 0x7f); };
    for (int b = 0; b < 256; ++b) w[kFirstLeaf + b] = 1024 * share(b);
    // The unseen values weigh 512 together, each at least 1: so the
    // merges join them into one subtree before any seen leaf, all of which
    // weigh 1024 or more.
    if (unseen > 0) {
        int64_t total = 0, given = 0;
        for (int b = 0; b < 256; ++b) total += m.seen[b] ? 0 : share(b);
        int heaviest = -1;
        for (int b = 0; b < 256; ++b) {
            if (m.seen[b]) continue;
            w[kFirstLeaf + b] = std::max<int64_t>(1, share(b) * (512 - unseen) / total + 1);
            given += w[kFirstLeaf + b];
            if (heaviest < 0 || w[kFirstLeaf + b] > w[kFirstLeaf + heaviest]) heaviest = b;
        }
        w[kFirstLeaf + heaviest] += 512 - given;
    }
    int64_t f0 = 1, f1 = 1;
    for (int i = 0; i < fib_start; ++i) {
        int64_t f2 = f0 + f1;
        f0 = f1;
        f1 = f2;
    }
    for (int i = 0, b = fib_first; i < k; ++i, b = (b + 1) % 256) {
        if (!m.seen[b]) continue;
        w[kFirstLeaf + b] = 1024 * f0;
        int64_t f2 = f0 + f1;
        f0 = f1;
        f1 = f2;
    }
    // The list, lightest first; ties by the order of the records.
    std::vector<int> list;
    for (int i = kFirstLeaf; i < kNodeCount; ++i) list.push_back(i);
    std::stable_sort(list.begin(), list.end(), [&w](int a, int b) { return w[a] < w[b]; });
    Node* nodes = m.nodes;
    for (int made = 0; made < 255; ++made) {
        const int lighter = list[2 * made], heavier = list[2 * made + 1];
        const int p = 254 - made;
        w[p] = w[lighter] + w[heavier];
        const bool lighter_left = (at(input, size, kWeights + made) & 0x80) == 0;
        links(&nodes[p]).left = &nodes[lighter_left ? lighter : heavier];
        links(&nodes[p]).right = &nodes[lighter_left ? heavier : lighter];
        nodes[lighter].parent = nodes[heavier].parent = &nodes[p];
        auto place = std::upper_bound(list.begin() + 2 * made + 2, list.end(), w[p],
                                      [&w](int64_t v, int i) { return v < w[i]; });
        list.insert(place, p);
    }
    nodes[0].parent = nullptr;
    m.cell_pool_pos = 0;
    m.free_cells = nullptr;
    for (int i = 0; i < kNodeCount; ++i) {
        Node* n = &nodes[list[i]];
        n->weight = w[list[i]];
        n->prev = i > 0 ? &nodes[list[i - 1]] : nullptr;
        n->next = i + 1 < kNodeCount ? &nodes[list[i + 1]] : nullptr;
        if (!is_internal(n)) links(n).left = links(n).right = nullptr;
    }
    // One cell per block, naming its last node.
    for (int i = kNodeCount - 1; i >= 0; --i) {
        Node* n = &nodes[list[i]];
        if (n->next && n->next->weight == n->weight) {
            links(n).head = links(n->next).head;
        } else {
            HeadCell* cell = &m.cell_pool[m.cell_pool_pos++];
            cell->node = n;
            links(n).head = cell;
        }
    }
    m.list_start = &nodes[list[0]];
    // The first walk of the pass marks with the epoch after this one.
    m.left_path = LeftPath{};
    m.left_path.epoch = UINT32_MAX - at(input, size, 2);
    m.tree_changes = 1;
}

void append(void* context, const unsigned char* data, size_t n) {
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), data, data + n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    const uint8_t* data = input + std::min(size, kHeader);
    const size_t n = size - std::min(size, kHeader);

    // The model both ways.
    static auto fast_model = std::make_unique<CodeModel>();
    static auto reference_model = std::make_unique<CodeModel>();
    CodeModel& fast = *fast_model;
    CodeModel& reference = *reference_model;
    grow_model(fast, input, size);
    grow_model(reference, input, size);
    reference.child_order_shortcut = false;
    check_weight_list(fast);
    check_tree(fast);
    const bool all_seen = fast.unseen_count == 0;
    int64_t start_weight[256];
    for (int b = 0; b < 256; ++b) start_weight[b] = fast.leaf_of[b]->weight;
    int64_t occurrences[256] = {};
    int fault = VOREK_OK;  // where unseen weights lead the update into one
    for (size_t i = 0; i < n; ++i) {
        update_symbol(fast, data[i]);
        update_symbol_reference(reference, data[i]);
        if (failed(fast.fault) || failed(reference.fault)) {
            require(!all_seen, "an update failed with every value seen");
            require(fast.fault.code == reference.fault.code && std::strcmp(fast.fault.text, reference.fault.text) == 0,
                    "update_symbol and update_symbol_reference fail differently");
            fault = fast.fault.code;
            break;
        }
        ++occurrences[data[i]];
        require_same_model(fast, reference, "update_symbol and update_symbol_reference leave different models");
        if ((i + 1) % kCheckStride == 0 || i + 1 == n) {
            check_weight_list(fast);
            check_tree(fast);
            for (int b = 0; b < 256 && all_seen; ++b)
                require(fast.leaf_of[b]->weight == start_weight[b] + 1024 * occurrences[b],
                        "a value's weight is not 1024 more per occurrence");
        }
    }

    // The stream, fast and step by step.
    vorek_encoder* enc = vorek_encoder_create();
    require(enc != nullptr, "no memory for an encoder");
    grow_model(enc->model, input, size);
    // vorek_compress_bound holds for models grown from the start; a model
    // built from chosen weights may give every byte a code word as long as
    // the tree is deep, at most 255 bits.
    Bytes stream(32 * n + 1);
    vorek_input in{data, n, 0};
    vorek_output out{stream.data(), stream.size(), 0};
    vorek_result r = vorek_encode(enc, &in, &out);
    if (r != VOREK_OK) {
        require(r == fault, "the encoder fails where the update does not");
        vorek_encoder_free(enc);
        return 0;
    }
    require(fault == VOREK_OK, "the encoder does not fail where the update does");
    require(in.pos == n, "vorek_encode did not take all the input with room to spare");
    r = vorek_encode_end(enc, &out);
    if (r != VOREK_OK && r != VOREK_E_GAP) fuzz_fault("vorek_encode_end", r, vorek_encoder_fault(enc));
    const bool gap = r == VOREK_E_GAP;
    stream.resize(out.pos);
    vorek_encoder_free(enc);

    {
        auto m = std::make_unique<CodeModel>();
        auto w = std::make_unique<BitWriter>();
        grow_model(*m, input, size);
        bit_writer_init(*w);
        Bytes reference_stream;
        ByteSink sink{&reference_stream, append};
        for (size_t i = 0; i < n && !failed(m->fault); ++i) {
            encode_symbol(*m, *w, data[i], sink);
            if (!failed(m->fault)) update_symbol_reference(*m, data[i]);
        }
        if (failed(m->fault)) fuzz_fault("encode_symbol", m->fault.code, m->fault.text);
        bool readable = finish_stream(*w, m->fault, sink);
        if (failed(m->fault)) fuzz_fault("finish_stream", m->fault.code, m->fault.text);
        require(reference_stream == stream && readable == !gap, "the encoder and the reference form disagree");
    }

    // Back again.
    vorek_decoder* dec = vorek_decoder_create();
    require(dec != nullptr, "no memory for a decoder");
    grow_model(dec->model, input, size);
    Bytes back(vorek_decompress_bound(stream.size()) + 8);
    vorek_input sin{stream.data(), stream.size(), 0};
    vorek_output bout{back.data(), back.size(), 0};
    r = vorek_decode(dec, &sin, &bout);
    if (r == VOREK_OK) r = vorek_decode_end(dec, &bout);
    if (r != VOREK_OK) fuzz_fault("vorek_decode", r, vorek_decoder_fault(dec));
    vorek_decoder_free(dec);
    back.resize(bout.pos);
    const bool same = back.size() == n && std::equal(back.begin(), back.end(), data);
    require(same != gap, gap ? "a refused input decodes back all the same" : "the data does not decode back");
    return 0;
}
