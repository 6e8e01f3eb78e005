// Where a run of increments of 1 holds back its gain above a node, and the
// run itself (climb_below.h).
#include "model/climb_below.h"

#include <algorithm>

namespace vorek::detail {

// The lowest proper ancestor of leaf, the root aside, from which each node up
// to the root passes the test of unit_steps (fused_update.h) for `steps`
// increments; none when there is no such node.  That test takes each node
// on its own; here a prev of the node's weight fails it even when it is
// the child, which is stricter (and never happens: a parent outweighs its
// child).  So unit_steps(top, none, steps) is `steps`.
Node* held_back_top(Node* leaf, int64_t steps) {
    Node* top = nullptr;
    Node* y = leaf->parent;
    for (; y && y->parent; y = y->parent) {
        const Node* nx = y->next;
        bool passes = nx == y->parent ? nx->weight > y->weight + 1 : nx->weight - y->weight - 1 >= steps;
        if (passes && !alone_in_block<true>(y, y->weight)) passes = false;
        if (!passes)
            top = nullptr;
        else if (!top)
            top = y;
    }
    if (y && !alone_in_block<true>(y, y->weight)) top = nullptr;  // the root has only the prev test
    return top;
}

// `run` increments of 1 from leaf, climbing only below top, whose
// ancestors gain the run at the end (climb_below.h); top passes
// unit_steps for `run` (as the top held_back_top gives does
// for its steps).  False at a fault.
// `done` increments are owed to the ancestors of top.
//
// The leaf's own steps.  Between two moves of the leaf nearly every
// increment changes nothing above it: the leaf joins the block of its
// next, then trades places with that block's last node.  So the
// ancestors' limit is read once for each place of the leaf, ka =
// unit_steps(p, top, ...) from its parent p, and while the leaf stays
// where it is, those increments take only the leaf's step, the ancestors
// from p to top owing them (`owed`), added when the leaf is about to move
// or ka runs out.  Why that is exact: over those increments each ancestor
// up to top passes the test of unit_steps (fused_update.h), which reads
// each node's next and prev; the leaf's steps change only the leaf's
// weight and cell, and the leaf is the next of no ancestor (it is lighter)
// and the prev of one only when the leaf's next is p.  Then p is read with
// what it is owed, and the leaf goes on only while it stays below p's
// block: p outweighs the leaf by the sibling's weight, which does not
// change, so a sibling of more than 1 keeps the leaf two or more below p,
// p alone in its block, for any number of steps; a sibling of 1 hands the
// increment to climb_below.  Any other next is no ancestor (p lies between
// the leaf and the others in the list), so its weight is as it stands.  The
// leaf's step, on a leaf that does not move, is settle's (increment_climb.h),
// or, for a leaf alone in its block with room r > 1 to its next, r - 1 steps
// that each raise it alone and leave it below its next, added at once.  In
// the calls, each ancestor that passes releases its cell and takes it back
// at once, which leaves the free list as the leaf's step left it, so the
// cells are the calls' too.  Nothing else is read or written: no node moves,
// so the child-order pass does not run.
template <bool Enclosed>
bool climb_run_below(CodeModel& m, Node* leaf, Node* top, int64_t run) {
    int64_t done = 0;
    while (done < run) {
        Node* const p = leaf->parent;
        const int64_t ka = p == top ? run - done : unit_steps(p, top, run - done);
        int64_t owed = 0;
        while (owed < ka) {
            Node* nx = leaf->next;
            const int64_t w = leaf->weight;
            const int64_t room = nx->weight + (nx == p ? owed : 0) - w;
            if (room == 0) break;  // the leaf moves
            if (nx == p) {
                if (room == 1) break;
                // A sibling heavier than 1: the leaf stays below p's block.
                if (alone_in_block(leaf, w)) {
                    leaf->weight = w + (ka - owed);
                    owed = ka;
                    break;
                }
            } else if (room > 1 && alone_in_block(leaf, w)) {
                const int64_t k = std::min(room - 1, ka - owed);
                leaf->weight = w + k;
                owed += k;
                continue;
            }
            if (!settle<1>(m, leaf, nx, w, room)) return false;
            ++owed;
        }
        if (owed > 0) {
            add_up_to(p, top, owed);
            done += owed;
            if (done == run) break;
        }
        // One increment by the climb: the leaf moves, or an ancestor does
        // more than gain.  Where the path would leave top's subtree, what
        // is owed is added and the full climb finishes the increment.
        if (Node* rest = climb_below<Enclosed>(m, leaf, top)) {
            add_up_to(top->parent, m.root, done);
            return increment_climb<1>(m, rest);
        }
        if (failed(m.fault)) return false;
        ++done;
    }
    add_up_to(top->parent, m.root, done);
    return true;
}

template bool climb_run_below<false>(CodeModel&, Node*, Node*, int64_t);
template bool climb_run_below<true>(CodeModel&, Node*, Node*, int64_t);

}  // namespace vorek::detail
