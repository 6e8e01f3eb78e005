// The parts of the child-order pass that run at every subtree exchange,
// inline so that the increment climb's exchanges make no calls for them:
// the note of an exchange, the test that skips the first phase, and the
// second phase.  child_order.cpp has the pass itself.
#pragma once

#include "model.h"

// The mark indexed by the pointer difference itself, which needs no
// conversion to int and back.
inline bool on_left_path(const CodeModel& m, const Node* n) {
    const LeftPath& lp = m.left_path;
    return lp.holds && lp.mark[n - m.nodes] == lp.epoch;
}

// The path changes only when list_start changes, when a node on it moves
// (list_start is a leaf, so a parent on the path always has its child on
// the path, and an exchange that moves neither child leaves its left link
// alone), or when the second phase exchanges the children of a node on it.
inline void note_subtree_exchange(CodeModel& m, const Node* a, const Node* b) {
    if (on_left_path(m, a) || on_left_path(m, b)) m.left_path.holds = false;
}

// The first phase has nothing to do: the path from list_start is known to
// be all left.
inline bool left_path_known(const CodeModel& m) {
    const LeftPath& lp = m.left_path;
    return m.child_order_shortcut && lp.holds && lp.start == m.list_start;
}

inline int right_depth(const Node* n) {
    int d = 0;
    for (; n->right; n = n->right) ++d;
    return d;
}

inline int left_depth(const Node* n) {
    int d = 0;
    for (; n->left; n = n->left) ++d;
    return d;
}

// Phase 2: compare node's children by one-sided depths, then by index:
// exchange them when rs > ls, or when ls != 0 and r's index is below l's.
// The depths are walked only where they decide.  ls is 0 exactly when l
// has no left child, and then the exchange is made iff rs > 0, iff r has a
// right child.  Otherwise ls >= 1, and a lower index of r decides alone;
// failing that, only rs > ls can, which needs r to have a right child.
inline void order_children_by_depth(CodeModel& m, Node* node) {
    Node* l = node->left;
    if (!l) return;
    Node* r = node->right;
    if (!r) return;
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
        if (on_left_path(m, node)) m.left_path.holds = false;
    }
}

// order_children, with the call made only where the first phase runs;
// only that phase can fail.  Returns false at a fault.
inline bool order_children_inline(CodeModel& m, Node* node) {
    if (left_path_known(m)) {
        order_children_by_depth(m, node);
        return true;
    }
    order_children(m, node);
    return !failed(m.fault);
}

// order_children(m, a), then order_children(m, b) unless that fails, as
// after an exchange.  The second phase changes neither the shortcut's
// setting nor list_start, so after a first pass that skipped its first
// phase the path is still known exactly while it holds.
inline bool order_children_both(CodeModel& m, Node* a, Node* b) {
    if (!left_path_known(m)) return order_children_inline(m, a) && order_children_inline(m, b);
    order_children_by_depth(m, a);
    if (!m.left_path.holds) return order_children_inline(m, b);
    order_children_by_depth(m, b);
    return true;
}
