/*
 * Walks a code model along its raw links and ends the run at the first property that does not
 * hold. The weight list is followed back from the root and then forward, the tree is descended
 * from the root, and the weights are compared with the caller's counts of coded bytes.
 * check_policy climbs and recurses without bounds of its own, so check_tree has to pass on the
 * same model first.
 */
#include "model_checks.h"

#include <cstring>

#include "in_memory.h"

using namespace vorek::detail;

namespace {

void require(bool ok, const char* what) {
    if (!ok) fuzz_failure(what);
}

const Node* valid_node(const CodeModel& m, const Node* n, const char* what) {
    require(n >= m.nodes && n < m.nodes + kNodeCount, what);
    return n;
}

// Returns the weight recomputed from the leaves up. The range check comes before the node's index
// is used on reached, and a node met again ends the run, so a cyclic link cannot recurse forever.
int64_t check_subtree(const CodeModel& m, const Node* n, bool* reached, int depth) {
    valid_node(m, n, "a child link leads outside the nodes");
    require(depth < kNodeCount, "the tree is deeper than it has nodes");
    require(!reached[node_index(m, n)], "a node is reached twice in the tree");
    reached[node_index(m, n)] = true;
    if (!is_internal(n)) {
        require(!links(n).left && !links(n).right, "a leaf has children");
        // The range test has to come first: && keeps a bad symbol from indexing leaf_of.
        require(links(n).symbol >= 0 && links(n).symbol < 256 && m.leaf_of[links(n).symbol] == n,
                "leaf_of does not name the leaf");
        return n->weight;
    }
    require(links(n).left && links(n).right, "an internal node lacks a child");
    require(links(n).left->parent == n && links(n).right->parent == n, "a child's parent link is wrong");
    int64_t sum =
        check_subtree(m, links(n).left, reached, depth + 1) + check_subtree(m, links(n).right, reached, depth + 1);
    require(n->weight == sum, "an internal weight is not the sum of its children");
    return sum;
}

// Below `sub` lie only unseen values; outside it every weight is a multiple
// of 512.  Counts the leaves below `sub`.
void check_unseen_subtree(const CodeModel& m, const Node* n, const Node* sub, bool inside, int& leaves) {
    inside = inside || n == sub;
    // Seen leaves weigh 1024 per occurrence and the unseen values 512 together, so a node above
    // both stays a multiple, as in 1024 + 512 = 3 * 512.
    if (!inside) require(n->weight % 512 == 0, "a node outside the unseen subtree is not a multiple of 512");
    if (!is_internal(n)) {
        if (inside) {
            require(!m.seen[links(n).symbol], "a seen value lies in the unseen subtree");
            ++leaves;
        }
        return;
    }
    check_unseen_subtree(m, links(n).left, sub, inside, leaves);
    check_unseen_subtree(m, links(n).right, sub, inside, leaves);
}

// A node's place as its index in its own model, -1 for none.
inline int64_t place(const CodeModel& m, const void* n) {
    // An offset in bytes, enough for equality: two models lie at different addresses, but links to
    // the same slot give the same offset.
    return n ? (static_cast<const char*>(n) - reinterpret_cast<const char*>(m.nodes)) : -1;
}

}  // namespace

void check_weight_list(CodeModel& m) {
    const Node* first = m.root;
    for (int steps = 0; first->prev; ++steps) {
        // A sound list takes kNodeCount - 1 steps back from the root, so still having a prev after
        // kNodeCount steps means a cycle.
        require(steps < kNodeCount, "the list has a cycle along prev");
        first = valid_node(m, first->prev, "prev leads outside the nodes");
    }
    require(!is_internal(first), "the lightest node is not a leaf");
    check_list(m, first);
    if (failed(m.fault)) fuzz_fault("check_list", m.fault.code, m.fault.text);

    bool listed[kNodeCount] = {};
    int count = 0;
    const Node* before = nullptr;
    for (const Node* n = first; n; n = n->next) {
        valid_node(m, n, "next leads outside the nodes");
        require(!listed[node_index(m, n)], "a node is on the list twice");
        listed[node_index(m, n)] = true;
        require(n->prev == before, "prev does not mirror next");
        // Neighbours of equal weight form a block and share a cell: in weights 512, 1024, 1024,
        // 1536 the cell of both 1024 nodes has to name the second.
        const Node* last = links(n).head->node;
        require(links(last).head == links(n).head, "a cell names a node of another block");
        require(!last->next || last->next->weight != last->weight, "a cell does not name its block's last node");
        before = n;
        ++count;
    }
    // No node was met twice, so a full count means that none is missing.
    require(count == kNodeCount, "the list does not hold every node");
    require(before == m.root, "the root is not last on the list");
    require(m.root->next == nullptr && links(m.root).head->node == m.root, "the root shares its block");
}

