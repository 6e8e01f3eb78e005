// What the tests of the fast paths share: inputs that reach every regime of
// the model, the models along them, and the comparison of two models field
// by field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "compressor/code_word_bits.h"
#include "compressor/code_writer.h"
#include "decompressor/code_walk.h"
#include "model/climb_below.h"
#include "model/code_table.h"
#include "model/fused_update.h"
#include "model/increment_climb.h"
#include "test_support.h"

using namespace vorek::detail;

namespace vt {

// Inputs that reach every regime: few values, runs, all 256 values.
inline Bytes generated(std::mt19937& rng, int alphabet, size_t length, bool runs) {
    Bytes data;
    while (data.size() < length) {
        unsigned char c = static_cast<unsigned char>(rng() % alphabet);
        size_t repeat = runs && rng() % 8 == 0 ? rng() % 300 : 1;
        data.insert(data.end(), repeat, c);
    }
    data.resize(length);
    return data;
}

inline std::vector<Bytes> sample_inputs() {
    std::vector<Bytes> inputs;
    std::mt19937 rng(20000110);
    for (int alphabet : {2, 3, 4, 16, 256})
        for (int i = 0; i < 60; ++i)
            inputs.push_back(generated(rng, alphabet, rng() % 4000, i % 2 == 1));
    // Every value once, each new one after a stretch of values already
    // seen: the unseen values' subtree sits at many depths and beside many
    // shapes when each first occurrence ramps its leaf.
    for (int t = 0; t < 6; ++t) {
        std::vector<unsigned char> order(256);
        for (int i = 0; i < 256; ++i) order[i] = static_cast<unsigned char>(i);
        std::shuffle(order.begin(), order.end(), rng);
        Bytes data;
        for (int i = 0; i < 256; ++i) {
            data.push_back(order[i]);
            for (unsigned k = rng() % (t < 3 ? 6 : 60); k > 0; --k) data.push_back(order[rng() % (i + 1)]);
        }
        inputs.push_back(data);
    }
    for (const char* name : {"calgary/paper1", "calgary/obj1", "canterbury/grammar.lsp"}) {
        Bytes file = vt::read_file(std::string(VOREK_SHARED_DIR) + "/corpus/" + name);
        if (!file.empty()) inputs.push_back(file);
    }
    return inputs;
}

inline Bytes random_bytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>(rng());
    return b;
}

// Few values much more often than the rest, as in text.
inline Bytes skewed_bytes(std::mt19937& rng, size_t n, int alphabet) {
    std::geometric_distribution<int> g(0.3);
    Bytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>(g(rng) % alphabet);
    return b;
}

inline Bytes runs_of(std::mt19937& rng, size_t n) {
    Bytes b;
    while (b.size() < n) b.insert(b.end(), 1 + rng() % 500, static_cast<unsigned char>(rng() % 7));
    b.resize(n);
    return b;
}

