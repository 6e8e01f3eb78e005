// The encoder behind vorek_encoder.  Its reference form, which it is
// tested against, is reference/reference.h's compress_reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compressor/code_writer.h"
#include "model/code_table.h"
#include "model/model.h"
#include "vorek.h"

namespace vorek::detail {

// The code words of the bytes as last collected, byte c's valid while the
// model's tree_changes is still at[c].  Code words depend on the left,
// right and parent links alone, and tree_changes counts every change of
// those (model.h), so while it stands still the walk from the leaf would
// collect the same bits.  Only code words of at most 32 bits are kept: they
// go to the code writer in one piece.  Three arrays rather than one of
// records, so that each is read at an index the byte gives as it is; the
// lengths 64 bits wide, as the writer adds them to 64-bit counts.  Test:
// Encode.KeptCodeWordsAreThoseOfTheTree.
struct KeptCodeWords {
    uint64_t at[kByteValues];    // UINT64_MAX, which tree_changes never reaches: none kept
    uint64_t bits[kByteValues];  // as CodeWordBits::bits
    int64_t n[kByteValues];
};

}  // namespace vorek::detail

// The type that vorek.h declares, so at global scope.
struct vorek_encoder {
    vorek::detail::CodeModel model;
    vorek::detail::CodeWriter writer;
    vorek::detail::KeptCodeWords kept;
    uint64_t spill[(vorek::detail::kMaxCodeWordBits + 63) / 64];  // the head of a code word longer than 64 bits
    // Once every value is seen, the climbs' first settle is chosen for each
    // window of kTableWindow bytes (encode.cpp) by settle_without_branches,
    // and with it whether the model keeps its code table.  A window whose
    // table work exceeds table_work_limit puts the table aside for a rest.
    uint32_t window_left;
    uint64_t window_tree_at;
    uint32_t table_work_limit;
    vorek::detail::TableRest table_rest;
    bool branch_free;
    int result;  // VOREK_OK, or what every later call gives
    bool ended;  // vorek_encode_end has applied the end rule
};

namespace vorek::detail {

void encoder_init(vorek_encoder& e);

// Encodes bytes from data while the code buffer has room for a code word
// below fill_to bytes stored (the whole buffer by default), each code word
// from the tree before that byte's update.  Returns the count taken; stops
// early at a fault of the model.
size_t encode_bytes(vorek_encoder& e, const unsigned char* data, size_t n, size_t fill_to = SIZE_MAX);

}  // namespace vorek::detail
