// Where a run of increments of 1 holds back its gain above a node, and the
// run itself (climb_below.h).
#include "model/climb_below.h"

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
// for its steps).  Runs of moveless increments below top
// are added at once.  False at a fault.
// `done` increments are owed to the ancestors of top.
bool climb_run_below(CodeModel& m, Node* leaf, Node* top, int64_t run) {
    int64_t done = 0;
    while (done < run) {
        // For a leaf whose next has its weight, unit_steps gives 0 at
        // the leaf (next its parent: not heavier by more than 1; any other
        // next: a room of -1), so it goes straight to the climb.
        int64_t k = leaf->next->weight == leaf->weight ? 0 : unit_steps(leaf, top, run - done);
        if (k > 0) {
            add_up_to(leaf, top, k);
            done += k;
            // Short of the run, k is the room of some node on the path to
            // its next, less 1, and that room is now 1: a test now would give
            // 0, so the increment goes straight to the climb.
            if (done == run) break;
        }
        // Where the path would leave top's subtree, what is owed is added
        // and the full climb finishes the increment.
        if (Node* rest = climb_below(m, leaf, top)) {
            add_up_to(top->parent, m.root, done);
            return increment_climb<1>(m, rest);
        }
        if (failed(m.fault)) return false;
        ++done;
    }
    add_up_to(top->parent, m.root, done);
    return true;
}

}  // namespace vorek::detail
