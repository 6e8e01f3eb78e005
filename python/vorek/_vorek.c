/*
 * _vorek: the C side of the vorek package, a thin layer over include/vorek.h.
 *
 * One-shot compress/decompress and the Compressor/Decompressor objects.  The
 * GIL is released while the library codes; each object holds a lock of its
 * own, so that two threads sharing one object take turns.  Failures become
 * vorek.VorekError (defined in vorek/_error.py) with the library's result
 * code and the text the programs print, its trailing newline left out.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <pythread.h>

#include <string.h>

#include "vorek.h"

static PyObject* vorek_error; /* vorek._error.VorekError */

/* ---- Errors --------------------------------------------------------------- */

/* Raises VorekError for a failure of the library; `fault` is the object's
   exact text, or NULL for the result's fixed message. */
static void raise_result(vorek_result r, const char* fault) {
    if (r == VOREK_E_MEMORY) {
        PyErr_NoMemory();
        return;
    }
    const char* text = fault && *fault ? fault : vorek_result_message(r);
    Py_ssize_t n = (Py_ssize_t)strlen(text);
    if (n > 0 && text[n - 1] == '\n') --n;
    PyObject* message = PyUnicode_DecodeLatin1(text, n, NULL);
    if (!message) return;
    PyObject* error = PyObject_CallFunction(vorek_error, "Oi", message, (int)r);
    Py_DECREF(message);
    if (!error) return;
    PyErr_SetObject((PyObject*)Py_TYPE(error), error);
    Py_DECREF(error);
}

/* ---- A growing bytes object for the output -------------------------------- */

typedef struct {
    PyObject* bytes;  /* NULL until the first byte of room is asked for */
    size_t size;      /* room in `bytes` */
    size_t limit;     /* never more than this many bytes */
} OutBuffer;

/* Points `out` at fresh room: at least `want` bytes more when the limit
   allows, doubling the object as it grows. */
static int grow(OutBuffer* buf, vorek_output* out, size_t want) {
    size_t size = buf->size;
    size_t next = size + (size > want ? size : want);
    if (next > buf->limit) next = buf->limit;
    if (next > (size_t)PY_SSIZE_T_MAX) {
        PyErr_NoMemory();
        return -1;
    }
    if (!buf->bytes) {
        buf->bytes = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)next);
        if (!buf->bytes) return -1;
    } else if (_PyBytes_Resize(&buf->bytes, (Py_ssize_t)next) < 0) {
        return -1;
    }
    buf->size = next;
    out->dst = PyBytes_AS_STRING(buf->bytes);
    out->size = next;
    return 0;
}

/* The bytes written, as a bytes object of their length. */
static PyObject* finish(OutBuffer* buf, size_t used) {
    if (!buf->bytes) return PyBytes_FromStringAndSize(NULL, 0);
    if (used != buf->size && _PyBytes_Resize(&buf->bytes, (Py_ssize_t)used) < 0) return NULL;
    PyObject* result = buf->bytes;
    buf->bytes = NULL;
    return result;
}

/* ---- The two directions, seen through one set of calls --------------------- */

/* `coder` is a vorek_encoder where `compressing` is set, else a vorek_decoder. */
static vorek_result coder_feed(void* coder, int compressing, vorek_input* in, vorek_output* out) {
    return compressing ? vorek_encode(coder, in, out) : vorek_decode(coder, in, out);
}
static vorek_result coder_end(void* coder, int compressing, vorek_output* out) {
    return compressing ? vorek_encode_end(coder, out) : vorek_decode_end(coder, out);
}
static const char* coder_fault(const void* coder, int compressing) {
    return compressing ? vorek_encoder_fault(coder) : vorek_decoder_fault(coder);
}

/*
 * Feeds `in` to the coder until it is used up or `buf` reaches its limit,
 * then, when `end` is set, ends the stream.  The GIL is released around
 * every library call; it is held only to grow the output.  `first_room` is
 * the size to start the output with.  Returns the output's length, or -1
 * with an exception set.
 */
