// Debugging aids: list checks and dumps of the tree and the list.  Neither
// command calls them.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "fatal.h"
#include "model.h"

void check_list(const Node* lnode) {
    for (; lnode; lnode = lnode->next) {
        CHECK_THAT(!lnode->next || lnode->next->weight >= lnode->weight,
                   "!lnode->next || lnode->next->weight >= lnode->weight");
        CHECK_THAT(lnode->head && lnode->head->node && lnode->head->node->weight == lnode->weight,
                   "lnode->head && *(lnode->head) && (*lnode->head)->weight == lnode->weight");
        if (lnode->next) {
            if (lnode->next->weight == lnode->weight)
                CHECK_THAT(lnode->next->head == lnode->head, "lnode->next->head == lnode->head");
            else
                CHECK_THAT(lnode->next->head != lnode->head, "lnode->next->head != lnode->head");
        }
    }
}

void print_path(const Node* node) {
    const Node* p = node->parent;
    if (!p) return;
    path_bits = 0;
    print_path(p);
    ++path_bits;
    if (p->left == node) {
        std::printf("l");
    } else if (p->right == node) {
        std::printf("r");
    } else {
        std::printf(" TREE ERROR \n");
        std::exit(exit_status::link_error);
    }
}

void dump_tree(const Node* node) {
    if (!node) return;
    if (!is_internal(node)) {
        std::printf("z%2.2xz", static_cast<unsigned>(node->symbol));
        std::printf("W%8.8xW ", static_cast<uint32_t>(node->weight));
        print_path(node);
        std::printf(" bits= %d\n", path_bits);
    }
    if (node->left) CHECK_THAT(node->left->parent == node, "node->left->parent == node");
    if (node->right) CHECK_THAT(node->right->parent == node, "node->right->parent == node");
    dump_tree(node->left);
    dump_tree(node->right);
    if (node == model.root) std::printf("\n");
}

void dump_list(const Node* lnode) {
    for (; lnode; lnode = lnode->next) {
        if (is_internal(lnode))
            std::printf(".");
        else
            std::printf("s%xs", static_cast<unsigned>(lnode->symbol));
        std::printf("(%i)", static_cast<int32_t>(static_cast<uint32_t>(lnode->weight)));
    }
    std::printf("\n");
}
