// worker.js: the page's worker.  It takes one file at a time, in the order
// they came, reads it in slices through a CompressStream or DecompressStream
// and sends back a Blob of the result; the page stays responsive however large
// the file is, and neither side ever holds the whole file in an array.
import { CompressStream, DecompressStream, VorekError, results } from './vorek.js';

// The file is read in slices of this size, each a step of the progress bar.
const SLICE = 1 << 20;
// The coder's output buffer: each filled buffer is copied out and handed
// on as one chunk, so a large one means few chunks and few calls.
const CODER_BUFFER = 1 << 20;
// Output chunks are gathered into Blobs of about this size, which the browser
// may keep outside the JavaScript heap.
const BLOB_PART = 4 << 20;

// The file as a stream of slices, read one at a time as the coder takes
// them, with two slices read ahead so that reading and decoding overlap;
// `progress` hears how far it got.
function slices(file, progress) {
    let at = 0;
    return new ReadableStream(
        {
            async pull(controller) {
                if (at >= file.size) {
                    controller.close();
                    return;
                }
                const end = Math.min(at + SLICE, file.size);
                controller.enqueue(new Uint8Array(await file.slice(at, end).arrayBuffer()));
                at = end;
                progress(at);
            },
        },
        { highWaterMark: 2 },
    );
}

async function run({ id, mode, file }) {
    const started = performance.now();
    const total = file.size;
    const progress = (done) => self.postMessage({ id, type: 'progress', done, total });
    const options = { bufferSize: CODER_BUFFER };
    const coder = mode === 'compress' ? new CompressStream(options) : new DecompressStream(options);
    const reader = slices(file, progress).pipeThrough(coder).getReader();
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
                message: error instanceof VorekError ? error.message : `The file could not be processed: ${error?.message ?? error}`,
                refused: error instanceof VorekError && error.code === results.E_GAP,
            });
        }),
    );
};
