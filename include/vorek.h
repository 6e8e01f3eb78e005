/*
 * vorek.h: read and write the vorek stream format, an adaptive Huffman code
 * over byte values.
 *
 * A stream has no header, no length and no checksum: it is the code words of
 * the input bytes back to back, most significant bit first in each byte, and
 * its end is told only by how its last byte is finished.  Every stream that
 * this library writes decodes with the old tools, and every stream they wrote
 * decodes here, bit for bit.  A few inputs end in a way the format cannot
 * mark (for example the 7 bytes "badcdda"); compressing them ends with
 * VOREK_E_GAP.
 *
 * Two ways to use it:
 *   - one call for a whole buffer each way: vorek_compress, vorek_decompress;
 *   - streaming, in buffers the caller owns: an encoder or decoder object
 *     takes input in chunks of any size (one byte included) and writes into
 *     output space of any size, saying in `pos` how far it got.  Nothing is
 *     lost or repeated however the data is cut.
 *
 * The library keeps no global state: every encoder and decoder is
 * independent, and different objects may be used on different threads at
 * once without locks.  One object must not be used by two threads at a time.
 * The library does no I/O, never ends the process, and reports every failure
 * as a vorek_result.  docs/api.md has examples.
 */
#ifndef VOREK_H
#define VOREK_H

#include <stddef.h>

#if defined(_WIN32) && defined(VOREK_SHARED_BUILD)
#define VOREK_API __declspec(dllexport)
#elif defined(_WIN32) && defined(VOREK_SHARED)
#define VOREK_API __declspec(dllimport)
#elif defined(__GNUC__)
#define VOREK_API __attribute__((visibility("default")))
#else
#define VOREK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The format's version, which the tools print in their banners. */
#define VOREK_VERSION_NUMBER 20000110
#define VOREK_VERSION_STRING "20000110"
VOREK_API int vorek_version_number(void);
VOREK_API const char* vorek_version_string(void);

/*
 * Results.  0 and 1 are not failures; every negative value is.  After a
 * fault of the model or the gap, the object gives the same result to every
 * further call until it is reset; a call refused with VOREK_E_ARGUMENT
 * leaves the object as it was.
 */
typedef enum vorek_result {
    VOREK_OK = 0,
    /* vorek_encode_end or vorek_decode_end ran out of output space: make
       room and call it again. */
    VOREK_MORE_OUTPUT = 1,
    /* The input ends in a way the format cannot mark: its stream would not
       decode back (vorek exits with status 6). */
    VOREK_E_GAP = -1,
    /* Faults of the code model; no input is known to cause them. */
    VOREK_E_ORDER = -2,        /* an increment would break the weight order (status 8) */
    VOREK_E_SHAPE = -3,        /* a first occurrence ended in the wrong shape (status 1) */
    VOREK_E_WALK = -4,         /* the child-order walk ran away (status 9) */
    VOREK_E_LINK = -5,         /* a broken parent link (status 10) */
    VOREK_E_ILLEGAL_TREE = -6, /* the decoder's walk met an absent node (status 5) */
    VOREK_E_CHECK = -7,        /* a failed internal check (status 255) */
    /* Misuse and resources; the tools never see these. */
    VOREK_E_ARGUMENT = -8,     /* a null pointer, or a call after the end */
    VOREK_E_MEMORY = -9,       /* no memory for an object */
    VOREK_E_DST_SIZE = -10     /* one-shot call: the destination is too small */
} vorek_result;

/*
 * The fixed message of a result: for the failures that the tools report,
 * the text they print, with the printf conversions where theirs carries
 * values (" *** errir \n %x %x %x\n", " **fatal DV error ** i = %d \n",
 * "Assertion failed at %s line %d: %s\n").  The exact text of a failure,
 * values filled in, comes from vorek_encoder_fault / vorek_decoder_fault.
 * Never NULL.
 */
VOREK_API const char* vorek_result_message(int result);

/* Where a streaming call reads its input and writes its output: it starts
   at `pos`, stops at `size`, and leaves `pos` after the last byte used. */
