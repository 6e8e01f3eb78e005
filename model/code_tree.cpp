// Initial state of the code model and the head-cell free list.
#include <cstddef>
#include <cstring>

#include "model/model.h"

namespace vorek::detail {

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

    // The tree is complete: the children of p are 2p+2 (left) and 2p+1
    // (right), so node i's parent is (i-1)/2.  Each node's links to its
    // children and theirs to it are written with the parent, after them.

    // Leaves, one block of weight 1 whose cell names byte 0's leaf.
    HeadCell* cell = &m.cell_pool[0];
    for (int i = kFirstLeaf; i < kNodeCount; ++i) {
        Node* n = &nodes[i];
        int b = i - kFirstLeaf;
        n->next = &nodes[i - 1];
        n->prev = i < kNodeCount - 1 ? &nodes[i + 1] : nullptr;
        n->weight = 1;
        links(n).left = links(n).right = nullptr;
        links(n).head = cell;
        m.leaf_of[b] = n;
        links(n).symbol = b;
        links(n).path_mark = 0;
    }
    cell->node = &nodes[kFirstLeaf];
    m.list_start = &nodes[kNodeCount - 1];

    // Internal levels, deepest first: 254..127, 126..63, ..., 2..1, then
    // the root alone.  Each level is one block whose cell, the next of the
    // pool, names its lowest index.
    int c = 1;
    for (int k = kFirstLeaf - 1; k >= 0; k = k / 2 - 1, ++c) {
        const int low = k / 2;
        cell = &m.cell_pool[c];
        for (int i = k; i >= low; --i) {
            Node* n = &nodes[i];
            Node* left = &nodes[2 * i + 2];
            Node* right = &nodes[2 * i + 1];
            left->parent = right->parent = n;
            links(n).left = left;
            links(n).right = right;
            n->next = i > 0 ? &nodes[i - 1] : nullptr;
            n->prev = &nodes[i + 1];
            n->weight = left->weight + right->weight;
            links(n).head = cell;
            links(n).symbol = kInternalSymbol;
            links(n).path_mark = 0;
        }
        cell->node = &nodes[low];
    }
    m.cell_pool_pos = c;
    nodes[0].parent = nullptr;
    m.root = &nodes[0];

    std::memset(m.seen, 0, sizeof m.seen);
    m.unseen_count = kByteValues;
}

}  // namespace vorek::detail
