/*
 * Reads through fread with one-byte items, so short reads count exactly.
 */
#include "input_file.h"

size_t read_input(FILE* in, void* data, size_t n) { return std::fread(data, 1, n, in); }
