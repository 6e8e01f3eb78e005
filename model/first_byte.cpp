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

#include <initializer_list>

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

namespace {

// Leaves x and y trade records: each takes the other's fields, and every
// link that names one names the other.  A leaf has no children, so the
// links that can name either are the two leaves' own, their parents'
// child links and their list neighbours' next and prev; each is rewritten
// once (the mapping is its own inverse), so each node is visited once.
void trade_leaf_records(Node* x, Node* y) {
    auto other = [x, y](Node* n) { return n == x ? y : n == y ? x : n; };
    Node* near[6] = {x->parent, x->next, x->prev, y->parent, y->next, y->prev};
    int count = 0;
    for (Node* n : near) {
        bool known = !n || n == x || n == y;
        for (int k = 0; k < count && !known; ++k) known = near[k] == n;
        if (!known) near[count++] = n;
    }
    const Node kept_x = *x;
    const NodeLinks kept_links = links(x);
    x->weight = y->weight;
    x->parent = y->parent;
    x->next = y->next;
    x->prev = y->prev;
    links(x).head = links(y).head;
    links(x).path_mark = links(y).path_mark;
    y->weight = kept_x.weight;
    y->parent = kept_x.parent;
    y->next = kept_x.next;
    y->prev = kept_x.prev;
    links(y).head = kept_links.head;
    links(y).path_mark = kept_links.path_mark;
    for (Node* n : {x, y}) {
        n->parent = other(n->parent);
        n->next = other(n->next);
        n->prev = other(n->prev);
    }
    for (int k = 0; k < count; ++k) {
        Node* n = near[k];
        n->next = other(n->next);
        n->prev = other(n->prev);
        links(n).left = other(links(n).left);
        links(n).right = other(links(n).right);
    }
}

}  // namespace

// What the loops of lay_down_first_byte take for granted of the table:
// every node but the root has a parent, a next and (but for one leaf, the
// list's first node) a prev, every internal node has both children and no
// leaf has any.  So only a leaf's prev and the root's links are tested for
// none, and a start spends a third fewer instructions on the nodes.
constexpr bool table_links_as_laid_down(const FirstByteState& s) {
    for (int i = 1; i < kNodeCount; ++i) {
        const FirstByteNode& r = s.nodes[i];
        if (r.parent < 0 || r.next < 0) return false;
        if (i < kFirstLeaf && (r.prev < 0 || r.left < 0 || r.right < 0)) return false;
        if (i >= kFirstLeaf && (r.left >= 0 || r.right >= 0)) return false;
    }
    return true;
}
static_assert(table_links_as_laid_down(kFirstByteState), "the lay-down's loops fit the table");

void lay_down_first_byte(CodeModel& m, int32_t b) {
    const FirstByteState& s = kFirstByteState;
    auto at = [&m](int i) -> Node* { return i < 0 ? nullptr : &m.nodes[i]; };
    auto lay = [&m](int i, Node* parent, Node* next, Node* prev, Node* left, Node* right) {
        const FirstByteNode& r = kFirstByteState.nodes[i];
        Node* n = &m.nodes[i];
        n->weight = r.weight;
        n->parent = parent;
        n->next = next;
        n->prev = prev;
        NodeLinks& l = links(n);
        l.left = left;
        l.right = right;
        l.head = &m.cell_pool[r.cell];
        l.path_mark = r.path_mark;
    };
    // Byte 0's state first, as it is: the root, the internal nodes, the
    // leaves.
    Node* nodes = m.nodes;
    const FirstByteNode& root = s.nodes[0];
    lay(0, at(root.parent), at(root.next), at(root.prev), at(root.left), at(root.right));
    for (int i = 1; i < kFirstLeaf; ++i) {
        const FirstByteNode& r = s.nodes[i];
        lay(i, &nodes[r.parent], &nodes[r.next], &nodes[r.prev], &nodes[r.left], &nodes[r.right]);
    }
    for (int i = kFirstLeaf; i < kNodeCount; ++i) {
        const FirstByteNode& r = s.nodes[i];
        lay(i, &nodes[r.parent], &nodes[r.next], at(r.prev), nullptr, nullptr);
    }
    for (int c = 0; c < s.cell_pool_pos; ++c) m.cell_pool[c].node = at(s.cells[c]);
    m.cell_pool_pos = s.cell_pool_pos;
    m.list_start = at(s.list_start);
    m.tree_changes = s.tree_changes;
    LeftPath& lp = m.left_path;
    lp.holds = s.left_path.holds != 0;
    lp.change = static_cast<PathChange>(s.left_path.change);
    lp.clean = at(s.left_path.clean);
    lp.start = at(s.left_path.start);
    lp.changed = at(s.left_path.changed);
    lp.old_parent = at(s.left_path.old_parent);
    lp.epoch = s.left_path.epoch;
    m.unseen_count = kByteValues - 1;
    m.seen[b] = 1;
    if (b == 0) return;

    // Then leaves 0 and b trade records, with what names them outside the
    // nodes: cells, list_start and the path's notes.
    Node* x = &m.nodes[kFirstLeaf];
    Node* y = &m.nodes[kFirstLeaf + b];
    trade_leaf_records(x, y);
    auto other = [x, y](const Node* n) { return n == x ? y : n == y ? x : n; };
    for (int c = 0; c < s.cell_pool_pos; ++c) m.cell_pool[c].node = const_cast<Node*>(other(m.cell_pool[c].node));
    m.list_start = const_cast<Node*>(other(m.list_start));
    lp.clean = other(lp.clean);
    lp.start = other(lp.start);
    lp.changed = const_cast<Node*>(other(lp.changed));
    lp.old_parent = const_cast<Node*>(other(lp.old_parent));
    // One exchange more than byte 0's: leaf b's with leaf 0's at its first
    // increment.
    ++m.tree_changes;
    // For b = 255 the path's marks: the epoch, and the epoch before it on
    // every node off the path.
    if (b == kByteValues - 1) {
        for (NodeLinks& l : m.node_links) l.path_mark = l.path_mark ? s.epoch_255 : s.epoch_255 - 1;
        lp.epoch = s.epoch_255;
    }
}

}  // namespace vorek::detail