// All 256 values once, in the order of `order`.
inline Bytes all_values(std::mt19937& rng, int order) {
    Bytes b(256);
    std::iota(b.begin(), b.end(), 0);
    if (order == 1) std::reverse(b.begin(), b.end());
    if (order == 2)
        for (int i = 0; i < 256; ++i) b[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
    if (order >= 3) std::shuffle(b.begin(), b.end(), rng);
    return b;
}

// Stretches of `length` bytes, each of `values` values of its own, the
// first of them most often: the tree changes near its root at many bytes,
// as on some binary files, so that following it in the decoder's table
// costs more than walking.
inline Bytes shifting_bytes(std::mt19937& rng, size_t n, unsigned values, int length) {
    Bytes b;
    while (b.size() < n) {
        unsigned char set[4];
        for (unsigned i = 0; i < values; ++i) set[i] = static_cast<unsigned char>(rng());
        for (int i = 0; i < length; ++i) b.push_back(set[std::min(rng() % values, rng() % values)]);
    }
    b.resize(n);
    return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::vector<Bytes> inputs() {
    std::mt19937 rng(20000110);
    std::vector<Bytes> v;
    v.push_back({});
    v.push_back({0});
    v.push_back({255});
    for (int order = 0; order < 24; ++order) v.push_back(all_values(rng, order));
    // All values, each followed by repeats of itself or of earlier ones.
    for (int t = 0; t < 6; ++t) {
        Bytes order = all_values(rng, 3 + t), b;
        for (size_t i = 0; i < order.size(); ++i) {
            b.push_back(order[i]);
            for (unsigned k = rng() % 4; k > 0; --k) b.push_back(order[rng() % (i + 1)]);
        }
        v.push_back(b);
    }
    for (int t = 0; t < 8; ++t) v.push_back(random_bytes(rng, 1 + rng() % 3000));
    for (int t = 0; t < 8; ++t) v.push_back(skewed_bytes(rng, 1 + rng() % 3000, 2 + t * 30));
    for (int t = 0; t < 4; ++t) v.push_back(runs_of(rng, 1 + rng() % 5000));
    return v;
}

// Long inputs whose parts alternate between a tree that changes at nearly
// every byte and one that hardly changes, so that the decoder puts its
// table aside and takes it up again, more than once.
inline std::vector<Bytes> long_inputs() {
    std::mt19937 rng(12);
    std::vector<Bytes> v;
    v.push_back(cat({random_bytes(rng, 90000), shifting_bytes(rng, 300000, 4, 3000), skewed_bytes(rng, 150000, 40),
                     random_bytes(rng, 80000), runs_of(rng, 90000), shifting_bytes(rng, 150000, 4, 3000),
                     random_bytes(rng, 30000)}));
    v.push_back(cat({skewed_bytes(rng, 70000, 12), random_bytes(rng, 140000), skewed_bytes(rng, 120000, 90)}));
    v.push_back(random_bytes(rng, 200000));
    v.push_back(cat({skewed_bytes(rng, 9000, 30), all_values(rng, 5), skewed_bytes(rng, 100000, 256)}));
    return v;
}

// Updates `base` along each input and calls at(i) after about one byte in
// `every` and after each input's last byte, with base as that byte left it.
// A fatal failure in at() ends the walk, as it would end the test.
template <typename At>
inline void models_along_inputs(CodeModel& base, std::mt19937& rng, unsigned every, At at) {
    for (const Bytes& input : inputs()) {
        model_init(base);
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(base, input[i]);
            if (rng() % every != 0 && i + 1 != input.size()) continue;
            at(i);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

inline int index_of(const CodeModel& m, const Node* n) { return n ? node_index(m, n) : -1; }

// -1 for none, the pool index for a pool cell, else a failure.
inline int cell_of(const CodeModel& m, const HeadCell* c) {
    if (!c) return -1;
    if (c >= m.cell_pool && c < m.cell_pool + kCellPoolSize) return static_cast<int>(c - m.cell_pool);
    ADD_FAILURE() << "a cell outside the pool";
    return -2;
}

// Every field of the model that the update defines: the nodes with their
// links and cells, the cells in use and on the free list, the leaves,
// root, list_start, the seen flags and the unseen count.
inline ::testing::AssertionResult same_model(const CodeModel& a, const CodeModel& b) {
    for (int i = 0; i < kNodeCount; ++i) {
        const Node& x = a.nodes[i];
        const Node& y = b.nodes[i];
        auto differ = [i](const char* field, long long u, long long v) {
            return ::testing::AssertionFailure()
                   << "node " << i << ": " << field << " " << u << " against " << v;
        };
        if (x.weight != y.weight) return differ("weight", x.weight, y.weight);
        if (links(&x).symbol != links(&y).symbol) return differ("symbol", links(&x).symbol, links(&y).symbol);
        if (index_of(a, links(&x).left) != index_of(b, links(&y).left))
            return differ("left", index_of(a, links(&x).left), index_of(b, links(&y).left));
        if (index_of(a, links(&x).right) != index_of(b, links(&y).right))
            return differ("right", index_of(a, links(&x).right), index_of(b, links(&y).right));
        if (index_of(a, x.parent) != index_of(b, y.parent))
            return differ("parent", index_of(a, x.parent), index_of(b, y.parent));
        if (index_of(a, x.next) != index_of(b, y.next)) return differ("next", index_of(a, x.next), index_of(b, y.next));
        if (index_of(a, x.prev) != index_of(b, y.prev)) return differ("prev", index_of(a, x.prev), index_of(b, y.prev));
        if (cell_of(a, links(&x).head) != cell_of(b, links(&y).head))
            return differ("head", cell_of(a, links(&x).head), cell_of(b, links(&y).head));
        if (index_of(a, links(&x).head->node) != index_of(b, links(&y).head->node))
            return differ("the node its cell names", index_of(a, links(&x).head->node),
                          index_of(b, links(&y).head->node));
    }
    for (int c = 0; c < 256; ++c)
        if (index_of(a, a.leaf_of[c]) != index_of(b, b.leaf_of[c]))
            return ::testing::AssertionFailure() << "leaf_of[" << c << "]";
    if (index_of(a, a.root) != index_of(b, b.root)) return ::testing::AssertionFailure() << "root";
    if (index_of(a, a.list_start) != index_of(b, b.list_start))
        return ::testing::AssertionFailure() << "list_start " << index_of(a, a.list_start) << " against "
                                             << index_of(b, b.list_start);
    if (a.cell_pool_pos != b.cell_pool_pos) return ::testing::AssertionFailure() << "cell_pool_pos";
    const HeadCell* fa = a.free_cells;
    const HeadCell* fb = b.free_cells;
    for (int k = 0; fa || fb; ++k, fa = fa->next_free, fb = fb->next_free)
        if (!fa || !fb || cell_of(a, fa) != cell_of(b, fb))
            return ::testing::AssertionFailure() << "free_cells differ at place " << k;
    if (std::memcmp(a.seen, b.seen, sizeof a.seen) != 0) return ::testing::AssertionFailure() << "seen";
    if (a.unseen_count != b.unseen_count) return ::testing::AssertionFailure() << "unseen_count";
    if (a.tree_changes != b.tree_changes) return ::testing::AssertionFailure() << "tree_changes";
    if (a.fault.code != b.fault.code) return ::testing::AssertionFailure() << "fault";
    return ::testing::AssertionSuccess();
}

// Where the first 8 bits lead from the root, and where each node stands:
// the code table as table_build would make it from the tree as it is,
// found by walks from the root for the entries and from each node's way
// up for the slots.
inline ::testing::AssertionResult table_follows_tree(const CodeModel& m) {
    for (unsigned bits = 0; bits < 256; ++bits) {
        const Node* node = m.root;
        unsigned depth = 0;
        while (depth < 8 && is_internal(node)) node = child_of(node, (bits >> (7 - depth++)) & 1);
        if (m.table_node[bits] != node || m.table_depth[bits] != depth)
            return ::testing::AssertionFailure() << "entry " << bits << ": node " << index_of(m, m.table_node[bits])
                                                 << " at depth " << int{m.table_depth[bits]} << ", the tree's "
                                                 << index_of(m, node) << " at " << depth;
    }
    for (int k = 0; k < kNodeCount; ++k) {
        unsigned path = 0, depth = 0;
        for (const Node* c = &m.nodes[k]; c->parent; c = c->parent)
            path |= (links(c->parent).right == c ? 1u : 0u) << depth++;
        const uint16_t want = depth <= 8 ? table_slot_of(path << (8 - depth), depth) : kNoSlot;
        if (m.table_slot[k] != want)
            return ::testing::AssertionFailure() << "node " << k << " at depth " << depth << ": slot " << m.table_slot[k]
                                                 << ", not " << want;
    }
    return ::testing::AssertionSuccess();
}

// A copy of `src` whose links point into the copy: a model holds links to
// its own nodes and cells.
inline void copy_model(CodeModel& dst, const CodeModel& src) {
    dst = src;
    auto node = [&](Node* n) { return n ? dst.nodes + (n - src.nodes) : nullptr; };
    auto cell = [&](HeadCell* c) {
        if (c >= src.cell_pool && c < src.cell_pool + kCellPoolSize) return dst.cell_pool + (c - src.cell_pool);
        return c == &src.spare_cell ? &dst.spare_cell : c;
    };
    for (const Node*& t : dst.table_node) t = node(const_cast<Node*>(t));
    std::vector<bool> in_use(kCellPoolSize);
    for (Node& n : dst.nodes) {
        links(&n).left = node(links(&n).left);
        links(&n).right = node(links(&n).right);
        n.parent = node(n.parent);
        n.next = node(n.next);
        n.prev = node(n.prev);
        links(&n).head = cell(links(&n).head);
        if (links(&n).head >= dst.cell_pool && links(&n).head < dst.cell_pool + kCellPoolSize)
            in_use[links(&n).head - dst.cell_pool] = true;
    }
    for (int i = 0; i < dst.cell_pool_pos; ++i) {
        HeadCell& c = dst.cell_pool[i];
        if (in_use[i])
            c.node = node(c.node);
        else
            c.next_free = c.next_free ? cell(c.next_free) : nullptr;
    }
    for (Node*& l : dst.leaf_of) l = node(l);
    dst.root = node(dst.root);
    dst.list_start = node(dst.list_start);
    dst.free_cells = dst.free_cells ? cell(dst.free_cells) : nullptr;
    dst.left_path.start = node(const_cast<Node*>(dst.left_path.start));
    dst.left_path.clean = node(const_cast<Node*>(dst.left_path.clean));
    dst.left_path.changed = node(dst.left_path.changed);
    dst.left_path.old_parent = node(dst.left_path.old_parent);
}

}  // namespace vt
