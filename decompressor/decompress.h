// The decoder behind vorek_decoder, and the step-by-step form of the
// decompressor that it is tested against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_reader.h"
#include "bounds.h"
#include "model.h"
#include "vorek.h"

// Where the first 8 bits of a code word lead from the root: the leaf, when
// its code word has at most 8 bits, else the node at depth 8.  An entry is
// valid while its count in the model's prefix_changes stands where it was
// filled.
//
// The table pays only while its entries live long: counting the changes
// costs a climb at nearly every exchange, and where the tree changes at
// nearly every byte, as on random data, an entry is seldom used twice.  So
// the decoder reviews the table every kTableWindow bytes and puts it aside
// (the model stops counting, code words are walked from the root) where
// exchanges outweigh its hits; after a rest of some windows (longer each
// time it fails again at once) it is taken up again with every entry made
// stale, and the review starts afresh.
struct FirstByteTable {
    const Node* node[256];
    unsigned char depth[256];
    uint64_t filled_at[256];
    uint32_t window_left;  // bytes until the next review
    uint32_t misses;       // entries refilled since the last review
    uint32_t rest_left;    // windows until the table is taken up again
    uint32_t rest_next;    // windows of the next rest
    uint64_t tree_at;      // the model's tree_changes at the last review, less first occurrences
    // The entries filled since every entry was last made stale, the first
    // kRecentFills of them, and how many there were, up to one more than
    // the list holds.
    static constexpr unsigned kRecentFills = 8;
    unsigned char recent[kRecentFills];
    uint32_t recent_count;
};

struct DecoderInput {
    size_t len;  // bytes in buf
    size_t bit;  // next bit, counted from buf[0]
    unsigned char buf[kInputBufferSize + kInputMargin];
};

struct vorek_decoder {
    CodeModel model;
    FirstByteTable first_byte;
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