static Py_ssize_t run_coder(void* coder, int compressing, vorek_input* in, OutBuffer* buf, int end, size_t first_room) {
    vorek_output out = {NULL, 0, 0};
    if (buf->limit > 0 && grow(buf, &out, first_room ? first_room : 1) < 0) return -1;
    vorek_result r = VOREK_OK;
    while (in->pos < in->size) {
        size_t in_before = in->pos, out_before = out.pos;
        Py_BEGIN_ALLOW_THREADS
        r = coder_feed(coder, compressing, in, &out);
        Py_END_ALLOW_THREADS
        if (r != VOREK_OK) goto failed;
        if (in->pos == in->size) break;
        if (out.pos < out.size) {
            /* The library stops early only when the output is full. */
            if (in->pos == in_before && out.pos == out_before) {
                PyErr_SetString(PyExc_SystemError, "vorek: the library made no progress");
                return -1;
            }
            continue;
        }
        if (buf->size >= buf->limit) return (Py_ssize_t)out.pos;
        if (grow(buf, &out, 1) < 0) return -1;
    }
    if (!end) return (Py_ssize_t)out.pos;
    for (;;) {
        if (out.pos == out.size && grow(buf, &out, 64) < 0) return -1;
        Py_BEGIN_ALLOW_THREADS
        r = coder_end(coder, compressing, &out);
        Py_END_ALLOW_THREADS
        if (r == VOREK_OK) return (Py_ssize_t)out.pos;
        if (r != VOREK_MORE_OUTPUT) goto failed;
        if (grow(buf, &out, 64) < 0) return -1;
    }
failed:
    raise_result(r, coder_fault(coder, compressing));
    return -1;
}

/* Room to start with: the library's bound, or less when that is large. */
static size_t first_room_for(size_t src_size, int compressing) {
    if (compressing) return src_size + src_size / 16 + 64;  /* text shrinks; random bytes grow by < 1% */
    return src_size * 4 + 64;                               /* text grows by about 1.7 */
}

/* run_coder with no limit on the output, which comes back as a bytes
   object; NULL with an exception set on failure. */
static PyObject* run_to_bytes(void* coder, int compressing, vorek_input* in, int end, size_t first_room) {
    OutBuffer buf = {NULL, 0, (size_t)PY_SSIZE_T_MAX};
    Py_ssize_t n = run_coder(coder, compressing, in, &buf, end, first_room);
    PyObject* result = n >= 0 ? finish(&buf, (size_t)n) : NULL;
    Py_XDECREF(buf.bytes);
    return result;
}

/* ---- One-shot calls ------------------------------------------------------- */

static PyObject* one_shot(PyObject* args, PyObject* kwargs, const char* format, int compressing) {
    static char* keywords[] = {"data", NULL};
    Py_buffer view;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, keywords, &view)) return NULL;
    void* coder = compressing ? (void*)vorek_encoder_create() : (void*)vorek_decoder_create();
    PyObject* result = NULL;
    if (!coder) {
        PyErr_NoMemory();
    } else {
        vorek_input in = {view.buf, (size_t)view.len, 0};
        result = run_to_bytes(coder, compressing, &in, 1, first_room_for(in.size, compressing));
    }
    if (compressing) vorek_encoder_free((vorek_encoder*)coder);
    else vorek_decoder_free((vorek_decoder*)coder);
    PyBuffer_Release(&view);
    return result;
}

PyDoc_STRVAR(compress_doc,
"compress(data, /) -> bytes\n\n"
"The stream of a whole bytes-like object.  Raises VorekError (code -1)\n"
"for an input whose end the format cannot mark.");

static PyObject* vorek_compress_py(PyObject* self, PyObject* args, PyObject* kwargs) {
    (void)self;
    return one_shot(args, kwargs, "y*:compress", 1);
}

PyDoc_STRVAR(decompress_doc,
"decompress(data, /) -> bytes\n\n"
"The bytes of a whole stream.  Any bytes decode to something: the format\n"
"has no check by which a stream could be refused.");

static PyObject* vorek_decompress_py(PyObject* self, PyObject* args, PyObject* kwargs) {
    (void)self;
    return one_shot(args, kwargs, "y*:decompress", 0);
}

/* ---- Object locks, as bz2 has them ---------------------------------------- */

