// Compiled by types.test.js against the installed package (strict), in a
// Node-only project: "lib": ["es2022"] and @types/node, no DOM.
import { createReadStream, createWriteStream } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { Readable, Writable } from 'node:stream';
import type { ReadableStream as WebReadable } from 'node:stream/web';
import { compress, CompressStream, decompress, DecompressStream, init, results, VorekError } from 'vorek';

export async function uses(path: string): Promise<number> {
    await init(await readFile(new URL('./vorek.wasm', import.meta.url)));
    const file: Buffer = await readFile(path);
    const stream: Uint8Array = await compress(file);
    await decompress(stream.buffer);
    await decompress(new Uint8Array(new SharedArrayBuffer(8)));
    const source = Readable.toWeb(createReadStream(path)) as WebReadable<Uint8Array>;
    await source.pipeThrough(new DecompressStream()).pipeTo(Writable.toWeb(createWriteStream(`${path}.out`)));
    await (Readable.toWeb(createReadStream(path)) as WebReadable<Uint8Array>)
        .pipeThrough(new CompressStream({ bufferSize: 1 << 20 }))
        .pipeTo(Writable.toWeb(createWriteStream(`${path}.vk`)));
    try {
        await compress(Buffer.from('badcdda'));
    } catch (error) {
        if (error instanceof VorekError && error.code === results.E_GAP) return error.message.length;
    }
    return stream.length;
}

export async function misuses(): Promise<void> {
    // @ts-expect-error a string is not bytes
    await compress('text');
}
