// Where a run of increments of 1 holds back its gain above a node, and the
// run itself (climb_below.h).
#include "climb_below.h"

#include "fused_update.h"

// The lowest proper ancestor of leaf, the root aside, from which each node up
// to the root passes the test of unit_steps_without_moves for `steps`
// increments, read one node at a time (a node whose next is its parent
// passes for any number); none when there is no such node.  It only chooses
// where to hold increments back: unit_steps_without_moves decides how many.
Node* held_back_top(Node* leaf, int64_t steps) {
    Node* top = nullptr;
    for (Node* y = leaf->parent; y && y->parent; y = y->parent) {
        const Node* nx = y->next;
        bool passes = nx == y->parent ? nx->weight > y->weight + 1 : nx->weight - y->weight - 1 >= steps;
        if (passes && y->prev->weight == y->weight) passes = false;
        if (!passes)
            top = nullptr;
        else if (!top)
            top = y;
    }
    return top;
}

// `run` increments of 1 from leaf, climbing only below top, whose
// ancestors gain the run at the end (climb_below.h); top passes
// unit_steps_without_moves for `run`.  Runs of moveless increments below top
// are added at once.  False at a fault.
bool climb_run_below(CodeModel& m, Node* leaf, Node* top, int64_t run) {
    int64_t done = 0;
    while (done < run) {
        int64_t k = unit_steps_below(leaf, top, run - done);
        if (k > 0) {
            add_up_to(leaf, top, k);
            done += k;
            continue;
        }
        Node* rest = climb_below(m, leaf, top);
        if (failed(m.fault)) return false;
        if (rest) {  // the path leaves top's subtree: the full climb from here
            add_along_path(top->parent, done);
            return increment_climb<1>(m, rest);
        }
        ++done;
    }
    add_along_path(top->parent, done);
    return true;
}
