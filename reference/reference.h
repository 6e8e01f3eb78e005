// The reference forms of the model's update, the writer and the reader:
// each step as the format describes it, one increment, one bit at a time.
// The library's fast forms are tested against them (the tests, the
// fuzzers and the benchmarks link them; the shipped library does not).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/model.h"
#include "reference/bit_reader.h"
#include "reference/bit_writer.h"
#include "reference/byte_streams.h"

namespace vorek::detail {

// The update after byte b, by increment_weight alone; update_symbol leaves
// the model exactly as this does.  A fault is left in m.fault.
void update_symbol_reference(CodeModel& m, int32_t b);

// The compressor one bit at a time through put_bit and
// update_symbol_reference.  `m` and `w` are set up here.  Returns VOREK_OK,
// VOREK_E_GAP (the stream is written all the same) or the model's fault.
int compress_reference(CodeModel& m, BitWriter& w, const unsigned char* data, size_t n, ByteSink out);
// Writes the code word of byte c from the current tree; does not update it.
void encode_symbol(CodeModel& m, BitWriter& w, int c, ByteSink out);
// Writes the path from the root down to child, root end first.
void emit_path(CodeModel& m, BitWriter& w, const Node* node, const Node* child, ByteSink out);

// The decompressor one bit at a time through get_bit and
// update_symbol_reference, from `in` until the end of the stream is
// recognised or every bit has been used.  `m` and `r` are set up here.
// Returns VOREK_OK, VOREK_E_ILLEGAL_TREE or the model's fault.
int decompress_reference(CodeModel& m, BitReader& r, ByteSource in, ByteSink out);
// Walks the tree from the root by the reader's bits.  Gives the byte value of
// the leaf reached, or 256 when the walk was cut short by the end of the
// stream at an internal node; the caller tells the two apart by end_seen.
// An absent node on the way gives -1.
int decode_symbol(CodeModel& m, BitReader& r, ByteSource in);

}  // namespace vorek::detail
