/*
 * example.c: the two ways to use the library.
 *
 *   example FILE.vk     decompresses FILE.vk in chunks to standard output
 *   example             compresses a buffer in one call, decodes it back
 *
 * Built with nothing but the installed header and library:
 *   cc example.c $(pkg-config --cflags --libs vorek)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vorek.h>

/* One call each way for a whole buffer. */
static int round_trip_buffer(void) {
    const char text[] = "abracadabra";
    unsigned char stream[64];
    char back[64];
    size_t stream_size, back_size, i;
    vorek_result r = vorek_compress(text, strlen(text), stream, sizeof stream, &stream_size);
    printf("vorek %s\n", vorek_version_string());
    if (r != VOREK_OK) {
        fputs(vorek_result_message(r), stderr);
        return 1;
    }
    for (i = 0; i < stream_size; ++i) printf("%02x%s", stream[i], i + 1 < stream_size ? " " : "\n");
    r = vorek_decompress(stream, stream_size, back, sizeof back, &back_size);
    if (r != VOREK_OK || back_size != strlen(text) || memcmp(back, text, back_size) != 0) {
        fputs("the buffer did not come back\n", stderr);
        return 1;
    }
    printf("%.*s\n", (int)back_size, back);
    return 0;
}

/* A file of any size in fixed buffers: feed chunks, hand out what is
   decoded, then mark the end and hand out the rest. */
static int decompress_file(const char* path) {
    /* 64 KiB each, the size docs/api.md recommends. */
    static unsigned char in_buf[65536], out_buf[65536];
    vorek_output out = {out_buf, sizeof out_buf, 0};
    vorek_result r = VOREK_OK;
    size_t got;
    FILE* f = fopen(path, "rb");
    vorek_decoder* dec = vorek_decoder_create();
    if (!f || !dec) {
        fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    while (r == VOREK_OK && (got = fread(in_buf, 1, sizeof in_buf, f)) > 0) {
        vorek_input in = {in_buf, got, 0};
        while (r == VOREK_OK && in.pos < in.size) {
            r = vorek_decode(dec, &in, &out);
            fwrite(out_buf, 1, out.pos, stdout);
            out.pos = 0;
        }
    }
    do {
        if (r == VOREK_OK || r == VOREK_MORE_OUTPUT) r = vorek_decode_end(dec, &out);
        fwrite(out_buf, 1, out.pos, stdout);
        out.pos = 0;
    } while (r == VOREK_MORE_OUTPUT);
    if (r != VOREK_OK) fputs(vorek_decoder_fault(dec), stderr);
    vorek_decoder_free(dec);
    fclose(f);
    return r == VOREK_OK ? 0 : 1;
}

int main(int argc, char** argv) {
    return argc > 1 ? decompress_file(argv[1]) : round_trip_buffer();
}