#define ACQUIRE_LOCK(obj)                                   \
    do {                                                    \
        if (!PyThread_acquire_lock((obj)->lock, 0)) {       \
            Py_BEGIN_ALLOW_THREADS                          \
            PyThread_acquire_lock((obj)->lock, 1);          \
            Py_END_ALLOW_THREADS                            \
        }                                                   \
    } while (0)
#define RELEASE_LOCK(obj) PyThread_release_lock((obj)->lock)

/* ---- Compressor ----------------------------------------------------------- */

typedef struct {
    PyObject_HEAD
    vorek_encoder* enc;
    PyThread_type_lock lock;
    int flushed;
} CompressorObject;

static PyObject* Compressor_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    if (!_PyArg_NoPositional("Compressor", args) || !_PyArg_NoKeywords("Compressor", kwargs)) return NULL;
    CompressorObject* self = (CompressorObject*)type->tp_alloc(type, 0);
    if (!self) return NULL;
    self->lock = PyThread_allocate_lock();
    self->enc = vorek_encoder_create();
    if (!self->lock || !self->enc) {
        Py_DECREF(self);
        return PyErr_NoMemory();
    }
    return (PyObject*)self;
}

static void Compressor_dealloc(CompressorObject* self) {
    vorek_encoder_free(self->enc);
    if (self->lock) PyThread_free_lock(self->lock);
    Py_TYPE(self)->tp_free((PyObject*)self);
}

PyDoc_STRVAR(Compressor_compress_doc,
"compress(data, /) -> bytes\n\n"
"Takes more input and returns the stream bytes that are ready.  Up to the\n"
"last six bytes of the stream wait for more input or for flush().");

static PyObject* Compressor_compress(CompressorObject* self, PyObject* args) {
    Py_buffer view;
    if (!PyArg_ParseTuple(args, "y*:compress", &view)) return NULL;
    PyObject* result = NULL;
    ACQUIRE_LOCK(self);
    if (self->flushed) {
        PyErr_SetString(PyExc_ValueError, "Compressor has been flushed");
    } else {
        vorek_input in = {view.buf, (size_t)view.len, 0};
        result = run_to_bytes(self->enc, 1, &in, 0, first_room_for(in.size, 1));
    }
    RELEASE_LOCK(self);
    PyBuffer_Release(&view);
    return result;
}

PyDoc_STRVAR(Compressor_flush_doc,
"flush() -> bytes\n\n"
"Ends the stream and returns the rest of it.  Raises VorekError (code -1)\n"
"when the input ends in a way the format cannot mark.  The object takes\n"
"no more input afterwards.");

static PyObject* Compressor_flush(CompressorObject* self, PyObject* unused) {
    (void)unused;
    PyObject* result = NULL;
    ACQUIRE_LOCK(self);
    if (self->flushed) {
        PyErr_SetString(PyExc_ValueError, "Repeated call to flush()");
    } else {
        self->flushed = 1;
        vorek_input in = {NULL, 0, 0};
        result = run_to_bytes(self->enc, 1, &in, 1, 64);
    }
    RELEASE_LOCK(self);
    return result;
}

static PyMethodDef Compressor_methods[] = {
    {"compress", (PyCFunction)Compressor_compress, METH_VARARGS, Compressor_compress_doc},
    {"flush", (PyCFunction)Compressor_flush, METH_NOARGS, Compressor_flush_doc},
    {NULL, NULL, 0, NULL},
};

PyDoc_STRVAR(Compressor_doc,
"Compressor()\n\n"
"Compresses one stream given in chunks of any size: the bytes of all\n"
"compress() calls and of flush() are the stream of the whole input.");

static PyTypeObject CompressorType = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "vorek.Compressor",
    .tp_basicsize = sizeof(CompressorObject),
    .tp_dealloc = (destructor)Compressor_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc = Compressor_doc,
    .tp_methods = Compressor_methods,
    .tp_new = Compressor_new,
};

/* ---- Decompressor --------------------------------------------------------- */

typedef struct {
    PyObject_HEAD
    vorek_decoder* dec;
    PyThread_type_lock lock;
    char eof;
    char needs_input;
    /* Input taken but not yet decoded, when max_length stopped a call. */
    unsigned char* pending;
    size_t pending_size;
} DecompressorObject;

