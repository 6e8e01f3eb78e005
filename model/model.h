// The adaptive code model shared by vorek and vorex.
//
// A binary code tree over the 256 byte values (a code word is the path from
// the root to a leaf, 0 = left, 1 = right) and a doubly linked weight list
// that threads all 511 nodes in order of weight.  Each block (a maximal run
// of equal weight in the list) shares one HeadCell naming the block's last
// node in the `next` direction.  Both tools build the same state with
// model_init() and change it only through update_symbol(), so compressor and
// decompressor hold identical trees before every byte.
//
// Each encoder and decoder owns its model; model_init() resets it.  A
// failure is recorded in the model's fault and ends its use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/compiler.h"
#include "common/fault.h"
#include "common/format.h"

namespace vorek::detail {

struct HeadCell;

// A node is two records of 32 bytes each, at a fixed distance in the
// model: Node, what a climb reads at each level, and NodeLinks, the rest.
// On incompressible data every node is in use at every moment, and 511
// nodes of 64 bytes filled a 32 KiB first-level cache on their own; split,
// the climbs run on 16 KiB, which stays in it.  links(n) finds the rest of
// n from n's address alone, as a field would be, so a node exists only in
// a CodeModel's nodes (model_init lays them out), and the two records have
// one size on every host (32 bytes, padded where pointers are narrower).
struct alignas(32) Node {
    int64_t weight;    // leaf: the byte's weight; internal: sum of children
    Node* parent;      // none for the root
    Node* next;        // list neighbour toward heavier nodes (toward the root)
    Node* prev;        // list neighbour toward lighter nodes
};

struct alignas(32) NodeLinks {
    Node* left;          // child reached by bit 0
    Node* right;         // child reached by bit 1
    HeadCell* head;      // cell shared by the node's block
    int32_t symbol;      // leaf: byte value 0..255; internal: kInternalSymbol
    uint32_t path_mark;  // the child-order pass's note of its path (LeftPath)
};

// From a node's record to its NodeLinks, which lie kNodeCount records on
// (CodeModel::node_links follows CodeModel::nodes).
constexpr ptrdiff_t kLinksDistance = kNodeCount * static_cast<ptrdiff_t>(sizeof(Node));
inline NodeLinks& links(Node* n) { return *reinterpret_cast<NodeLinks*>(reinterpret_cast<char*>(n) + kLinksDistance); }
inline const NodeLinks& links(const Node* n) {
    return *reinterpret_cast<const NodeLinks*>(reinterpret_cast<const char*>(n) + kLinksDistance);
}

// In use, a cell names the head (last node) of a block; on the free list it
// holds the next free cell instead.
struct HeadCell {
    union {
        Node* node;
        HeadCell* next_free;
    };
};

// What the child-order pass knows of the path from `start` to the root:
// while `holds`, the nodes on it, and only they, carry `epoch` in their
// path_mark (in the node, so that a test of it is one load), start being
// the only leaf that carries it (the list's first node is a leaf, and the
// nodes above it are parents), and every one is its parent's left child
// but for at most one change since the pass's first phase last ran:
// `changed`, an exchange of a node on the path (then on its way, its
// parent before it `old_parent`), or an exchange of the children of a node
// on it.  With no change and start at list_start,
// the first phase would change nothing; `clean` names start while that is
// so, with the shortcut on and no change known, and is none otherwise, so
// that one comparison with list_start tells.  Test:
// tests/model/child_order_shortcut_test.cpp.
enum class PathChange : uint8_t { none, node_moved, children_exchanged };
struct LeftPath {
    bool holds;
    PathChange change;
    const Node* clean;
    const Node* start;
    Node* changed;
    Node* old_parent;
    uint32_t epoch;
};
// Every block has its own cell, so no more than one cell per node is ever in
// use; the pool can therefore hold them all and the heap is never needed.
constexpr int kCellPoolSize = kNodeCount;
// The code table (code_table.h) looks up the first kTableBits bits of a
// code word.
constexpr unsigned kTableBits = 8;
constexpr int kTableEntries = 1 << kTableBits;

struct CodeModel {
    // Indices 0..254 are internal nodes, 255..510 the leaves of bytes 0..255.
    // A record never moves; the index order is a fixed identity used as a
    // tie-break by the child-order pass.
    // Aligned, so that each record of a node lies in one cache line.
    alignas(64) Node nodes[kNodeCount];
    NodeLinks node_links[kNodeCount];
    Node* leaf_of[kByteValues];
    Node* root;
    // The node that was first in the list when last refreshed.  List
    // exchanges do not move it; only update_symbol refreshes it, and code
    // words depend on exactly when.
    Node* list_start;
    HeadCell cell_pool[kCellPoolSize];
    int cell_pool_pos;
    HeadCell* free_cells;
    unsigned char seen[kByteValues];
    int32_t unseen_count;
    // Counts the exchanges of subtrees, the only changes of left, right and
    // parent links after model_init: a cache of paths stays valid while it
    // stands still.  64 bits wide, so it never comes back to a value that a
    // cache still holds.
    uint64_t tree_changes;
    // The code table (code_table.h): where each value of the first 8 bits
    // of a code word leads from the root, kept in step with every change of
    // a link while keep_table is set.  The coders set keep_table (the
    // decoder for its walks, the encoder for the code words of its leaves
    // where the tree changes often); off after model_init.
    const Node* table_node[kTableEntries];
    uint8_t table_depth[kTableEntries];
    // For each node, where it stands in the table (code_table.h).
    uint16_t table_slot[kNodeCount];
    bool keep_table;
    // Nodes placed and entries written by table_place, for the coders'
    // reviews of what the table costs.
    uint32_t table_work;
    LeftPath left_path;
    // With the shortcut (the default) the child-order pass skips its first
    // phase while the path it would walk is known to be all left; tests
    // turn it off to compare.
    bool child_order_shortcut;
    // Depth printed by the last print_path, for the dumps.
    int32_t path_bits;
    // Takes the writes of a cell that a failed check could not supply.
    HeadCell spare_cell;
    Fault fault;
};

inline int node_index(const CodeModel& m, const Node* n) { return static_cast<int>(n - m.nodes); }
// The records of the leaves, the last 256, never change their byte: the
// record's place tells a leaf and its byte without a load of its links.
constexpr int kFirstLeaf = kNodeCount - kByteValues;
inline bool is_leaf_record(const CodeModel& m, const Node* n) { return n - m.nodes >= kFirstLeaf; }
inline int32_t leaf_byte(const CodeModel& m, const Node* leaf) { return node_index(m, leaf) - kFirstLeaf; }
// leaf_of[b], from b alone.
inline Node* leaf_record(CodeModel& m, unsigned char b) { return &m.nodes[kFirstLeaf + b]; }
inline bool is_internal(const Node* n) { return links(n).symbol == kInternalSymbol; }

// The link of n to the child that `bit` (0 or 1) leads to, by an offset
// from the left link rather than a choice between the two: the compilers
// make a branch or a select of such a choice, and which child a node is,
// or which bit a code word has, follows the data, so the branch is often
// mispredicted and the select lies on the walk's chain of loads.
static_assert(offsetof(NodeLinks, right) == offsetof(NodeLinks, left) + sizeof(Node*), "right follows left");
VOREK_HOT_INLINE Node** child_link(Node* n, ptrdiff_t bit) {
    return reinterpret_cast<Node**>(reinterpret_cast<char*>(&links(n)) + offsetof(NodeLinks, left) +
                                    bit * static_cast<ptrdiff_t>(sizeof(Node*)));
}
VOREK_HOT_INLINE Node* const* child_link(const Node* n, ptrdiff_t bit) {
    return reinterpret_cast<Node* const*>(reinterpret_cast<const char*>(&links(n)) + offsetof(NodeLinks, left) +
                                          bit * static_cast<ptrdiff_t>(sizeof(Node*)));
}
VOREK_HOT_INLINE const Node* child_of(const Node* n, unsigned bit) { return *child_link(n, static_cast<ptrdiff_t>(bit)); }

// Whether n, of weight w and the last node of its block, is alone in its
// block.  The list is in order of weight and a block is a maximal run of
// equal weight, so n shares its block exactly when the node before it, its
// prev, weighs w too; only the list's first node, a leaf, has no prev, and
// is then alone.  `HasPrev`: n is known to have a prev (an internal node,
// or a leaf known not to be first), and no test of it is made.  Every
// shortcut of the climbs that leaves a node's block and cell as they are
// rests on this test (tests/model/climb_test.cpp, fused_climb_test.cpp and
// first_occurrence_test.cpp hold them to increment_weight).
template <bool HasPrev = false>
VOREK_HOT_INLINE bool alone_in_block(const Node* n, int64_t w) {
    const Node* pv = n->prev;
    return (!HasPrev && !pv) || pv->weight != w;
}

// Code tree and weight list.
void model_init(CodeModel& m);
// A cell from the free list, last in first out, else the next pool cell.
inline HeadCell* alloc_head_cell(CodeModel& m) {
    if (HeadCell* cell = m.free_cells) {
        m.free_cells = cell->next_free;
        return cell;
    }
    // At most one cell per block is ever in use, so the pool cannot run out.
    CHECK_THAT(m.fault, m.cell_pool_pos < kCellPoolSize, "cell_pool_pos < kCellPoolSize", &m.spare_cell);
    return &m.cell_pool[m.cell_pool_pos++];
}

inline void release_head_cell(CodeModel& m, HeadCell* cell) {
    cell->next_free = m.free_cells;
    m.free_cells = cell;
}

// Weight increment and restructuring.  Each stops at a fault.
void increment_weight(CodeModel& m, Node* n, int32_t amount);
void swap_subtrees(CodeModel& m, Node* a, Node* b);
void exchange_list_positions(Node* a, Node* b);

// Child-order pass.
void order_children(CodeModel& m, Node* node);

// Update after every coded byte.  update_symbol takes shortcuts that leave
// the model exactly as update_symbol_reference (reference/reference.h)
// does.  A fault is left in m.fault.
void update_symbol(CodeModel& m, int32_t b);
void refresh_list_start(CodeModel& m);
#ifdef VOREK_TEST_FAULTS
// Test builds only (test_faults.cpp): true when the first occurrence of b
// is to report a fault of the model.
bool forced_fault(CodeModel& m, int32_t b);
#endif

// Diagnostics: they write their text to a sink and change nothing; a broken
// model ends them with a fault.
struct TextSink {
    void* context;
    void (*write)(void* context, const char* text, size_t length);
};
void check_list(CodeModel& m, const Node* lnode);
void print_path(CodeModel& m, const Node* node, TextSink out);
void dump_tree(CodeModel& m, const Node* node, TextSink out);
void dump_list(const Node* lnode, TextSink out);

}  // namespace vorek::detail
