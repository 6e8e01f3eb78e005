// Placing nodes in the code table (code_table.h).
#include "model/code_table.h"

#include <cstring>
#include <utility>

namespace vorek::detail {

namespace {

// n and its subtree now lie below depth 8.  A node without a slot has none
// below it either, so the walk stops there.
void take_slots_away(CodeModel& m, Node* n) {
    uint16_t& s = m.table_slot[node_index(m, n)];
    if (s == kNoSlot) return;
    s = kNoSlot;
    if (is_internal(n)) {
        take_slots_away(m, links(n).left);
        take_slots_away(m, links(n).right);
    }
}

// Moves the first entry of n and of each node below it down to depth 8
// by `delta` (in slot units, 16 an entry).
void shift_slots(CodeModel& m, Node* n, int delta) {
    uint16_t& s = m.table_slot[node_index(m, n)];
    ++m.table_work;
    s = static_cast<uint16_t>(s + delta);
    if (slot_depth(s) == kTableBits || !is_internal(n)) return;
    shift_slots(m, links(n).left, delta);
    shift_slots(m, links(n).right, delta);
}

}  // namespace

void table_place(CodeModel& m, Node* n, uint16_t slot) {
    if (slot == kNoSlot) return take_slots_away(m, n);
    ++m.table_work;
    m.table_slot[node_index(m, n)] = slot;
    const unsigned depth = slot_depth(slot);
    const unsigned first = slot_first(slot);
    if (depth == kTableBits || !is_internal(n)) {
        const unsigned count = 256u >> depth;
        m.table_work += count;
        for (unsigned i = first; i < first + count; ++i) {
            m.table_node[i] = n;
            m.table_depth[i] = static_cast<uint8_t>(depth);
        }
        if (is_internal(n)) {
            take_slots_away(m, links(n).left);
            take_slots_away(m, links(n).right);
        }
        return;
    }
    table_place(m, links(n).left, table_slot_of(first, depth + 1));
    table_place(m, links(n).right, table_slot_of(first + (128u >> depth), depth + 1));
}

// Below a node at depth 7 the two children lie at depth 8 and have one
// entry each.
void table_children_exchanged(CodeModel& m, Node* p) {
    const uint16_t slot = m.table_slot[node_index(m, p)];
    if (slot == kNoSlot) return;
    const unsigned depth = slot_depth(slot);
    if (depth == kTableBits) return;
    const unsigned first = slot_first(slot);
    Node* l = links(p).left;
    Node* r = links(p).right;
    if (depth == kTableBits - 1) {
        m.table_node[first] = l;
        m.table_node[first + 1] = r;
        m.table_slot[node_index(m, l)] = table_slot_of(first, kTableBits);
        m.table_slot[node_index(m, r)] = table_slot_of(first + 1, kTableBits);
        return;
    }
    // Higher up the two subtrees keep their shapes and depths, so their
    // entries trade halves as they are, and each node's first entry moves
    // by the half.
    const unsigned half = 128u >> depth;
    for (unsigned i = first; i < first + half; ++i) {
        std::swap(m.table_node[i], m.table_node[i + half]);
        std::swap(m.table_depth[i], m.table_depth[i + half]);
    }
    m.table_work += 2 * half;
    shift_slots(m, l, -static_cast<int>(half << 4));
    shift_slots(m, r, static_cast<int>(half << 4));
}

void table_build(CodeModel& m) {
    static_assert(kNoSlot == 0xFFFF, "every slot cleared to kNoSlot by bytes of 0xFF");
    std::memset(m.table_slot, 0xFF, sizeof m.table_slot);
    table_place(m, m.root, table_slot_of(0, 0));
}

}  // namespace vorek::detail
