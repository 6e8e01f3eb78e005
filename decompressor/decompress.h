// The decoder behind vorek_decoder.  Its reference form, which it is
// tested against, is reference/reference.h's decompress_reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bounds.h"
#include "model/code_table.h"
#include "model/model.h"
#include "vorek.h"

namespace vorek::detail {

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

}  // namespace vorek::detail

// The type that vorek.h declares, so at global scope.
struct vorek_decoder {
    vorek::detail::CodeModel model;
    vorek::detail::TableUse table;
    vorek::detail::DecoderInput input;
    int drop_ok;      // at the boundary before input.bit
    bool input_ended; // vorek_decode_end: buf holds the last bytes of the file
    bool done;        // the end of the stream is behind
    int result;       // VOREK_OK, or what every later call gives
};

namespace vorek::detail {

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

}  // namespace vorek::detail
