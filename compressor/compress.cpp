#include "compress.h"

#include "bit_writer.h"
#include "encode.h"
#include "file_io.h"
#include "model.h"

bool compress_stream(FILE* in, FILE* out) {
    model_init();
    bit_writer_init();
    for (int c; (c = read_input_byte(in)) != EOF;) {
        encode_symbol(c, out);
        update_symbol(c);
    }
    return finish_stream(out);
}