void check_tree(const CodeModel& m) {
    require(m.root == &m.nodes[0] && m.root->parent == nullptr, "the root moved or has a parent");
    for (int b = 0; b < 256; ++b)
        require(m.leaf_of[b] == &m.nodes[255 + b] && links(m.leaf_of[b]).symbol == b, "a leaf record moved");
    bool reached[kNodeCount] = {};
    check_subtree(m, m.root, reached, 0);
    for (bool r : reached) require(r, "a node is not in the tree");
}

void check_policy(const CodeModel& m, const int64_t* occurrences, int64_t coded) {
    int unseen = 0;
    for (int b = 0; b < 256; ++b) {
        const Node* leaf = m.leaf_of[b];
        require((m.seen[b] != 0) == (occurrences[b] > 0), "seen does not match the bytes coded");
        if (occurrences[b] > 0)
            require(leaf->weight == 1024 * occurrences[b], "a seen value's weight is not 1024 per occurrence");
        else
            ++unseen;
    }
    require(m.unseen_count == unseen, "unseen_count does not match the bytes coded");
    // After 3 bytes this is 3 * 1024 + 512 = 3584; before the first byte it is 256, and once all
    // 256 values have occurred it is 1024 * coded.
    int64_t expected_root = 1024 * coded + (unseen > 0 && coded > 0 ? 512 : 0) + (coded == 0 ? 256 : 0);
    require(m.root->weight == expected_root, "the root's weight is not the policy's");
    if (unseen > 0 && coded > 0) {
        // The unseen values' leaves are exactly the leaves of one subtree.
        const Node* some = nullptr;
        for (int b = 0; b < 256 && !some; ++b)
            if (!m.seen[b]) some = m.leaf_of[b];
        // The climb starts at any unseen leaf. The root was just found to weigh at least 1024 +
        // 512, so the loop stops before it could follow the root's null parent.
        const Node* sub = some;
        while (sub->weight < 512) sub = sub->parent;
        require(sub->weight == 512, "the unseen values do not weigh 512 together");
        int leaves = 0;
        check_unseen_subtree(m, m.root, sub, false, leaves);
        // The walk refuses a seen leaf inside sub, so equal counts prove that the two sets of
        // leaves are the same.
        require(leaves == unseen, "an unseen value lies outside the unseen subtree");
    }
    if (unseen == 0)
        for (const Node& n : m.nodes)
            require(n.weight % 1024 == 0, "a weight is not a multiple of 1024 once every value is seen");
}

void require_same_model(const CodeModel& a, const CodeModel& b, const char* what) {
    bool same = place(a, a.list_start) == place(b, b.list_start) && a.unseen_count == b.unseen_count &&
                std::memcmp(a.seen, b.seen, sizeof a.seen) == 0;
    // Stops at the first node that differs. Cells are compared by the node they name, not by their
    // own address.
    for (int i = 0; i < kNodeCount && same; ++i) {
        const Node& x = a.nodes[i];
        const Node& y = b.nodes[i];
        const NodeLinks& lx = a.node_links[i];
        const NodeLinks& ly = b.node_links[i];
        same = x.weight == y.weight && place(a, x.parent) == place(b, y.parent) &&
               place(a, x.next) == place(b, y.next) && place(a, x.prev) == place(b, y.prev) &&
               place(a, lx.left) == place(b, ly.left) && place(a, lx.right) == place(b, ly.right) &&
               lx.symbol == ly.symbol && place(a, lx.head->node) == place(b, ly.head->node);
    }
    require(same, what);
}
