#pragma once

#include <cstdio>

// Compresses every byte of `in` into `out`: a fresh model, one code word per
// byte, the end-of-stream rule.  Returns false when the input falls into the
// format's gap: its stream would end with code words of 0 bits that a reader
// cannot tell from fill, so it would not decode back.
bool compress_stream(FILE* in, FILE* out);

// The same, one bit at a time through put_bit: the reference form.
bool compress_stream_literal(FILE* in, FILE* out);
