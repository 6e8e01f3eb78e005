/*
 * Finds how many increments of 1 can run from a node to the root without moving anything, and adds
 * such a run to the path in one climb.
 */
#include "model/fused_update.h"

namespace vorek::detail {

int64_t unit_steps_without_moves(const Node* n, int64_t max_k, const Node* watch, int64_t watch_room) {
    const Node* child = nullptr;
    for (const Node* node = n; node; child = node, node = node->parent) {
        if (node == watch && watch_room < max_k) max_k = watch_room;
        const Node* nx = node->next;
        if (nx) {
            if (nx == node->parent) {
                if (nx->weight <= node->weight + 1) return 0;
            } else if (nx->weight - node->weight - 1 < max_k) {
                // The next node stays put while this one grows: weights 5 and 9 leave room for 3.
                max_k = nx->weight - node->weight - 1;
            }
        }
        if (max_k <= 0) return 0;
        if (node->prev != child && !alone_in_block(node, node->weight)) return 0;
    }
    return max_k;
}

void add_along_path(Node* n, int64_t k) {
    for (; n; n = n->parent) n->weight += k;
}

}  // namespace vorek::detail
