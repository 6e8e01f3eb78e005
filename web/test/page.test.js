// The page in a real browser: Chromium found on PATH (or VOREK_CHROMIUM),
// driven by playwright-core, headless, with the page served from a local
// server and opened from its folder.  Drops the format vectors and a 10 MB
// text, downloads every result and compares it with the expected bytes,
// watches the progress bar, reads the refusal, checks that nothing is
// requested once the page has loaded, keeps a screenshot, and prints the
// decoding speed beside the native vorex's (VOREK_NATIVE_DIR).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, extname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

import { benchText, buildDir, gapCase, jsDir, requireBuild, sameBytes, vectors } from '../../js/test/support.js';

const webDir = join(buildDir, 'web');
const screenshot = join(buildDir, 'page.png');
const nativeDir = process.env.VOREK_NATIVE_DIR;
const vorek = await import(requireBuild(jsDir));
const rows = vectors();
const gap = gapCase();
const BIG = 10_000_000;

function findChromium() {
    if (process.env.VOREK_CHROMIUM) return process.env.VOREK_CHROMIUM;
    for (const dir of (process.env.PATH ?? '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const path = join(dir, name);
            try {
                accessSync(path, constants.X_OK);
                return path;
            } catch {
                // not here
            }
        }
    }
    throw new Error('no chromium on PATH (install Debian\'s chromium, or set VOREK_CHROMIUM)');
}

// A static server for the page that logs what it is asked for.
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const served = [];
// /js/ is the ES module, and /blank.html a page without the page's policy
// for trying the module on its own.
const server = createServer((request, response) => {
    served.push(request.url);
    if (request.url === '/blank.html') {
        response.writeHead(200, { 'content-type': types['.html'] }).end('<!doctype html><link rel="icon" href="data:,"><title>blank</title>');
        return;
    }
    const name = request.url === '/' ? 'index.html' : decodeURIComponent(request.url.slice(1).split('?')[0]);
    const path = name.startsWith('js/') ? join(jsDir, name.slice(3)) : join(webDir, name);
    if (name.includes('..') || !existsSync(path)) {
        response.writeHead(404).end();
        return;
    }
    response.writeHead(200, { 'content-type': types[extname(path)] ?? 'application/octet-stream' });
    response.end(readFileSync(path));
});

let context;
let profile;
let origin;

before(async () => {
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
    profile = mkdtempSync(join(tmpdir(), 'vorek-chromium-'));
    context = await chromium.launchPersistentContext(profile, {
        executablePath: findChromium(),
        headless: true,
        acceptDownloads: true,
        args: [
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
        ],
    });
});

after(async () => {
    await context?.close();
    server.close();
    if (profile) rmSync(profile, { recursive: true, force: true });
});

// A page that has loaded, with every request it makes from then on and every
// script error recorded.
async function openPage(url, readySelector = 'body.ready') {
    const page = await context.newPage();
    const late = [];
    const errors = [];
    let loaded = false;
    const note = (request) => {
        if (loaded && !/^(blob|data):/.test(request.url())) late.push(request.url());
    };
    page.on('request', note);
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error') errors.push(message.text());
    });
    await page.goto(url, { waitUntil: 'load' });
    if (readySelector) await page.waitForSelector(readySelector);
    loaded = true;
    return { page, late, errors };
}

// Files as a drop on the page, as a person would drop them.
async function dropFiles(page, files) {
    const payload = files.map(({ name, bytes }) => ({ name, base64: Buffer.from(bytes).toString('base64') }));
    const dataTransfer = await page.evaluateHandle((list) => {
        const transfer = new DataTransfer();
        for (const { name, base64 } of list) {
            const text = atob(base64);
            const bytes = new Uint8Array(text.length);
            for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
            transfer.items.add(new File([bytes], name));
        }
        return transfer;
    }, payload);
    await page.dispatchEvent('#drop', 'drop', { dataTransfer });
}

async function chooseFiles(page, files) {
    await page.setInputFiles('#files', files.map(({ name, bytes }) => ({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) })));
}

async function setMode(page, mode) {
    await page.check(`#mode-${mode}`);
}

// The row of the file named `name` added last, once it has finished.
async function finishedRow(page, name) {
    const row = page.locator('li.job', { has: page.locator('.name', { hasText: new RegExp(`^${name.replace(/\./g, '\\.')}$`) }) }).first();
    await row.locator('xpath=self::li[not(contains(@class, "working"))]').waitFor({ timeout: 120_000 });
    return row;
}

// Chromium drops one download in about eleven that follow each other
// quickly (seen with any page); a second click gets it, as it would for a
// person.
async function download(page, row) {
    for (let attempt = 1; ; attempt++) {
        const waiting = page.waitForEvent('download', { timeout: attempt < 3 ? 3000 : 30000 });
        await row.locator('a.download').click();
        try {
            const file = await waiting;
            const path = await file.path();
            return { name: file.suggestedFilename(), bytes: new Uint8Array(readFileSync(path)) };
        } catch (error) {
            if (attempt === 3) throw error;
        }
    }
}

