// vorek inputfile outputfile: compress one file.
#include <cstdio>
#include <cstdlib>

#include "bit_writer.h"
#include "encode.h"
#include "fatal.h"
#include "model.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        print_usage(argv);
        return exit_status::usage;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "Cannot open input file.\n");
        print_usage(argv);
        return exit_status::usage;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "Cannot open output file.\n");
        print_usage(argv);
        return exit_status::usage;
    }
    model_init();
    bit_writer_init();

    for (int c; (c = std::getc(in)) != EOF;) {
        encode_symbol(c, out);
        update_symbol(c);
    }
    finish_stream(out);

    std::fputs(" program vorek.exe version 20000110\n", stdout);
    std::fputs("\n", stdout);
    std::fclose(in);
    std::fclose(out);
    return exit_status::success;
}
