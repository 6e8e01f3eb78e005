// vorek.js: compress and decompress the vorek stream format, in browsers and
// in Node.js.  The work is done by the vorek library itself, built for
// WebAssembly (scripts/build-wasm.sh); this file only moves bytes between
// JavaScript and the library's streaming calls.
//
//   await compress(bytes)              -> Uint8Array (the stream)
//   await decompress(stream)           -> Uint8Array
//   readable.pipeThrough(new CompressStream())     chunks in, chunks out,
//   readable.pipeThrough(new DecompressStream())   in constant memory
//
// Every failure is a VorekError whose message is the text the vorek and
// vorex programs print for it (without its final newline), and whose code is
// the library's result.  Only an argument of the wrong type is a TypeError,
// as in the platform's own APIs.
import { wasmSource } from './vorek_wasm.js';

/** The library's results (vorek.h). */
export const results = Object.freeze({
    OK: 0,
    MORE_OUTPUT: 1,
    E_GAP: -1,
    E_ORDER: -2,
    E_SHAPE: -3,
    E_WALK: -4,
    E_LINK: -5,
    E_ILLEGAL_TREE: -6,
    E_CHECK: -7,
    E_ARGUMENT: -8,
    E_MEMORY: -9,
    E_DST_SIZE: -10,
});

export class VorekError extends Error {
    constructor(message, code, options) {
        super(message, options);
        this.name = 'VorekError';
        this.code = code;
    }
}

// The programs end each message with a newline; an Error's message has none.
function failure(text, code, options) {
    return new VorekError(text.endsWith('\n') ? text.slice(0, -1) : text, code, options);
}

// ---- the module -------------------------------------------------------------

let loading = null;
let lib = null;

async function instantiate(source) {
    if (source === undefined) source = await wasmSource();
    if (typeof source === 'string' || source instanceof URL) source = fetch(source);
    if (source && typeof source.then === 'function') source = await source;
    let instance;
    if (source instanceof WebAssembly.Module) {
        instance = await WebAssembly.instantiate(source, {});
    } else if (typeof Response !== 'undefined' && source instanceof Response) {
        if (!source.ok) throw new Error(`HTTP ${source.status}`);
        ({ instance } = await WebAssembly.instantiate(await source.arrayBuffer(), {}));
    } else {
        ({ instance } = await WebAssembly.instantiate(source, {}));
    }
    return instance.exports;
}

// A module that cannot be had is a misuse of init(): E_ARGUMENT, with the
// platform's error as the cause.
function notLoaded(error) {
    return new VorekError(`vorek: cannot load the module: ${error?.message ?? error}`, results.E_ARGUMENT, { cause: error });
}

/**
 * Loads the module.  Without an argument it uses the copy built into this
 * package, which needs no fetch; a page may pass the bytes of vorek.wasm, a
 * WebAssembly.Module, a Response or its URL instead.  The other calls load it
 * by themselves; a second call returns the first one's promise.
 */
export function init(source) {
    if (!loading) {
        loading = instantiate(source).then(
            (exports) => {
                lib = exports;
            },
            (error) => {
                loading = null;
                throw notLoaded(error);
            },
        );
    }
    return loading;
}

/** The size of the module's memory in bytes (0 before it is loaded). */
export function wasmMemoryBytes() {
    return lib ? lib.memory.buffer.byteLength : 0;
}

function cString(ptr) {
    const heap = new Uint8Array(lib.memory.buffer);
    let end = ptr;
    while (heap[end] !== 0) end++;
    let text = '';
    for (let i = ptr; i < end; i++) text += String.fromCharCode(heap[i]);
    return text;
}

// ---- one encoder or decoder with its buffers in the module's memory -------

const DEFAULT_BUFFER_SIZE = 65536;
const MAX_BUFFER_SIZE = 1 << 24;

const kinds = {
    compress: {
        create: 'vorek_encoder_create',
        free: 'vorek_encoder_free',
        step: 'vorek_encode',
        end: 'vorek_encode_end',
        fault: 'vorek_encoder_fault',
    },
    decompress: {
        create: 'vorek_decoder_create',
        free: 'vorek_decoder_free',
        step: 'vorek_decode',
        end: 'vorek_decode_end',
        fault: 'vorek_decoder_fault',
    },
};

// Frees what a dropped stream still holds.
const leftovers =
    typeof FinalizationRegistry === 'function'
        ? new FinalizationRegistry(({ exports, free, object, block }) => {
              exports[free](object);
              exports.free(block);
          })
        : null;

function bufferSizeOf(options) {
    const size = options?.bufferSize ?? DEFAULT_BUFFER_SIZE;
    if (typeof size !== 'number') throw new TypeError('vorek: bufferSize must be a number');
    if (!Number.isInteger(size) || size < 1 || size > MAX_BUFFER_SIZE) {
        throw new VorekError(`vorek: bufferSize must be an integer from 1 to ${MAX_BUFFER_SIZE}`, results.E_ARGUMENT);
    }
    return size;
}

function bytesOf(data) {
    if (data instanceof Uint8Array) return data;
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    const tag = Object.prototype.toString.call(data);
    if (tag === '[object ArrayBuffer]' || tag === '[object SharedArrayBuffer]') return new Uint8Array(data);
    throw new TypeError('vorek: expected a Uint8Array, an ArrayBuffer or an ArrayBuffer view');
}

// The layout of one block: vorek_input {src, size, pos} at 0, vorek_output
// {dst, size, pos} at 12 (wasm32: three 32-bit words each), then the input
// and the output buffers.
const IN = 0;
const OUT = 12;
const BUFFERS = 24;

