// Child-order pass, run on both former parents after every subtree exchange
// (its common case is inlined there, child_order.h).  Only left/right links
// change; weights and the list are not touched.
#include "model/child_order.h"

#include "model/code_table.h"

namespace vorek::detail {

namespace {

// A consistent tree has paths of at most 256 nodes; the limit only guards
// against a cyclic parent chain.
constexpr int kWalkLimit = 300;

bool on_left_path(const CodeModel& m, const Node* n) {
    const LeftPath& lp = m.left_path;
    return lp.holds && links(n).path_mark == lp.epoch;
}

}  // namespace

// The path changes only when list_start changes, when a node on it moves
// (list_start is a leaf, so a parent on the path always has its child on
// the path, and an exchange that moves neither child leaves its left link
// alone), or when the second phase exchanges the children of a node on it.
// One such change of the path from list_start is remembered for the first
// phase to mend; a second one, or one of a path that no longer starts at
// list_start, makes the first phase walk the whole path again.  (Two nodes
// on the path are never exchanged with each other: a block end weighs what
// the node does, and every ancestor more.)
void note_path_node_moved(CodeModel& m, const Node* on) {
    LeftPath& lp = m.left_path;
    lp.clean = nullptr;
    if (lp.change == PathChange::none && lp.start == m.list_start) {
        lp.change = PathChange::node_moved;
        lp.changed = const_cast<Node*>(on);
        lp.old_parent = on->parent;
    } else {
        lp.holds = false;
    }
}

namespace {

// The first phase from x, a node that carries the epoch, or list_start,
// which does not: each node met is made its parent's left child, as the
// whole walk would make it, until the first parent that already carried the
// epoch, `join`, which is returned.  Above join the path is the one the
// epoch marks, all left, so the whole walk would change nothing there; below
// x nothing changed.  So the walk makes the same changes as the whole walk,
// in the same order, each on the same tree.  The nodes passed carry the
// epoch from now on.  None at a fault.
Node* mend_path_from(CodeModel& m, Node* x) {
    const uint32_t epoch = m.left_path.epoch;
    links(x).path_mark = epoch;
    for (int count = 0; count <= kWalkLimit; ++count) {
        Node* p = x->parent;
        if (links(p).left != x) {
            links(p).right = links(p).left;
            links(p).left = x;
            if (m.keep_table) table_children_exchanged(m, p);
        }
        if (links(p).path_mark == epoch) return p;
        links(p).path_mark = epoch;
        x = p;
    }
    fault_walk(m.fault, kWalkLimit + 1);
    return nullptr;
}

// The nodes from y up to join, join excluded, left the path: they carry
// the epoch no longer.  Their parent links are those of the old path.
void unmark_up_to(CodeModel& m, const Node* y, const Node* join) {
    const uint32_t old = m.left_path.epoch - 1;
    for (Node* n = const_cast<Node*>(y); n != join; n = n->parent) links(n).path_mark = old;
}

}  // namespace

// Phase 1 where it has something to do: mend the one known change, or walk
// the whole path.
void first_phase(CodeModel& m) {
    LeftPath& lp = m.left_path;
    // Which of the known cases holds, or none of them: the whole walk.
    const bool known = m.child_order_shortcut && lp.holds;
    const bool same_start = lp.start == m.list_start;
    const PathChange change = known ? lp.change : PathChange::none;
    if (change == PathChange::children_exchanged && same_start) {
        // The children of `changed` were exchanged, nothing else: its child
        // on the path, the one that carries the epoch, is made left again.
        Node* q = lp.changed;
        Node* c = links(links(q).left).path_mark == lp.epoch ? links(q).left : links(q).right;
        if (links(q).left != c) {
            links(q).right = links(q).left;
            links(q).left = c;
            if (m.keep_table) table_children_exchanged(m, q);
        }
        lp.change = PathChange::none;
    } else if (change == PathChange::node_moved && same_start) {
        // `changed` and the path below it stand as they were; from its new
        // parent up to where its new way meets the old one the path is new,
        // and the old way from old_parent up to there is left.
        Node* join = mend_path_from(m, lp.changed);
        if (!join) return;
        unmark_up_to(m, lp.old_parent, join);
        lp.change = PathChange::none;
    } else if (known && change == PathChange::none && !same_start) {
        // A new start: its way up meets the old path, and the old start's
        // way up to there is left.
        Node* join = mend_path_from(m, m.list_start);
        if (!join) return;
        unmark_up_to(m, lp.start, join);
        lp.start = m.list_start;
    } else {
        // Marks from 2^32 walks ago would carry the new epoch: when it comes
        // round to 0, every mark goes back to 0, as after model_init, and the
        // walk marks with 1.
        if (++lp.epoch == 0) {
            for (NodeLinks& l : m.node_links) l.path_mark = 0;
            lp.epoch = 1;
        }
        const uint32_t epoch = lp.epoch;
        int count = 0;
        for (Node* x = m.list_start; x;) {
            Node* p = x->parent;
            if (p && links(p).left != x) {
                links(p).right = links(p).left;
                links(p).left = x;
                if (m.keep_table) table_children_exchanged(m, p);
            }
            if (count > kWalkLimit) return fault_walk(m.fault, count);
            links(x).path_mark = epoch;
            x = x->parent;
            ++count;
        }
        if (count > kWalkLimit) return fault_walk(m.fault, count);
        lp.holds = true;
        lp.change = PathChange::none;
        lp.start = m.list_start;
    }
    if (m.child_order_shortcut) lp.clean = lp.start;
}

// Both chains walked together, as far as the shorter one: after t steps of
// each, r's chain ending means rs = t <= ls, and l's ending (with r's still
// going) means ls = t < rs.
bool right_depth_exceeds(const Node* r, const Node* l) {
    for (;; r = links(r).right, l = links(l).left) {
        if (!links(r).right) return false;
        if (!links(l).left) return true;
    }
}

// The table follows last, so that the common case, where no table is kept
// and the node is not on the path, needs nothing of the call.
//
// Only the second phase calls this, right after the first phase of the
// same pass, which either ran, and then leaves no change known and start
// at list_start, or was skipped because clean names list_start, which it
// does only with no change known and start there.  So the change is always
// recorded; the fallback that gives up the path is kept for a caller that
// might one day come between.
void exchange_children(CodeModel& m, Node* node) {
    LeftPath& lp = m.left_path;
    Node* r = links(node).right;
    links(node).right = links(node).left;
    links(node).left = r;
    if (on_left_path(m, node)) {
        lp.clean = nullptr;
        if (lp.change == PathChange::none && lp.start == m.list_start) {
            lp.change = PathChange::children_exchanged;
            lp.changed = node;
        } else {
            lp.holds = false;
        }
    }
    if (m.keep_table) table_children_exchanged(m, node);
}

void order_children(CodeModel& m, Node* node) { order_children_inline<false>(m, node); }

}  // namespace vorek::detail
