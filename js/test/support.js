// What the tests of the module and of the page share: where the build is, the
// format vectors of tests/vectors/index.tsv, the failures the programs report
// (tests/cli), and helpers to push bytes through a TransformStream.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// scripts/test-web.sh builds into build-web/ unless told otherwise.
export const buildDir = resolve(process.env.VOREK_WEB_BUILD ?? join(root, 'build-web'));
export const jsDir = join(buildDir, 'js');
export const faultsJsDir = join(buildDir, 'faults', 'js');

const vectorsDir = join(root, 'tests/vectors');

// Every row of the index: {name, check, what, input, stream, output} where the
// files that the check names are read in.
export function vectors() {
    const rows = [];
    for (const line of readFileSync(join(vectorsDir, 'index.tsv'), 'utf8').split('\n')) {
        if (line === '' || line.startsWith('#')) continue;
        const [name, check, what] = line.split('\t');
        const file = (suffix) => new Uint8Array(readFileSync(join(vectorsDir, name + suffix)));
        const row = { name, check, what };
        if (check === 'both') Object.assign(row, { input: file('.in'), stream: file('.vk') });
        else if (check === 'decode') Object.assign(row, { stream: file('.vk'), output: file('.out') });
        else if (check === 'refused') Object.assign(row, { input: file('.in') });
        else throw new Error(`index.tsv: unknown check "${check}" for ${name}`);
        rows.push(row);
    }
    if (rows.length === 0) throw new Error('index.tsv lists no vectors');
    return rows;
}

// The result of vorek.h behind each exit status of the programs (docs/api.md).
const resultOfStatus = { 6: -1, 8: -2, 1: -3, 9: -4, 10: -5, 5: -6, 255: -7 };

// A case of tests/cli as {name, program, input, printed, message, result}:
// what the program was given, the exact text it printed, and that text
// without its final newline, as an Error's message carries it.
function cliCase(dir) {
    const read = (file) => readFileSync(join(dir, file), 'utf8');
    const [program, inputName] = read('args').split('\n');
    const status = Number(read('status').trim());
    if (!(status in resultOfStatus)) throw new Error(`${dir}: status ${status} is not a failure of the library`);
    const printed = read('stdout') + read('stderr');
    return {
        name: dir.split('/').pop(),
        program,
        input: new Uint8Array(readFileSync(join(dir, 'before', inputName))),
        printed,
        message: printed.replace(/\n$/, ''),
        result: resultOfStatus[status],
    };
}

// The refusal, as the program reports it.
export function gapCase() {
    return cliCase(join(root, 'tests/cli/cases/vorek_gap_refused'));
}

// The model faults that a test build forces, as the programs report them.
export function faultCases() {
    const dir = join(root, 'tests/cli/fault_cases');
    return readdirSync(dir)
        .sort()
        .map((name) => cliCase(join(dir, name)));
}

export function requireBuild(dir) {
    if (!existsSync(join(dir, 'vorek.js'))) {
        throw new Error(`no build in ${dir}: run scripts/build-wasm.sh first (or set VOREK_WEB_BUILD)`);
    }
    return join(dir, 'vorek.js');
}

export function concat(chunks) {
    const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) {
        out.set(c, at);
        at += c.length;
    }
    return out;
}

// Feeds `data` in chunks of `size` bytes (the last one shorter) through
// `transform` and gathers what comes out.  Rejects as the stream errors.
export async function throughStream(transform, data, size) {
    let at = 0;
    const source = new ReadableStream({
        pull(controller) {
            if (at >= data.length) {
                controller.close();
                return;
            }
            controller.enqueue(data.subarray(at, at + size));
            at += size;
        },
    });
    const chunks = [];
    for await (const chunk of source.pipeThrough(transform)) {
        if (!(chunk instanceof Uint8Array)) throw new Error('a chunk that is not a Uint8Array');
        chunks.push(chunk);
    }
    return concat(chunks);
}

