// Fused increments: `Rounds` consecutive calls increment_weight(leaf, Amount)
// collapse into one climb that adds Rounds*Amount to every node on the path,
// when the climb shows that none of those calls would exchange a node, fail
// the order check or move a node between blocks.
//
// Why the test is exact.  Take node n of weight w on the path, with list
// neighbours nx = n->next and pv = n->prev.  nx is never a path node below n
// (those are lighter), and it is on the path only as n's parent, which each
// round reaches after n.  So in round r, n weighs w + (r-1)*Amount, and nx
// weighs wx + (r-1)*Amount if it is the parent and wx otherwise:
//  - n is the last node of its block and joins no block iff nx's weight
//    differs from n's before and after n's increase; the order check holds
//    iff nx is not lighter than n's new weight.  Over all rounds that is
//    wx > w + Amount for the parent and wx > w + Rounds*Amount otherwise.
//  - n is alone in its block before its increase iff pv's weight differs
//    from n's.  pv is lighter than n or equal; off the path it keeps its
//    weight, so pv->weight != w suffices.  On the path pv can only be n's
//    child, which by its own test stays lighter than n in every round.
// When every node passes, each call releases each node's cell and takes it
// straight back from the free list, so the cells, the list and the tree are
// exactly as the calls would leave them, and only the weights change.
//
// Shortcuts here: proof / reference form / test
//   fused_climb: "Why the test is exact" above / Rounds calls of
//     increment_weight / FusedClimb.* (tests/model/fused_climb_test.cpp)
//   LeafHasPrev: fused_climb's comment / the tested prev
//     / FirstOccurrence.SeenLeafIsNeverFirstWhileValuesAreUnseen
//   unit_steps, add_up_to: the runs' comment (below) / increments of 1 one by
//     one (reference/update.cpp) / tests/model/update_test.cpp
#pragma once

#include "model/increment_climb.h"
#include "model/model.h"

