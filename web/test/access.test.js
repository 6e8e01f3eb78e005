// The page for everyone: axe-core (package-lock.json) finds no violation of
// WCAG 2.1 A and AA or of its best practices, in light and dark mode, on a
// desktop and a phone, empty and after a batch with every kind of row;
// everything works from the keyboard; and screenshots of each are kept in
// build-web/screenshots/.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { benchText, jsDir, requireBuild, vectors } from '../../js/test/support.js';
import { dropFiles, finishedRow, launch, openPage, rowOf, screenshotDir, startServer } from './browser.js';

const vorek = await import(requireBuild(jsDir));
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const abra = vectors().find((r) => r.name === 'abracadabra');

let browser;
let server;
before(async () => {
    server = await startServer();
    browser = await launch();
    mkdirSync(screenshotDir, { recursive: true });
});
after(async () => {
    await browser?.close();
    server?.close();
});

// axe is evaluated by the driver, outside the page's policy, which lets the
// page run no script but its own.
async function violations(page) {
    if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(`${axeSource}\n;0`);
    const found = await page.evaluate(() =>
        window.axe.run(document, { runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] }).then((r) => r.violations),
    );
    return found.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
}

// A batch with a row of each kind: done (text and binary), refused, warned,
// cancelled.
async function batch(page) {
    await dropFiles(page, [
        { name: 'text.vk', bytes: await vorek.compress(benchText(20_000).bytes) },
        { name: 'abra', bytes: abra.input },
        { name: 'badcdda.txt', bytes: new TextEncoder().encode('badcdda') },
        { name: 'archive.vk', bytes: Uint8Array.from('\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03abcdefgh', (c) => c.charCodeAt(0)) },
        { name: 'stop.vk', bytes: abra.stream },
    ]);
    for (const name of ['text.vk', 'abra', 'badcdda.txt']) await finishedRow(page, name);
    await rowOf(page, 'archive.vk').locator('.status', { hasText: 'gzip' }).waitFor();
    await rowOf(page, 'archive.vk').getByRole('button', { name: 'Cancel archive.vk' }).click();
    await finishedRow(page, 'archive.vk');
}

const views = [
    { name: 'desktop', viewport: { width: 1280, height: 900 } },
    { name: 'phone', viewport: { width: 390, height: 844 }, isMobile: true },
];

describe('axe-core finds nothing, and the screenshots are kept', () => {
    for (const view of views) {
        for (const scheme of ['light', 'dark']) {
            test(`${view.name}, ${scheme}: empty and after a batch`, async () => {
                const { page, errors } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
                await page.setViewportSize(view.viewport);
                await page.emulateMedia({ colorScheme: scheme });
                assert.deepEqual(await violations(page), [], 'the empty page');
                await batch(page);
                assert.deepEqual(await violations(page), [], 'after a batch');
                const file = join(screenshotDir, `${view.name}-${scheme}.png`);
                await page.screenshot({ path: file, fullPage: true });
                assert.ok(statSync(file).size > 10_000);
                assert.deepEqual(errors, []);
                await page.close();
            });
        }
    }
});

describe('the layout', () => {
    test('on a phone each radio sits with its label, and the drop zone is as wide as the boxes around it', async () => {
        const { page } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
        await page.setViewportSize({ width: 390, height: 844 });
        const boxes = await page.evaluate(() => {
            const box = (el) => el.getBoundingClientRect().toJSON();
            return {
                choices: [...document.querySelectorAll('.choice:not([hidden])')].map((label) => ({
                    radio: box(label.querySelector('input')),
                    text: box(label.querySelector('span')),
                })),
                drop: box(document.querySelector('#drop')),
                fieldset: box(document.querySelector('fieldset')),
                page: document.documentElement.scrollWidth,
            };
        });
        assert.ok(boxes.choices.length >= 1);
        for (const { radio, text } of boxes.choices) {
            assert.ok(radio.right <= text.left && text.left - radio.right < 16, 'the label starts right after its radio');
            assert.ok(text.top < radio.bottom, 'the label starts on the radio\'s line');
        }
        assert.ok(Math.abs(boxes.drop.left - boxes.fieldset.left) < 1 && Math.abs(boxes.drop.right - boxes.fieldset.right) < 1,
            `drop zone ${boxes.drop.left}..${boxes.drop.right}, fieldset ${boxes.fieldset.left}..${boxes.fieldset.right}`);
        assert.ok(boxes.page <= 390, 'nothing sticks out sideways');
        await page.close();
    });
});

describe('the keyboard', () => {
    test('Tab reaches every control in order; Enter on the drop zone opens the chooser; rows are run from the keyboard', async () => {
        const { page, errors } = await openPage(browser.context, `${server.origin}/`);
        // The radios of "Where the results go" are one stop, then the drop
        // zone's button; the hidden file input, the folder's button (hidden
        // until "One folder" is chosen) and "Cancel all" (idle) are not.
        const stops = [];
        for (let i = 0; i < 3; i++) {
            await page.keyboard.press('Tab');
            stops.push(await page.evaluate(() => {
                const el = document.activeElement;
                return el.id || `${el.tagName.toLowerCase()}[${el.value ?? ''}]`;
            }));
        }
        assert.deepEqual(stops, ['input[file]', 'drop', 'clear']);
        // Download by keyboard: arrow keys move between the radios.
        await page.focus('input[name="where"]:checked');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowDown');
        assert.equal(await page.evaluate(() => document.querySelector('input[name="where"]:checked').value), 'download');
        const chooser = page.waitForEvent('filechooser');
        await page.focus('#drop');
        await page.keyboard.press('Enter');
        await (await chooser).setFiles([{ name: 'abra.vk', mimeType: 'application/octet-stream', buffer: Buffer.from(abra.stream) }]);
        const row = await finishedRow(page, 'abra.vk');
        // The row's controls: the switch, then Remove; the download link before them.
        await row.locator('a.download').focus();
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'The start of abra');
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'What to do with abra.vk');
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Remove abra.vk');
        await page.keyboard.press('Enter');
        assert.equal(await page.locator('li.job').count(), 0);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('the live region is rewritten a few times a second at most', async () => {
        const { page } = await openPage(browser.context, `${server.origin}/`, { where: 'download' });
        await page.evaluate(() => {
            window.announced = [];
            new MutationObserver(() => window.announced.push(performance.now())).observe(document.querySelector('#announce'), {
                childList: true, characterData: true, subtree: true,
            });
        });
        // Two drops of 12 MB each, so that the batch runs long enough for
        // several announcements; a machine fast enough to finish it within one
        // still has the first checked.
        const many = Array.from({ length: 40 }, (_, i) => ({ name: `part${i}.txt`, bytes: benchText(300_000).bytes }));
        await dropFiles(page, many);
        await dropFiles(page, many.map((f, i) => ({ ...f, name: `more${i}.txt` })));
        await page.locator('#batch', { hasText: /^80 files in / }).waitFor({ timeout: 60_000 });
        const times = await page.evaluate(() => window.announced);
        assert.ok(times.length >= 1, 'something was announced');
        for (let i = 1; i < times.length; i++) assert.ok(times[i] - times[i - 1] >= 450, `announcements ${times[i] - times[i - 1]} ms apart`);
        await page.close();
    });
});
