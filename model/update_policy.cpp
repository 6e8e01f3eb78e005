// The update after every coded byte: how much weight the byte's leaf gains,
// in how many increments, and when list_start is brought back to the front.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fatal.h"
#include "fused_update.h"
#include "model.h"

void refresh_list_start() {
    while (model.list_start->prev) model.list_start = model.list_start->prev;
}

namespace {

constexpr int64_t kNoLimit = INT64_MAX;

// Ramp: while the leaf weighs at most 511, increment_weight(leaf, 1).  With
// `fused`, runs of calls that would move nothing are added at once.
void ramp(Node* leaf, bool fused) {
    while (leaf->weight <= 511) {
        int64_t k = fused ? unit_steps_without_moves(leaf, 512 - leaf->weight, nullptr, 0) : 0;
        if (k > 0)
            add_along_path(leaf, k);
        else
            increment_weight(leaf, 1);
    }
}

// Top-up: while the leaf's parent weighs at most 1023, refresh list_start
// and raise the node it names by 1, unless that is the leaf.  A call that
// moves nothing leaves that node first in the list, so the next refresh
// names it again; runs of such calls are added at once, stopping where the
// leaf's parent, when on the climbed path, reaches 1024.
void top_up(Node* leaf, bool fused) {
    while (leaf->parent->weight <= 1023) {
        refresh_list_start();
        Node* x = model.list_start;
        if (x == leaf) break;
        int64_t k = fused ? unit_steps_without_moves(x, kNoLimit, leaf->parent,
                                                     1024 - leaf->parent->weight)
                          : 0;
        if (k > 0)
            add_along_path(x, k);
        else
            increment_weight(x, 1);
    }
}

// First occurrence.  Ramp the leaf to 512, then raise the lightest nodes
// until the leaf's parent weighs 1024: the leaf at 512 beside the subtree of
// the unseen values, also at 512.
void first_occurrence(int32_t b, bool fused) {
    Node* leaf = model.leaf_of[b];
    ramp(leaf, fused);
    top_up(leaf, fused);
    refresh_list_start();
    --model.unseen_count;
    // The last unseen value fails this shape test by construction.
    bool shaped = leaf->weight > 511 && leaf->parent->weight == 1024;
    if (!shaped && model.unseen_count != 0) {
        std::printf(" magor error \n");
        std::exit(exit_status::shape_error);
    }
    model.seen[b] = 1;
    if (!fused || fused_climb<512, 1>(leaf, [](const Node*, const Node*) {})) increment_weight(leaf, 512);
}

}  // namespace

void update_symbol_literal(int32_t b) {
    Node* leaf = model.leaf_of[b];
    if (model.unseen_count == 0) {
        increment_weight(leaf, 1024);
        return;
    }
    // Two calls, not one of 1024: the node after the leaf's block may be
    // only 512 heavier while some values are unseen.
    if (model.seen[b]) {
        increment_weight(leaf, 512);
        increment_weight(leaf, 512);
        return;
    }
    first_occurrence(b, false);
}

void update_first_occurrence(int32_t b) { first_occurrence(b, true); }

void update_symbol(int32_t b) { update_symbol_inline(b); }
