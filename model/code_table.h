// The code table: for each value v of the first 8 bits of a code word, the
// node those bits lead to from the root, table_node[v], and its depth,
// table_depth[v]: the leaf, when its code word has at most 8 bits, else
// the internal node at depth 8, where a walk goes on bit by bit.
//
// The table is kept in step with the tree rather than checked when read:
// the tree's links change only by exchanges of two subtrees and of a
// node's two children, and each is followed here by the placing of the
// nodes that moved.  A node at depth d <= 8 whose code word begins with
// the d bits p stands at the table's entries p * 2^(8-d) up to, but not
// including, (p + 1) * 2^(8-d); its table_slot holds the first of them and
// d, as first << 4 | d, and that of a node deeper than 8 holds kNoSlot.
// An entry names the node at depth 8 on its way, or the leaf above it, so
// the entries of a node are its own when it is a leaf or lies at depth 8,
// else those of its two children.  Placing a node therefore places its
// subtree down to depth 8, and takes the slots away from the nodes below.
// While keep_table is off nothing is kept, and table_build makes it anew.
//
// Shortcuts here: proof / reference form / test
//   the table kept in step with the tree: the placing above / table_build,
//     the walk from the root / CodeTable.CodeTableFollowsEveryUpdate,
//     Decode.DecoderTableIsTheTreesBetweenCalls, Encode.EncoderCodeWordsFromTheTable
//   the policy (table_review): its numbers' comments / no table
//     / Decode.LongInputsSwitchTheTable, Decode.TableRestsGrowWhileItFails
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/model.h"

namespace vorek::detail {

constexpr uint16_t kNoSlot = 0xFFFF;

inline uint16_t table_slot_of(unsigned first, unsigned depth) { return static_cast<uint16_t>(first << 4 | depth); }
inline unsigned slot_depth(uint16_t slot) { return slot & 15u; }
inline unsigned slot_first(uint16_t slot) { return slot >> 4; }

// The whole table from the tree as it stands.
void table_build(CodeModel& m);

// n, with its subtree, now stands at `slot` (kNoSlot: below depth 8).
void table_place(CodeModel& m, Node* n, uint16_t slot);

// After a and b exchanged places in the tree: each takes the other's slot,
// but for siblings, which come out a left and b right whatever their order
// before, so that a takes the left one, whose first entry is the lower.
// The slots still name where the two stood.  Two nodes below depth 8
// change nothing in the table, and two at depth 8 exchange their one entry
// each (their children lie below 8 either way).  For a kept table only:
// the callers read keep_table before their stores to nodes, which the
// compiler must otherwise take to reach it.
inline void table_exchanged(CodeModel& m, Node* a, Node* b) {
    uint16_t& sa = m.table_slot[node_index(m, a)];
    uint16_t& sb = m.table_slot[node_index(m, b)];
    uint16_t to_a = sb;
    uint16_t to_b = sa;
    if ((to_a & to_b) == kNoSlot) return;  // both below depth 8
    // For siblings the two trade back when a's would be the higher, by a
    // mask rather than a branch: whether they are siblings, and which stood
    // left, follow the data.
    const unsigned back = (a->parent == b->parent) & (to_a > to_b);
    const uint16_t diff = static_cast<uint16_t>((to_a ^ to_b) & (0u - back));
    to_a = static_cast<uint16_t>(to_a ^ diff);
    to_b = static_cast<uint16_t>(to_b ^ diff);
    if (slot_depth(to_a) == kTableBits && slot_depth(to_b) == kTableBits) {
        m.table_node[slot_first(to_a)] = a;
        m.table_node[slot_first(to_b)] = b;
        sa = to_a;
        sb = to_b;
        return;
    }
    table_place(m, a, to_a);
    table_place(m, b, to_b);
}

// After the children of p were exchanged: each takes the other's half of
// p's entries.  For a kept table only, as table_exchanged; out of line, so
// that the child-order pass stays small where no table is kept.
void table_children_exchanged(CodeModel& m, Node* p);

// The code-table policy of both coders.  A coder reviews its use of the
// table every kTableWindow bytes: long enough that a review costs nothing
// a byte, short enough to follow input whose kind changes.  It puts the
// table aside where its work in a window exceeds kTableWorkLimit, that is
// kTableWorkPerByte units a byte: a unit costs about as many instructions
// as the table saves, but a walk or a climb without it costs more time
// than its instructions say, as its loop's end follows the code word's
// length.  Only input whose tree changes near its root at most bytes goes
// beyond that.
constexpr uint32_t kTableWindow = 4096;
constexpr uint32_t kTableWorkPerByte = 16;
constexpr uint32_t kTableWorkLimit = kTableWorkPerByte * kTableWindow;
// The first rest, in windows, after the table was put aside: a trial costs
// a building and a window's upkeep, and where one window fails the next
// ones mostly do too.  With 1 the decoder took 1% more instructions on a
// mix of binaries (geo, kennedy.xls, obj2); the encoder took as many with
// either.
constexpr uint32_t kTableFirstRest = 16;
// Each rest that follows one without a window passed in between is twice
// as long as the one before, up to kTableRestMax windows: on input where
// the table never pays, its trials grow rare.
constexpr uint32_t kTableRestMax = 128;
static_assert(kTableFirstRest <= kTableRestMax, "the rests grow from the first");

// The windows without the table after it was put aside.  A window passed
// brings the rest back to `first`.
struct TableRest {
    uint32_t left;   // windows until the table is taken up again
    uint32_t next;   // windows of the next rest
    uint32_t first;  // windows of a rest after a window passed
};

inline TableRest table_rest_of(uint32_t first) { return TableRest{0, first, first}; }
inline void table_rest_begins(TableRest& r) {
    r.left = r.next;
    r.next = std::min(2 * r.next, kTableRestMax);
}
inline void table_window_passed(TableRest& r) { r.next = r.first; }
// At the end of a window without the table: whether the rest is over,
// which it is too where none was under way.
inline bool table_rest_over(TableRest& r) { return r.left == 0 || --r.left == 0; }

// The review at the end of a window: whether the table is kept through the
// next one.  `kept`: it was kept through this one; `over_limit`: its work
// there exceeded the limit; `wanted`: the coder would use it next.  A rest
// begins where the work went over, and runs out before the table is taken
// up again, whether wanted or not.
inline bool table_review(TableRest& r, bool kept, bool over_limit, bool wanted) {
    if (kept && over_limit) {
        table_rest_begins(r);
        return false;
    }
    if (kept)
        table_window_passed(r);
    else if (!table_rest_over(r))
        return false;
    return wanted;
}

}  // namespace vorek::detail
