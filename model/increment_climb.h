// increment_weight written for the hot paths: the same steps on every node,
// in the same order, with the same cells, but each node's neighbours loaded
// once and the cell moves that cancel out left out.
//
// Why it is exact.  increment_weight does, for each node n from the start
// to the root: (1) if n->next has n's weight, exchange n with its block's
// last node h; (2) leave the block: hand its cell to n->prev when that has
// n's weight, else release the cell; (3) add the amount; (4) fail when
// n->next is now lighter; (5) join n->next's block when that has n's new
// weight, else take a cell and name n in it.  Only the root has no next, so
// it joins no block and never moves, and a node without prev is alone in
// its block.  A node can share its block with the child below it on the
// path, when that child has just reached its weight; the tests below read
// the weights as they stand, so they see that case as increment_weight does.  Step (1)
// makes the writes of increment_weight's exchange (move_to_block_end).  For
// steps (2) and (5) there are four cases:
//  - alone, joins none: (2) pushes n's cell on the free list and (5) pops
//    that same cell (last in, first out) and names n in it, which it already
//    named (a block's cell names its last node, here n itself): no change.
//  - alone, joins: the cell is released and n takes n->next's cell.
//  - not alone, joins none: the cell goes to n->prev; n takes a cell.
//  - not alone, joins: the cell goes to n->prev; n takes n->next's cell.
// Step (4) is tested before anything of n changes; a node that would fail
// is handed to increment_weight, which from that node on does what it
// would have done from the start, and records the fault.  Tests:
// tests/model/climb_test.cpp, and update_test.cpp for whole streams.
//
// Shortcuts here: proof / reference form / test
//   increment_climb: "Why it is exact" above / increment_weight (increment.cpp)
//     / tests/model/climb_test.cpp, update_test.cpp
//   move_to_block_end_inline: its comment / swap_subtrees and
//     exchange_list_positions / Climb.MoveToBlockEndIsTheExchange
//   settle_first, settle_moved (selects): their comments / settle
//     / Climb.ClimbsFirstSettleMatchesIncrement
//   Counted, climb_balanced: increment_climb's comment / the climb that tests
//     each node for the root / Climb.CountedClimbsAreTheClimbs
//   settle_without_branches: its comment / either settle
//     / Climb.ClimbsChooseTheirSettleByTheInput
#pragma once

#include <cstddef>

#include "common/compiler.h"
#include "model/child_order.h"
#include "model/code_table.h"
#include "model/model.h"

