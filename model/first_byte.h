// The first byte of an input, laid down at once: the model after it
// depends on that byte alone (first_byte.cpp).
#pragma once

#include <cstdint>

#include "model/model.h"

namespace vorek::detail {

// A node of the state after the first byte, its links as node indices
// (-1: none) and its cell as an index into cell_pool.
struct FirstByteNode {
    uint16_t weight;
    int16_t parent, next, prev, left, right;
    uint8_t cell;
    uint8_t path_mark;
};

struct FirstByteLeftPath {
    uint8_t holds;
    uint8_t change;
    int16_t clean, start, changed, old_parent;
    uint32_t epoch;
};

// The model after the first byte when that byte is 0 (first_byte_state.h):
// every node, the cells taken from the pool and the nodes they name, and
// the rest of what the update changes.  No cell is on the free list.
struct FirstByteState {
    FirstByteNode nodes[kNodeCount];
    int16_t cells[kCellPoolSize];
    int cell_pool_pos;
    int16_t list_start;
    uint64_t tree_changes;
    FirstByteLeftPath left_path;
    // For b = 255, whose leaf list_start names until the first refresh:
    // the child-order pass's path epoch then, which the nodes of the path
    // carry as their mark, every other node the epoch before it.
    uint32_t epoch_255;
};

// Whether m is as model_init left it, as far as the first update can tell:
// then update_first_occurrence(m, b) may lay down the state at once.
bool model_untouched(const CodeModel& m);
// The model after update_first_occurrence(m, b) on an untouched model.
void lay_down_first_byte(CodeModel& m, int32_t b);

}  // namespace vorek::detail
