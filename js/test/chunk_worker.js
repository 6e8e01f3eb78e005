// A worker thread of vectors.test.js: pushes vectors through the module's
// streams at many chunk sizes and reports every run that went wrong.  The
// runs are here, outside the test runner, because the runner's async context
// tracking makes each promise of a stream several times slower, and a pool of
// these threads uses every core.
import { parentPort, workerData } from 'node:worker_threads';

import { gapCase, sameBytes, throughStream, vectors } from './support.js';

const vorek = await import(workerData.module);
const rows = new Map(vectors().map((row) => [row.name, row]));
const gap = gapCase();

// What the row asks of one direction: the input and the expected bytes, or
// null for the refusal.
function expectation(row, direction) {
    if (direction === 'compress') return [row.input, row.check === 'refused' ? null : row.stream];
    return [row.stream, row.check === 'decode' ? row.output : row.input];
}

function difference(actual, expected) {
    let i = 0;
    while (i < actual.length && i < expected.length && actual[i] === expected[i]) i++;
    return `${actual.length} bytes where ${expected.length} were expected, first difference at byte ${i}`;
}

async function runJob({ direction, name, sizes, bufferSize }) {
    const [input, expected] = expectation(rows.get(name), direction);
    const Stream = direction === 'compress' ? vorek.CompressStream : vorek.DecompressStream;
    const failures = [];
    let runs = 0;
    for (const size of sizes) {
        runs++;
        try {
            const out = await throughStream(new Stream(bufferSize ? { bufferSize } : undefined), input, size);
            if (!expected) failures.push({ size, problem: `no refusal: ${out.length} bytes came out` });
            else if (!sameBytes(out, expected)) failures.push({ size, problem: difference(out, expected) });
        } catch (error) {
            const refusal =
                error instanceof vorek.VorekError && error.code === vorek.results.E_GAP && error.message === gap.message;
            if (expected || !refusal) failures.push({ size, problem: `${error?.name}: ${JSON.stringify(error?.message)}` });
        }
    }
    return { runs, failures };
}

parentPort.on('message', async ({ index, job }) => {
    parentPort.postMessage({ index, result: await runJob(job) });
});
