// The decoder behind vorek_decoder, and the step-by-step form of the
// decompressor that it is tested against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_reader.h"
#include "bounds.h"
#include "code_table.h"
#include "model.h"
#include "vorek.h"

// The decoder's use of the model's code table (decode.cpp's review_table):
// off through the first window, so that a small file does not pay for
// building it, and put aside for a while where it costs more than it saves.
struct TableUse {
    uint32_t window_left;  // bytes until the next review
    TableRest rest;        // after the table was put aside
    uint32_t work_limit;   // table_work in a window beyond which it is put aside
    uint64_t tree_at;      // the model's tree_changes at the last review
    bool branch_free;      // the climbs' first settle without branches, chosen at each review
};

struct DecoderInput {
    size_t len;  // bytes in buf
    size_t bit;  // next bit, counted from buf[0]
    unsigned char buf[kInputBufferSize + kInputMargin];
};

struct vorek_decoder {
    CodeModel model;
    TableUse table;
    DecoderInput input;
    int drop_ok;      // at the boundary before input.bit
    bool input_ended; // vorek_decode_end: buf holds the last bytes of the file
    bool done;        // the end of the stream is behind
    int result;       // VOREK_OK, or what every later call gives
};

void decoder_init(vorek_decoder& d);

// drop_ok at the boundary after the last of `count` code words that begin
// at starts[0..count), each ending where the next begins and the last at
// `end`, given drop_ok at starts[0]; the bits lie in buf, and so does the
// byte of each boundary.  The decoder's runs settle drop_ok with it now and
// then instead of at every code word.
int drop_ok_after_words(const unsigned char* buf, const size_t* starts, unsigned count, size_t end, int drop_ok);

// Decodes what is certain from the bytes held into out[pos..size), until
// that is full, more input is needed, or the stream is done.  Returns the
// new pos; stops at a fault of the model.
size_t decode_held(vorek_decoder& d, unsigned char* out, size_t pos, size_t size);

// The step-by-step form, one bit at a time through get_bit and
// update_symbol_literal, from `in` until the end of the stream is
// recognised or every bit has been used.  `m` and `r` are set up here.
// Returns VOREK_OK, VOREK_E_ILLEGAL_TREE or the model's fault.
int decompress_literal(CodeModel& m, BitReader& r, ByteSource in, ByteSink out);

// Walks the tree from the root by the reader's bits.  Gives the byte value of
// the leaf reached, or 256 when the walk was cut short by the end of the
// stream at an internal node; the caller tells the two apart by end_seen.
// An absent node on the way gives -1.
int decode_symbol(CodeModel& m, BitReader& r, ByteSource in);
