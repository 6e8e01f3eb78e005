// The npm package as it is published: what `npm pack` puts in the tarball,
// and that tarball installed into a fresh folder and used from Node.js by
// its name, the whole-buffer calls and fs streams through the Web Streams.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { consumer, jsDir, root, vectors } from './support.js';

const { dir, tarball, packageDir } = consumer();
const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
const wasm = readFileSync(join(jsDir, 'vorek.wasm'));

// Every file of the tarball with its bytes, read by tar itself.
function tarballFiles() {
    const list = spawnSync('tar', ['-tzf', tarball], { encoding: 'utf8' });
    assert.equal(list.status, 0, list.stderr);
    const names = list.stdout.split('\n').filter((n) => n && !n.endsWith('/'));
    return names.map((name) => {
        const out = spawnSync('tar', ['-xzOf', tarball, name], { maxBuffer: 1 << 26 });
        return { name: name.replace(/^package\//, ''), bytes: out.stdout };
    });
}

test('the manifest has what a registry and its users need', () => {
    const cmake = readFileSync(join(root, 'CMakeLists.txt'), 'utf8').match(/^project\(vorek VERSION (\d+)/m)[1];
    assert.equal(manifest.name, 'vorek');
    assert.equal(manifest.version, `${cmake}.0.0`, "the project's version");
    assert.equal(manifest.private, undefined, 'a private package cannot be published');
    assert.equal(manifest.license, 'MIT');
    assert.match(readFileSync(join(root, 'LICENSE'), 'utf8'), /^MIT License/);
    assert.ok(manifest.description.length > 20);
    assert.equal(manifest.repository.type, 'git');
    assert.match(manifest.repository.url, /^git\+https:\/\//);
    assert.equal(manifest.engines.node, '>=18');
    assert.equal(manifest.type, 'module');
    const main = manifest.exports['.'];
    assert.equal(main.types, './vorek.d.ts');
    assert.equal(main.default, './vorek.js');
    assert.equal(Object.keys(main).at(-1), 'default', 'the default condition comes last');
    assert.ok(Array.isArray(manifest.files));
});

test('the tarball holds the module, its loader, the declarations, README and LICENSE, and the wasm once', () => {
    const files = tarballFiles();
    assert.deepEqual(
        files.map((f) => f.name).sort(),
        ['LICENSE', 'README.md', 'package.json', 'ts5.6/vorek.d.ts', 'vorek.d.ts', 'vorek.js', 'vorek.wasm', 'vorek_wasm.js'],
    );
    const base64Start = wasm.subarray(0, 48).toString('base64').slice(0, 60);
    for (const { name, bytes } of files) {
        if (name === 'vorek.wasm') assert.ok(bytes.equals(wasm), 'vorek.wasm is the built module');
        else assert.ok(!bytes.toString('latin1').includes(base64Start) && bytes.indexOf(wasm.subarray(0, 64)) < 0, `${name} carries the module too`);
    }
    const readme = files.find((f) => f.name === 'README.md').bytes.toString('utf8');
    const examples = [...readme.matchAll(/```js\n([\s\S]*?)```/g)].map((m) => m[1]);
    assert.ok(examples.some((e) => /showSaveFilePicker/.test(e) && /DecompressStream/.test(e)), 'no browser example');
    assert.ok(examples.some((e) => /Readable\.toWeb/.test(e) && /Writable\.toWeb/.test(e)), 'no Node example with fs streams');
});

// Runs `source` as a module in the consumer's folder, where `vorek` is the
// installed package; returns what it printed.
function runInConsumer(source) {
    const run = spawnSync(process.execPath, ['--input-type=module', '-e', source], { cwd: dir, encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    return run.stdout;
}

test('installed: the vectors both ways by the package name, and the refusal as a VorekError', () => {
    const rows = vectors().filter((r) => r.check === 'both').slice(0, 6);
    const cases = JSON.stringify(rows.map((r) => [r.name, Buffer.from(r.input).toString('base64'), Buffer.from(r.stream).toString('base64')]));
    const out = runInConsumer(`
        import { compress, decompress, VorekError, results } from 'vorek';
        const b = (s) => Buffer.from(s, 'base64');
        for (const [name, input, stream] of ${cases}) {
            if (!Buffer.from(await compress(b(input))).equals(b(stream))) throw new Error(name + ': compress');
            if (!Buffer.from(await decompress(b(stream))).equals(b(input))) throw new Error(name + ': decompress');
        }
        const refusal = await compress(Buffer.from('badcdda')).catch((e) => e);
        console.log(JSON.stringify([refusal instanceof VorekError, refusal.code === results.E_GAP, refusal.message]));
    `);
    const [isVorekError, isGap, message] = JSON.parse(out);
    assert.ok(isVorekError && isGap);
    assert.ok(!message.endsWith('\n') && message.length > 0);
});

test('installed: fs streams through Readable.toWeb and Writable.toWeb give the same bytes back', () => {
    const out = runInConsumer(`
        import { createReadStream, createWriteStream, readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
        import { tmpdir } from 'node:os';
        import { join } from 'node:path';
        import { Readable, Writable } from 'node:stream';
        import { CompressStream, DecompressStream } from 'vorek';
        const dir = mkdtempSync(join(tmpdir(), 'vorek-consumer-'));
        const text = Buffer.alloc(3_000_000);
        for (let i = 0, s = 7; i < text.length; i++) { s = (s * 1103515245 + 12345) >>> 0; text[i] = 97 + ((s >>> 16) % 7); }
        writeFileSync(join(dir, 'in'), text);
        const pipe = (from, to, Stream) => Readable.toWeb(createReadStream(join(dir, from)))
            .pipeThrough(new Stream()).pipeTo(Writable.toWeb(createWriteStream(join(dir, to))));
        await pipe('in', 'in.vk', CompressStream);
        await pipe('in.vk', 'back', DecompressStream);
        const stream = readFileSync(join(dir, 'in.vk'));
        console.log(JSON.stringify([readFileSync(join(dir, 'back')).equals(text), stream.length]));
        rmSync(dir, { recursive: true });
    `);
    const [same, streamLength] = JSON.parse(out);
    assert.ok(same, 'the bytes came back different');
    assert.ok(streamLength > 0 && streamLength < 3_000_000 / 2, `a stream of ${streamLength} bytes`);
});
