// vorex inputfile outputfile: decompress one file.
#include <cstdio>

#include "bit_reader.h"
#include "decode.h"
#include "fatal.h"
#include "model.h"
#include "output_file.h"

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
    bit_reader_init();

    for (;;) {
        reader.first_bit = 1;
        reader.end_seen = 0;
        int s = decode_symbol(in);
        if (reader.end_seen) break;  // nothing is written for this walk
        unsigned char byte = static_cast<unsigned char>(s);
        write_output(out, &byte, 1);
        update_symbol(s);
        if (reader.bits_left <= 0) break;
    }

    std::fputs(" program vorex.exe version 20000110", stdout);
    std::fputs("\n", stdout);
    std::fclose(in);
    std::fclose(out);
    return exit_status::success;
}
