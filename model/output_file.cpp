/*
 * Forwards bytes to fwrite; an empty write returns before using either pointer.
 */
#include "output_file.h"

void write_output(FILE* out, const void* data, size_t n) {
    if (n == 0) return;
    std::fwrite(data, 1, n, out);
}
