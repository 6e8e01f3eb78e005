// A gigabyte restored through the page's streaming path: the stream of
// 1 GiB chosen as a file, decompressed into a folder (the origin's private
// file system standing in for the folder picker, which a headless browser
// cannot show), the bytes read back and compared, and the resident memory of
// all the browser's processes sampled throughout.  Two checks: the memory
// stays flat (its peak in the second half of the run is no higher than in
// the first half, give or take 32 MiB, where holding the result would add
// 512 MiB), and it stays within 192 MiB of the idle page.  What the page
// holds is the chunks in flight (a few MiB) and chunks already written that
// the collector has not taken back yet, which it lets gather to some tens of
// MiB (about 100 MiB in Chromium 156, 150 MiB in 150) whatever the size.
// VOREK_WEB_BIG=0 leaves it out.
import assert from 'node:assert/strict';
import { createWriteStream, existsSync, mkdirSync, renameSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { Writable } from 'node:stream';
import { after, before, test } from 'node:test';

import { buildDir, jsDir, requireBuild } from '../../js/test/support.js';
import { browserMemory, chooseFiles, finishedRow, launch, openPage, startServer, usePrivateFileSystem } from './browser.js';

const skip = process.env.VOREK_WEB_BIG === '0' && 'VOREK_WEB_BIG=0';
const vorek = await import(requireBuild(jsDir));
const BLOCKS = 1024;
const BOUND = 192 * 2 ** 20;
const FLAT = 32 * 2 ** 20;

// 1 MiB of four letters in the shares of text-like skew (about 1.6 bits a
// byte once coded), repeated: the page regenerates it to compare.
function block() {
    const out = new Uint8Array(1 << 20);
    const table = 'aaaaaaaaaabbbcc\n';
    let s = 20000110;
    for (let i = 0; i < out.length; i++) {
        s ^= s << 13;
        s ^= s >>> 17;
        s ^= s << 5;
        out[i] = table.charCodeAt((s >>> 0) & 15);
    }
    return out;
}

// The stream of the gigabyte, made once per build directory.
async function bigStream() {
    const dir = join(buildDir, 'big');
    const path = join(dir, `blocks-${BLOCKS}.vk`);
    if (existsSync(path)) return path;
    mkdirSync(dir, { recursive: true });
    const data = block();
    let n = 0;
    await new ReadableStream({
        pull(controller) {
            if (n++ < BLOCKS) controller.enqueue(data);
            else controller.close();
        },
    })
        .pipeThrough(new vorek.CompressStream({ bufferSize: 1 << 20 }))
        .pipeTo(Writable.toWeb(createWriteStream(`${path}.part`, { highWaterMark: 4 })));
    renameSync(`${path}.part`, path);
    return path;
}

let browser;
let server;
before(async () => {
    if (skip) return;
    server = await startServer();
    browser = await launch();
});
after(async () => {
    await browser?.close();
    server?.close();
});

test(`${BLOCKS} MiB restored into a folder through the streaming path, the browser within ${BOUND / 2 ** 20} MiB of its idle size`, { skip, timeout: 600_000 }, async () => {
    const path = await bigStream();
    const { page, errors } = await openPage(browser.context, `${server.origin}/`, { where: 'folder' });
    await usePrivateFileSystem(page, 'big');
    await page.click('#choose-folder');
    await page.locator('#folder-name', { hasText: 'big' }).waitFor();
    await page.waitForTimeout(1000);
    const idle = browserMemory(browser.profile);
    assert.ok(idle.processes >= 3, `${idle.processes} processes of the browser found`);
    let peak = idle.total;
    let peakAt = idle;
    const samples = [];
    const sampler = setInterval(() => {
        const now = browserMemory(browser.profile);
        samples.push(now.total);
        if (now.total > peak) [peak, peakAt] = [now.total, now];
    }, 200);
    const started = Date.now();
    let row;
    try {
        await chooseFiles(page, [{ path }]);
        row = await finishedRow(page, `blocks-${BLOCKS}.vk`, 540_000);
    } finally {
        clearInterval(sampler);
    }
    const seconds = (Date.now() - started) / 1000;
    assert.equal(await row.getAttribute('class'), 'job done');
    assert.equal(Number(await row.getAttribute('data-size')), BLOCKS << 20);
    // The bytes, read back from the folder in slices and compared in the page.
    const mismatch = await page.evaluate(async (blocks) => {
        const expected = new Uint8Array(1 << 20);
        const table = 'aaaaaaaaaabbbcc\n';
        let s = 20000110;
        for (let i = 0; i < expected.length; i++) {
            s ^= s << 13;
            s ^= s >>> 17;
            s ^= s << 5;
            expected[i] = table.charCodeAt((s >>> 0) & 15);
        }
        const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('big');
        const file = await (await folder.getFileHandle(`blocks-${blocks}`)).getFile();
        if (file.size !== blocks << 20) return `size ${file.size}`;
        for (let b = 0; b < blocks; b++) {
            const got = new Uint8Array(await file.slice(b << 20, (b + 1) << 20).arrayBuffer());
            for (let i = 0; i < got.length; i++) if (got[i] !== expected[i]) return `byte ${(b << 20) + i}`;
        }
        await folder.removeEntry(`blocks-${blocks}`);
        return null;
    }, BLOCKS);
    assert.equal(mismatch, null, 'the restored file differs');
    const over = (peak - idle.total) / 2 ** 20;
    const grown = Object.entries(peakAt.byPid)
        .map(([pid, p]) => [p.kind, (p.rss - (idle.byPid[pid]?.rss ?? 0)) / 2 ** 20])
        .filter(([, mib]) => Math.abs(mib) >= 5)
        .map(([kind, mib]) => `${kind} ${mib > 0 ? '+' : ''}${mib.toFixed(0)}`);
    console.log(
        `streaming ${BLOCKS} MiB from a ${(statSync(path).size / 1e6).toFixed(0)} MB stream into a folder: ${seconds.toFixed(1)} s; ` +
            `the browser's ${idle.processes} processes at ${(idle.total / 2 ** 20).toFixed(0)} MiB idle, peak ${over.toFixed(0)} MiB over it (bound ${BOUND / 2 ** 20} MiB; at the peak, MiB: ${grown.join(', ') || 'no process over 5'})`,
    );
    const half = Math.floor(samples.length / 2);
    const [first, second] = [Math.max(...samples.slice(0, half)), Math.max(...samples.slice(half))];
    console.log(`streaming: the peaks of the two halves of the run, ${((first - idle.total) / 2 ** 20).toFixed(0)} and ${((second - idle.total) / 2 ** 20).toFixed(0)} MiB over idle`);
    assert.ok(samples.length >= 20, `${samples.length} samples`);
    assert.ok(second <= first + FLAT, 'the memory grew in the second half of the run');
    assert.ok(peak - idle.total < BOUND, `the browser grew by ${over.toFixed(0)} MiB`);
    assert.deepEqual(errors, []);
    await page.close();
});
