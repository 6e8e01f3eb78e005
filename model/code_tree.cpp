// Initial state of the code model and the head-cell free list.
#include <cstddef>
#include <cstring>

#include "model/model.h"

namespace vorek::detail {

namespace {

// Node i takes its parent slot: right child of (i-1)/2 when i is odd, left
// child when i is even.  So the children of p are 2p+2 (left) and 2p+1 (right).
void attach_to_parent(CodeModel& m, Node* n, int i) {
    Node* p = &m.nodes[(i - 1) / 2];
    n->parent = p;
    if (i % 2 == 1)
        links(p).right = n;
    else
        links(p).left = n;
}

HeadCell* current_pool_cell(CodeModel& m) { return &m.cell_pool[m.cell_pool_pos]; }

// The current pool cell now names `n` and is taken.
void take_pool_cell(CodeModel& m, Node* n) {
    m.cell_pool[m.cell_pool_pos].node = n;
    ++m.cell_pool_pos;
}

}  // namespace

void model_init(CodeModel& m) {
    // The model's bytes are the same after every init, whatever it held
    // before.  The loops below write every field of every node's two
    // records; where the records have no padding, that is every byte of
    // them, and only what follows them is cleared.  Most of the model is
    // its nodes, and a start on a small file spent more on clearing them
    // than on building them.
    static_assert(sizeof(Node) == sizeof(NodeLinks), "a node's two records have one size");
    static_assert(offsetof(CodeModel, node_links) == offsetof(CodeModel, nodes) + kLinksDistance,
                  "links at their distance");
    static_assert(offsetof(CodeModel, nodes) == 0, "the nodes come first");
    constexpr bool nodes_unpadded =
        sizeof(Node) == sizeof(int64_t) + 3 * sizeof(Node*) &&
        sizeof(NodeLinks) == 3 * sizeof(void*) + sizeof(int32_t) + sizeof(uint32_t);
    constexpr size_t cleared_from = nodes_unpadded ? offsetof(CodeModel, node_links) + sizeof m.node_links : 0;
    std::memset(reinterpret_cast<char*>(&m) + cleared_from, 0, sizeof m - cleared_from);
    m.child_order_shortcut = true;
    Node* nodes = m.nodes;

    // Leaves, one block of weight 1 whose cell names byte 0's leaf.
    for (int i = kFirstLeaf; i < kNodeCount; ++i) {
        Node* n = &nodes[i];
        int b = i - kFirstLeaf;
        attach_to_parent(m, n, i);
        n->next = &nodes[i - 1];
        n->prev = i < kNodeCount - 1 ? &nodes[i + 1] : nullptr;
        n->weight = 1;
        links(n).left = links(n).right = nullptr;
        links(n).head = current_pool_cell(m);
        m.leaf_of[b] = n;
        links(n).symbol = b;
        links(n).path_mark = 0;
    }
    take_pool_cell(m, &nodes[kFirstLeaf]);
    m.list_start = &nodes[kNodeCount - 1];

    // Internal levels, deepest first: 254..127, 126..63, ..., 2..1.  Each
    // level is one block whose cell names its lowest index.
    for (int k = 254; k > 0; k = k / 2 - 1) {
        int low = k / 2;
        for (int i = k; i >= low; --i) {
            Node* n = &nodes[i];
            attach_to_parent(m, n, i);
            n->next = &nodes[i - 1];
            n->prev = &nodes[i + 1];
            n->weight = links(n).right->weight + links(n).left->weight;
            links(n).head = current_pool_cell(m);
            links(n).symbol = kInternalSymbol;
            links(n).path_mark = 0;
        }
        take_pool_cell(m, &nodes[low]);
    }

    Node* r = &nodes[0];
    r->parent = nullptr;
    r->next = nullptr;
    r->prev = &nodes[1];
    r->weight = links(r).right->weight + links(r).left->weight;
    links(r).head = current_pool_cell(m);
    links(r).symbol = kInternalSymbol;
    links(r).path_mark = 0;
    take_pool_cell(m, r);
    m.root = r;

    std::memset(m.seen, 0, sizeof m.seen);
    m.unseen_count = kByteValues;
}

}  // namespace vorek::detail
