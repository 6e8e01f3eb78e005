// The package's Node example (js/README.md) on 1 GiB: the peak resident size
// of restoring a 218 MB stream through Readable.toWeb / Writable.toWeb, with
// the fs stream's default highWaterMark and with the README's 4.
//
//   node bench/js_node_pipe.mjs [BUILD_DIR]     (default build-web, after scripts/build-wasm.sh)
//
// Each way runs in a child process of its own; the restored bytes are
// compared with the input's 1 MiB block.
import { spawnSync } from 'node:child_process';
import { createWriteStream, existsSync, mkdtempSync, openSync, readSync, closeSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Writable } from 'node:stream';
import { pathToFileURL } from 'node:url';

const build = resolve(process.argv[2] ?? 'build-web');
const moduleUrl = pathToFileURL(join(build, 'js/vorek.js')).href;
if (!existsSync(join(build, 'js/vorek.js'))) throw new Error(`no build in ${build}: run scripts/build-wasm.sh ${build}`);
const vorek = await import(moduleUrl);
const BLOCKS = 1024;

// The input of web/test/stream_big.test.js: four letters in text-like shares.
const block = new Uint8Array(1 << 20);
const table = 'aaaaaaaaaabbbcc\n';
for (let i = 0, s = 20000110; i < block.length; i++) {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    block[i] = table.charCodeAt((s >>> 0) & 15);
}

const dir = mkdtempSync(join(tmpdir(), 'vorek-pipe-'));
const stream = join(dir, 'in.vk');
let n = 0;
await new ReadableStream({ pull: (c) => (n++ < BLOCKS ? c.enqueue(block) : c.close()) })
    .pipeThrough(new vorek.CompressStream({ bufferSize: 1 << 20 }))
    .pipeTo(Writable.toWeb(createWriteStream(stream, { highWaterMark: 4 })));

const child = (highWaterMark) => `
import { createReadStream, createWriteStream } from 'node:fs';
import { Readable, Writable } from 'node:stream';
const { DecompressStream } = await import(${JSON.stringify(moduleUrl)});
const started = performance.now();
await Readable.toWeb(createReadStream(process.argv[1]))
    .pipeThrough(new DecompressStream())
    .pipeTo(Writable.toWeb(createWriteStream(process.argv[2]${highWaterMark ? `, { highWaterMark: ${highWaterMark} }` : ''})));
console.log(JSON.stringify({ ms: performance.now() - started, peak: process.resourceUsage().maxRSS * 1024 }));
`;

function sameAsInput(path) {
    const fd = openSync(path, 'r');
    const got = new Uint8Array(block.length);
    try {
        for (let b = 0; b < BLOCKS; b++) {
            if (readSync(fd, got, 0, got.length, b * got.length) !== got.length) return false;
            if (Buffer.compare(got, block) !== 0) return false;
        }
        return readSync(fd, got, 0, 1, BLOCKS * got.length) === 0;
    } finally {
        closeSync(fd);
    }
}

try {
    for (const highWaterMark of [null, 4]) {
        const out = join(dir, 'out');
        const run = spawnSync(process.execPath, ['--input-type=module', '-e', child(highWaterMark), stream, out], { encoding: 'utf8' });
        if (run.status !== 0) throw new Error(run.stderr);
        const { ms, peak } = JSON.parse(run.stdout);
        const same = sameAsInput(out);
        console.log(
            `Node ${process.version}, highWaterMark ${highWaterMark ?? 'default'}: ${BLOCKS} MiB in ${(ms / 1000).toFixed(1)} s, ` +
                `peak resident ${(peak / 2 ** 20).toFixed(0)} MiB, bytes ${same ? 'the same' : 'DIFFERENT'}`,
        );
        rmSync(out);
    }
} finally {
    rmSync(dir, { recursive: true, force: true });
}
