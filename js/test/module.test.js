// The module itself: what the .wasm imports and exports, loading it from
// other sources, and memory that stays the same however much data goes
// through.  The loading tests come first: init() takes effect once.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { buildDir, jsDir, requireBuild, sameBytes, vectors } from './support.js';

const vorek = await import(requireBuild(jsDir));
const wasmFile = join(jsDir, 'vorek.wasm');
const abracadabra = vectors().find((r) => r.name === 'abracadabra');

test('the module imports nothing and exports the streaming API, its memory and the allocator', () => {
    const module = new WebAssembly.Module(readFileSync(wasmFile));
    assert.deepEqual(WebAssembly.Module.imports(module), []);
    const exports = WebAssembly.Module.exports(module)
        .map((e) => `${e.kind} ${e.name}`)
        .sort();
    const functions = [
        'vorek_version_number', 'vorek_result_message',
        'vorek_encoder_create', 'vorek_encoder_free', 'vorek_encoder_reset', 'vorek_encode', 'vorek_encode_end',
        'vorek_encoder_fault',
        'vorek_decoder_create', 'vorek_decoder_free', 'vorek_decoder_reset', 'vorek_decode', 'vorek_decode_end',
        'vorek_decoder_fault',
        'malloc', 'free',
    ];
    assert.deepEqual(exports, [...functions.map((f) => `function ${f}`), 'memory memory'].sort());
});

test('the page carries the same module as vorek.wasm, in base64', () => {
    const app = readFileSync(join(buildDir, 'web', 'app.js'), 'utf8');
    const embedded = [...app.matchAll(/const base64 =\\n +'([A-Za-z0-9+/=]+)'/g)].map((m) => m[1]);
    assert.equal(embedded.length, 1, 'one copy of the module in the page');
    assert.ok(sameBytes(Buffer.from(embedded[0], 'base64'), readFileSync(wasmFile)));
});

test('init: a bad module rejects and leaves init free to try again; then the given bytes are used once', async () => {
    assert.equal(vorek.wasmMemoryBytes(), 0);
    await assert.rejects(vorek.init(new Uint8Array([0, 97, 115, 109, 9, 9, 9, 9])), vorek.VorekError);
    assert.equal(vorek.wasmMemoryBytes(), 0);
    const first = vorek.init(new WebAssembly.Module(readFileSync(wasmFile)));
    assert.equal(vorek.init(new Uint8Array([1, 2, 3])), first, 'a second call returns the first promise');
    await first;
    assert.ok(vorek.wasmMemoryBytes() > 0);
    assert.ok(sameBytes(await vorek.compress(abracadabra.input), abracadabra.stream));
});

// Deterministic text-like bytes, any amount in any chunking: word i of a
// small vocabulary chosen by a 32-bit xorshift generator.
function* textChunks(total, chunk) {
    const words = ['the ', 'stream ', 'of ', 'adaptive ', 'code ', 'words\n', 'a ', 'tree ', 'weight ', 'byte, '];
    let state = 20000110;
    let buffer = new Uint8Array(chunk);
    let fill = 0;
    let made = 0;
    const encoder = new TextEncoder();
    const encoded = words.map((w) => encoder.encode(w));
    while (made < total) {
        state ^= state << 13;
        state ^= state >>> 17;
        state ^= state << 5;
        const word = encoded[(state >>> 0) % encoded.length];
        for (let i = 0; i < word.length && made < total; i++, made++) {
            buffer[fill++] = word[i];
            if (fill === chunk) {
                yield buffer;
                buffer = new Uint8Array(chunk);
                fill = 0;
            }
        }
    }
    if (fill > 0) yield buffer.subarray(0, fill);
}

test('32 MB through CompressStream and DecompressStream: the same bytes back, and the memory never grows', async () => {
    const total = 32 << 20;
    const source = textChunks(total, 1 << 20);
    const expected = textChunks(total, 1 << 20);
    const memory = [];
    let streamBytes = 0;
    const counter = new TransformStream({
        transform(chunk, controller) {
            streamBytes += chunk.length;
            controller.enqueue(chunk);
        },
    });
    const readable = new ReadableStream({
        pull(controller) {
            const { done, value } = source.next();
            if (done) controller.close();
            else controller.enqueue(value);
            memory.push(vorek.wasmMemoryBytes());
        },
    })
        .pipeThrough(new vorek.CompressStream())
        .pipeThrough(counter)
        .pipeThrough(new vorek.DecompressStream());
    let pending = new Uint8Array(0);
    let compared = 0;
    for await (const chunk of readable) {
        const joined = new Uint8Array(pending.length + chunk.length);
        joined.set(pending);
        joined.set(chunk, pending.length);
        pending = joined;
        while (pending.length >= 1 << 20) {
            const want = expected.next().value;
            assert.ok(sameBytes(pending.subarray(0, want.length), want), `bytes from ${compared} differ`);
            compared += want.length;
            pending = pending.slice(want.length);
        }
    }
    for (const want of expected) {
        assert.ok(sameBytes(pending.subarray(0, want.length), want), `bytes from ${compared} differ`);
        compared += want.length;
        pending = pending.slice(want.length);
    }
    assert.equal(compared, total);
    assert.equal(pending.length, 0, 'bytes past the end');
    assert.ok(streamBytes > 0 && streamBytes < total / 2, `a stream of ${streamBytes} bytes`);
    const after = vorek.wasmMemoryBytes();
    assert.ok(memory.length >= total >> 20, `${memory.length} chunks read`);
    assert.equal(after, memory[2], `memory grew from ${memory[2]} to ${after} bytes`);
});

test('a thousand finished streams and failed ones leave the memory as it was', async () => {
    const run = async (Stream, data) => {
        const out = [];
        for await (const c of new Blob([data]).stream().pipeThrough(new Stream())) out.push(c);
        return out;
    };
    const refused = new TextEncoder().encode('badcdda');
    await run(vorek.CompressStream, abracadabra.input);
    const before = vorek.wasmMemoryBytes();
    for (let i = 0; i < 1000; i++) {
        await run(vorek.CompressStream, abracadabra.input);
        await run(vorek.DecompressStream, abracadabra.stream);
        await assert.rejects(run(vorek.CompressStream, refused), vorek.VorekError);
        await vorek.compress(abracadabra.input);
    }
    assert.equal(vorek.wasmMemoryBytes(), before);
});
