// Debugging aids: list checks and dumps of the tree and the list.  Neither
// tool calls them.  The texts go to the caller's sink.
#include <cstring>

#include "model/model.h"

namespace vorek::detail {

namespace {

void put(TextSink out, const char* text) { out.write(out.context, text, std::strlen(text)); }

}  // namespace

// Walks next from lnode to the end, so only a call with the list's first node covers the whole
// list. Weights must never fall along the way.
void check_list(CodeModel& m, const Node* lnode) {
    for (; lnode; lnode = lnode->next) {
        CHECK_THAT(m.fault, !lnode->next || lnode->next->weight >= lnode->weight,
                   "!lnode->next || lnode->next->weight >= lnode->weight");
        // The cell may name any node of equal weight here; which node of the block it names is not
        // tested.
        CHECK_THAT(m.fault,
                   links(lnode).head && links(lnode).head->node && links(lnode).head->node->weight == lnode->weight,
                   "lnode->head && *(lnode->head) && (*lnode->head)->weight == lnode->weight");
        if (lnode->next) {
            // Equal weight means one block and one shared cell: for weights 1, 1, 2 the first two
            // nodes share a cell and the third has another.
            if (lnode->next->weight == lnode->weight)
                CHECK_THAT(m.fault, links(lnode->next).head == links(lnode).head, "lnode->next->head == lnode->head");
            else
                CHECK_THAT(m.fault, links(lnode->next).head != links(lnode).head, "lnode->next->head != lnode->head");
        }
    }
}

// Recurses to the root before writing, so the letters come out from the root down. Each level
// resets path_bits on the way up and adds one on the way back: a leaf three edges deep ends with
// 3. For the root itself nothing is written and path_bits keeps its old value.
void print_path(CodeModel& m, const Node* node, TextSink out) {
    const Node* p = node->parent;
    if (!p) return;
    m.path_bits = 0;
    print_path(m, p, out);
    // A broken link nearer the root ends the path here, before a letter or count is added below
    // it.
    if (failed(m.fault)) return;
    ++m.path_bits;
    if (links(p).left == node) {
        put(out, "l");
    } else if (links(p).right == node) {
        put(out, "r");
    } else {
        put(out, " TREE ERROR \n");
        set_fault(m.fault, VOREK_E_LINK, " TREE ERROR \n");
    }
}

void dump_tree(CodeModel& m, const Node* node, TextSink out) {
    if (!node || failed(m.fault)) return;
    if (!is_internal(node)) {
        char line[32];
        TextBuilder(line, sizeof line)
            .add("z")
            .add_hex(static_cast<uint32_t>(links(node).symbol), 2)
            .add("zW")
            .add_hex(static_cast<uint32_t>(node->weight), 8)
            .add("W ");
        put(out, line);
        print_path(m, node, out);
        if (failed(m.fault)) return;
        TextBuilder(line, sizeof line).add(" bits= ").add_decimal(m.path_bits).add("\n");
        put(out, line);
    }
    // print_path climbs by parent links, so each child's link back is tested before the descent.
    if (links(node).left) CHECK_THAT(m.fault, links(node).left->parent == node, "node->left->parent == node");
    if (links(node).right) CHECK_THAT(m.fault, links(node).right->parent == node, "node->right->parent == node");
    dump_tree(m, links(node).left, out);
    dump_tree(m, links(node).right, out);
    // Only the call made for the root ends the dump with an empty line; a subtree's dump has none.
    if (node == m.root && !failed(m.fault)) put(out, "\n");
}

void dump_list(const Node* lnode, TextSink out) {
    char item[32];
    for (; lnode; lnode = lnode->next) {
        TextBuilder text(item, sizeof item);
        if (is_internal(lnode))
            text.add(".");
        else
            text.add("s").add_hex(static_cast<uint32_t>(links(lnode).symbol)).add("s");
        // Only the low 32 bits are shown: a weight of 2^32 + 5 prints as 5.
        text.add("(").add_decimal(static_cast<int32_t>(static_cast<uint32_t>(lnode->weight))).add(")");
        put(out, item);
    }
    put(out, "\n");
}

}  // namespace vorek::detail
