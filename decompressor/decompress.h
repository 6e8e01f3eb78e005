#pragma once

#include <cstdio>

// Decodes the compressed stream `in` into `out` with a fresh model and bit
// reader, until the reader recognises the end or has delivered every bit.
void decompress_stream(FILE* in, FILE* out);
