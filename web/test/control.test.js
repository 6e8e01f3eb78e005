// The page as people restoring many files use it: results streamed into a
// folder chosen once (dropped folders keep their paths) or into a file chosen
// for each; cancel for a row and for the batch; remove; the warning before
// leaving mid-run; the batch's progress line; the switch of a row's
// direction; the warning before decompressing another format's file; and
// the start of each result shown.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { benchText, jsDir, requireBuild, sameBytes, vectors } from '../../js/test/support.js';
import {
    chooseFiles, download, dropFiles, dropFolder, finishedRow, launch, openPage, privateFiles, rowOf, runningRow,
    startServer, usePrivateFileSystem,
} from './browser.js';

const vorek = await import(requireBuild(jsDir));
const rows = vectors();
const vector = (name) => rows.find((r) => r.name === name);
const text = benchText(2_000_000).bytes;
const latin1 = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));

let browser;
let server;
let scratch;
before(async () => {
    server = await startServer();
    browser = await launch();
    scratch = mkdtempSync(join(tmpdir(), 'vorek-control-'));
});
after(async () => {
    await browser?.close();
    server?.close();
    rmSync(scratch, { recursive: true, force: true });
});

// A large file on disk for the file chooser (no copy through the driver).
function bigFile(name, size) {
    const path = join(scratch, name);
    writeFileSync(path, benchText(size).bytes);
    return { path };
}

async function folderPage(name) {
    const opened = await openPage(browser.context, `${server.origin}/`, { where: 'folder' });
    await usePrivateFileSystem(opened.page, name);
    await opened.page.click('#choose-folder');
    await opened.page.locator('#folder-name', { hasText: name }).waitFor();
    return opened;
}

describe('results streamed to disk', () => {
    test('a folder chosen once: files and a dropped folder go into it, with their paths, names kept apart', async () => {
        const { page, errors } = await folderPage('results');
        const abra = vector('abracadabra');
        const grammar = vector('corpus_grammar_lsp');
        await dropFolder(page, 'project', [
            { path: 'docs/grammar.lsp', bytes: grammar.input },
            { path: 'docs/old/abra.vk', bytes: abra.stream },
            { path: 'top.txt.vk', bytes: abra.stream },
        ]);
        await dropFiles(page, [{ name: 'abra.vk', bytes: abra.stream }, { name: 'abra.vk', bytes: abra.stream }]);
        for (const name of ['project/docs/grammar.lsp', 'project/docs/old/abra.vk', 'project/top.txt.vk']) {
            const row = await finishedRow(page, name);
            assert.equal(await row.getAttribute('class'), 'job done', name);
            assert.equal(await row.locator('a.download').count(), 0, 'a streamed result is no download');
        }
        await page.locator('#batch', { hasText: /^5 files in .* s: 5 done\.$/ }).waitFor();
        const files = await privateFiles(page, 'results');
        assert.deepEqual(Object.keys(files).sort(), [
            'abra', 'abra (2)', 'project/docs/grammar.lsp.vk', 'project/docs/old/abra', 'project/top.txt',
        ]);
        assert.ok(sameBytes(files['project/docs/grammar.lsp.vk'], grammar.stream));
        for (const name of ['abra', 'abra (2)', 'project/docs/old/abra', 'project/top.txt']) assert.ok(sameBytes(files[name], abra.input), name);
        assert.equal(await rowOf(page, 'project/docs/old/abra.vk').getAttribute('data-saved'), 'results/project/docs/old/abra');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a file chosen for each result: the row asks, then writes into it', async () => {
        const { page, errors } = await openPage(browser.context, `${server.origin}/`, { where: 'file' });
        await usePrivateFileSystem(page, 'saved');
        const grammar = vector('corpus_grammar_lsp');
        await chooseFiles(page, [{ name: 'grammar.lsp.vk', bytes: grammar.stream }]);
        const ask = rowOf(page, 'grammar.lsp.vk').getByRole('button', { name: 'Choose where to save grammar.lsp' });
        await ask.waitFor();
        assert.match(await rowOf(page, 'grammar.lsp.vk').locator('.status').textContent(), /choose where to save/);
        await ask.click();
        await finishedRow(page, 'grammar.lsp.vk');
        assert.deepEqual(await page.evaluate(() => window.savePickerCalls), ['grammar.lsp']);
        const files = await privateFiles(page, 'saved');
        assert.deepEqual(Object.keys(files), ['saved-grammar.lsp']);
        assert.ok(sameBytes(files['saved-grammar.lsp'], grammar.input));
        assert.deepEqual(errors, []);
        await page.close();
    });
});

