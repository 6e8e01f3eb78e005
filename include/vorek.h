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

/* On Windows the DLL is built with VOREK_SHARED_BUILD and its users see
   VOREK_SHARED, which the CMake package's vorek::vorek and vorek.pc set
   where the DLL is installed; a program that links the static library
   defines neither. */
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
 * The library's own version, that of this interface: the CMake package and
 * vorek.pc carry the same, and the shared library's SONAME carries MAJOR.
 * MINOR grows when calls are added, PATCH with fixes; a program tests for
 * a call that a later version added at compile time with
 * VOREK_LIB_VERSION_NUMBER (MAJOR * 10000 + MINOR * 100 + PATCH) and at run
 * time with vorek_lib_version_number().  1.0.0 had none of these macros.
 */
#define VOREK_LIB_VERSION_MAJOR 1
#define VOREK_LIB_VERSION_MINOR 1
#define VOREK_LIB_VERSION_PATCH 0
#define VOREK_LIB_VERSION_NUMBER \
    (VOREK_LIB_VERSION_MAJOR * 10000 + VOREK_LIB_VERSION_MINOR * 100 + VOREK_LIB_VERSION_PATCH)
#define VOREK_LIB_VERSION_STRING "1.1.0"
VOREK_API int vorek_lib_version_number(void);          /* since 1.1.0 */
VOREK_API const char* vorek_lib_version_string(void);  /* since 1.1.0 */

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
    VOREK_E_ARGUMENT = -8,     /* a null pointer, a pos past its size, or a call after the end */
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

/*
 * A short text of any result for a person to read, as an exception's or a
 * log's text: one line in plain English, no newline and no printf
 * conversions ("the destination buffer is too small").  Any int has one:
 * a value that is no result gives "unknown result".  Never NULL.  Since
 * 1.1.0.
 */
VOREK_API const char* vorek_result_text(int result);

/* Where a streaming call reads its input and writes its output: it starts
   at `pos`, stops at `size`, and leaves `pos` after the last byte used.
   A null `src` or `dst` is accepted with a `size` of 0; a `pos` past
   `size` is refused with VOREK_E_ARGUMENT. */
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

/*
 * Memory.  Each encoder or decoder is one block, taken when it is made and
 * never again: no call allocates afterwards.  Besides *_create, which uses
 * malloc and free, an object can come from the caller's allocator
 * (*_create_with; `alloc` gives `size` bytes at any alignment, or NULL, and
 * `release` takes back what `alloc` gave) or lie in the caller's memory
 * (*_init, for arenas and static storage).  Since 1.1.0.
 */
typedef void* (*vorek_alloc_fn)(void* opaque, size_t size);
typedef void (*vorek_free_fn)(void* opaque, void* address);

/* ---- Compression -------------------------------------------------------- */

typedef struct vorek_encoder vorek_encoder;

/* A new encoder, ready for one stream; NULL when memory runs out. */
VOREK_API vorek_encoder* vorek_encoder_create(void);
/* The same from the caller's allocator, which vorek_encoder_free gives the
   block back to.  Both functions NULL: malloc and free.  NULL when `alloc`
   gives NULL, or when only one of the two functions is given. */
VOREK_API vorek_encoder* vorek_encoder_create_with(vorek_alloc_fn alloc, vorek_free_fn release, void* opaque);
/* The bytes an encoder takes in memory aligned to vorek_encoder_alignment()
   (a power of two); memory aligned less needs up to alignment - 1 more. */
VOREK_API size_t vorek_encoder_size(void);
VOREK_API size_t vorek_encoder_alignment(void);
/* Makes an encoder in `size` bytes of the caller's memory, ready for one
   stream; NULL when `memory` is NULL or `size` too small.  The memory stays
   the caller's: vorek_encoder_free does nothing to such an encoder, and
   the memory may be reused once the encoder is no longer in use. */
VOREK_API vorek_encoder* vorek_encoder_init(void* memory, size_t size);
VOREK_API void vorek_encoder_free(vorek_encoder* enc); /* NULL is ignored */
/* Makes the encoder ready for a new stream, failed or not. */
VOREK_API void vorek_encoder_reset(vorek_encoder* enc);

/*
 * The most stream bytes an encoder holds when its output space is full:
 * once it holds this many, vorek_encode takes no more input.  Every input
 * byte adds at least one bit, so it takes at most 8 times this many input
 * bytes (65,536) beyond those whose code is written.
 */
#define VOREK_ENCODER_HOLD_MAX 8192

/*
 * Compresses input from in->src + in->pos and writes compressed bytes at
 * out->dst + out->pos, until the input is used up or the output space is
 * full and the encoder holds VOREK_ENCODER_HOLD_MAX bytes.  Returns VOREK_OK
 * or a failure.  VOREK_OK with in->pos < in->size means no more can be
 * taken until there is output space: out->pos == out->size, and a call with
 * no more space takes nothing and writes nothing.  With space, the encoder
 * holds back only the last bits of the stream so far, up to six bytes (the
 * bits not yet a whole 32-bit store, and the last two bytes for the end
 * check), until more input or the end shows how to finish them.
 */