// Records every value that each progress bar takes, by row id.
async function watchProgress(page) {
    await page.evaluate(() => {
        window.progressSeen = {};
        new MutationObserver((changes) => {
            for (const change of changes) {
                const bar = change.target;
                if (bar.tagName !== 'PROGRESS') continue;
                const id = bar.closest('li').dataset.id;
                (window.progressSeen[id] ??= []).push([Number(bar.value), Number(bar.max)]);
            }
        }).observe(document.querySelector('#results'), { subtree: true, attributes: true, attributeFilter: ['value'] });
    });
}

async function assertProgressMoved(page, row) {
    const id = await row.getAttribute('data-id');
    const seen = await page.evaluate((i) => window.progressSeen[i] ?? [], id);
    const max = seen.at(-1)?.[1];
    const between = [...new Set(seen.map(([v]) => v).filter((v) => v > 0 && v < max))];
    // The worker reports once per 1 MiB slice, and the stream of the big text
    // is under 5 MiB when the text is generated: 3 values show that it moves.
    assert.ok(between.length >= 3, `the bar took ${between.length} values between 0 and ${max}: ${between.join(' ')}`);
    for (let i = 1; i < seen.length; i++) assert.ok(seen[i][0] >= seen[i - 1][0], 'the bar went back');
    assert.equal(seen.at(-1)[0], max, 'the bar ends full');
}

const shown = { page: null, late: null, errors: null };
const big = benchText(BIG);
let bigStream;

describe('the page, served from a local server', () => {
    before(async () => {
        Object.assign(shown, await openPage(`${origin}/`));
        await watchProgress(shown.page);
    });

    test('decompress: the vectors dropped at once, each download named and exact', async () => {
        const { page } = shown;
        await setMode(page, 'decompress');
        const cases = rows.filter((r) => r.check !== 'refused');
        await dropFiles(page, cases.map((r) => ({ name: `${r.name}.vk`, bytes: r.stream })));
        for (const r of cases) {
            const row = await finishedRow(page, `${r.name}.vk`);
            assert.equal(await row.getAttribute('class'), 'job done', r.name);
            const got = await download(page, row);
            assert.equal(got.name, r.name);
            assert.ok(sameBytes(got.bytes, r.check === 'both' ? r.input : r.output), `${r.name}: the download differs`);
            assert.equal(Number(await row.getAttribute('data-size')), got.bytes.length);
        }
    });

    test('compress: the vectors, x to x.vk, and the refusal shown with the message the program prints', async () => {
        const { page } = shown;
        await setMode(page, 'compress');
        const cases = rows.filter((r) => r.check !== 'decode');
        await dropFiles(page, cases.map((r) => ({ name: r.name, bytes: r.input })));
        for (const r of cases) {
            const row = await finishedRow(page, r.name);
            if (r.check === 'refused') {
                assert.equal(await row.getAttribute('class'), 'job refused');
                assert.equal(await row.locator('.status').textContent(), gap.message);
                assert.equal(await row.locator('.status').getAttribute('role'), 'alert');
                assert.equal(await row.locator('a.download').count(), 0, 'a refused input offers no download');
                assert.ok(await row.locator('.status').isVisible());
                continue;
            }
            const got = await download(page, row);
            assert.equal(got.name, `${r.name}.vk`);
            assert.ok(sameBytes(got.bytes, r.stream), `${r.name}: the download differs`);
        }
    });

    test(`a ${BIG / 1e6} MB text dropped to compress: the progress bar moves, the download is the stream`, async () => {
        const { page } = shown;
        bigStream = await expectedStream(big.bytes);
        await setMode(page, 'compress');
        await dropFiles(page, [{ name: 'text_10MB.txt', bytes: big.bytes }]);
        await page.evaluate(() => {
            window.longestFrame = 0;
            let last = performance.now();
            const frame = (now) => {
                window.longestFrame = Math.max(window.longestFrame, now - last);
                last = now;
                if (document.querySelector('li.working')) requestAnimationFrame(frame);
            };
            requestAnimationFrame(frame);
        });
        const row = await finishedRow(page, 'text_10MB.txt');
        console.log(`while the worker compressed the 10 MB text, the longest gap between the page's frames was ${(await page.evaluate(() => window.longestFrame)).toFixed(0)} ms`);
        await assertProgressMoved(page, row);
        const got = await download(page, row);
        assert.equal(got.name, 'text_10MB.txt.vk');
        assert.ok(sameBytes(got.bytes, bigStream), 'the stream differs');
    });

    test('its stream chosen to decompress: the progress bar moves, the download is the text', async () => {
        const { page } = shown;
        await setMode(page, 'decompress');
        await chooseFiles(page, [{ name: 'text_10MB.txt.vk', bytes: bigStream }]);
        const row = await finishedRow(page, 'text_10MB.txt.vk');
        await assertProgressMoved(page, row);
        const got = await download(page, row);
        assert.equal(got.name, 'text_10MB.txt');
        assert.ok(sameBytes(got.bytes, big.bytes), 'the text differs');
    });

    test('nothing was requested after the page had loaded, and the page may connect nowhere', async () => {
        const { page, late, errors } = shown;
        assert.deepEqual(late, [], 'requests after the load');
        assert.deepEqual(served, ['/', '/app.js'], 'the server was asked for more than the page and its script');
        assert.deepEqual(errors, [], 'script errors');
        const attempts = await page.evaluate(async () => {
            const fromPage = await fetch('/index.html').then(() => 'fetched', () => 'refused');
            const worker = new Worker(URL.createObjectURL(new Blob(["fetch('/index.html').then(() => postMessage('fetched'), () => postMessage('refused'))"])));
            const fromWorker = await new Promise((resolve) => (worker.onmessage = (e) => resolve(e.data)));
            worker.terminate();
            return [fromPage, fromWorker];
        });
        assert.deepEqual(attempts, ['refused', 'refused']);
        assert.deepEqual(served, ['/', '/app.js'], 'a refused fetch reached the server');
    });

    test('screenshot kept', async () => {
        const { page } = shown;
        await page.screenshot({ path: screenshot, fullPage: true });
        assert.ok(readFileSync(screenshot).length > 1000);
        console.log(`screenshot: ${screenshot}`);
    });
});

