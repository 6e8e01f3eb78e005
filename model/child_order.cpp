// Child-order pass, run on both former parents after every subtree exchange.
// Only left/right links change; weights and the list are not touched.
#include "child_order.h"
#include "model.h"

namespace {

// A consistent tree has paths of at most 256 nodes; the limit only guards
// against a cyclic parent chain.
constexpr int kWalkLimit = 300;

}  // namespace

void count_child_change(CodeModel& m, const Node* n) {
    unsigned path = 0;  // n's code word, read upward: its last bit lowest
    int depth = 0;
    for (const Node* c = n; c->parent; c = c->parent) {
        if (depth == 8) return;  // below the first 8 levels
        path |= static_cast<unsigned>(c->parent->right == c) << depth++;
    }
    if (depth == 8) return;
    unsigned first = path << (8 - depth);
    for (unsigned i = first; i < first + (1u << (8 - depth)); ++i) ++m.prefix_changes[i];
}

void order_children(CodeModel& m, Node* node) {
    LeftPath& lp = m.left_path;
    // Phase 1: make the path from list_start (wherever it stands now) all
    // left.  Nothing to do while that is known to hold.
    if (!left_path_known(m)) {
        ++lp.epoch;
        int count = 0;
        for (Node* x = m.list_start; x;) {
            Node* p = x->parent;
            if (p && p->left != x) {
                note_child_change(m, p);
                p->right = p->left;
                p->left = x;
            }
            if (count > kWalkLimit) return fault_walk(m.fault, count);
            lp.mark[node_index(m, x)] = lp.epoch;
            x = x->parent;
            ++count;
        }
        if (count > kWalkLimit) return fault_walk(m.fault, count);
        lp.holds = true;
        lp.start = m.list_start;
    }

    // Phase 2, on node's children (child_order.h).
    order_children_by_depth(m, node);
}
