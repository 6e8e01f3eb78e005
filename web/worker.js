// worker.js: the page's worker.  The page gives it one file at a time; it
// reads the file in slices through a CompressStream or DecompressStream and
// writes the result either straight into a file the user chose (a
// FileSystemFileHandle: nothing is held but the chunks in flight) or into a
// Blob made of chunks, which the browser may keep outside the JavaScript
// heap.  A cancel stops the run at the next chunk and throws its result away.
import { CompressStream, DecompressStream, VorekError, results } from './vorek.js';

// The file is read in slices of this size, each a step of the progress bar.
const SLICE = 1 << 20;
// The coder's output buffer: each filled buffer is copied out and handed
// on as one chunk, so a large one means few chunks and few calls.
const CODER_BUFFER = 1 << 20;
// Output chunks are gathered into Blobs of about this size.
const BLOB_PART = 4 << 20;
// The start of the result that the page shows.
const HEAD = 4096;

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

// Passes the chunks on, counting them and keeping the first HEAD bytes.  It
// holds up to AHEAD chunks for the sink, so that the coder works on the next
// ones while a write to disk is under way, instead of waiting for it.
const AHEAD = 4;
function tally() {
    const seen = { size: 0, head: new Uint8Array(HEAD), headLength: 0 };
    const stream = new TransformStream({
        transform(chunk, controller) {
            if (seen.headLength < HEAD) {
                const n = Math.min(HEAD - seen.headLength, chunk.length);
                seen.head.set(chunk.subarray(0, n), seen.headLength);
                seen.headLength += n;
            }
            seen.size += chunk.length;
            controller.enqueue(chunk);
        },
    }, undefined, { highWaterMark: AHEAD });
    return { seen, stream };
}

// A WritableStream into a Blob of Blobs; `blob()` is the whole once it has closed.
function blobSink() {
    const parts = [];
    let pending = [];
    let pendingBytes = 0;
    const flush = () => {
        parts.push(new Blob(pending));
        pending = [];
        pendingBytes = 0;
    };
    const writable = new WritableStream({
        write(chunk) {
            pending.push(chunk);
            pendingBytes += chunk.length;
            if (pendingBytes >= BLOB_PART) flush();
        },
        close: flush,
    });
    return { writable, blob: () => new Blob(parts, { type: 'application/octet-stream' }) };
}

let current = null;

async function run({ id, mode, file, handle }) {
    const started = performance.now();
    const abort = new AbortController();
    current = { id, abort };
    const total = file.size;
    const progress = (done) => self.postMessage({ id, type: 'progress', done, total });
    const options = { bufferSize: CODER_BUFFER };
    const coder = mode === 'compress' ? new CompressStream(options) : new DecompressStream(options);
    const { seen, stream } = tally();
    // With a handle, the browser writes to a scratch file and puts it in
    // place at the close; an abort discards it and leaves the target as it was.
    const sink = handle ? { writable: await handle.createWritable() } : blobSink();
    try {
        await slices(file, progress).pipeThrough(coder).pipeThrough(stream).pipeTo(sink.writable, { signal: abort.signal });
    } catch (error) {
        if (abort.signal.aborted) {
            self.postMessage({ id, type: 'cancelled' });
            return;
        }
        throw error;
    } finally {
        current = null;
    }
    const blob = handle ? null : sink.blob();
    const head = seen.head.slice(0, seen.headLength);
    self.postMessage({ id, type: 'done', blob, size: seen.size, head, ms: performance.now() - started });
}

self.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'cancel') {
        if (current?.id === message.id) current.abort.abort();
        return;
    }
    run(message).catch((error) => {
        self.postMessage({
            id: message.id,
            type: 'error',
            message: error instanceof VorekError ? error.message : `The file could not be processed: ${error?.message ?? error}`,
            refused: error instanceof VorekError && error.code === results.E_GAP,
        });
    });
};