describe('the page, opened from its folder', () => {
    test('a file:// page decompresses and compresses, and requests nothing', async () => {
        const { page, late, errors } = await openPage(pathToFileURL(join(webDir, 'index.html')).href);
        const row = rows.find((r) => r.name === 'corpus_grammar_lsp');
        await chooseFiles(page, [{ name: 'grammar.lsp.vk', bytes: row.stream }]);
        let got = await download(page, await finishedRow(page, 'grammar.lsp.vk'));
        assert.equal(got.name, 'grammar.lsp');
        assert.ok(sameBytes(got.bytes, row.input));
        await setMode(page, 'compress');
        await chooseFiles(page, [{ name: 'grammar.lsp', bytes: row.input }]);
        got = await download(page, await finishedRow(page, 'grammar.lsp'));
        assert.equal(got.name, 'grammar.lsp.vk');
        assert.ok(sameBytes(got.bytes, row.stream));
        assert.deepEqual(late, []);
        assert.deepEqual(errors, []);
        await page.close();
    });
});

describe('the ES module in a browser page', () => {
    test('imported from its folder: the vectors both ways, whole and streamed, and the refusal', async () => {
        const { page, errors } = await openPage(`${origin}/blank.html`, null);
        const cases = rows.map((r) => ({
            name: r.name,
            check: r.check,
            input: Buffer.from(r.input ?? r.stream).toString('base64'),
            expected: r.check === 'refused' ? null : Buffer.from(r.check === 'both' ? r.stream : r.output).toString('base64'),
        }));
        const report = await page.evaluate(async (list) => {
            const vorek = await import('/js/vorek.js');
            const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
            const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
            const streamed = async (Stream, data, size) => {
                const parts = [];
                const writer = (async () => {
                    const source = new ReadableStream({
                        start(controller) {
                            for (let i = 0; i < data.length; i += size) controller.enqueue(data.subarray(i, i + size));
                            controller.close();
                        },
                    });
                    const reader = source.pipeThrough(new Stream()).getReader();
                    for (;;) {
                        const { done, value } = await reader.read();
                        if (done) return;
                        parts.push(...value);
                    }
                })();
                await writer;
                return new Uint8Array(parts);
            };
            const problems = [];
            let checked = 0;
            for (const c of list) {
                const input = bytes(c.input);
                const direction = c.check === 'decode' ? 'decompress' : 'compress';
                const Stream = direction === 'compress' ? vorek.CompressStream : vorek.DecompressStream;
                if (c.expected === null) {
                    for (const run of [() => vorek.compress(input), () => streamed(Stream, input, 1)]) {
                        try {
                            await run();
                            problems.push(`${c.name}: not refused`);
                        } catch (error) {
                            if (!(error instanceof vorek.VorekError) || error.code !== -1) problems.push(`${c.name}: ${error}`);
                            else checked++;
                        }
                    }
                    continue;
                }
                const expected = bytes(c.expected);
                if (same(await vorek[direction](input), expected)) checked++;
                else problems.push(`${c.name}: ${direction}`);
                if (same(await streamed(Stream, input, 3), expected)) checked++;
                else problems.push(`${c.name}: ${direction} in chunks of 3`);
                if (c.check === 'both') {
                    if (same(await vorek.decompress(expected), input)) checked++;
                    else problems.push(`${c.name}: decompress`);
                }
            }
            return { problems, checked, message: await vorek.compress(bytes(btoa('badcdda'))).catch((e) => e.message) };
        }, cases);
        assert.deepEqual(report.problems, []);
        const both = rows.filter((r) => r.check === 'both').length;
        assert.equal(report.checked, 3 * both + 2 * (rows.length - both));
        assert.equal(report.message, gap.message);
        assert.deepEqual(errors, []);
        await page.close();
    });
});