describe('control', () => {
    test('cancel a running row: it stops, nothing is kept, and the next file runs', async () => {
        const { page, errors } = await folderPage('cancelled');
        await chooseFiles(page, [bigFile('big.txt', 80_000_000)]);
        await dropFiles(page, [{ name: 'after.txt', bytes: text }]);
        const row = await runningRow(page, 'big.txt');
        await page.waitForFunction(() => Number(document.querySelector('li.job progress').value) > 0);
        await row.getByRole('button', { name: 'Cancel big.txt' }).click();
        await finishedRow(page, 'big.txt', 10_000);
        assert.equal(await row.getAttribute('class'), 'job cancelled');
        assert.equal(await row.locator('.status').textContent(), 'Cancelled: nothing was kept.');
        assert.equal(await row.locator('a.download').count(), 0);
        assert.ok(await row.locator('progress').isHidden());
        await finishedRow(page, 'after.txt');
        const files = await privateFiles(page, 'cancelled');
        assert.deepEqual(Object.keys(files), ['after.txt.vk'], 'the cancelled result was taken away');
        assert.ok(sameBytes(files['after.txt.vk'], await vorek.compress(text)));
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('cancel all: the running row and the waiting ones', async () => {
        const { page } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
        await chooseFiles(page, [bigFile('one.txt', 80_000_000)]);
        await dropFiles(page, [{ name: 'two.txt', bytes: text }, { name: 'three.txt', bytes: text }]);
        await runningRow(page, 'one.txt');
        await page.click('#cancel-all');
        for (const name of ['one.txt', 'two.txt', 'three.txt']) {
            const row = await finishedRow(page, name, 10_000);
            assert.equal(await row.getAttribute('class'), 'job cancelled', name);
            assert.equal(await row.locator('a.download').count(), 0, name);
        }
        await page.locator('#batch', { hasText: /^3 files in .* s: 3 cancelled\.$/ }).waitFor();
        assert.ok(await page.locator('#cancel-all').isDisabled());
        await page.close();
    });

    test('leaving mid-run asks first; a finished row can be removed; the batch line counts', async () => {
        const { page, errors } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
        await chooseFiles(page, [bigFile('long.txt', 150_000_000)]);
        await runningRow(page, 'long.txt');
        await page.locator('#batch', { hasText: /^0 of 1 files finished, .* of 150 MB, .*\/s, about .* left$/ }).waitFor();
        const dialogs = [];
        page.on('dialog', (dialog) => {
            dialogs.push(dialog.type());
            dialog.dismiss();
        });
        await page.close({ runBeforeUnload: true });
        await page.waitForTimeout(500);
        assert.deepEqual(dialogs, ['beforeunload']);
        assert.ok(!page.isClosed(), 'the page stayed when the warning was dismissed');
        const row = await finishedRow(page, 'long.txt');
        assert.equal(await row.getAttribute('class'), 'job done');
        await row.getByRole('button', { name: 'Remove long.txt' }).click();
        assert.equal(await page.locator('li.job').count(), 0);
        await page.close({ runBeforeUnload: true });
        await page.waitForEvent('close', { timeout: 5000 }).catch(() => {});
        assert.ok(page.isClosed(), 'no question once nothing runs');
        assert.deepEqual(dialogs, ['beforeunload']);
        assert.deepEqual(errors, []);
    });
});

describe('the direction of each file', () => {
    test('a row switched to the other direction runs again that way', async () => {
        const { page } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
        const abra = vector('abracadabra');
        await dropFiles(page, [{ name: 'abra.vk', bytes: abra.stream }, { name: 'plain', bytes: abra.stream }]);
        let row = await finishedRow(page, 'abra.vk');
        assert.equal(await row.getAttribute('data-mode'), 'decompress');
        assert.equal(await row.locator('.output').textContent(), 'abra');
        await row.locator('select.mode').selectOption('compress');
        row = await finishedRow(page, 'abra.vk');
        let got = await download(page, row);
        assert.equal(got.name, 'abra.vk.vk');
        assert.ok(sameBytes(got.bytes, await vorek.compress(abra.stream)));
        row = await finishedRow(page, 'plain');
        assert.equal(await row.getAttribute('data-mode'), 'compress');
        await row.locator('select.mode').selectOption('decompress');
        row = await finishedRow(page, 'plain');
        got = await download(page, row);
        assert.equal(got.name, 'plain.out');
        assert.ok(sameBytes(got.bytes, abra.input));
        await page.close();
    });

    test('another format in Decompress is asked about first, and then done or compressed', async () => {
        const { page } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
        const gzip = latin1('\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03some deflated bytes here');
        const pdf = latin1('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj << >> endobj\n');
        await dropFiles(page, [{ name: 'report.vk', bytes: gzip }, { name: 'paper.vk', bytes: pdf }]);
        const report = rowOf(page, 'report.vk');
        await report.locator('.status', { hasText: 'gzip' }).waitFor();
        assert.equal(await report.locator('.status').textContent(), 'this looks like a gzip file, not a vorek stream; decompress anyway?');
        assert.equal(await report.getAttribute('data-size'), null, 'nothing ran before the answer');
        await report.getByRole('button', { name: 'Decompress report.vk anyway' }).click();
        let got = await download(page, await finishedRow(page, 'report.vk'));
        assert.equal(got.name, 'report');
        assert.ok(sameBytes(got.bytes, await vorek.decompress(gzip)));
        const paper = rowOf(page, 'paper.vk');
        assert.equal(await paper.locator('.status').textContent(), 'this looks like a PDF file, not a vorek stream; decompress anyway?');
        await paper.getByRole('button', { name: 'Compress paper.vk instead' }).click();
        got = await download(page, await finishedRow(page, 'paper.vk'));
        assert.equal(got.name, 'paper.vk.vk');
        assert.ok(sameBytes(got.bytes, await vorek.compress(pdf)));
        await page.close();
    });

    test('each result shows how it starts: text as text, anything else in hex, with its type', async () => {
        const { page } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
        const png = latin1('\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x10');
        await dropFiles(page, [
            { name: 'text.vk', bytes: await vorek.compress(text) },
            { name: 'image.png.vk', bytes: await vorek.compress(png) },
        ]);
        let row = await finishedRow(page, 'text.vk');
        assert.equal(await row.locator('.kind').textContent(), 'Starts as: plain text (UTF-8)');
        const shown = await row.locator('pre.preview').textContent();
        assert.ok(shown.length >= 100 && new TextDecoder().decode(text).startsWith(shown), 'the text preview is the start of the text');
        row = await finishedRow(page, 'image.png.vk');
        assert.equal(await row.locator('.kind').textContent(), 'Starts as: PNG image');
        assert.match(await row.locator('pre.preview').textContent(), /^00000000  89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52  \.PNG\.\.\.\.\.\.\.\.IHDR\n00000010  00 00 00 10/);
        await page.close();
    });
});