class Coder {
    constructor(kind, bufferSize) {
        this.fn = kinds[kind];
        this.size = bufferSize;
        const object = lib[this.fn.create]();
        const block = object ? lib.malloc(BUFFERS + 2 * bufferSize) : 0;
        if (!block) {
            if (object) lib[this.fn.free](object);
            throw failure(cString(lib.vorek_result_message(results.E_MEMORY)), results.E_MEMORY);
        }
        this.object = object;
        this.block = block;
        this.inBuf = block + BUFFERS;
        this.outBuf = this.inBuf + bufferSize;
        const words = new Uint32Array(lib.memory.buffer, block, 6);
        words[OUT / 4] = this.outBuf;
        words[OUT / 4 + 1] = bufferSize;
        words[IN / 4] = this.inBuf;
        leftovers?.register(this, { exports: lib, free: this.fn.free, object, block }, this);
    }

    free() {
        if (!this.object) return;
        leftovers?.unregister(this);
        lib[this.fn.free](this.object);
        lib.free(this.block);
        this.object = 0;
    }

    fail(result) {
        let message = cString(lib[this.fn.fault](this.object));
        if (message === '') message = cString(lib.vorek_result_message(result));
        this.free();
        throw failure(message, result);
    }

    // The library took nothing and wrote nothing: a broken promise of its
    // interface, reported as its failed internal check.
    stuck() {
        this.free();
        throw new VorekError('vorek: a call of the library made no progress', results.E_CHECK);
    }

    ended() {
        return failure(cString(lib.vorek_result_message(results.E_ARGUMENT)), results.E_ARGUMENT);
    }

    // The words of the two structs; a new view whenever the memory has grown.
    words() {
        if (this.view?.buffer !== lib.memory.buffer) {
            this.view = new Uint32Array(lib.memory.buffer, this.block, 6);
            this.heap = new Uint8Array(lib.memory.buffer);
        }
        return this.view;
    }

    // Gives `data` to the library; emit(view) gets each piece of output, a
    // view into the module's memory that is valid until emit returns.
    push(data, emit) {
        if (!this.object) throw this.ended();
        const step = lib[this.fn.step];
        const inPtr = this.block + IN;
        const outPtr = this.block + OUT;
        for (let offset = 0; offset < data.length; ) {
            const n = Math.min(this.size, data.length - offset);
            let words = this.words();
            this.heap.set(data.subarray(offset, offset + n), this.inBuf);
            words[IN / 4 + 1] = n;
            words[IN / 4 + 2] = 0;
            for (let taken = 0; taken < n; ) {
                words[OUT / 4 + 2] = 0;
                const result = step(this.object, inPtr, outPtr);
                if (result < 0) this.fail(result);
                words = this.words();
                const now = words[IN / 4 + 2];
                const written = words[OUT / 4 + 2];
                if (written > 0) emit(this.heap.subarray(this.outBuf, this.outBuf + written));
                else if (now === taken) this.stuck();
                taken = now;
            }
            offset += n;
        }
    }

    // Ends the stream, emits the rest and frees the object.
    end(emit) {
        if (!this.object) throw this.ended();
        const finish = lib[this.fn.end];
        const outPtr = this.block + OUT;
        for (;;) {
            let words = this.words();
            words[OUT / 4 + 2] = 0;
            const result = finish(this.object, outPtr);
            words = this.words();
            const written = words[OUT / 4 + 2];
            if (written > 0) emit(this.heap.subarray(this.outBuf, this.outBuf + written));
            if (result === results.OK) break;
            if (result !== results.MORE_OUTPUT) this.fail(result);
            if (written === 0) this.stuck();
        }
        this.free();
    }
}

// ---- a whole buffer at once ---------------------------------------------------

async function whole(kind, data) {
    const input = bytesOf(data);
    await init();
    let out = new Uint8Array(kind === 'compress' ? (input.length >> 1) + 64 : input.length * 2 + 64);
    let length = 0;
    const append = (view) => {
        if (length + view.length > out.length) {
            const bigger = new Uint8Array(Math.max(out.length * 2, length + view.length));
            bigger.set(out.subarray(0, length));
            out = bigger;
        }
        out.set(view, length);
        length += view.length;
    };
    const coder = new Coder(kind, DEFAULT_BUFFER_SIZE);
    try {
        coder.push(input, append);
        coder.end(append);
    } finally {
        coder.free();
    }
    return out.slice(0, length);
}

/** The stream of `data`.  Rejects with a VorekError, E_GAP for an input that the format cannot end. */
export function compress(data) {
    return whole('compress', data);
}

/** What the stream `data` decodes to.  Any bytes decode to something. */
export function decompress(data) {
    return whole('decompress', data);
}

// ---- Web Streams ------------------------------------------------------------

function transformer(kind, options) {
    const bufferSize = bufferSizeOf(options);
    let coder = null;
    const started = () => coder ?? (coder = new Coder(kind, bufferSize));
    const to = (controller) => (view) => controller.enqueue(view.slice());
    return {
        start: () => init(),
        transform(chunk, controller) {
            started().push(bytesOf(chunk), to(controller));
        },
        flush(controller) {
            started().end(to(controller));
        },
        // Called by the implementations that know it when the stream is
        // cancelled; elsewhere the finalizer frees the object.
        cancel() {
            coder?.free();
        },
    };
}

/** A TransformStream from bytes to their stream; it errors with a VorekError as compress() rejects. */
export class CompressStream extends TransformStream {
    constructor(options) {
        super(transformer('compress', options));
    }
}

/** A TransformStream from a stream's bytes to what they decode to. */
export class DecompressStream extends TransformStream {
    constructor(options) {
        super(transformer('decompress', options));
    }
}
