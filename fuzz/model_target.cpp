// Any sequence of bytes fed to update_symbol: after every update the model
// must keep its list and tree invariants and the weights the update policy
// implies, checked here from the links themselves rather than trusted.  The
// same bytes fed to update_symbol_literal must give the same model after
// every update.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory_streams.h"
#include "model.h"

namespace {

void require(bool ok, const char* what) {
    if (!ok) fuzz_failure(what);
}

const Node* valid_node(const Node* n, const char* what) {
    require(n >= model.nodes && n < model.nodes + kNodeCount, what);
    return n;
}

// The list from its real first node: every node once, links both ways, the
// root last; a block's cell names the block's last node along `next`.
void check_weight_list() {
    const Node* first = model.root;
    for (int steps = 0; first->prev; ++steps) {
        require(steps < kNodeCount, "the list has a cycle along prev");
        first = valid_node(first->prev, "prev leads outside the nodes");
    }
    require(!is_internal(first), "the lightest node is not a leaf");
    check_list(first);

    bool listed[kNodeCount] = {};
    int count = 0;
    const Node* before = nullptr;
    for (const Node* n = first; n; n = n->next) {
        valid_node(n, "next leads outside the nodes");
        require(!listed[node_index(n)], "a node is on the list twice");
        listed[node_index(n)] = true;
        require(n->prev == before, "prev does not mirror next");
        const Node* last = n->head->node;
        require(last->head == n->head, "a cell names a node of another block");
        require(!last->next || last->next->weight != last->weight, "a cell does not name its block's last node");
        before = n;
        ++count;
    }
    require(count == kNodeCount, "the list does not hold every node");
    require(before == model.root, "the root is not last on the list");
    require(model.root->next == nullptr && model.root->head->node == model.root, "the root shares its block");
}

// Tree walk from the root: parent links, weights as sums of the children,
// every node reached once, each leaf where leaf_of says.
int64_t check_subtree(const Node* n, bool* reached, int depth) {
    valid_node(n, "a child link leads outside the nodes");
    require(depth < kNodeCount, "the tree is deeper than it has nodes");
    require(!reached[node_index(n)], "a node is reached twice in the tree");
    reached[node_index(n)] = true;
    if (!is_internal(n)) {
        require(!n->left && !n->right, "a leaf has children");
        require(n->symbol >= 0 && n->symbol < 256 && model.leaf_of[n->symbol] == n, "leaf_of does not name the leaf");
        return n->weight;
    }
    require(n->left && n->right, "an internal node lacks a child");
    require(n->left->parent == n && n->right->parent == n, "a child's parent link is wrong");
    int64_t sum = check_subtree(n->left, reached, depth + 1) + check_subtree(n->right, reached, depth + 1);
    require(n->weight == sum, "an internal weight is not the sum of its children");
    return sum;
}

void check_tree() {
    require(model.root == &model.nodes[0] && model.root->parent == nullptr, "the root moved or has a parent");
    for (int b = 0; b < 256; ++b)
        require(model.leaf_of[b] == &model.nodes[255 + b] && model.leaf_of[b]->symbol == b, "a leaf record moved");
    bool reached[kNodeCount] = {};
    check_subtree(model.root, reached, 0);
    for (bool r : reached) require(r, "a node is not in the tree");
}

// Below `sub` lie only unseen values; outside it every weight is a multiple
// of 512.  Counts the leaves below `sub`.
void check_unseen_subtree(const Node* n, const Node* sub, bool inside, int& leaves) {
    inside = inside || n == sub;
    if (!inside) require(n->weight % 512 == 0, "a node outside the unseen subtree is not a multiple of 512");
    if (!is_internal(n)) {
        if (inside) {
            require(!model.seen[n->symbol], "a seen value lies in the unseen subtree");
            ++leaves;
        }
        return;
    }
    check_unseen_subtree(n->left, sub, inside, leaves);
    check_unseen_subtree(n->right, sub, inside, leaves);
}

// The weights the update policy gives after `coded` bytes: a value seen k
// times weighs 1024 k; while some values are unseen their leaves form one
// subtree of weight 512, so the root weighs 1024 n + 512, and 1024 n after.
void check_policy(const int64_t* occurrences, int64_t coded) {
    int unseen = 0;
    for (int b = 0; b < 256; ++b) {
        const Node* leaf = model.leaf_of[b];
        require((model.seen[b] != 0) == (occurrences[b] > 0), "seen does not match the bytes coded");
        if (occurrences[b] > 0)
            require(leaf->weight == 1024 * occurrences[b], "a seen value's weight is not 1024 per occurrence");
        else
            ++unseen;
    }
    require(model.unseen_count == unseen, "unseen_count does not match the bytes coded");
    int64_t expected_root = 1024 * coded + (unseen > 0 && coded > 0 ? 512 : 0) + (coded == 0 ? 256 : 0);
    require(model.root->weight == expected_root, "the root's weight is not the policy's");
    if (unseen > 0 && coded > 0) {
        // The unseen values' leaves are exactly the leaves of one subtree.
        const Node* some = nullptr;
        for (int b = 0; b < 256 && !some; ++b)
            if (!model.seen[b]) some = model.leaf_of[b];
        const Node* sub = some;
        while (sub->weight < 512) sub = sub->parent;
        require(sub->weight == 512, "the unseen values do not weigh 512 together");
        int leaves = 0;
        check_unseen_subtree(model.root, sub, false, leaves);
        require(leaves == unseen, "an unseen value lies outside the unseen subtree");
    }
    if (unseen == 0)
        for (const Node& n : model.nodes)
            require(n.weight % 1024 == 0, "a weight is not a multiple of 1024 once every value is seen");
}

// A digest of everything about the model that code words depend on: every
// node's weight and links, each block's last node, list_start and the seen
// values.  Links are taken as node indices, so the digest does not depend on
// which cell records a block happens to use.
uint64_t model_digest() {
    uint64_t h = 1469598103934665603u;
    auto mix = [&h](int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint8_t>(v >> (8 * i));
            h *= 1099511628211u;
        }
    };
    auto index = [](const Node* n) -> int64_t { return n ? node_index(n) : -1; };
    for (const Node& n : model.nodes) {
        mix(n.weight);
        mix(n.symbol);
        mix(index(n.left));
        mix(index(n.right));
        mix(index(n.parent));
        mix(index(n.next));
        mix(index(n.prev));
        mix(index(n.head->node));
    }
    mix(index(model.list_start));
    mix(model.unseen_count);
    for (unsigned char f : model.seen) mix(f);
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint64_t> digests;
    digests.reserve(size);
    model_init();
    int64_t occurrences[256] = {};
    check_weight_list();
    check_tree();
    check_policy(occurrences, 0);
    for (size_t i = 0; i < size; ++i) {
        update_symbol(data[i]);
        ++occurrences[data[i]];
        check_weight_list();
        check_tree();
        check_policy(occurrences, static_cast<int64_t>(i) + 1);
        digests.push_back(model_digest());
    }

    model_init();
    for (size_t i = 0; i < size; ++i) {
        update_symbol_literal(data[i]);
        if (model_digest() != digests[i]) fuzz_failure("update_symbol and update_symbol_literal leave different models");
    }
    return 0;
}
