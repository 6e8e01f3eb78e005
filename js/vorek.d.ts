// Types of vorek.js: compress and decompress the vorek stream format.

/** What the calls take: bytes in any of these forms. */
export type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView;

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
    readonly E_ARGUMENT: -8;
    readonly E_MEMORY: -9;
    readonly E_DST_SIZE: -10;
};

/** A failure: the message is the text vorek or vorex prints for it. */
export declare class VorekError extends Error {
    constructor(message: string, code: number);
    readonly name: 'VorekError';
    /** One of `results`, negative. */
    readonly code: number;
}

/**
 * Loads the WebAssembly module.  Optional: every other call loads the copy
 * built into the package by itself.  A page may pass the bytes of vorek.wasm,
 * a compiled module, a Response, or a URL to fetch.
 */
export declare function init(
    source?: BufferSource | WebAssembly.Module | Response | PromiseLike<Response> | URL | string,
): Promise<void>;

/** The size of the module's memory in bytes; 0 before it is loaded. */
export declare function wasmMemoryBytes(): number;

/** The stream of `data`; rejects with a VorekError (code E_GAP for an input that cannot be stored). */
export declare function compress(data: Bytes): Promise<Uint8Array>;

/** What the stream `data` decodes to; any bytes decode to something. */
export declare function decompress(data: Bytes): Promise<Uint8Array>;

export interface StreamOptions {
    /** Bytes of input taken per library call, and of output per chunk at most (default 65536). */
    bufferSize?: number;
}

/** Bytes in, their stream out, chunk by chunk; errors with a VorekError like compress(). */
export declare class CompressStream extends TransformStream<Bytes, Uint8Array> {
    constructor(options?: StreamOptions);
}

/** A stream's bytes in, what they decode to out, chunk by chunk. */
export declare class DecompressStream extends TransformStream<Bytes, Uint8Array> {
    constructor(options?: StreamOptions);
}
