// What the browser tests share: Chromium found on PATH (or VOREK_CHROMIUM),
// driven by playwright-core, headless; a local server for the page that logs
// what it is asked for; and the moves a person makes on the page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, extname, join } from 'node:path';

import { chromium } from 'playwright-core';

import { buildDir, consumer } from '../../js/test/support.js';

export const webDir = join(buildDir, 'web');
export const nativeDir = process.env.VOREK_NATIVE_DIR;
// The screenshots, kept for people to look at (CI keeps build-web/screenshots/).
export const screenshotDir = join(buildDir, 'screenshots');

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
    throw new Error("no chromium on PATH (install Debian's chromium, or set VOREK_CHROMIUM)");
}

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// The page at /, the installed npm package at /js/, and /blank.html, a page
// without the page's policy for trying the package on its own.
export async function startServer() {
    const served = [];
    const packageDir = consumer().packageDir;
    const server = createServer((request, response) => {
        served.push(request.url);
        if (request.url === '/blank.html') {
            response.writeHead(200, { 'content-type': types['.html'] }).end('<!doctype html><link rel="icon" href="data:,"><title>blank</title>');
            return;
        }
        const name = request.url === '/' ? 'index.html' : decodeURIComponent(request.url.slice(1).split('?')[0]);
        const path = name.startsWith('js/') ? join(packageDir, name.slice(3)) : join(webDir, name);
        if (name.includes('..') || !existsSync(path)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'content-type': types[extname(path)] ?? 'application/octet-stream' });
        response.end(readFileSync(path));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { served, origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

export async function launch() {
    const profile = mkdtempSync(join(tmpdir(), 'vorek-chromium-'));
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: findChromium(),
        headless: true,
        acceptDownloads: true,
        args,
    });
    return {
        context,
        profile,
        close: async () => {
            await context.close();
            rmSync(profile, { recursive: true, force: true });
        },
    };
}

// A page that has loaded, with every request it makes from then on and every
// script error recorded.
export async function openPage(context, url, { readySelector = 'body.ready', where } = {}) {
    const page = await context.newPage();
    const late = [];
    const errors = [];
    let loaded = false;
    page.on('request', (request) => {
        if (loaded && !/^(blob|data):/.test(request.url())) late.push(request.url());
    });
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error') errors.push(message.text());
    });
    await page.goto(url, { waitUntil: 'load' });
    if (readySelector) await page.waitForSelector(readySelector);
    loaded = true;
    if (where) await page.check(`input[name="where"][value="${where}"]`);
    return { page, late, errors };
}

function toPage(files) {
    return files.map(({ name, bytes }) => ({ name, base64: Buffer.from(bytes).toString('base64') }));
}

// Files as a drop on the page, as a person would drop them.
export async function dropFiles(page, files) {
    const dataTransfer = await page.evaluateHandle((list) => {
        const transfer = new DataTransfer();
        for (const { name, base64 } of list) transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
        return transfer;
    }, toPage(files));
    await page.dispatchEvent('#drop', 'drop', { dataTransfer });
}

// A dropped folder: a drop event whose items give directory entries as the
// browser's entry API does (readEntries a few at a time, then []), since a
// script cannot make a DataTransfer of real folders.  `files` are
// {path: 'dir/sub/name', bytes}.
export async function dropFolder(page, folder, files) {
    await page.evaluate(
        ({ folder, list }) => {
            const file = (name, base64) => new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name);
            const tree = { name: folder, children: new Map() };
            for (const { path, base64 } of list) {
                const parts = path.split('/');
                let node = tree;
                for (const part of parts.slice(0, -1)) {
                    if (!node.children.has(part)) node.children.set(part, { name: part, children: new Map() });
                    node = node.children.get(part);
                }
                node.children.set(parts.at(-1), { name: parts.at(-1), file: file(parts.at(-1), base64) });
            }
            const entry = (node) =>
                node.file
                    ? { isFile: true, isDirectory: false, name: node.name, file: (ok) => setTimeout(() => ok(node.file)) }
                    : {
                          isFile: false,
                          isDirectory: true,
                          name: node.name,
                          createReader() {
                              const left = [...node.children.values()].map(entry);
                              return { readEntries: (ok) => setTimeout(() => ok(left.splice(0, 2))) };
                          },
                      };
            const root = entry(tree);
            const item = { kind: 'file', webkitGetAsEntry: () => root, getAsFile: () => null };
            const event = new Event('drop', { bubbles: true, cancelable: true });
            Object.defineProperty(event, 'dataTransfer', { value: { items: [item], files: [] } });
            document.querySelector('#drop').dispatchEvent(event);
        },
        { folder, list: files.map(({ path, bytes }) => ({ path, base64: Buffer.from(bytes).toString('base64') })) },
    );
}

