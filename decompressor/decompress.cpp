#include "decompress.h"

#include "bit_reader.h"
#include "decode.h"
#include "model.h"
#include "file_io.h"

void decompress_stream(FILE* in, FILE* out) {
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
}
