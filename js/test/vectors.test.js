// The format vectors of tests/vectors/index.tsv through the module: whole
// buffers, then Web Streams chunked at every size from one byte up, with the
// module's own buffers at their default size and at a few bytes.
import assert from 'node:assert/strict';
import { availableParallelism } from 'node:os';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { Worker } from 'node:worker_threads';

import { chunkSizes, gapCase, jsDir, requireBuild, sameBytes, vectors } from './support.js';

const vorek = await import(requireBuild(jsDir));
const rows = vectors();
const gap = gapCase();

// Every size up to this one; past it only the sizes of chunkSizes().
const EVERY = 256;

function assertBytes(actual, expected, what) {
    if (sameBytes(actual, expected)) return;
    let i = 0;
    while (i < actual.length && i < expected.length && actual[i] === expected[i]) i++;
    assert.fail(`${what}: ${actual.length} bytes where ${expected.length} were expected, first difference at byte ${i}`);
}

// What each row asks for: [direction, input, expected bytes or null for the refusal].
function checksOf(row) {
    if (row.check === 'both') return [['compress', row.input, row.stream], ['decompress', row.stream, row.input]];
    if (row.check === 'decode') return [['decompress', row.stream, row.output]];
    return [['compress', row.input, null]];
}

function assertRefusal(error) {
    assert.ok(error instanceof vorek.VorekError, `not a VorekError: ${error}`);
    assert.ok(error instanceof Error);
    assert.equal(error.message, gap.message);
    assert.equal(error.code, vorek.results.E_GAP);
    assert.equal(error.name, 'VorekError');
    return true;
}

test('index.tsv has each kind of check, the refused "badcdda" among them', () => {
    const checks = new Set(rows.map((r) => r.check));
    assert.deepEqual([...checks].sort(), ['both', 'decode', 'refused']);
    const refused = rows.find((r) => r.check === 'refused');
    assert.equal(new TextDecoder().decode(refused.input), 'badcdda');
});

describe('whole buffers', () => {
    for (const row of rows) {
        for (const [direction, input, expected] of checksOf(row)) {
            test(`${direction} ${row.name}`, async () => {
                if (expected) assertBytes(await vorek[direction](input), expected, row.name);
                else await assert.rejects(vorek[direction](input), assertRefusal);
            });
        }
    }
    test('ArrayBuffer and other views are taken as their bytes', async () => {
        const row = rows.find((r) => r.name === 'abracadabra');
        const copy = row.input.slice();
        assertBytes(await vorek.compress(copy.buffer), row.stream, 'ArrayBuffer');
        assertBytes(await vorek.compress(new DataView(copy.buffer)), row.stream, 'DataView');
        const padded = new Uint8Array(row.stream.length + 6);
        padded.set(row.stream, 3);
        assertBytes(await vorek.decompress(new Int8Array(padded.buffer, 3, row.stream.length)), row.input, 'Int8Array');
    });
});

// The stream runs, in a pool of worker threads (chunk_worker.js), started
// before the tests and checked by them.
const jobs = [];
for (const row of rows) {
    for (const [direction, input, expected] of checksOf(row)) {
        jobs.push({ kind: 'every', direction, name: row.name, sizes: chunkSizes(input.length, EVERY) });
        // A buffer of one byte on the 100000 bytes of long_run is 100000
        // chunks a run; the smaller vectors cross the same edges.
        const tiny = Math.max(input.length, expected?.length ?? 0) <= 25000 ? [1, 2, 3, 7, 64] : [3, 64];
        for (const bufferSize of tiny) {
            const sizes = [...new Set([1, 5, 1000, Math.max(input.length, 1)])];
            jobs.push({ kind: 'tiny', direction, name: row.name, sizes, bufferSize });
        }
    }
}

function runJobs(list) {
    const threads = Math.max(1, Math.min(availableParallelism(), 4));
    const results = new Array(list.length);
    let next = 0;
    return new Promise((resolve, reject) => {
        let running = threads;
        for (let t = 0; t < threads; t++) {
            const worker = new Worker(new URL('./chunk_worker.js', import.meta.url), {
                workerData: { module: pathToFileURL(requireBuild(jsDir)).href },
            });
            const give = () => {
                if (next < list.length) {
                    const index = next++;
                    worker.postMessage({ index, job: list[index] });
                } else {
                    worker.terminate();
                    if (--running === 0) resolve(results);
                }
            };
            worker.on('message', ({ index, result }) => {
                results[index] = result;
                give();
            });
            worker.on('error', reject);
            give();
        }
    });
}

const jobResults = await runJobs(jobs);

function checkJob(index) {
    const job = jobs[index];
    const { runs, failures } = jobResults[index];
    assert.equal(runs, job.sizes.length, 'runs made');
    const shown = failures.slice(0, 5).map((f) => `chunks of ${f.size}: ${f.problem}`);
    assert.deepEqual(shown, [], `${failures.length} of ${runs} runs went wrong`);
}

describe('streams, chunked at every size', () => {
    jobs.forEach((job, index) => {
        if (job.kind !== 'every') return;
        const sizes = job.sizes;
        test(`${job.direction} ${job.name}: ${sizes.length} chunk sizes from 1 to ${sizes.at(-1)}`, () => checkJob(index));
    });
});

describe('streams with tiny buffers in the module', () => {
    jobs.forEach((job, index) => {
        if (job.kind !== 'tiny') return;
        test(`${job.direction} ${job.name}, buffers of ${job.bufferSize} bytes, chunks of ${job.sizes.join(', ')}`, () =>
            checkJob(index));
    });
    test('no output chunk is longer than the buffer', async () => {
        const row = rows.find((r) => r.name === 'long_run');
        const chunks = [];
        const source = new Blob([row.stream]).stream();
        for await (const chunk of source.pipeThrough(new vorek.DecompressStream({ bufferSize: 1000 }))) chunks.push(chunk);
        assert.equal(chunks.reduce((n, c) => n + c.length, 0), row.input.length);
        assert.ok(chunks.every((c) => c.length >= 1 && c.length <= 1000), 'a chunk of more than 1000 bytes, or an empty one');
    });
});
