// Weight increment with FGK-style restructuring: before each node's increase
// the node moves to the end of its block, in the tree and in the list, so the
// list stays ordered by weight.
#include "model/child_order.h"
#include "model/code_table.h"
#include "model/increment_climb.h"
#include "model/model.h"

namespace vorek::detail {

void increment_weight(CodeModel& m, Node* n, int32_t amount) {
    // The recursion toward the root, written as a loop.
    while (n) {
        // Move to the end of the block.  The block's cell keeps naming h,
        // which now stands where n stood.
        if (n->next && n->next->weight == n->weight) {
            Node* h = links(n).head->node;
            swap_subtrees(m, h, n);
            if (failed(m.fault)) return;
            exchange_list_positions(h, n);
        }
        // Leave the old block.
        if (!alone_in_block(n, n->weight))
            links(n).head->node = n->prev;
        else
            release_head_cell(m, links(n).head);

        n->weight += static_cast<int64_t>(amount);

        if (n->next && n->weight > n->next->weight) {
            fault_order(m.fault, static_cast<uint32_t>(n->next->weight), static_cast<uint32_t>(n->weight),
                        static_cast<uint32_t>(amount));
            return;
        }
        // Join the next block or open one.
        if (n->next && n->next->weight == n->weight) {
            links(n).head = links(n->next).head;
        } else {
            links(n).head = alloc_head_cell(m);
            links(n).head->node = n;
            if (failed(m.fault)) return;
        }
        n = n->parent;
    }
}

bool move_to_block_end(CodeModel& m, Node* n) { return move_to_block_end_inline<true>(m, n); }

bool increment_twice_seen(CodeModel& m, Node* n) {
    return increment_climb<kSeenIncrement>(m, n) && increment_climb<kSeenIncrement>(m, n);
}

// The order of the steps matters when a and b are siblings: a ends as the
// left child and b as the right one, whatever their arrangement before.
void swap_subtrees(CodeModel& m, Node* a, Node* b) {
    ++m.tree_changes;
    note_subtree_exchange_inline(m, a, b);
    Node* ap = a->parent;
    Node* bp = b->parent;
    const bool keep_table = m.keep_table;
    if (links(ap).left == a)
        links(ap).left = b;
    else
        links(ap).right = b;
    if (links(bp).left == b)
        links(bp).left = a;
    else
        links(bp).right = a;
    a->parent = bp;
    b->parent = ap;
    if (keep_table) table_exchanged(m, a, b);
    order_children_inline(m, ap);
    if (failed(m.fault)) return;
    order_children_inline(m, bp);
}

void exchange_list_positions(Node* a, Node* b) {
    if (a == b) return;
    if (b->next == a) {
        Node* t = a;
        a = b;
        b = t;
    }
    if (a->next == b) {  // neighbours: a, b  ->  b, a
        Node* before = a->prev;
        Node* after = b->next;
        if (before) before->next = b;
        b->prev = before;
        b->next = a;
        a->prev = b;
        a->next = after;
        if (after) after->prev = a;
        return;
    }
    Node* a_prev = a->prev;
    Node* a_next = a->next;
    Node* b_prev = b->prev;
    Node* b_next = b->next;
    a->prev = b_prev;
    a->next = b_next;
    b->prev = a_prev;
    b->next = a_next;
    if (a_prev) a_prev->next = b;
    if (a_next) a_next->prev = b;
    if (b_prev) b_prev->next = a;
    if (b_next) b_next->prev = a;
}

}  // namespace vorek::detail