typedef struct vorek_input {
    const void* src;
    size_t size;
    size_t pos;
} vorek_input;

typedef struct vorek_output {
    void* dst;
    size_t size;
    size_t pos;
} vorek_output;

/* ---- Compression -------------------------------------------------------- */

typedef struct vorek_encoder vorek_encoder;

/* A new encoder, ready for one stream; NULL when memory runs out. */
VOREK_API vorek_encoder* vorek_encoder_create(void);
VOREK_API void vorek_encoder_free(vorek_encoder* enc); /* NULL is ignored */
/* Makes the encoder ready for a new stream, failed or not. */
VOREK_API void vorek_encoder_reset(vorek_encoder* enc);

/*
 * Compresses input from in->src + in->pos and writes compressed bytes at
 * out->dst + out->pos, until the input is used up or the output space is
 * full.  Returns VOREK_OK (check in->pos to see whether everything was
 * taken) or a failure.  Up to the last six bytes of the stream so far are
 * held back (the bits not yet a whole 32-bit store, and the last two bytes
 * for the end check) until more input or the end shows how to finish them.
 */
VOREK_API vorek_result vorek_encode(vorek_encoder* enc, vorek_input* in, vorek_output* out);

/*
 * Ends the stream by the format's end rule and writes what is left.
 * VOREK_MORE_OUTPUT: the space ran out, call again with more.  VOREK_OK:
 * the stream is complete.  VOREK_E_GAP: the stream is complete too, but it
 * would not decode back to the input; such an input cannot be stored in
 * this format.  Further vorek_encode calls fail until a reset.
 */
VOREK_API vorek_result vorek_encode_end(vorek_encoder* enc, vorek_output* out);

/* The exact text of the encoder's failure, as the tool prints it ("" when
   it has none). */
VOREK_API const char* vorek_encoder_fault(const vorek_encoder* enc);

/* ---- Decompression ------------------------------------------------------ */

typedef struct vorek_decoder vorek_decoder;

VOREK_API vorek_decoder* vorek_decoder_create(void);
VOREK_API void vorek_decoder_free(vorek_decoder* dec);
VOREK_API void vorek_decoder_reset(vorek_decoder* dec);

/*
 * Takes compressed bytes from `in` and writes decoded bytes to `out`.
 * Every byte is written as soon as it is certain: only a code word that
 * begins in the last byte received so far, or runs past it, waits for more
 * input or for vorek_decode_end, since the end of a stream is told by its
 * last byte.  Returns VOREK_OK or a failure; in->pos and out->pos tell how
 * far it got.
 */
VOREK_API vorek_result vorek_decode(vorek_decoder* dec, vorek_input* in, vorek_output* out);

/*
 * Marks the end of the compressed input (give every byte to vorek_decode
 * first) and writes the bytes still held.  VOREK_MORE_OUTPUT: call again
 * with more space.  VOREK_OK: done.  Any bytes at all decode to something:
 * the format has no check by which a stream could be refused.
 */
VOREK_API vorek_result vorek_decode_end(vorek_decoder* dec, vorek_output* out);

VOREK_API const char* vorek_decoder_fault(const vorek_decoder* dec);

/* ---- One call for a whole buffer ---------------------------------------- */

/* Enough room for the stream of any input of `size` bytes (a code word has
   at most 255 bits; real streams are far shorter). */
VOREK_API size_t vorek_compress_bound(size_t size);
/* Enough room for what any stream of `size` bytes decodes to: at most one
   byte per bit. */
VOREK_API size_t vorek_decompress_bound(size_t size);

/* Compresses src into dst; *dst_size is the length of the stream.
   VOREK_E_DST_SIZE when dst_capacity is too small; VOREK_E_GAP as for
   vorek_encode_end, with the stream in dst all the same. */
VOREK_API vorek_result vorek_compress(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                                      size_t* dst_size);
VOREK_API vorek_result vorek_decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                                        size_t* dst_size);

#ifdef __cplusplus
}
#endif

#endif /* VOREK_H */
