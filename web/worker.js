// worker.js: the page's worker.  It takes one file at a time, in the order
// they came, reads it in chunks through a CompressStream or DecompressStream
// and sends back a Blob of the result; the page stays responsive however large
// the file is, and neither side ever holds the whole file in an array.
import { CompressStream, DecompressStream, VorekError, results } from './vorek.js';

// Output chunks are gathered into Blobs of about this size, which the browser
// may keep outside the JavaScript heap.
const BLOB_PART = 4 << 20;
// A progress message at least every 1/PROGRESS_STEPS of the file.
const PROGRESS_STEPS = 100;

async function run({ id, mode, file }) {
    const started = performance.now();
    const total = file.size;
    let read = 0;
    let reported = 0;
    const counter = new TransformStream({
        transform(chunk, controller) {
            read += chunk.byteLength;
            if ((read - reported) * PROGRESS_STEPS >= total || read === total) {
                reported = read;
                self.postMessage({ id, type: 'progress', done: read, total });
            }
            controller.enqueue(chunk);
        },
    });
    const coder = mode === 'compress' ? new CompressStream() : new DecompressStream();
    const reader = file.stream().pipeThrough(counter).pipeThrough(coder).getReader();
    const parts = [];
    let pending = [];
    let pendingBytes = 0;
    let size = 0;
    for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        pending.push(value);
        pendingBytes += value.length;
        size += value.length;
        if (pendingBytes >= BLOB_PART) {
            parts.push(new Blob(pending));
            pending = [];
            pendingBytes = 0;
        }
    }
    parts.push(new Blob(pending));
    const blob = new Blob(parts, { type: 'application/octet-stream' });
    self.postMessage({ id, type: 'done', blob, size, ms: performance.now() - started });
}

let queue = Promise.resolve();

self.onmessage = (event) => {
    const job = event.data;
    queue = queue.then(() =>
        run(job).catch((error) => {
            self.postMessage({
                id: job.id,
                type: 'error',
                message: error instanceof VorekError ? error.message : `Could not read the file: ${error?.message ?? error}`,
                refused: error instanceof VorekError && error.code === results.E_GAP,
            });
        }),
    );
};