VOREK_API vorek_result vorek_encode(vorek_encoder* enc, vorek_input* in, vorek_output* out);

/* The bytes of the stream that the encoder holds and has not written:
   whole bytes, and one for the bits of a byte not yet whole (the end rule
   may fill that byte or leave it out).  0 once the stream is all written,
   and for NULL.  Since 1.1.0. */
VOREK_API size_t vorek_encoder_pending(const vorek_encoder* enc);

/*
 * Ends the stream by the format's end rule and writes what is left.
 * VOREK_MORE_OUTPUT: the space ran out, call again with more.  VOREK_OK:
 * the stream is complete.  VOREK_E_GAP: the stream is complete too, but it
 * would not decode back to the input; such an input cannot be stored in
 * this format.  Once the stream is complete, further end calls write
 * nothing and give the same result again; vorek_encode calls are refused
 * with VOREK_E_ARGUMENT until a reset.
 */
VOREK_API vorek_result vorek_encode_end(vorek_encoder* enc, vorek_output* out);

/* The exact text of the encoder's failure, as the tool prints it ("" when
   it has none). */
VOREK_API const char* vorek_encoder_fault(const vorek_encoder* enc);

/* ---- Decompression ------------------------------------------------------ */

typedef struct vorek_decoder vorek_decoder;

/* The decoder's forms of the encoder's calls above. */
VOREK_API vorek_decoder* vorek_decoder_create(void);
VOREK_API vorek_decoder* vorek_decoder_create_with(vorek_alloc_fn alloc, vorek_free_fn release, void* opaque);
VOREK_API size_t vorek_decoder_size(void);
VOREK_API size_t vorek_decoder_alignment(void);
VOREK_API vorek_decoder* vorek_decoder_init(void* memory, size_t size);
VOREK_API void vorek_decoder_free(vorek_decoder* dec);
VOREK_API void vorek_decoder_reset(vorek_decoder* dec);

/*
 * The most compressed bytes a decoder holds.  It takes input while it has
 * room for it, even with no output space, so that a caller who has given
 * everything can end at once; with its output full it holds at most this
 * many bytes, whose decoded form may be up to 8 times as long.
 */
#define VOREK_DECODER_HOLD_MAX 65584

/*
 * Takes compressed bytes from `in` and writes decoded bytes to `out`.
 * Every byte is written as soon as it is certain: only a code word that
 * begins in the last byte received so far, or runs past it, waits for more
 * input or for vorek_decode_end, since the end of a stream is told by its
 * last byte.  Returns VOREK_OK or a failure; in->pos and out->pos tell how
 * far it got.  VOREK_OK with in->pos < in->size means no more can be taken
 * until there is output space: out->pos == out->size and the decoder holds
 * VOREK_DECODER_HOLD_MAX bytes.
 */
VOREK_API vorek_result vorek_decode(vorek_decoder* dec, vorek_input* in, vorek_output* out);

/* The compressed bytes that the decoder holds and has not yet decoded in
   full (the byte of the next bit, and those after it); 0 once the stream's
   end is behind, and for NULL.  Since 1.1.0. */
VOREK_API size_t vorek_decoder_pending(const vorek_decoder* dec);

/*
 * Marks the end of the compressed input (give every byte to vorek_decode
 * first) and writes the bytes still held.  VOREK_MORE_OUTPUT: call again
 * with more space.  VOREK_OK: done; further end calls write nothing and
 * give VOREK_OK again, and vorek_decode calls are refused with
 * VOREK_E_ARGUMENT until a reset.  Any bytes at all decode to something:
 * the format has no check by which a stream could be refused.
 */
VOREK_API vorek_result vorek_decode_end(vorek_decoder* dec, vorek_output* out);

VOREK_API const char* vorek_decoder_fault(const vorek_decoder* dec);

/* ---- One call for a whole buffer ---------------------------------------- */

/* Enough room for the stream of any input of `size` bytes: a proved bound,
   about 1.566 bytes per input byte and 92 bytes for each bit of the
   length of `size` (1,567,270 for 1,000,000).  The longest streams found
   are 1.79 times their input at 192 bytes and 1.13 times over long runs.
   SIZE_MAX where the bound does not fit in a size_t. */
VOREK_API size_t vorek_compress_bound(size_t size);
/* Enough room for what any stream of `size` bytes decodes to: at most one
   byte per bit.  SIZE_MAX where that does not fit in a size_t. */
VOREK_API size_t vorek_decompress_bound(size_t size);

/* Compresses src into dst; *dst_size is the length of the stream.
   VOREK_E_DST_SIZE when dst_capacity is too small, with *dst_size the
   bytes written to dst before the space ran out (a beginning of the
   stream); VOREK_E_GAP as for vorek_encode_end, with the stream in dst all
   the same.  vorek_decompress likewise. */
VOREK_API vorek_result vorek_compress(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                                      size_t* dst_size);
VOREK_API vorek_result vorek_decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                                        size_t* dst_size);

#ifdef __cplusplus
}
#endif

#endif /* VOREK_H */
