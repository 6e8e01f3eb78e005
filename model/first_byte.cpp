// The first byte of an input, laid down at once.
//
// Why it is exact.  Every input's first update starts from the one state
// that model_init builds, so the model after it is a function of the first
// byte b alone, 256 states in all.  They are one state, byte 0's
// (first_byte_state.h, printed from the reference form of the update),
// with the records of leaf 0 and leaf b exchanged: each link that names
// one of the two names the other, and each takes the other's weight,
// links, cell and path mark; only the count of exchanges differs, by leaf b's
// first one, and for b = 255 the child-order pass's bookkeeping of its
// path: its epoch, which the path's nodes carry, the others the epoch
// before (the generator checks that this describes byte 255's state).  That is what one expects: after model_init
// the leaves are one block of weight 1 whose cell names leaf 0, so leaf b's
// first increment (b != 0) exchanges leaf b with leaf 0 in the tree and in
// the list, and leaf b then stands where leaf 0 stands at byte 0's first
// increment.  From there the update reads weights, links and the list, in
// which the two traded places, and identities only through list_start and
// the child-order comparison; that comparison orders two internal nodes
// only (a leaf's left depth is 0, a leaf's index exceeds every internal
// node's), and list_start names leaf 255 until its first refresh, then
// the real first node.  The argument leaves out b = 255, where list_start
// names leaf b itself; the proof for every b, 255 included, is the
// comparison of all 256 states, byte for byte, with the reference form in
// tests/model/first_byte_test.cpp, which the domain's size makes complete.
#include "model/first_byte.h"

#include "model/first_byte_state.h"

namespace vorek::detail {

bool model_untouched(const CodeModel& m) {
    // After model_init the model changes only through increments, and
    // every increment raises the root's weight; the rest guards the cases
    // that tests build by hand.
    return m.unseen_count == kByteValues && m.root->weight == kByteValues && m.tree_changes == 0 &&
           m.cell_pool_pos == 9 && !m.free_cells && m.list_start == &m.nodes[kNodeCount - 1] && !m.keep_table &&
           m.child_order_shortcut && !m.left_path.holds && m.left_path.epoch == 0;
}

void lay_down_first_byte(CodeModel& m, int32_t b) {
    const FirstByteState& s = kFirstByteState;
    const int leaf = kFirstLeaf + b;
    // Byte 0's node i is node at(i) here: leaves 0 and b trade records.
    auto at = [&m, leaf](int i) -> Node* {
        if (i < 0) return nullptr;
        return &m.nodes[i == kFirstLeaf ? leaf : i == leaf ? kFirstLeaf : i];
    };
    // For b = 255 the path's marks: the epoch, and the epoch before it on
    // every node off the path.
    const bool last = b == kByteValues - 1;
    for (int i = 0; i < kNodeCount; ++i) {
        const FirstByteNode& r = s.nodes[i];
        Node* n = at(i);
        n->weight = r.weight;
        n->parent = at(r.parent);
        n->next = at(r.next);
        n->prev = at(r.prev);
        NodeLinks& l = links(n);
        l.left = at(r.left);
        l.right = at(r.right);
        l.head = &m.cell_pool[r.cell];
        l.path_mark = last ? (r.path_mark ? s.epoch_255 : s.epoch_255 - 1) : r.path_mark;
    }
    for (int c = 0; c < s.cell_pool_pos; ++c) m.cell_pool[c].node = at(s.cells[c]);
    m.cell_pool_pos = s.cell_pool_pos;
    m.list_start = at(s.list_start);
    // One exchange more than byte 0's: leaf b's with leaf 0's at its first
    // increment.
    m.tree_changes = s.tree_changes + (b != 0);
    LeftPath& lp = m.left_path;
    lp.holds = s.left_path.holds != 0;
    lp.change = static_cast<PathChange>(s.left_path.change);
    lp.clean = at(s.left_path.clean);
    lp.start = at(s.left_path.start);
    lp.changed = at(s.left_path.changed);
    lp.old_parent = at(s.left_path.old_parent);
    lp.epoch = last ? s.epoch_255 : s.left_path.epoch;
    m.unseen_count = kByteValues - 1;
    m.seen[b] = 1;
}

}  // namespace vorek::detail
