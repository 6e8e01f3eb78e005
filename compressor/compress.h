// The encoder behind vorek_encoder, and the step-by-step form of the
// compressor that it is tested against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_writer.h"
#include "code_table.h"
#include "code_writer.h"
#include "model.h"
#include "vorek.h"

// The code words of the bytes as last collected, byte c's valid while the
// model's tree_changes is still at[c].  Code words depend on the left,
// right and parent links alone, and tree_changes counts every change of
// those (model.h), so while it stands still the walk from the leaf would
// collect the same bits.  Only code words of at most 32 bits are kept: they
// go to the code writer in one piece.  Three arrays rather than one of
// records, so that each is read at an index the byte gives as it is; the
// lengths 64 bits wide, as the writer adds them to 64-bit counts.
struct KeptCodeWords {
    uint64_t at[256];    // UINT64_MAX, which tree_changes never reaches: none kept
    uint64_t bits[256];  // as CodeWordBits::bits
    int64_t n[256];
};

struct vorek_encoder {
    CodeModel model;
    CodeWriter writer;
    KeptCodeWords kept;
    uint64_t spill[(kMaxCodeWordBits + 63) / 64];  // the head of a code word longer than 64 bits
    // Once every value is seen, the climbs' first settle is chosen for each
    // window of kTableWindow bytes (encode.cpp) by settle_without_branches,
    // and with it whether the model keeps its code table.  A window whose
    // table work exceeds table_work_limit puts the table aside for a rest.
    uint32_t window_left;
    uint64_t window_tree_at;
    uint32_t table_work_limit;
    TableRest table_rest;
    bool branch_free;
    int result;  // VOREK_OK, or what every later call gives
    bool ended;  // vorek_encode_end has applied the end rule
};

void encoder_init(vorek_encoder& e);

// Encodes bytes from data while the code buffer has room for a code word
// below fill_to bytes stored (the whole buffer by default), each code word
// from the tree before that byte's update.  Returns the count taken; stops
// early at a fault of the model.
size_t encode_bytes(vorek_encoder& e, const unsigned char* data, size_t n, size_t fill_to = SIZE_MAX);

// The step-by-step form, one bit at a time through put_bit and
// update_symbol_literal.  `m` and `w` are set up here.  Returns VOREK_OK,
// VOREK_E_GAP (the stream is written all the same) or the model's fault.
int compress_literal(CodeModel& m, BitWriter& w, const unsigned char* data, size_t n, ByteSink out);

// Writes the code word of byte c from the current tree; does not update it.
void encode_symbol(CodeModel& m, BitWriter& w, int c, ByteSink out);
// Writes the path from the root down to child, root end first.
void emit_path(CodeModel& m, BitWriter& w, const Node* node, const Node* child, ByteSink out);
