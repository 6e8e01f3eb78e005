// Speed beside the native vorex, side by side in one run: decoding 50 MB and
// 200 MB of text (the corpus texts repeated) in the page (file chosen to
// result ready, as a download and streamed into a folder), with the package
// in Node.js (the README's fs pipe), and with vorex, run for run so that a
// change of the machine's load falls on all alike.  Figures printed, not a
// pass/fail check: scripts/test-web.sh shows them at the end.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { benchText, consumer, sameBytes } from '../../js/test/support.js';
import { chooseFiles, finishedRow, launch, median, nativeDir, openPage, startServer, usePrivateFileSystem } from './browser.js';

// VOREK_WEB_SPEED_MB=none leaves the figures out.
const SIZES = (process.env.VOREK_WEB_SPEED_MB ?? '50,200').split(',').filter((mb) => mb !== 'none').map(Number);
const RUNS = 3;

let browser;
let server;
let dir;
before(async () => {
    server = await startServer();
    browser = await launch();
    dir = mkdtempSync(join(tmpdir(), 'vorek-speed-'));
});
after(async () => {
    await browser?.close();
    server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
});

// The README's Node example, timed inside the process.
const nodePipe = `
import { createReadStream, createWriteStream } from 'node:fs';
import { Readable, Writable } from 'node:stream';
import { DecompressStream } from 'vorek';
const started = performance.now();
await Readable.toWeb(createReadStream(process.argv[1]))
    .pipeThrough(new DecompressStream())
    .pipeTo(Writable.toWeb(createWriteStream(process.argv[2], { highWaterMark: 4 })));
console.log(performance.now() - started);
`;

function timed(command, args, options) {
    const started = process.hrtime.bigint();
    const run = spawnSync(command, args, { encoding: 'utf8', ...options });
    return { run, ms: Number(process.hrtime.bigint() - started) / 1e6 };
}

for (const mb of SIZES) {
    test(`decoding ${mb} MB of text: the page and the package beside vorex`, { skip: !nativeDir && 'no native build (VOREK_NATIVE_DIR)', timeout: 900_000 }, async () => {
        const text = join(dir, `text_${mb}MB`);
        const stream = `${text}.vk`;
        writeFileSync(text, benchText(mb * 1e6).bytes);
        assert.equal(spawnSync(join(nativeDir, 'vorek'), [text, stream]).status, 7);
        const expected = readFileSync(text);
        const { page } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
        const streamed = await openPage(browser.context, `${server.origin}/`, { where: 'folder' });
        await usePrivateFileSystem(streamed.page, 'speed');
        await streamed.page.click('#choose-folder');
        const times = { native: [], download: [], folder: [], node: [] };
        for (let i = 0; i < RUNS; i++) {
            const native = timed(join(nativeDir, 'vorex'), [stream, join(dir, 'native.out')]);
            assert.equal(native.run.status, 7, native.run.stderr);
            times.native.push(native.ms);
            for (const [where, p] of [['download', page], ['folder', streamed.page]]) {
                await chooseFiles(p, [{ path: stream }]);
                const row = await finishedRow(p, `text_${mb}MB.vk`, 600_000);
                assert.equal(Number(await row.getAttribute('data-size')), mb * 1e6);
                times[where].push(Number(await row.getAttribute('data-ms')));
                await row.getByRole('button', { name: /^Remove/ }).click();
            }
            const node = timed(process.execPath, ['--input-type=module', '-e', nodePipe, stream, join(dir, 'node.out')], { cwd: consumer().dir });
            assert.equal(node.run.status, 0, node.run.stderr);
            times.node.push(Number(node.run.stdout));
        }
        assert.ok(sameBytes(readFileSync(join(dir, 'native.out')), expected));
        assert.ok(sameBytes(readFileSync(join(dir, 'node.out')), expected));
        const native = median(times.native);
        const rate = (ms) => `${(mb / (ms / 1000)).toFixed(1)} MB/s`;
        const ratio = (ms) => `${(ms / native).toFixed(2)}`;
        const line = [
            `speed: decoding ${mb} MB of text (${(statSync(stream).size / 1e6).toFixed(1)} MB stream), median of ${RUNS}:`,
            `vorex ${rate(native)};`,
            `page to download ${rate(median(times.download))} (time ratio ${ratio(median(times.download))}),`,
            `page into a folder ${rate(median(times.folder))} (${ratio(median(times.folder))}),`,
            `package in Node ${rate(median(times.node))} (${ratio(median(times.node))});`,
            `goal: ratios at most 2.0; ${browser.context.browser()?.version() ?? (await page.evaluate(() => navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0]))}, Node ${process.version}`,
        ].join(' ');
        console.log(line);
        await page.close();
        await streamed.page.close();
        rmSync(text);
        rmSync(stream);
    });
}
