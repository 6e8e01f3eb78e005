// Types of vorek.js: compress and decompress the vorek stream format.  They
// need only the ES2022 library: the same declarations serve a page (the DOM
// library) and Node.js (@types/node) alike.

/** What the calls take: bytes in any of these forms, over an ArrayBuffer or a SharedArrayBuffer. */
export type Bytes = ArrayBufferView | ArrayBuffer | SharedArrayBuffer;

/** The library's results (vorek.h); every negative one is a failure. */
export declare const results: {
    readonly OK: 0;
    readonly MORE_OUTPUT: 1;
    /** The input ends in a way the format cannot mark (vorek's status 6). */
    readonly E_GAP: -1;
    readonly E_ORDER: -2;
    readonly E_SHAPE: -3;
    readonly E_WALK: -4;
    readonly E_LINK: -5;
    readonly E_ILLEGAL_TREE: -6;
    readonly E_CHECK: -7;
    /** A misuse: a bufferSize out of range, a module that cannot be loaded, a stream used after its end. */
    readonly E_ARGUMENT: -8;
    readonly E_MEMORY: -9;
    readonly E_DST_SIZE: -10;
};

/**
 * Every failure of the calls below.  The message is the text vorek or vorex
 * prints for it, without the final newline.  Only an argument of the wrong
 * type (not bytes, a bufferSize that is not a number) is a TypeError instead.
 */
export declare class VorekError extends Error {
    constructor(message: string, code: number, options?: { cause?: unknown });
    readonly name: 'VorekError';
    /** One of `results`, negative. */
    readonly code: number;
}

/** A compiled WebAssembly module, where the platform's types declare one. */
type CompiledModule = typeof globalThis extends { WebAssembly: { Module: { prototype: infer M } } } ? M : never;

/**
 * Loads the WebAssembly module.  Optional: every other call loads vorek.wasm
 * from beside vorek.js by itself (read from disk in Node.js, fetched in a
 * browser).  A page may pass the bytes of vorek.wasm, a compiled module, a
 * Response, or a URL to fetch.  Rejects with a VorekError (E_ARGUMENT, the
 * platform's error as its cause) when the module cannot be loaded.
 */
export declare function init(
    source?: ArrayBufferView | ArrayBuffer | CompiledModule | Response | PromiseLike<Response> | URL | string,
): Promise<void>;

/** The size of the module's memory in bytes; 0 before it is loaded. */
export declare function wasmMemoryBytes(): number;

/** The stream of `data`; rejects with a VorekError (code E_GAP for an input that cannot be stored). */
export declare function compress(data: Bytes): Promise<Uint8Array<ArrayBuffer>>;

/** What the stream `data` decodes to; any bytes decode to something. */
export declare function decompress(data: Bytes): Promise<Uint8Array<ArrayBuffer>>;

export interface StreamOptions {
    /** Bytes of input taken per library call, and of output per chunk at most: 1 to 16777216, default 65536. */
    bufferSize?: number;
}

/** Bytes in, their stream out, chunk by chunk; errors with a VorekError like compress(). */
export declare class CompressStream extends TransformStream<Bytes, Uint8Array<ArrayBuffer>> {
    constructor(options?: StreamOptions);
}

/** A stream's bytes in, what they decode to out, chunk by chunk. */
export declare class DecompressStream extends TransformStream<Bytes, Uint8Array<ArrayBuffer>> {
    constructor(options?: StreamOptions);
}