// The stream of the big text: from the native vorek when it is at hand,
// else from the module, which the Node tests hold to the vectors.
async function expectedStream(bytes) {
    if (!nativeDir) return vorek.compress(bytes);
    const dir = mkdtempSync(join(tmpdir(), 'vorek-page-'));
    try {
        writeFileSync(join(dir, 'in'), bytes);
        const run = spawnSync(join(nativeDir, 'vorek'), [join(dir, 'in'), join(dir, 'out')]);
        assert.equal(run.status, 7, `vorek: ${run.stderr}`);
        return new Uint8Array(readFileSync(join(dir, 'out')));
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

describe('speed: decoding the 10 MB text', () => {
    test('figures printed (not a pass/fail check)', async () => {
        const { page } = await openPage(`${origin}/`);
        const stream = bigStream ?? (await expectedStream(big.bytes));
        const mbps = (ms) => (BIG / 1e6 / (ms / 1000)).toFixed(1);
        const runs = 5;
        // The page (file chosen to Blob ready, in the worker) and the native
        // vorex, run for run, so that a change of the machine's load falls on
        // both alike.
        await setMode(page, 'decompress');
        const pageMs = [];
        const nativeMs = [];
        const dir = nativeDir ? mkdtempSync(join(tmpdir(), 'vorek-speed-')) : null;
        if (dir) writeFileSync(join(dir, 'in.vk'), stream);
        for (let i = 0; i < runs; i++) {
            await chooseFiles(page, [{ name: `run${i}.vk`, bytes: stream }]);
            const row = await finishedRow(page, `run${i}.vk`);
            assert.equal(Number(await row.getAttribute('data-size')), BIG);
            pageMs.push(Number(await row.getAttribute('data-ms')));
            if (dir) {
                const started = process.hrtime.bigint();
                const run = spawnSync(join(nativeDir, 'vorex'), [join(dir, 'in.vk'), join(dir, 'out')]);
                nativeMs.push(Number(process.hrtime.bigint() - started) / 1e6);
                assert.equal(run.status, 7, `vorex: ${run.stderr}`);
            }
        }
        // The module alone on bytes in memory, in a worker of the same page.
        const memoryMs = await page.evaluate(
            async ({ base64, runs, size }) => {
                const source = `${WORKER_SOURCE}
self.onmessage = async (event) => {
    const times = [];
    for (let i = 0; i < event.data.runs; i++) {
        const started = performance.now();
        const out = await decompress(event.data.bytes);
        times.push(performance.now() - started);
        if (out.length !== ${size}) throw new Error('wrong length');
    }
    self.postMessage(times);
};`;
                const worker = new Worker(URL.createObjectURL(new Blob([source])));
                const text = atob(base64);
                const bytes = new Uint8Array(text.length);
                for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
                const times = await new Promise((resolve, reject) => {
                    worker.onmessage = (e) => resolve(e.data);
                    worker.onerror = (e) => reject(new Error(e.message));
                    worker.postMessage({ bytes, runs });
                });
                worker.terminate();
                return times;
            },
            { base64: Buffer.from(stream).toString('base64'), runs, size: BIG },
        );
        const browser = context.browser()?.version() ?? (await page.evaluate(() => navigator.userAgent));
        let line = `decoding a 10 MB text (${big.source}), median of ${runs}: `;
        line += `page ${mbps(median(pageMs))} MB/s (file chosen to download ready), `;
        line += `module in memory ${mbps(median(memoryMs))} MB/s, in ${browser}`;
        if (dir) {
            assert.ok(sameBytes(readFileSync(join(dir, 'out')), big.bytes));
            rmSync(dir, { recursive: true, force: true });
            const ratio = median(nativeMs) / median(pageMs);
            line += `; native vorex ${mbps(median(nativeMs))} MB/s; page/native ${ratio.toFixed(2)}`;
            line += ` (goal at least 0.5: ${ratio >= 0.5 ? 'met' : 'NOT MET'})`;
        }
        console.log(line);
        await page.close();
    });
});
