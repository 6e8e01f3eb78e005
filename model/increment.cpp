// Weight increment with FGK-style restructuring: before each node's increase
// the node moves to the end of its block, in the tree and in the list, so the
// list stays ordered by weight.
#include <cstddef>

#include "child_order.h"
#include "increment_climb.h"
#include "model.h"

void increment_weight(CodeModel& m, Node* n, int32_t amount) {
    // The recursion toward the root, written as a loop.
    while (n) {
        // Move to the end of the block.  The block's cell keeps naming h,
        // which now stands where n stood.
        if (n->next && n->next->weight == n->weight) {
            Node* h = n->head->node;
            swap_subtrees(m, h, n);
            if (failed(m.fault)) return;
            exchange_list_positions(h, n);
        }
        // Leave the old block.
        if (n->prev && n->prev->weight == n->weight)
            n->head->node = n->prev;
        else
            release_head_cell(m, n->head);

        n->weight += static_cast<int64_t>(amount);

        if (n->next && n->weight > n->next->weight) {
            fault_order(m.fault, static_cast<uint32_t>(n->next->weight), static_cast<uint32_t>(n->weight),
                        static_cast<uint32_t>(amount));
            return;
        }
        // Join the next block or open one.
        if (n->next && n->next->weight == n->weight) {
            n->head = n->next->head;
        } else {
            n->head = alloc_head_cell(m);
            n->head->node = n;
            if (failed(m.fault)) return;
        }
        n = n->parent;
    }
}

namespace {

// &p->left, or &p->right when `right`, by an offset rather than a choice:
// the compiler makes a branch of a choice between the two addresses.
static_assert(offsetof(Node, right) == offsetof(Node, left) + sizeof(Node*), "right follows left");
Node** child_link(Node* p, bool right) {
    return reinterpret_cast<Node**>(reinterpret_cast<char*>(p) + offsetof(Node, left) + sizeof(Node*) * right);
}

}  // namespace

// swap_subtrees(m, h, n) and exchange_list_positions(h, n) for h, the last
// node of n's block, with the same writes in the same order, written for
// the hot path.  Which child a node is depends on the data alone, so each
// parent's link is set without a branch; the link of n's parent is chosen
// after the write to h's parent, as swap_subtrees tests it, which is what
// makes siblings come out h left, n right.  In the list, h lies
// beyond n in the next direction (n's next has n's weight), and h has a
// parent, so it is not the root and has a next.  The exchange writes, in
// this order: nn->prev = h and hp->next = n (n's next and h's prev), then
// the new neighbours of h and n, then their outer neighbours.  When h is
// n's next, the first two writes land in h and n themselves and the
// second ones overwrite them: the result is np, h, n, hn, as
// exchange_list_positions makes it.  Returns false at a fault.
bool move_to_block_end(CodeModel& m, Node* n) {
    Node* h = n->head->node;
    ++m.tree_changes;
    note_subtree_exchange(m, h, n);
    Node* hpar = h->parent;
    Node* npar = n->parent;
    note_child_change(m, hpar);
    if (npar != hpar) note_child_change(m, npar);
    *child_link(hpar, hpar->left != h) = n;
    *child_link(npar, npar->left != n) = h;
    h->parent = npar;
    n->parent = hpar;
    order_children_inline(m, hpar);
    if (failed(m.fault)) return false;
    order_children_inline(m, npar);
    if (failed(m.fault)) return false;

    Node* np = n->prev;
    Node* nn = n->next;
    Node* hp = h->prev;
    Node* hn = h->next;
    nn->prev = h;
    hp->next = n;
    h->prev = np;
    h->next = nn == h ? n : nn;
    n->prev = hp == n ? h : hp;
    n->next = hn;
    if (np) np->next = h;
    hn->prev = n;
    return true;
}

bool increment_twice_512(CodeModel& m, Node* n) { return increment_climb<512>(m, n) && increment_climb<512>(m, n); }

// The order of the steps matters when a and b are siblings: a ends as the
// left child and b as the right one, whatever their arrangement before.
void swap_subtrees(CodeModel& m, Node* a, Node* b) {
    ++m.tree_changes;
    note_subtree_exchange(m, a, b);
    Node* ap = a->parent;
    Node* bp = b->parent;
    note_child_change(m, ap);
    if (bp != ap) note_child_change(m, bp);
    if (ap->left == a)
        ap->left = b;
    else
        ap->right = b;
    if (bp->left == b)
        bp->left = a;
    else
        bp->right = a;
    a->parent = bp;
    b->parent = ap;
    order_children(m, ap);
    if (failed(m.fault)) return;
    order_children(m, bp);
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
