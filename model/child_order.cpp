// Child-order pass, run on both former parents after every subtree exchange.
// Only left/right links change; weights and the list are not touched.
#include "model.h"

namespace {

// A consistent tree has paths of at most 256 nodes; the limit only guards
// against a cyclic parent chain.
constexpr int kWalkLimit = 300;

int right_depth(const Node* n) {
    int d = 0;
    for (; n->right; n = n->right) ++d;
    return d;
}

int left_depth(const Node* n) {
    int d = 0;
    for (; n->left; n = n->left) ++d;
    return d;
}

bool on_left_path(const CodeModel& m, const Node* n) {
    const LeftPath& lp = m.left_path;
    return lp.holds && lp.mark[node_index(m, n)] == lp.epoch;
}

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

// The path changes only when list_start changes, when a node on it moves
// (list_start is a leaf, so a parent on the path always has its child on
// the path, and an exchange that moves neither child leaves its left link
// alone), or when the second phase exchanges the children of a node on it.
void note_subtree_exchange(CodeModel& m, const Node* a, const Node* b) {
    if (on_left_path(m, a) || on_left_path(m, b)) m.left_path.holds = false;
}

void order_children(CodeModel& m, Node* node) {
    LeftPath& lp = m.left_path;
    // Phase 1: make the path from list_start (wherever it stands now) all
    // left.  Nothing to do while that is known to hold.
    if (!(m.child_order_shortcut && lp.holds && lp.start == m.list_start)) {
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

    // Phase 2: compare node's children by one-sided depths, then by index:
    // exchange them when rs > ls, or when ls != 0 and r's index is below
    // l's.  The depths are walked only where they decide.  ls is 0 exactly
    // when l has no left child, and then the exchange is made iff rs > 0,
    // iff r has a right child.  Otherwise ls >= 1, and a lower index of r
    // decides alone; failing that, only rs > ls can, which needs r to have a
    // right child.
    Node* r = node->right;
    Node* l = node->left;
    if (!r || !l) return;
    bool exchange;
    if (!l->left)
        exchange = r->right != nullptr;
    else if (node_index(m, r) < node_index(m, l))
        exchange = true;
    else
        exchange = r->right && right_depth(r) > left_depth(l);
    if (exchange) {
        note_child_change(m, node);
        node->left = r;
        node->right = l;
        if (on_left_path(m, node)) lp.holds = false;
    }
}
