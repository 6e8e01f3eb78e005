#include "decode.h"

#include <cstdlib>

#include "bit_reader.h"
#include "fatal.h"
#include "model.h"

namespace {

[[noreturn]] void illegal_tree() {
    std::fputs("Illegal tree!\n", stderr);
    std::exit(exit_status::illegal_tree);
}

}  // namespace

int decode_symbol(FILE* in) {
    const Node* node = model.root;
    if (!node) illegal_tree();
    while (is_internal(node)) {
        node = get_bit(in) ? node->right : node->left;
        if (!node) illegal_tree();  // reported even when this bit ended the stream
        if (reader.end_seen) break;
    }
    return node->symbol;
}
