// The page in a real browser (browser.js): served from a local server and
// opened from its folder.  Drops the format vectors and a 10 MB text as
// downloads, compares every result with the expected bytes, watches the
// progress bar, reads the refusal, checks that nothing is requested once the
// page has loaded, and uses the installed npm package in a page.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { benchText, gapCase, jsDir, requireBuild, sameBytes, vectors } from '../../js/test/support.js';
import { chooseFiles, download, dropFiles, expectedStream, finishedRow, launch, openPage, startServer, webDir } from './browser.js';

const vorek = await import(requireBuild(jsDir));
const rows = vectors();
const gap = gapCase();
const BIG = 10_000_000;

let browser;
let server;
before(async () => {
    server = await startServer();
    browser = await launch();
});
after(async () => {
    await browser?.close();
    server?.close();
});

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
        Object.assign(shown, await openPage(browser.context, `${server.origin}/`, { where: 'download' }));
        await watchProgress(shown.page);
    });

    test('name.vk files dropped at once are decompressed, each download named and exact, rows in the order dropped', async () => {
        const { page } = shown;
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
        const order = await page.locator('li.job .name').allTextContents();
        assert.deepEqual(order, cases.map((r) => `${r.name}.vk`));
    });

    test('other names are compressed, x to x.vk, and the refusal shows the message the program prints', async () => {
        const { page } = shown;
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
                assert.ok(await row.locator('progress').isHidden(), 'a refused row keeps no progress bar');
                continue;
            }
            const got = await download(page, row);
            assert.equal(got.name, `${r.name}.vk`);
            assert.ok(sameBytes(got.bytes, r.stream), `${r.name}: the download differs`);
        }
    });

    test(`a ${BIG / 1e6} MB text dropped to compress: the progress bar moves, the download is the stream`, async () => {
        const { page } = shown;
        bigStream = await expectedStream(big.bytes, vorek);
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
        assert.deepEqual(server.served, ['/', '/app.js'], 'the server was asked for more than the page and its script');
        assert.deepEqual(errors, [], 'script errors');
        const attempts = await page.evaluate(async () => {
            const fromPage = await fetch('/index.html').then(() => 'fetched', () => 'refused');
            const worker = new Worker(URL.createObjectURL(new Blob(["fetch('/index.html').then(() => postMessage('fetched'), () => postMessage('refused'))"])));
            const fromWorker = await new Promise((resolve) => (worker.onmessage = (e) => resolve(e.data)));
            worker.terminate();
            return [fromPage, fromWorker];
        });
        assert.deepEqual(attempts, ['refused', 'refused']);
        assert.deepEqual(server.served, ['/', '/app.js'], 'a refused fetch reached the server');
    });
});

describe('the page, opened from its folder', () => {
    test('a file:// page decompresses and compresses, and requests nothing', async () => {
        const { page, late, errors } = await openPage(browser.context, pathToFileURL(join(webDir, 'index.html')).href, { where: 'download' });
        const row = rows.find((r) => r.name === 'corpus_grammar_lsp');
        assert.ok(row, 'the vector corpus_grammar_lsp');
        await chooseFiles(page, [{ name: 'grammar.lsp.vk', bytes: row.stream }]);
        let got = await download(page, await finishedRow(page, 'grammar.lsp.vk'));
        assert.equal(got.name, 'grammar.lsp');
        assert.ok(sameBytes(got.bytes, row.input));
        await chooseFiles(page, [{ name: 'grammar.lsp', bytes: row.input }]);
        got = await download(page, await finishedRow(page, 'grammar.lsp'));
        assert.equal(got.name, 'grammar.lsp.vk');
        assert.ok(sameBytes(got.bytes, row.stream));
        assert.deepEqual(late, []);
        assert.deepEqual(errors, []);
        await page.close();
    });
});

describe('the installed npm package in a browser page', () => {
    test('imported from node_modules/vorek: the vectors both ways, whole and streamed, and the refusal', async () => {
        const { page, errors } = await openPage(browser.context, `${server.origin}/blank.html`, { readySelector: null });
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

