// The update after every coded byte: how much weight the byte's leaf gains,
// in how many increments, and when list_start is brought back to the front.
#include <cstdio>
#include <cstdlib>

#include "fatal.h"
#include "model.h"

void refresh_list_start() {
    while (model.list_start->prev) model.list_start = model.list_start->prev;
}

void update_symbol(int32_t b) {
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

    // First occurrence.  Ramp the leaf to 512 in steps of 1, then raise the
    // lightest nodes until the leaf's parent weighs 1024: the leaf at 512
    // beside the subtree of the unseen values, also at 512.
    while (leaf->weight <= 511) increment_weight(leaf, 1);
    while (leaf->parent->weight <= 1023) {
        refresh_list_start();
        if (model.list_start == leaf) break;
        increment_weight(model.list_start, 1);
    }
    refresh_list_start();
    --model.unseen_count;
    // The last unseen value fails this shape test by construction.
    bool shaped = leaf->weight > 511 && leaf->parent->weight == 1024;
    if (!shaped && model.unseen_count != 0) {
        std::printf(" magor error \n");
        std::exit(exit_status::shape_error);
    }
    model.seen[b] = 1;
    increment_weight(leaf, 512);
}
