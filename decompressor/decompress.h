#pragma once

#include <cstdio>

// Decodes the compressed stream `in` into `out` with a fresh model, until the
// end of the stream is recognised or every bit of the file has been used.
void decompress_stream(FILE* in, FILE* out);

// The same, one bit at a time through get_bit: the reference form.
void decompress_stream_literal(FILE* in, FILE* out);