static PyObject* Decompressor_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    if (!_PyArg_NoPositional("Decompressor", args) || !_PyArg_NoKeywords("Decompressor", kwargs)) return NULL;
    DecompressorObject* self = (DecompressorObject*)type->tp_alloc(type, 0);
    if (!self) return NULL;
    self->needs_input = 1;
    self->lock = PyThread_allocate_lock();
    self->dec = vorek_decoder_create();
    if (!self->lock || !self->dec) {
        Py_DECREF(self);
        return PyErr_NoMemory();
    }
    return (PyObject*)self;
}

static void Decompressor_dealloc(DecompressorObject* self) {
    vorek_decoder_free(self->dec);
    PyMem_Free(self->pending);
    if (self->lock) PyThread_free_lock(self->lock);
    Py_TYPE(self)->tp_free((PyObject*)self);
}

/* Decodes the pending input followed by `data` (n bytes) into at most
   `limit` bytes, ending the stream when `end` is set; what is not decoded
   becomes the pending input. */
static PyObject* decode_some(DecompressorObject* self, const unsigned char* data, size_t n, size_t limit, int end) {
    unsigned char* joined = NULL;
    vorek_input in = {data, n, 0};
    if (self->pending_size > 0 && n == 0) {
        in.src = self->pending;
        in.size = self->pending_size;
    } else if (self->pending_size > 0) {
        joined = PyMem_Malloc(self->pending_size + n);
        if (!joined) return PyErr_NoMemory();
        memcpy(joined, self->pending, self->pending_size);
        memcpy(joined + self->pending_size, data, n);
        in.src = joined;
        in.size = self->pending_size + n;
    }
    OutBuffer buf = {NULL, 0, end ? (size_t)PY_SSIZE_T_MAX : limit};
    size_t room = first_room_for(in.size, 0);
    Py_ssize_t got = run_coder(self->dec, 0, &in, &buf, end, room < limit ? room : limit);
    PyObject* result = NULL;
    if (got >= 0) {
        /* What is left of the input, kept; nothing is kept after a failure,
           since the decoder refuses every further call then. */
        size_t left = in.size - in.pos;
        const unsigned char* rest = (const unsigned char*)in.src + in.pos;
        if (left == 0) {
            /* nothing kept */
        } else if (in.src == self->pending) {
            memmove(self->pending, rest, left);
        } else {
            unsigned char* kept = PyMem_Realloc(self->pending, left);
            if (!kept) {
                PyErr_NoMemory();
                goto done;
            }
            memcpy(kept, rest, left);
            self->pending = kept;
        }
        self->pending_size = left;
        /* Output cut at the limit may have more behind it even when all
           input was taken. */
        self->needs_input = left == 0 && (size_t)got < limit;
        result = finish(&buf, (size_t)got);
    }
done:
    Py_XDECREF(buf.bytes);
    PyMem_Free(joined);
    return result;
}

PyDoc_STRVAR(Decompressor_decompress_doc,
"decompress(data, /, max_length=-1) -> bytes\n\n"
"Takes more of the stream and returns the bytes decoded so far: every\n"
"byte that is certain, since a stream's end is told only by its last\n"
"byte.  With max_length >= 0 at most that many bytes come back; the rest\n"
"of the input is kept, and needs_input is False while output is waiting.\n"
"flush() ends the stream.");

static PyObject* Decompressor_decompress(DecompressorObject* self, PyObject* args, PyObject* kwargs) {
    static char* keywords[] = {"", "max_length", NULL};
    Py_buffer view;
    Py_ssize_t max_length = -1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|n:decompress", keywords, &view, &max_length)) return NULL;
    PyObject* result = NULL;
    ACQUIRE_LOCK(self);
    if (self->eof) {
        PyErr_SetString(PyExc_EOFError, "End of stream already reached");
    } else {
        size_t limit = max_length < 0 ? (size_t)PY_SSIZE_T_MAX : (size_t)max_length;
        result = decode_some(self, view.buf, (size_t)view.len, limit, 0);
    }
    RELEASE_LOCK(self);
    PyBuffer_Release(&view);
    return result;
}

PyDoc_STRVAR(Decompressor_flush_doc,
"flush() -> bytes\n\n"
"Marks the end of the stream and returns every byte still to come, the\n"
"input kept by max_length included.  eof is True afterwards.");

