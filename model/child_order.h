// The child-order pass, run on both former parents after every subtree
// exchange, written so that its common case, nothing to mend on the path
// and children that stay as they are, is inlined where the exchange is.
//
// Shortcuts here: proof / reference form / test
//   the first phase skipped or mended (LeftPath, model.h): note_path_node_moved
//     and mend_path_from (child_order.cpp) / the whole walk, with
//     child_order_shortcut off / tests/model/child_order_shortcut_test.cpp
//   PassFollows, an exchange on the clean path that the next pass undoes left
//     out: its comment / exchange_children and first_phase /
//     Update.UpdateLeavesTheSameModel, the climb tests (climb_test.cpp)
#pragma once

#include "model/model.h"

namespace vorek::detail {

// Phase 1 where it has something to do (child_order.cpp).
void first_phase(CodeModel& m);
// r's right depth exceeds l's left depth.
bool right_depth_exceeds(const Node* r, const Node* l);
// Exchanges node's children and notes what that does to the known path.
void exchange_children(CodeModel& m, Node* node);
// Notes that `on`, a node on the known path, is about to move.
void note_path_node_moved(CodeModel& m, const Node* on);

// Called before two nodes exchange places in the tree: notes what that does
// to the known path.  Its common case, neither node on it, is inlined.
inline void note_subtree_exchange_inline(CodeModel& m, const Node* a, const Node* b) {
    const LeftPath& lp = m.left_path;
    if (!lp.holds) return;
    if (links(a).path_mark == lp.epoch)
        note_path_node_moved(m, a);
    else if (links(b).path_mark == lp.epoch)
        note_path_node_moved(m, b);
}

// The same for the climb's exchange of n with h, the last node of n's
// block.  The one leaf on the path is its start (LeftPath), so h, when a
// leaf, is told by its place, and its links, which nothing else of the
// exchange reads, are not brought in; n's the exchange has just read.
inline void note_block_end_exchange(CodeModel& m, const Node* h, const Node* n) {
    const LeftPath& lp = m.left_path;
    if (!lp.holds) return;
    if (is_leaf_record(m, h)) {
        if (h == lp.start) return note_path_node_moved(m, h);
    } else if (links(h).path_mark == lp.epoch) {
        return note_path_node_moved(m, h);
    }
    if (links(n).path_mark == lp.epoch) note_path_node_moved(m, n);
}

// `Internal`: node is known to be internal, so it has both children (the
// exchanges call it on parents).
//
// `PassFollows`: another pass follows this one at once, the exchange's on
// its other parent.  Where the known path is clean and no table is kept,
// an exchange of the children of a node q on that path is then left out:
// it would move q's child on the path to the right and note the change,
// and the next pass's first phase, before anything reads q's links, would
// put that child back on the left (first_phase's mend of a children
// exchange: right becomes the other child, left the one on the path, as
// they were) and leave the path clean again, nothing else changed but the
// note's `changed`, which names q.  A
// clean path holds (LeftPath), so q is on it exactly when it carries the
// epoch.  Tests: Update.UpdateLeavesTheSameModel, byte for byte, and the
// climbs' tests against increment_weight (climb_test.cpp).
//
// False at a fault, which only the first phase's walk can meet, so that the
// callers test the fault only where that phase ran.
template <bool Internal = true, bool PassFollows = false>
inline bool order_children_inline(CodeModel& m, Node* node) {
    // Phase 1: make the path from list_start (wherever it stands now) all
    // left.  Nothing to do while that is known to hold, and only what
    // changed to mend while one change is known.
    if (m.left_path.clean != m.list_start) {
        first_phase(m);
        if (failed(m.fault)) return false;
    }

    // Phase 2: compare node's children by one-sided depths, then by index:
    // exchange them when rs > ls, or when ls != 0 and r's index is below
    // l's.  The depths are walked only where they decide.  ls is 0 exactly
    // when l has no left child, and then the exchange is made iff rs > 0,
    // iff r has a right child.  Otherwise ls >= 1, and a lower index of r
    // decides alone; failing that, only rs > ls can, which needs r to have a
    // right child.  Both are records of m.nodes, so their addresses are in
    // the order of their indices.  A node has children exactly when it is
    // internal, which its record's place tells without a load of its links.
    Node* r = links(node).right;
    Node* l = links(node).left;
    if (!Internal && (!r || !l)) return true;
    bool exchange;
    if (is_leaf_record(m, l))
        exchange = !is_leaf_record(m, r);
    else if (r < l)
        exchange = true;
    else
        exchange = links(r).right && right_depth_exceeds(r, l);
    if (!exchange) return true;
    if (PassFollows && m.left_path.clean == m.list_start && !m.keep_table &&
        links(node).path_mark == m.left_path.epoch) {
        m.left_path.changed = node;  // what the note and its mend leave behind
        return true;
    }
    exchange_children(m, node);
    return true;
}

}  // namespace vorek::detail
