// The update after every coded byte: how much weight the byte's leaf gains,
// in how many increments, and when list_start is brought back to the front.
//
// Shortcuts here: proof / reference form / test
//   the ramp's and the top-up's runs, the refresh told where it ends: the
//     comments of ramp and top_up / update_symbol_reference
//     (reference/update.cpp) / Update.UpdateMatchesReferenceFieldByField
//   the ramp held back above the unseen values' root, the climbs below it
//     and below the leaf's sibling in the top-up without the walk that tells
//     a block end below them: the comments of ramp and top_up /
//     update_symbol_reference / Update.FirstOccurrencesInManyOrdersMatchReference
//   the first byte of an input laid down at once: first_byte.cpp /
//     update_symbol_reference / FirstByte.EveryValueMatchesTheReference
#include <cstdint>

#include "model/climb_below.h"
#include "model/first_byte.h"
#include "model/fused_update.h"
#include "model/model.h"

namespace vorek::detail {

void refresh_list_start(CodeModel& m) {
    while (m.list_start->prev) m.list_start = m.list_start->prev;
}

namespace {

// The root of the subtree U of the unseen values, as the top-up's comment
// (below) shows it: the highest ancestor of the leaf, an unseen one, that
// weighs less than 1024, all of U being lighter and every node outside it
// heavier; none where that is the root.
Node* unseen_root(Node* leaf) {
    Node* u = leaf->parent;
    while (u->parent && u->parent->weight < kTopUpEnd) u = u->parent;
    return u->parent && u->weight < kTopUpEnd ? u : nullptr;
}

// Ramp: while the leaf weighs at most 511, increment_weight(leaf, 1), with
// runs of calls that would move nothing added at once, and where the nodes
// from some ancestor up pass for the rest of the ramp, the calls climbing
// only below it.
//
// That ancestor is U's root, u (the top-up's comment, (1)).  u and the
// nodes above pass for the rest of the ramp, the `left` calls: say u has
// gained g < 512 - w0 in it so far, so weighs 512 + g (it weighed 512) and
// left is 512 - w0 - g.  Every node outside U weighs at least 1024, so
// u's next does, and u is alone in its block (a node of its weight would
// lie in U, so below it): u's room less 1 is at least 511 - g >= left.  A
// seen leaf weighs a multiple of 1024 (1024 after its first occurrence,
// 1024 more at each repeat), so the ancestors of u weigh 512 + g plus a
// multiple of 1024, one weight each, and every other node outside U a
// multiple of 1024.  So each ancestor is alone in its block, and its next,
// unless its parent (heavier by 1024 and more), is at least 512 - g
// heavier: its room less 1 is at least left too.  And every node lighter
// than 1024 lies in U, so the block end of a node below u does, and the
// climbs need not walk to tell (climb_below's Enclosed).  Where there is
// no such u (U is the whole tree, as after model_init), the lowest
// ancestor that passes, with that walk.
void ramp(CodeModel& m, Node* leaf) {
    while (leaf->weight < kRampEnd) {
        const int64_t left = kRampEnd - leaf->weight;
        if (Node* u = unseen_root(leaf)) {
            if (!climb_run_below<true>(m, leaf, u, left)) return;
            continue;
        }
        if (Node* top = held_back_top(leaf, left)) {
            if (!climb_run_below(m, leaf, top, left)) return;
            continue;
        }
        int64_t k = unit_steps(leaf, nullptr, left);
        if (k > 0) {
            add_up_to(leaf, m.root, k);
        } else if (!increment_climb<1>(m, leaf)) {
            return;
        }
    }
}

// Top-up: while the leaf's parent weighs at most 1023, refresh list_start
// and raise the node it names by 1, unless that is the leaf.  A call that
// moves nothing leaves that node first in the list, so the next refresh
// names it again; runs of such calls are added at once, stopping where the
// leaf's parent, when on the climbed path, reaches 1024.
//
// Each refresh after the first is told where it ends instead
// of following prev there: it ends at the real first node, and that is
// known.  Say x, the first node, is raised by 1.  If x's next has x's
// weight w, x first trades places with h, the last node of its block, and h
// becomes first; otherwise x does not move in the list and stays first.
// The rest of the climb moves only x's ancestors and the last nodes of
// their blocks, all heavier than w (every parent outweighs its children),
// so none of them is the first node, and an exchange of two nodes that are
// not first leaves the first node first.  A run of moveless calls moves
// nothing.
//
// The leaf's sibling S and the nodes above pass for the calls that remain
// but the last ((4) below), so the calls climb only below S (climb_below.h)
// while x lies in its subtree: the next first node is x itself or the
// block end it traded places with, and climb_below lets x trade places
// only inside that subtree.  The leaf's parent is then one of the nodes
// held back, and its weight is read with what it is owed.
//
// Those climbs need not walk to tell whether a block end h lies below S:
// every node lighter than 512 does.
// (1) While values are unseen, their leaves are those of one subtree U and
// every node outside U weighs at least 1024: a seen leaf does
// (fused_update.h, LeafHasPrev), and every other node outside U has a seen
// leaf and one more below it.  After model_init U is the root.  In a first
// occurrence every node of U weighs less than 1024 up to the top-up's last
// increment (U weighs at most 512 before it, the ramp adds 512 - w0, w0
// the leaf's first weight, and the top-up ends when the leaf's parent, U's
// root by (2), weighs 1024), so an exchange, of two nodes of one weight,
// never takes a node out of U or into it; the ancestors of U only gain.
// (2) increment_weight keeps the list in order with every node's sibling
// beside it: model_init lays out siblings 2p+1 and 2p+2 side by side, an
// exchange trades two places of one weight in the list and the tree
// together, and a raise keeps the list in order.  After the ramp the leaf weighs 512 and U's other leaves
// together at most 512 - w0 < 512; were its parent P below U's root, P's
// sibling Q, in U, would weigh less than the leaf and P more, so the leaf
// would stand between the siblings Q and P in the list.  So P is U's root,
// and S holds the other unseen leaves: every node lighter than 512 lies in
// S, and the new U after the check is S.  (3) A repeat raises nodes of 1024
// and more and exchanges nodes of one weight, so U stays whole.  In the
// held run S weighs at most 511, so each node below it, and its block end,
// weighs less than 511.  (4) Say S weighs s, so the leaf's parent P weighs
// 512 + s and `watch_room - 1` calls remain but the last, 511 - s.  S is
// alone in its block (the other nodes of U are below it, or the leaf, or
// P), and its next is the leaf: its room less 1 is 511 - s.  P, U's root,
// is alone, and its next weighs at least 1024: the same room at least.
// P's ancestors weigh P's weight plus a multiple of 1024, each its own,
// and the other nodes outside U multiples of 1024 (the ramp's comment), so
// each is alone and its next, unless its parent, is at least 1024 - P's
// weight, 512 - s, heavier.  And x, the list's first node, is an unseen
// leaf other than the leaf, so lies in S.
// Test: Update.UpdateMatchesReferenceFieldByField.
//
// Returns the real first node when it is known after the last call, for
// the refresh that follows; none otherwise.
Node* top_up(CodeModel& m, Node* leaf) {
    Node* first = nullptr;  // the real first node, when known
    // While top is a node, `done` of the `run` increments that top passes
    // for are owed to its ancestors (climb_below.h).
    Node* top = nullptr;
    int64_t run = 0, done = 0;
    auto settle = [&] {
        if (top) add_up_to(top->parent, m.root, done);
        top = nullptr;
    };
    // The weight of the leaf's parent with what it is owed: while increments
    // are held back it is top's parent, and the leaf, outside top's
    // subtree, does not move.
    for (int64_t owed_weight; (owed_weight = leaf->parent->weight + (top ? done : 0)) < kTopUpEnd;) {
        if (first)
            m.list_start = first;
        else
            refresh_list_start(m);
        Node* x = m.list_start;
        if (x == leaf) break;
        const int64_t watch_room = kTopUpEnd - owed_weight;
        if (top && done == run) settle();
        // All but the last call, at which the parent reaches 1024 and joins
        // the block there, can be held back.
        if (!top && watch_room > 1) {
            Node* p = leaf->parent;
            top = links(p).left == leaf ? links(p).right : links(p).left;
            run = watch_room - 1;
            done = 0;
        }
        if (top) {
            // For x below top whose next has x's weight, unit_steps
            // gives 0 at x (next its parent: not heavier by more than 1;
            // any other next: a room of -1), so it is not asked.
            const bool shares = x != top && x->next->weight == x->weight;
            int64_t k = shares ? 0 : unit_steps(x, top, run - done);
            if (k > 0) {
                add_up_to(x, top, k);
                done += k;
                first = x;
            } else {
                first = x->next->weight == x->weight ? links(x).head->node : x;
                // Where the path would leave top's subtree, what is owed is
                // added and the full climb finishes the increment.
                if (Node* rest = climb_below<true>(m, x, top)) {
                    settle();
                    if (!increment_climb<1>(m, rest)) return nullptr;
                } else if (failed(m.fault)) {
                    return nullptr;
                } else {
                    ++done;
                }
            }
            continue;
        }
        int64_t k = unit_steps<true>(x, nullptr, kNoLimit, leaf->parent, watch_room);
        if (k > 0) {
            add_up_to(x, m.root, k);
            first = x;
        } else {
            first = x->next->weight == x->weight ? links(x).head->node : x;
            if (!increment_climb<1>(m, x)) return nullptr;
        }
    }
    settle();
    return first;
}

// First occurrence.  Ramp the leaf to 512, then raise the lightest nodes
// until the leaf's parent weighs 1024: the leaf at 512 beside the subtree of
// the unseen values, also at 512.
void first_occurrence(CodeModel& m, int32_t b) {
#ifdef VOREK_TEST_FAULTS
    if (forced_fault(m, b)) return;
#endif
    if (model_untouched(m)) return lay_down_first_byte(m, b);
    Node* leaf = m.leaf_of[b];
    ramp(m, leaf);
    if (failed(m.fault)) return;
    Node* first = top_up(m, leaf);
    if (failed(m.fault)) return;
    if (first)
        m.list_start = first;
    else
        refresh_list_start(m);
    --m.unseen_count;
    // The last unseen value fails this shape test by construction.
    bool shaped = leaf->weight >= kRampEnd && leaf->parent->weight == kTopUpEnd;
    if (!shaped && m.unseen_count != 0) return set_fault(m.fault, VOREK_E_SHAPE, " magor error \n");
    m.seen[b] = 1;
    if (fused_climb<kSeenIncrement, 1>(m, leaf, [](const Node*, const Node*) {}))
        increment_climb<kSeenIncrement>(m, leaf);
}

}  // namespace

void update_first_occurrence(CodeModel& m, int32_t b) { first_occurrence(m, b); }

void update_symbol(CodeModel& m, int32_t b) { update_symbol_inline(m, b); }

}  // namespace vorek::detail
