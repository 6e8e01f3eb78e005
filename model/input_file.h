// Every block either tool reads from its input goes through read_input.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads up to n bytes; fewer only at the end of the input.
size_t read_input(FILE* in, void* data, size_t n);