export function sameBytes(actual, expected) {
    return actual.length === expected.length && Buffer.compare(Buffer.from(actual), Buffer.from(expected)) === 0;
}

// The chunk sizes a vector of `length` bytes is cut at: every size from 1 to
// `every` (or to one past the whole length when that is shorter), then sizes a
// quarter larger each time up to one past the whole length, the length itself
// and one less, and the sizes around the module's 64 KiB buffer.  Each run
// costs a fresh model's first occurrences (milliseconds for a binary vector),
// so every size up to the 100000 bytes of long_run would take hours.
export function chunkSizes(length, every) {
    const sizes = new Set();
    for (let s = 1; s <= Math.min(length + 1, every); s++) sizes.add(s);
    for (let s = every; s <= length + 1; s = Math.ceil(s * 1.25)) sizes.add(s);
    for (const s of [length - 1, length, length + 1, 65535, 65536, 65537]) {
        if (s > every && s <= length + 1) sizes.add(s);
    }
    return [...sizes].sort((a, b) => a - b);
}

// The corpus beside the checkout (CI lays shared/ there), if it is present.
const corpusDir = process.env.VOREK_CORPUS_DIR ?? join(root, '../shared/corpus');
// The text files of both corpora, in the order the benchmark concatenates them.
const corpusTexts = [
    'calgary/bib', 'calgary/book1', 'calgary/book2', 'calgary/news', 'calgary/paper1', 'calgary/paper2',
    'calgary/paper3', 'calgary/paper4', 'calgary/paper5', 'calgary/paper6', 'calgary/progc', 'calgary/progl',
    'calgary/progp', 'calgary/trans', 'canterbury/alice29.txt', 'canterbury/asyoulik.txt', 'canterbury/cp.html',
    'canterbury/fields.c', 'canterbury/grammar.lsp', 'canterbury/lcet10.txt', 'canterbury/plrabn12.txt',
    'canterbury/xargs.1',
];

// `size` bytes of text: the corpus texts repeated and cut, like bench/'s
// text_10MB; without the corpus, words of a small vocabulary picked by a
// 32-bit xorshift generator.  {bytes, source} says which.
export function benchText(size) {
    const out = new Uint8Array(size);
    if (corpusTexts.every((f) => existsSync(join(corpusDir, f)))) {
        const files = corpusTexts.map((f) => readFileSync(join(corpusDir, f)));
        for (let at = 0, i = 0; at < size; i++) {
            const file = files[i % files.length];
            const n = Math.min(file.length, size - at);
            out.set(file.subarray(0, n), at);
            at += n;
        }
        return { bytes: out, source: `the corpus texts repeated (${corpusDir})` };
    }
    const words = ['the ', 'stream ', 'of ', 'adaptive ', 'code ', 'words\n', 'a ', 'tree ', 'weight ', 'byte, ']
        .map((w) => new TextEncoder().encode(w));
    let state = 20000110;
    for (let at = 0; at < size; ) {
        state ^= state << 13;
        state ^= state >>> 17;
        state ^= state << 5;
        const word = words[(state >>> 0) % words.length];
        for (let i = 0; i < word.length && at < size; i++) out[at++] = word[i];
    }
    return { bytes: out, source: 'generated words (no corpus found)' };
}

// The package as npm packs it, installed into a fresh folder by
// scripts/test-web.sh: {dir, tarball}, where dir/node_modules/vorek is it.
export function consumer() {
    const dir = resolve(process.env.VOREK_CONSUMER_DIR ?? join(buildDir, 'consumer'));
    const tarball = process.env.VOREK_PACKAGE_TARBALL ?? join(dir, 'package.tgz');
    if (!existsSync(join(dir, 'node_modules/vorek/package.json')) || !existsSync(tarball)) {
        throw new Error(`no installed package in ${dir}: scripts/test-web.sh packs and installs it`);
    }
    return { dir, tarball, packageDir: join(dir, 'node_modules/vorek') };
}
