#pragma once

#include <cstdio>

// Walks the tree from the root by the reader's bits.  Gives the byte value of
// the leaf reached, or 256 when the walk was cut short by the end of the
// stream at an internal node; the caller tells the two apart by end_seen.
int decode_symbol(FILE* in);
