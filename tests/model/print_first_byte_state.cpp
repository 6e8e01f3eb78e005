// Prints model/first_byte_state.h: the model after the first byte of an
// input when that byte is 0, as the reference form of the update leaves it.  Run it
// after any change of the update that changes that state; the tests of
// tests/model/first_byte_test.cpp fail until the table is made anew.
//   vorek_print_first_byte_state > model/first_byte_state.h
#include <cstdio>
#include <memory>

#include "model/model.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

int index_of(const CodeModel& m, const Node* n) { return n ? node_index(m, n) : -1; }

}  // namespace

int main() {
    auto m = std::make_unique<CodeModel>();
    model_init(*m);
    update_symbol_reference(*m, 0);
    if (failed(m->fault) || m->free_cells || m->cell_pool_pos > 255) {
        std::fprintf(stderr, "the first byte's update left a state this table cannot hold\n");
        return 1;
    }
    const LeftPath& lp = m->left_path;
    // b = 255: the same state but for the path marks, as first_byte.cpp
    // lays them down; checked here, so that a table that cannot say it is
    // not printed.
    auto m255 = std::make_unique<CodeModel>();
    model_init(*m255);
    update_symbol_reference(*m255, 255);
    const uint32_t epoch_255 = m255->left_path.epoch;
    for (int i = 0; i < kNodeCount; ++i) {
        const int j = i == kFirstLeaf ? kNodeCount - 1 : i == kNodeCount - 1 ? kFirstLeaf : i;
        const uint32_t want = m->node_links[i].path_mark ? epoch_255 : epoch_255 - 1;
        if (m255->node_links[j].path_mark != want) {
            std::fprintf(stderr, "the path marks after byte 255 are not those of byte 0 and an epoch\n");
            return 1;
        }
    }
    std::printf("// Made by tests/model/print_first_byte_state.cpp; do not edit.\n"
                "// The model after the first byte of an input when that byte is 0.\n"
                "#pragma once\n\n#include \"model/first_byte.h\"\n\n"
                "namespace vorek::detail {\n\n");
    std::printf("constexpr FirstByteState kFirstByteState = {\n    {\n");
    for (int i = 0; i < kNodeCount; ++i) {
        const Node& n = m->nodes[i];
        const NodeLinks& l = m->node_links[i];
        if (n.weight > 65535 || l.path_mark > 255) {
            std::fprintf(stderr, "node %d does not fit the table\n", i);
            return 1;
        }
        std::printf("        {%lld, %d, %d, %d, %d, %d, %d, %u},\n", static_cast<long long>(n.weight),
                    index_of(*m, n.parent), index_of(*m, n.next), index_of(*m, n.prev), index_of(*m, l.left),
                    index_of(*m, l.right), static_cast<int>(l.head - m->cell_pool), l.path_mark);
    }
    std::printf("    },\n    {");
    for (int c = 0; c < m->cell_pool_pos; ++c) std::printf("%s%d", c ? ", " : "", index_of(*m, m->cell_pool[c].node));
    std::printf("},\n    %d, %d, %lluu,\n", m->cell_pool_pos, index_of(*m, m->list_start),
                static_cast<unsigned long long>(m->tree_changes));
    std::printf("    {%d, %d, %d, %d, %d, %d, %uu},\n", lp.holds ? 1 : 0, static_cast<int>(lp.change),
                index_of(*m, lp.clean), index_of(*m, lp.start), index_of(*m, lp.changed),
                index_of(*m, lp.old_parent), lp.epoch);
    std::printf("    %uu,\n", epoch_255);
    std::printf("};\n\n}  // namespace vorek::detail\n");
    return 0;
}
