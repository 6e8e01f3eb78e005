// The model's update after every byte, one increment_weight at a time.
#include "common/format.h"
#include "model/model.h"
#include "reference/reference.h"

namespace vorek::detail {

namespace {

// First occurrence: the ramp, the top-up and the leaf's increment
// (common/format.h).
void first_occurrence(CodeModel& m, int32_t b) {
#ifdef VOREK_TEST_FAULTS
    if (forced_fault(m, b)) return;
#endif
    Node* leaf = m.leaf_of[b];
    while (leaf->weight < kRampEnd) {
        increment_weight(m, leaf, 1);
        if (failed(m.fault)) return;
    }
    // Raise the node that list_start names after its refresh, unless that
    // is the leaf.
    while (leaf->parent->weight < kTopUpEnd) {
        refresh_list_start(m);
        Node* x = m.list_start;
        if (x == leaf) break;
        increment_weight(m, x, 1);
        if (failed(m.fault)) return;
    }
    refresh_list_start(m);
    --m.unseen_count;
    // The last unseen value fails this shape test by construction.
    bool shaped = leaf->weight >= kRampEnd && leaf->parent->weight == kTopUpEnd;
    if (!shaped && m.unseen_count != 0) return set_fault(m.fault, VOREK_E_SHAPE, " magor error \n");
    m.seen[b] = 1;
    increment_weight(m, leaf, kSeenIncrement);
}

}  // namespace

void update_symbol_reference(CodeModel& m, int32_t b) {
    Node* leaf = m.leaf_of[b];
    if (m.unseen_count == 0) {
        increment_weight(m, leaf, kAllSeenIncrement);
        return;
    }
    if (m.seen[b]) {
        increment_weight(m, leaf, kSeenIncrement);
        if (failed(m.fault)) return;
        increment_weight(m, leaf, kSeenIncrement);
        return;
    }
    first_occurrence(m, b);
}

}  // namespace vorek::detail