namespace vorek::detail {

// The order test above for a node of weight w whose next is nx and whose
// parent is p: nx->weight > w + Amount when nx is p, else > w + total.
// Amount <= total, so room beyond total passes either way, and only below
// that does it matter whether nx is the parent; a next that is the parent
// with room between the two is rare, so the common case is one comparison
// and a branch rather than a choice of the limit on every node.
template <int64_t Amount, int Rounds>
VOREK_HOT_INLINE bool fused_room(const Node* nx, const Node* p, int64_t w) {
    constexpr int64_t total = Amount * Rounds;
    const int64_t x = nx->weight;
    if (VOREK_LIKELY(x > w + total)) return true;
    return nx == p && x > w + Amount;
}

// The test above for n, a node below the root and above the leaf (so
// with a prev), whose parent is p.
template <int64_t Amount, int Rounds>
VOREK_HOT_INLINE bool fused_passes(const Node* n, const Node* p) {
    const int64_t w = n->weight;
    return fused_room<Amount, Rounds>(n->next, p, w) && alone_in_block<true>(n, w);
}

// Takes back what the climb added, from the leaf up to the node that
// failed, which gained nothing, and returns that node.
template <int64_t Amount, int Rounds>
inline Node* fused_undo(Node* leaf, Node* failed_at) {
    for (Node* n = leaf; n != failed_at; n = n->parent) n->weight -= Amount * Rounds;
    return failed_at;
}

// The leaf's own test and raise, for both climbs below; `parent` is its
// parent.  False where it fails, with nothing changed.
template <int64_t Amount, int Rounds, bool LeafHasPrev, typename Visit>
VOREK_HOT_INLINE bool fused_leaf(Node* leaf, Node* parent, Visit& visit) {
    const Node* nx = leaf->next;
    const int64_t w = leaf->weight;
    if (!fused_room<Amount, Rounds>(nx, parent, w) || !alone_in_block<LeafHasPrev>(leaf, w)) return false;
    leaf->weight = w + Amount * Rounds;
    visit(leaf, parent);
    return true;
}

// The fused increment of `Rounds` x `Amount` from `leaf`, the test above
// written for the hot path.  Only the root has no next, only the first node
// of the list (a leaf) has no prev, and the root, alone and last, always
// passes.  Each node's weight is raised as soon as it passes, so a prev
// that is the child on the path shows its new weight.  That only makes the
// test stricter: the child's old weight is below its parent's (the sibling
// weighs at least 1), so the test read with it never fails there, and with
// the new one it fails when the two are equal, which hands the byte to the
// calls one by one, exact whatever this test says.  No other node that a
// test reads has been raised: the raised nodes, those below on the path,
// are lighter than the node, so all lie before it in the list and none is
// its next; and all but the child are lighter than the child, so lie
// before it, while the prev is the child or lies after it.  Calls
// visit(node, parent) for every node below the root that passed.  Returns
// none on success; otherwise the node that failed, with every weight as it
// was.  Test: tests/model/fused_climb_test.cpp.
//
// `LeafHasPrev`: the leaf is known not to be first in the list, so its prev
// is read without a test.  That holds for the leaf of a byte seen before
// while some value is still unseen: the first node of the list weighs
// least, and an unseen leaf weighs less than any seen one.  A seen leaf
// reached at least kRampEnd in its first occurrence's ramp and gained
// kSeenIncrement after it, so weighs at least 1024, and weights never fall.
// An unseen leaf starts at 1 and gains weight only in a top-up, 1 at a
// time, as the first node of the list, so from no more than the leaf of the
// byte that occurs, which the top-up does not raise: after k first
// occurrences an unseen leaf weighs at most 512 + k, as that leaf's ramp
// ends at 512 or at its own weight, at most 512 + k - 1.  While a value is
// unseen k is at most 255, and 767 is below 1024.
//
// `Counted`: the leaf lies `depth` >= 1 edges below the root, and has a
// prev; the climb counts the nodes it passes rather than comparing each
// with the root.  The count is ready at once, while the comparison waits
// for the chain of parent loads, so where the depth varies from byte to
// byte the end of the loop is mispredicted early, and what follows it in
// the program can start while the climb's loads are still under way.
// Without it the climb goes two nodes a round, so that node and parent
// trade no registers.
template <int64_t Amount, int Rounds, bool LeafHasPrev = false, bool Counted = false, typename Visit>
inline Node* fused_climb(CodeModel& m, Node* leaf, Visit visit, size_t depth = 0) {
    constexpr int64_t total = Amount * Rounds;
    Node* node = leaf->parent;
    if (!fused_leaf<Amount, Rounds, LeafHasPrev || Counted>(leaf, node, visit)) return leaf;
    if (Counted) {
        // depth - 1 nodes between the leaf and the root.
        for (size_t left = depth - 1; left != 0; --left) {
            Node* p = node->parent;
            if (!fused_passes<Amount, Rounds>(node, p)) return fused_undo<Amount, Rounds>(leaf, node);
            node->weight += total;
            visit(node, p);
            node = p;
        }
        node->weight += total;  // the root
        return nullptr;
    }
    Node* const root = m.root;
    for (;;) {
        if (node == root) break;
        Node* p = node->parent;
        if (!fused_passes<Amount, Rounds>(node, p)) return fused_undo<Amount, Rounds>(leaf, node);
        node->weight += total;
        visit(node, p);
        if (p == root) break;
        node = p->parent;
        if (!fused_passes<Amount, Rounds>(p, node)) return fused_undo<Amount, Rounds>(leaf, p);
        p->weight += total;
        visit(p, node);
    }
    root->weight += total;
    return nullptr;
}

// Runs of increments of 1 that move nothing, the first occurrences' ramp
// and top-up: the test above for k calls increment_weight(n, 1), node by
// node, with n's prev any node.  With amount 1 the limit of a node whose
// next is off the path is k itself, which gives the room next->weight -
// weight - 1.  Test: tests/model/first_occurrence_test.cpp, against the
// reference form.
constexpr int64_t kNoLimit = INT64_MAX;

// The largest k <= max_k for which k increments of 1 from n pass the test
// at every node from n up to `stop`, stop excluded (none: up to the root,
// included); 0 when even one would not.  A node passes for none where it
// shares its block with another node than its child on the path; for any
// number where its next is its parent, heavier by more than 1, or where it
// has no next (the root, whose parent is none as well), and for none where
// that parent is not heavier by more; else for its room to its next less 1.
// `Watch`: where the climb meets `watch`, k is also kept to at most
// watch_room.
template <bool Watch = false>
inline int64_t unit_steps(const Node* n, const Node* stop, int64_t max_k, const Node* watch = nullptr,
                          int64_t watch_room = 0) {
    const Node* child = nullptr;
    for (const Node* node = n; node != stop; child = node, node = node->parent) {
        if (Watch && node == watch && watch_room < max_k) max_k = watch_room;
        const Node* nx = node->next;
        if (nx == node->parent) {
            if (nx && nx->weight <= node->weight + 1) return 0;
        } else if (nx->weight - node->weight - 1 < max_k) {
            max_k = nx->weight - node->weight - 1;
            if (max_k <= 0) return 0;
        }
        if (node->prev != child && !alone_in_block(node, node->weight)) return 0;
    }
    return max_k;
}

// Adds k to the weight of n and of its ancestors up to `last`, included.
inline void add_up_to(Node* n, const Node* last, int64_t k) {
    for (; n != last; n = n->parent) n->weight += k;
    n->weight += k;
}

// First occurrence of b, with runs of moveless increments added at once.
void update_first_occurrence(CodeModel& m, int32_t b);

// What the caller knows of the values seen, so that unseen_count goes
// untested: `all` have been seen, which stays so (a value once seen is
// never unseen again); `some_unseen`, as the decoder's runs know until the
// first occurrence that leaves none, after which they end; or `unknown`.
enum class Seen { unknown, some_unseen, all };

// update_symbol for the inner loops, from b's leaf (leaf_of[b]), with
// `first()` in place of update_first_occurrence(m, b) for a first
// occurrence.  Once every value is seen, one increment: the climb takes
// the moveless nodes as cheaply as the fused test would.  `Counted`: the
// leaf lies `depth` edges below the root, and the climbs count
// (increment_climb.h); `BranchFree`: the first settle without branches.
// Returns false at a fault, which only increment_weight can meet.
template <bool Counted = false, Seen Known = Seen::unknown, bool BranchFree = false, typename First>
VOREK_HOT_INLINE bool update_symbol_inline(CodeModel& m, Node* leaf, int32_t b, size_t depth, First first) {
    auto nothing = [](const Node*, const Node*) {};
    auto none = [](const Node*) {};
    if (Known == Seen::all || (Known == Seen::unknown && m.unseen_count == 0))
        return increment_climb<kAllSeenIncrement, Counted, BranchFree>(m, leaf, nothing, none, depth);
    if (m.seen[b]) {
        if (!fused_climb<kSeenIncrement, 2, true, Counted>(m, leaf, nothing, depth)) return true;
        return increment_twice_seen(m, leaf);
    }
    first();
    return !failed(m.fault);
}

VOREK_HOT_INLINE bool update_symbol_inline(CodeModel& m, int32_t b) {
    return update_symbol_inline(m, m.leaf_of[b], b, 0, [&m, b] { update_first_occurrence(m, b); });
}

}  // namespace vorek::detail