static PyObject* Decompressor_flush(DecompressorObject* self, PyObject* unused) {
    (void)unused;
    PyObject* result = NULL;
    ACQUIRE_LOCK(self);
    if (self->eof) {
        result = PyBytes_FromStringAndSize(NULL, 0);
    } else {
        result = decode_some(self, NULL, 0, (size_t)PY_SSIZE_T_MAX, 1);
        if (result) {
            self->eof = 1;
            self->needs_input = 0;
        }
    }
    RELEASE_LOCK(self);
    return result;
}

static PyObject* Decompressor_get_eof(DecompressorObject* self, void* unused) {
    (void)unused;
    return PyBool_FromLong(self->eof);
}

static PyObject* Decompressor_get_needs_input(DecompressorObject* self, void* unused) {
    (void)unused;
    return PyBool_FromLong(self->needs_input);
}

static PyMethodDef Decompressor_methods[] = {
    {"decompress", (PyCFunction)(void (*)(void))Decompressor_decompress, METH_VARARGS | METH_KEYWORDS,
     Decompressor_decompress_doc},
    {"flush", (PyCFunction)Decompressor_flush, METH_NOARGS, Decompressor_flush_doc},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef Decompressor_getset[] = {
    {"eof", (getter)Decompressor_get_eof, NULL, "True once flush() has ended the stream.", NULL},
    {"needs_input", (getter)Decompressor_get_needs_input, NULL,
     "False when decompress() can give more output without more input.", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

PyDoc_STRVAR(Decompressor_doc,
"Decompressor()\n\n"
"Decompresses one stream given in chunks of any size: the bytes of all\n"
"decompress() calls and of flush() are those of the whole stream.");

static PyTypeObject DecompressorType = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "vorek.Decompressor",
    .tp_basicsize = sizeof(DecompressorObject),
    .tp_dealloc = (destructor)Decompressor_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc = Decompressor_doc,
    .tp_methods = Decompressor_methods,
    .tp_getset = Decompressor_getset,
    .tp_new = Decompressor_new,
};

/* ---- The module ----------------------------------------------------------- */

static PyObject* vorek_result_message_py(PyObject* self, PyObject* arg) {
    (void)self;
    int r = _PyLong_AsInt(arg);
    if (r == -1 && PyErr_Occurred()) return NULL;
    return PyUnicode_DecodeLatin1(vorek_result_message(r), (Py_ssize_t)strlen(vorek_result_message(r)), NULL);
}

static PyMethodDef module_methods[] = {
    {"compress", (PyCFunction)(void (*)(void))vorek_compress_py, METH_VARARGS | METH_KEYWORDS, compress_doc},
    {"decompress", (PyCFunction)(void (*)(void))vorek_decompress_py, METH_VARARGS | METH_KEYWORDS,
     decompress_doc},
    {"result_message", vorek_result_message_py, METH_O,
     "result_message(code, /) -> str\n\nThe library's fixed message of a result code."},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "vorek._vorek", "The C side of the vorek package.", -1, module_methods,
    NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit__vorek(void) {
    PyObject* errors = PyImport_ImportModule("vorek._error");
    if (!errors) return NULL;
    vorek_error = PyObject_GetAttrString(errors, "VorekError");
    Py_DECREF(errors);
    if (!vorek_error) return NULL;
    if (PyType_Ready(&CompressorType) < 0 || PyType_Ready(&DecompressorType) < 0) return NULL;
    PyObject* m = PyModule_Create(&module_def);
    if (!m) return NULL;
    Py_INCREF(&CompressorType);
    Py_INCREF(&DecompressorType);
    if (PyModule_AddObject(m, "Compressor", (PyObject*)&CompressorType) < 0 ||
        PyModule_AddObject(m, "Decompressor", (PyObject*)&DecompressorType) < 0 ||
        PyModule_AddIntConstant(m, "VERSION_NUMBER", vorek_version_number()) < 0 ||
        PyModule_AddStringConstant(m, "VERSION_STRING", vorek_version_string()) < 0) {
        Py_DECREF(m);
        return NULL;
    }
    return m;
}
