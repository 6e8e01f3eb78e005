#pragma once

#include <cstdio>

#include "model.h"

// Writes the code word of byte c from the current tree; does not update it.
void encode_symbol(int c, FILE* out);
// Writes the path from the root down to child, root end first.
void emit_path(const Node* node, const Node* child, FILE* out);