export async function chooseFiles(page, files) {
    await page.setInputFiles('#files', files.map(({ name, bytes, path }) =>
        path ?? { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) }));
}

function rowOf(page, name) {
    return page.locator('li.job', { has: page.locator('.name', { hasText: new RegExp(`^${name.replace(/[.()]/g, '\\$&')}$`) }) }).last();
}

// The row of the file named `name` added last, once it has finished.
export async function finishedRow(page, name, timeout = 120_000) {
    const row = rowOf(page, name);
    await row.locator('xpath=self::li[not(contains(@class, "working"))]').waitFor({ timeout });
    return row;
}

export async function runningRow(page, name) {
    const row = rowOf(page, name);
    await row.locator('xpath=self::li[contains(@class, "working")]//button[starts-with(@aria-label, "Cancel")]').waitFor();
    return row;
}

export { rowOf };

// Chromium drops one download in about eleven that follow each other
// quickly (seen with any page); a second click gets it, as it would for a
// person.
export async function download(page, row) {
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

// The pickers of the File System Access API open a dialog that a headless
// browser cannot show: these stand-ins give folders and files of the
// origin's private file system instead, real handles with real writables,
// so the page's own writing path is what runs.
export async function usePrivateFileSystem(page, folderName) {
    await page.evaluate(async (name) => {
        const root = await navigator.storage.getDirectory();
        await root.removeEntry(name, { recursive: true }).catch(() => {});
        const folder = await root.getDirectoryHandle(name, { create: true });
        window.showDirectoryPicker = async () => folder;
        window.savePickerCalls = [];
        window.showSaveFilePicker = async (options) => {
            window.savePickerCalls.push(options?.suggestedName);
            return folder.getFileHandle(`saved-${options?.suggestedName}`, { create: true });
        };
    }, folderName);
}

// Every file under the private folder: {path: bytes}.
export async function privateFiles(page, folderName) {
    const files = await page.evaluate(async (name) => {
        const out = {};
        const walk = async (dir, prefix) => {
            for await (const [entryName, handle] of dir.entries()) {
                if (handle.kind === 'directory') await walk(handle, `${prefix}${entryName}/`);
                else {
                    const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
                    let text = '';
                    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
                    out[`${prefix}${entryName}`] = btoa(text);
                }
            }
        };
        await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(name), '');
        return out;
    }, folderName);
    return Object.fromEntries(Object.entries(files).map(([k, v]) => [k, new Uint8Array(Buffer.from(v, 'base64'))]));
}

// The stream of `bytes` from the native vorek when it is at hand, else from
// the module, which the Node tests hold to the vectors.
export async function expectedStream(bytes, vorek) {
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

// The resident memory of the browser and all its processes, in bytes: the
// processes whose command line names the profile, and their children.
export function browserMemory(profile) {
    const procs = [];
    for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
        try {
            const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
            const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
            const rss = Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m)?.[1] ?? 0) * 1024;
            procs.push({ pid: Number(pid), ppid, cmdline, rss });
        } catch {
            // gone meanwhile
        }
    }
    const ours = new Set(procs.filter((p) => p.cmdline.includes(profile)).map((p) => p.pid));
    for (let grew = true; grew; ) {
        grew = false;
        for (const p of procs) if (!ours.has(p.pid) && ours.has(p.ppid)) grew = ours.add(p.pid) && true;
    }
    const mine = procs.filter((p) => ours.has(p.pid));
    const kind = (p) => p.cmdline.match(/--type=([\w-]+)/)?.[1] ?? 'browser';
    return {
        total: mine.reduce((n, p) => n + p.rss, 0),
        processes: mine.length,
        byPid: Object.fromEntries(mine.map((p) => [p.pid, { kind: kind(p), rss: p.rss }])),
    };
}

export function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}
