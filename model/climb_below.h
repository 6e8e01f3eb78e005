// Increments of 1 that climb only up to a node `top` on the path, while the
// increments of top's ancestors are held back and added at once afterwards.
// The ramp of a first occurrence uses it: its leaf starts deep in the
// subtree of the unseen values, and most of the 511 increments move nodes
// only inside that subtree, while the heavy nodes above it just gain weight.
//
// Why it is exact.  Let top be a proper ancestor of the leaf for which
// unit_steps(top, none, s) gives s: over s increments of 1
// climbing through top, top and each of its ancestors stays alone in its
// block, joins none and keeps its next heavier (the proof in
// fused_update.h), provided the nodes these see around them in the list
// behave as there.  They do, although the nodes below top move: every node
// that the climbs below top move, exchange or raise weighs less than top at
// that moment (a proper descendant of top, or a node of equal weight to
// one), so it stands before top in the list, is neither the next of top or
// of an ancestor, nor the prev of an ancestor; it can be top's prev, but
// stays lighter than top.  And no node after top in the list is ever
// reached: each weighs more than top will (the limits of top and of the
// ancestors that follow it in the list).  So top and its ancestors each gain
// exactly 1 per increment and nothing else of theirs changes; the ancestors'
// weights are read by nothing below top (every list neighbour of a node
// below top weighs at most as much as top), so adding them late changes
// nothing.  This holds while the leaf stays below top: an exchange below top
// with a block end h outside top's subtree would carry the leaf's path out,
// so the climb stops before it and hands over to the full climb.  Test:
// FirstOccurrence.HeldBackRunMatchesIncrements.
//
// Shortcuts here: proof / reference form / test
//   climb_below, climb_run_below: "Why it is exact" above / increments of 1
//     one by one / FirstOccurrence.HeldBackRunMatchesIncrements
//   the leaf's own steps in climb_run_below: its comment (climb_below.cpp)
//     / increments of 1 one by one / FirstOccurrence.HeldBackRunMatchesIncrements
//   Enclosed, no walk to tell h below top: the top-up's comment
//     (update_policy.cpp) / in_subtree / Update.UpdateMatchesReferenceFieldByField
#pragma once

#include "model/fused_update.h"
#include "model/increment_climb.h"
#include "model/model.h"

namespace vorek::detail {

// Whether h is top or lies below it: whether its way to the root meets top.
// The links alone tell, so the weights held back above top do not matter.
// Nearly always it does, a few nodes up, and then the walk stops there.
inline bool in_subtree(const Node* h, const Node* top) {
    while (h && h != top) h = h->parent;
    return h != nullptr;
}

// The runs below top count their steps with unit_steps(n, top, k)
// (fused_update.h): the nodes strictly below top, top's weight read as it
// is exact, so a node whose next is top reads it as it is.

// increment_climb<1>(m, n) for the nodes below top, then top gains 1; top
// is a proper ancestor of n that passes the test above.  Returns none when
// done or at a fault (in m.fault).  Before an exchange with a block end
// outside top's subtree it returns the node about to move, with nothing of
// it changed yet: the caller adds what the ancestors of top are owed and
// goes on with increment_climb<1> from that node, which does the rest of
// increment_weight from there.
//
// The first node, where nearly all the moves are (the leaf of the ramp, the
// first node of the top-up), takes the exchange inline; the nodes above call
// it.  `Enclosed`: the caller knows that every node lighter than top lies
// in top's subtree (the top-up's, update_policy.cpp), so h, of n's weight,
// does, and the walk that tells is left out.
template <bool First, bool Enclosed = false>
VOREK_HOT_INLINE bool climb_below_step(CodeModel& m, Node*& n, Node* top, Node*& rest) {
    Node* p = n->parent;
    const int64_t w = n->weight;
    if (n->next->weight == w) {
        // A sibling of n is below top with n's parent, which is top or
        // below it; the test walks only for the others, from h's parent
        // (h, lighter than top, is not top, nor the root).
        const Node* h = links(n).head->node;
        if (!Enclosed && h->parent != p && !in_subtree(h->parent, top)) {
            rest = n;
            return false;
        }
        if (!(First ? move_to_block_end_inline(m, n) : move_to_block_end(m, n))) return false;
        // Now at the end of its block and not alone in it, as the full
        // climb settles a node that moved.
        Node* nx = n->next;
        if (!settle<1, true>(m, n, nx, w, nx->weight - w)) return false;
        n = n->parent;
        return true;
    }
    Node* nx = n->next;
    // Above the first node every node is a parent, so internal, and has a
    // prev (climb_step).
    if (!climb_step<1, !First>(m, n, nx, w, nx->weight - w)) return false;
    n = p;
    return true;
}

template <bool Enclosed = false>
inline Node* climb_below(CodeModel& m, Node* n, Node* top) {
    Node* rest = nullptr;
    if (n != top && !climb_below_step<true, Enclosed>(m, n, top, rest)) return rest;
    while (n != top)
        if (!climb_below_step<false, Enclosed>(m, n, top, rest)) return rest;
    top->weight += 1;
    return nullptr;
}

// The lowest proper ancestor of leaf, the root aside, from which each node up
// to the root passes the test of unit_steps for `steps`
// increments, read one node at a time; none when there is no such node.
// unit_steps(top, steps, none, 0) is then `steps`.
Node* held_back_top(Node* leaf, int64_t steps);

// The callers keep what is owed to the ancestors of top in locals of their
// own (the calls of the climb cannot touch those, so they stay in
// registers): `done` increments of 1, added along the path from top's parent
// when the run ends.  Where climb_below returns a node, the owed increments
// are added first and increment_climb<1> from that node finishes the
// increment under way.

// `run` increments of 1 from leaf, climbing only below top, whose ancestors
// gain what was done at the end; top passes unit_steps for
// `run`.  When the path would leave top's subtree, the increment under way
// is finished by the full climb and the run ends there.  False at a fault.
template <bool Enclosed = false>
bool climb_run_below(CodeModel& m, Node* leaf, Node* top, int64_t run);

}  // namespace vorek::detail
