/*
 * Prints the usage line to stderr; a null argv[0] becomes an empty string, since %s needs one.
 */
#include <cstdio>

#include "model.h"

void print_usage(char** argv) {
    std::fprintf(stderr, "Usage: %s inputfile outputfile\n", argv[0] ? argv[0] : "");
}