namespace vorek::detail {

// Step (1) of increment_weight for n, whose next has n's weight: the
// exchange with its block's last node h, in the tree and in the list.
// These are swap_subtrees(m, h, n) and exchange_list_positions(h, n) with
// the same writes, written for the hot path.  Which child a node is
// depends on the data alone, so each parent's link is set without a
// branch; the link of n's parent is chosen after the write to h's parent,
// as swap_subtrees tests it, which is what makes siblings come out h left,
// n right.  In the list, h lies beyond n in the next direction (n's next
// has n's weight), and h has a parent, so it is not the root and has a
// next.  The exchange writes, in this order: nn->prev = h and hp->next = n
// (n's next and h's prev), then the new neighbours of h and n and their
// outer neighbours (np is neither h nor n, so np->next may come between).
// When h is n's next, the first two writes land in h and n themselves and
// the later ones overwrite them: the result is np, h, n, hn, as
// exchange_list_positions makes it.  Returns false at a fault.
// Test: Climb.MoveToBlockEndIsTheExchange.
//
// `parent` and `next` are set to n's parent and next as the exchange
// leaves them, hpar and hn, so that the climb goes on without loading
// them back from the stores just made, a wait on the chain from node to
// node.  The child-order passes between the two writes change left and
// right links only, never a parent, and the list's links are written after
// them, n->next = hn last of n's; nothing after the exchange changes either
// before the climb reads them.
//
// `LeafEnd`: h, when a leaf, is told from the path's start by its place
// (note_block_end_exchange), as the climbs do.  swap_subtrees and the
// first step below a first occurrence's top keep the mark: with the
// place in every exchange, the 256 byte values once took 43,000
// instructions more, for nothing.
template <bool LeafEnd = false>
VOREK_HOT_INLINE bool move_to_block_end_inline(CodeModel& m, Node* n, Node*& parent, Node*& next) {
    Node* h = links(n).head->node;
    ++m.tree_changes;
    if (LeafEnd)
        note_block_end_exchange(m, h, n);
    else
        note_subtree_exchange_inline(m, h, n);
    Node* hpar = h->parent;
    Node* npar = n->parent;
    const bool keep_table = m.keep_table;
    *child_link(hpar, ptrdiff_t{links(hpar).left != h}) = n;
    *child_link(npar, ptrdiff_t{links(npar).left != n}) = h;
    h->parent = npar;
    n->parent = hpar;
    if (keep_table) table_exchanged(m, h, n);
    if (!order_children_inline<true, true>(m, hpar) || !order_children_inline(m, npar)) return false;

    Node* np = n->prev;
    Node* nn = n->next;
    Node* hp = h->prev;
    Node* hn = h->next;
    nn->prev = h;
    hp->next = n;
    h->prev = np;
    h->next = nn == h ? n : nn;
    n->prev = hp == n ? h : hp;
    if (np) np->next = h;
    n->next = hn;
    hn->prev = n;
    parent = hpar;
    next = hn;
    return true;
}

template <bool LeafEnd = false>
VOREK_HOT_INLINE bool move_to_block_end_inline(CodeModel& m, Node* n) {
    Node* parent;
    Node* next;
    return move_to_block_end_inline<LeafEnd>(m, n, parent, next);
}

// The same, with `LeafEnd`, out of line: the climb takes it inline only
// for its first node, where nearly all moves are (a leaf shares its weight
// far more often than an internal node), and calls it above.
bool move_to_block_end(CodeModel& m, Node* n);

// Steps (2) to (5) for n, already at the end of its block, whose weight
// was w and whose next is nx, `room` heavier than w.  Returns false at a
// fault.  `Moved`: n has just moved to the end of its block, and so is not
// alone in it: it took the place of the block's last node h, beyond n, and
// the node before that place is h itself (when h was n's next) or another
// node of the block, of weight w either way.  `HasPrev`: n is known to
// have a prev (alone_in_block).
template <int64_t Amount, bool Moved = false, bool HasPrev = false>
inline bool settle(CodeModel& m, Node* n, Node* nx, int64_t w, int64_t room) {
    if (room < Amount) {  // the order check fails: increment_weight reports it
        increment_weight(m, n, static_cast<int32_t>(Amount));
        return false;
    }
    Node* pv = n->prev;
    const bool alone = !Moved && alone_in_block<HasPrev>(n, w);
    const bool joins = room == Amount;
    n->weight = w + Amount;
    if (alone) {
        if (joins) {
            release_head_cell(m, links(n).head);
            links(n).head = links(nx).head;
        }
    } else {
        links(n).head->node = pv;
        if (joins) {
            links(n).head = links(nx).head;
        } else {
            // Only a cell from the pool can fail; one from the free list
            // needs no fault test.
            const bool from_pool = m.free_cells == nullptr;
            HeadCell* cell = alloc_head_cell(m);
            links(n).head = cell;
            cell->node = n;
            if (from_pool) return !failed(m.fault);
        }
    }
    return true;
}

// a when c, else b, without a branch: the compiler makes a branch of a
// choice between two pointers that are then written through, and the
// choices below follow the data.  On x86-64 one conditional move, else a
// mask.
template <typename T>
VOREK_HOT_INLINE T* pick(bool c, T* a, T* b) {
#if defined(__GNUC__) && defined(__x86_64__)
    __asm__("test %2, %2\n\tcmovne %1, %0" : "+r"(b) : "r"(a), "r"(c) : "cc");
    return b;
#else
    const uintptr_t x = reinterpret_cast<uintptr_t>(a);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return reinterpret_cast<T*>(y ^ ((x ^ y) & (uintptr_t{0} - c)));
#endif
}

// settle() for the first node of a climb, which has not moved, with its
// four cases told apart by selects rather than branches: at the first
// node, most often a leaf, they follow the data, and a branch there is
// often mispredicted on incompressible input.  The case decides only which
// cell each write goes to and what it writes; a write that the case does
// not make goes to `scratch`, a cell of this call that nothing reads.  The
// writes, case by case, are those of settle():
//  - alone, joins: n's cell is pushed on the free list (its next_free is
//    the old top, the top is the cell) and n takes nx's cell.
//  - alone, joins none: only the weight changes; n keeps its cell.
//  - not alone, joins: n's cell names pv; n takes nx's cell.
//  - not alone, joins none: n's cell names pv; n takes the top of the free
//    list, which is popped (its next_free read before it names n) and
//    names n.
// With no prev n is alone, as settle() says; nx, heavier than n here
// (room >= Amount > 0), stands in for it as a node of another weight.  The
// last case with an empty free list takes a pool cell, which can fail; an
// empty free list, which comes only while the cells in use are as many as
// ever taken from the pool, is handed to settle() before anything changes,
// whatever the case, so that the top can be read without a test.  Test:
// Climb.ClimbsFirstSettleMatchesIncrement (and settle_moved's below).
template <int64_t Amount>
VOREK_HOT_INLINE bool settle_first(CodeModel& m, Node* n, Node* nx, int64_t w, int64_t room) {
    if (room < Amount) {  // the order check fails: increment_weight reports it
        increment_weight(m, n, static_cast<int32_t>(Amount));
        return false;
    }
    Node* pv = n->prev;
    const Node* other = pick<const Node>(pv != nullptr, pv, nx);
    const bool alone = other->weight != w;
    const bool joins = room == Amount;
    const bool releases = alone & joins;
    const bool takes = !alone & !joins;
    HeadCell* cell = links(n).head;
    HeadCell* top = m.free_cells;
    if (!top) return settle<Amount>(m, n, nx, w, room);
    HeadCell scratch;
    HeadCell* const popped = top;
    HeadCell* below_top = top->next_free;
    HeadCell* next_cell = links(nx).head;
    n->weight = w + Amount;
    pick(releases, cell, &scratch)->next_free = top;
    pick(alone, &scratch, cell)->node = pv;
    pick(takes, popped, &scratch)->node = n;
    m.free_cells = pick(releases, cell, pick(takes, below_top, top));
    links(n).head = pick(joins, next_cell, pick(takes, popped, cell));
    return true;
}

// settle<Amount, true>() for the first node that moves, with selects
// rather than branches, for the same reason as settle_first: on
// incompressible input whether it joins the next block follows the data.
// Having moved, n is not alone: its cell names pv, the new last node of the
// old block, and n takes nx's cell when it joins, else the top of the free
// list, which then names n (an empty free list goes to settle()).
template <int64_t Amount>
VOREK_HOT_INLINE bool settle_moved(CodeModel& m, Node* n, Node* nx, int64_t w, int64_t room) {
    HeadCell* top = m.free_cells;
    if (room < Amount || !top) return settle<Amount, true>(m, n, nx, w, room);
    const bool joins = room == Amount;
    HeadCell scratch;
    HeadCell* below_top = top->next_free;
    HeadCell* next_cell = links(nx).head;
    n->weight = w + Amount;
    links(n).head->node = n->prev;
    pick(joins, &scratch, top)->node = n;
    m.free_cells = pick(joins, top, below_top);
    links(n).head = pick(joins, next_cell, top);
    return true;
}

// Whether the climbs of the next window of bytes settle their first node
// by settle_first, from the changes of the tree in a window of
// `window_bytes` just done: at least one every 16 bytes.  Random data makes
// about 1 in 4, files already compressed 1 in 7, text and binaries 1 in 60
// or fewer, and only where the tree changes often does a branch on the
// settle miss often enough to cost more than going without.
inline bool settle_without_branches(uint64_t tree_changes, uint32_t window_bytes) {
    return tree_changes * 16 >= window_bytes;
}

// One node of the climb, at the end of its block.  The common case, a node
// alone in its block whose next stays heavier, only gains weight.  False at
// a fault.
// `Internal`: n is an internal node, which always has a prev, since the
// first node of the list is a leaf.
template <int64_t Amount, bool Internal = false>
inline bool climb_step(CodeModel& m, Node* n, Node* nx, int64_t w, int64_t room) {
    if (room > Amount && alone_in_block<Internal>(n, w)) {
        n->weight = w + Amount;
        return true;
    }
    return settle<Amount, false, Internal>(m, n, nx, w, room);
}

// climb_step's common case for an internal node n of weight w: alone in
// its block, with its next nx heavier than w + Amount, it only gains
// weight.  Tests nx against the raised weight, which is then stored.
template <int64_t Amount>
VOREK_HOT_INLINE bool only_gains(Node* n, const Node* nx, int64_t w) {
    const int64_t raised = w + Amount;
    if (!(nx->weight > raised && alone_in_block<true>(n, w))) return false;
    n->weight = raised;
    return true;
}

// Where the tree changes at many bytes, as on random data, it is in
// balance: every leaf lies 8 edges below the root (a byte's code word has
// 8 bits).  The counted climb from such a leaf's parent then passes 7
// internal nodes and ends at the root, and unrolled it needs no count:
// climb_balanced takes n, the leaf's parent, up through those nodes while
// each only gains weight, and returns how many of them are left from the
// node where it stops, none when it reached the root.
constexpr size_t kBalancedDepth = 8;

template <int64_t Amount, typename Visit>
VOREK_HOT_INLINE size_t climb_balanced(Node*& n, Visit& visit) {
#pragma GCC unroll 8
    for (size_t left = kBalancedDepth - 1; left != 0; --left) {
        // A node that does more is visited by the counted loop, which takes it up.
        Node* const p = n->parent;
        if (!VOREK_LIKELY(only_gains<Amount>(n, n->next, n->weight))) return left;
        visit(n, p);
        n = p;
    }
    return 0;
}

// The root's step, the climb's last: it joins no block, and it shares its
// block only with a child that has just reached its weight.  Only the cell
// it takes then can fail here.
template <int64_t Amount>
VOREK_HOT_INLINE bool root_step(CodeModel& m, Node* n) {
    if (!alone_in_block<true>(n, n->weight)) {
        links(n).head->node = n->prev;
        links(n).head = alloc_head_cell(m);
        links(n).head->node = n;
        n->weight += Amount;
        return !failed(m.fault);
    }
    n->weight += Amount;
    return true;
}

// The climb from n, an internal node, to the root, after the climb's first
// move, where any node may move again.
template <int64_t Amount>
VOREK_HOT_INLINE bool climb_on(CodeModel& m, Node* n) {
    Node* nx;
    for (; (nx = n->next); n = n->parent) {
        const int64_t w = n->weight;
        if (VOREK_LIKELY(only_gains<Amount>(n, nx, w))) continue;
        const int64_t room = nx->weight - w;
        if (room == 0) {
            if (!move_to_block_end(m, n)) return false;
            nx = n->next;
            if (!settle<Amount, true>(m, n, nx, w, nx->weight - w)) return false;
        } else if (!settle<Amount, false, true>(m, n, nx, w, room)) {
            return false;
        }
    }
    return root_step<Amount>(m, n);
}

// increment_weight(m, n, Amount), exactly.  `visit(node, parent)` is called
// for each node below the root before any link of the tree has changed, in
// climbing order, up to and including the first node that moves; for that
// node `rest(node)` follows, with every link still as it was, and visit is
// not called again.  Returns false at a fault.
//
// Each loop tests the common case first, a node that only gains weight
// (climb_step's first test; room > Amount is nx->weight > w + Amount, and
// that sum is the weight stored), and only then tells a node that moves
// (room 0) from one that settles.  visit reads links only, so it may come before
// the weight's store.  After the first move every node is a parent, so
// internal, and the climb goes on with the exchanges.  The loops stop at
// the node without next, the root, where increment_weight stops at the
// node without parent: the root is heavier than any other node (each leaf
// weighs at least 1), so it is last in the list, and every other node has
// a next.  So the parent is loaded only to go on.
//
// With `Counted`, n is a leaf `depth` >= 1 edges below the root, and the
// loop up to the first move counts the nodes it passes instead of testing
// each for a next (fused_climb_counted says why).  With `BranchFree`, the
// first node settles by settle_first, without branches: where the tree
// changes at many bytes, as on random data, its four cases and the common
// one alike follow the data, and a branch on them is often mispredicted;
// elsewhere the common case is the rule, and the branch is cheaper.  There
// the tree is in balance, so with `Counted` as well a leaf at depth 8
// climbs unrolled first (climb_balanced), and the last node of a first
// node's block is most often a leaf, told by its place
// (move_to_block_end_inline's `LeafEnd`).  `MovedBranchFree` does the same
// for a first node that moves (settle_moved), by default where the first
// settle does.  The encoder's climb that
// collects the code word keeps the branch there: on incompressible input
// the selects cost it 8 instructions a byte, where that climb already has
// the most.
template <int64_t Amount, bool Counted = false, bool BranchFree = false, bool MovedBranchFree = BranchFree,
          typename Visit, typename Rest>
VOREK_HOT_INLINE bool increment_climb(CodeModel& m, Node* n, Visit visit, Rest rest, size_t depth = 0) {
    Node* nx;
    // Up to the first node that moves.  Every node after the first is a
    // parent, so internal.
    bool moved = false;
    if ((nx = n->next)) {
        visit(n, n->parent);
        const int64_t w = n->weight;
        const int64_t room = nx->weight - w;
        if (room == 0) {
            moved = true;
        } else {
            if (BranchFree ? !settle_first<Amount>(m, n, nx, w, room) : !climb_step<Amount>(m, n, nx, w, room))
                return false;
            n = n->parent;
        }
    }
    if (!moved) {
        // Counted: depth - 1 nodes between the leaf and the root; at the
        // root, nx is its missing next.  The loop counts before each node,
        // so where a balanced climb stops with k nodes left it has k + 1.
        size_t left = depth;
        const bool balanced = Counted && BranchFree && depth == kBalancedDepth;
        if (balanced) left = climb_balanced<Amount>(n, visit) + 1;
        if (balanced && left == 1) {
            nx = nullptr;  // at the root
        } else {
            for (;; n = n->parent) {
                if (Counted) {
                    if (--left == 0) {
                        nx = nullptr;
                        break;
                    }
                    nx = n->next;
                } else if (!(nx = n->next)) {
                    break;
                }
                visit(n, n->parent);
                const int64_t w = n->weight;
                if (VOREK_LIKELY(only_gains<Amount>(n, nx, w))) continue;
                const int64_t room = nx->weight - w;
                if (room == 0) break;
                if (!settle<Amount, false, true>(m, n, nx, w, room)) return false;
            }
        }
    }
    if (!nx) return root_step<Amount>(m, n);
    rest(n);
    // From there on, with the exchanges; n (the first node, perhaps a
    // leaf) moves now.
    const int64_t w = n->weight;
    Node* up;
    if (!move_to_block_end_inline<BranchFree>(m, n, up, nx)) return false;
    if (MovedBranchFree ? !settle_moved<Amount>(m, n, nx, w, nx->weight - w)
                        : !settle<Amount, true>(m, n, nx, w, nx->weight - w))
        return false;
    return climb_on<Amount>(m, up);  // settle changes weights and cells, not links
}

template <int64_t Amount>
VOREK_HOT_INLINE bool increment_climb(CodeModel& m, Node* n) {
    auto nothing = [](const Node*, const Node*) {};
    auto none = [](const Node*) {};
    return increment_climb<Amount>(m, n, nothing, none);
}

// Two increment_climb<kSeenIncrement>(m, n), the second only after a first without
// fault; not inline: where the fused test of a repeated byte fails, which
// is rare, the inner loops need not hold a climb of their own.
bool increment_twice_seen(CodeModel& m, Node* n);

}  // namespace vorek::detail
