// Every byte either tool writes to its output goes through write_output.
#pragma once

#include <cstddef>
#include <cstdio>

void write_output(FILE* out, const void* data, size_t n);
