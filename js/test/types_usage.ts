// Compiled by types.test.js against the installed package (strict), in a DOM
// project: the uses that must type-check, and, marked @ts-expect-error, the
// ones that must not.
import { compress, CompressStream, decompress, DecompressStream, init, results, VorekError, wasmMemoryBytes } from 'vorek';
import type { Bytes, StreamOptions } from 'vorek';

export async function uses(file: Blob, bytes: Uint8Array, buffer: ArrayBuffer, shared: SharedArrayBuffer): Promise<number> {
    await init();
    await init(buffer);
    await init(new URL('vorek.wasm', 'https://example.invalid/'));
    await init(fetch('vorek.wasm'));
    await init(await WebAssembly.compile(buffer));
    const stream: Uint8Array = await compress(bytes);
    const back: Uint8Array = await decompress(stream);
    await decompress(bytes.buffer);
    await decompress(new Uint8Array(shared));
    await compress(shared);
    await compress(buffer);
    await compress(new DataView(buffer));
    // The results go where an ArrayBuffer's bytes are wanted.
    const blob = new Blob([await compress(bytes)]);
    const options: StreamOptions = { bufferSize: 4096 };
    const out: ReadableStream<Uint8Array> = file.stream().pipeThrough(new CompressStream(options)).pipeThrough(new DecompressStream());
    const handle = await navigator.storage.getDirectory();
    const target = await (await handle.getFileHandle('out', { create: true })).createWritable();
    await file.stream().pipeThrough(new DecompressStream()).pipeTo(target);
    const input: Bytes = back;
    try {
        await compress(input);
    } catch (error) {
        if (error instanceof VorekError && error.code === results.E_GAP) return error.message.length;
    }
    const gap: -1 = results.E_GAP;
    return gap + wasmMemoryBytes() + (out.locked ? 1 : 0) + blob.size;
}

export async function misuses(): Promise<void> {
    // @ts-expect-error a string is not bytes
    await compress('text');
    // @ts-expect-error a number array is not bytes
    await decompress([1, 2, 3]);
    // @ts-expect-error bufferSize is a number
    new CompressStream({ bufferSize: '64' });
    // @ts-expect-error the results are read-only
    results.E_GAP = 0;
    // @ts-expect-error compress gives a Promise, not bytes
    const direct: Uint8Array = compress(new Uint8Array(1));
    void direct;
}
