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
// The state is process-wide: one model per process, reset by model_init().
#pragma once

#include <cstdint>

#include "fatal.h"

struct HeadCell;

struct Node {
    int64_t weight;    // leaf: the byte's weight; internal: sum of children
    int32_t symbol;    // leaf: byte value 0..255; internal: 256
    Node* left;        // child reached by bit 0
    Node* right;       // child reached by bit 1
    Node* parent;      // none for the root
    Node* next;        // list neighbour toward heavier nodes (toward the root)
    Node* prev;        // list neighbour toward lighter nodes
    HeadCell* head;    // cell shared by the node's block
};

// In use, a cell names the head (last node) of a block; on the free list it
// holds the next free cell instead.
struct HeadCell {
    union {
        Node* node;
        HeadCell* next_free;
    };
};

constexpr int kNodeCount = 511;

// What the child-order pass knows of the path from list_start to the root:
// while `holds`, every node on it is its parent's left child, so the pass's
// first phase would change nothing.  The nodes on the path carry `epoch`.
struct LeftPath {
    bool holds;
    const Node* start;
    uint32_t epoch;
    uint32_t mark[kNodeCount];
};
constexpr int kInternalSymbol = 256;
// Every block has its own cell, so no more than one cell per node is ever in
// use; the pool can therefore hold them all and the heap is never needed.
constexpr int kCellPoolSize = kNodeCount;

struct CodeModel {
    // Indices 0..254 are internal nodes, 255..510 the leaves of bytes 0..255.
    // A record never moves; the index order is a fixed identity used as a
    // tie-break by the child-order pass.
    Node nodes[kNodeCount];
    Node* leaf_of[256];
    Node* root;
    // The node that was first in the list when last refreshed.  List
    // exchanges do not move it; only update_symbol refreshes it, and code
    // words depend on exactly when.
    Node* list_start;
    HeadCell cell_pool[kCellPoolSize];
    int cell_pool_pos;
    HeadCell* free_cells;
    unsigned char seen[256];
    int32_t unseen_count;
    // Counts the exchanges of subtrees, the only changes of left, right and
    // parent links after model_init: a cache of paths stays valid while it
    // stands still.  64 bits wide, so it never comes back to a value that a
    // cache still holds.
    uint64_t tree_changes;
    // For each value of the first 8 bits of a code word, the changes of a
    // child link on the way they lead from the root: where those 8 bits
    // lead stays put while the count does.
    uint64_t prefix_changes[256];
    LeftPath left_path;
};

extern CodeModel model;
// Depth printed by the last print_path; beside the model, for the dumps.
extern int32_t path_bits;

inline int node_index(const Node* n) { return static_cast<int>(n - model.nodes); }
inline bool is_internal(const Node* n) { return n->symbol == kInternalSymbol; }

// Code tree and weight list.
void model_init();
// A cell from the free list, last in first out, else the next pool cell.
inline HeadCell* alloc_head_cell() {
    if (HeadCell* cell = model.free_cells) {
        model.free_cells = cell->next_free;
        return cell;
    }
    // At most one cell per block is ever in use, so the pool cannot run out.
    CHECK_THAT(model.cell_pool_pos < kCellPoolSize, "cell_pool_pos < kCellPoolSize");
    return &model.cell_pool[model.cell_pool_pos++];
}

inline void release_head_cell(HeadCell* cell) {
    cell->next_free = model.free_cells;
    model.free_cells = cell;
}

// Weight increment and restructuring.
void increment_weight(Node* n, int32_t amount);
void swap_subtrees(Node* a, Node* b);
void exchange_list_positions(Node* a, Node* b);

// Child-order pass.  With child_order_shortcut (the default) its first
// phase is skipped while the path it would walk is known to be all left;
// tests turn the shortcut off to compare.
void order_children(Node* node);
extern bool child_order_shortcut;
// Called before a and b exchange places in the tree.
void note_subtree_exchange(const Node* a, const Node* b);
// Called before n's child links change: counts the change in
// prefix_changes for every 8-bit prefix whose way passes n.
void note_child_change(const Node* n);

// Update after every coded byte.  update_symbol takes shortcuts that leave
// the model exactly as update_symbol_literal, the step-by-step form, does.
void update_symbol(int32_t b);
void update_symbol_literal(int32_t b);
void refresh_list_start();

// Diagnostics: print to standard output, change nothing, end the process on
// a broken model.
void check_list(const Node* lnode);
void print_path(const Node* node);
void dump_tree(const Node* node);
void dump_list(const Node* lnode);

// The usage line shared by both commands.
void print_usage(char** argv);
