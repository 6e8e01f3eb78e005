// What the page makes of a file's first bytes (signatures.js), in Node: the
// signatures, text against binary, the warning's words, and that no stream
// of the format vectors or of the corpus draws a warning.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { jsDir, requireBuild, root, vectors } from '../../js/test/support.js';
import { asText, decompressWarning, hexDump, kindOf, preview } from '../signatures.js';

const vorek = await import(requireBuild(jsDir));
const latin1 = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const utf8 = (text) => new TextEncoder().encode(text);

describe('signatures', () => {
    const cases = [
        ['PDF', latin1('%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj')],
        ['ZIP', latin1('PK\x03\x04\x14\x00\x06\x00\x08\x00')],
        ['ZIP', latin1('PK\x05\x06\x00\x00\x00\x00')],
        ['PNG', latin1('\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR')],
        ['JPEG', latin1('\xff\xd8\xff\xe0\x00\x10JFIF')],
        ['GIF', latin1('GIF89a\x01\x00\x01\x00')],
        ['GIF', latin1('GIF87a\x01\x00\x01\x00')],
        ['MZ', latin1('MZ\x90\x00\x03\x00\x00\x00')],
        ['ELF', latin1('\x7fELF\x02\x01\x01\x00')],
        ['gzip', latin1('\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03')],
        ['RTF', latin1('{\\rtf1\\ansi\\deff0')],
        ['OLE2', latin1('\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\x00\x00')],
        ['plain text', utf8('The quick brown fox jumps over the lazy dog.\n')],
        ['plain text', utf8('Grüße, ça va? — naïve café, 東京\n')],
        ['plain text', latin1('Gr\xfc\xdfe aus K\xf6ln, \xe7a va, na\xefve caf\xe9 au lait\r\n')],
    ];
    for (const [name, bytes] of cases) {
        test(`${name}: ${JSON.stringify(String.fromCharCode(...bytes.subarray(0, 8)))}`, () => {
            assert.equal(kindOf(bytes)?.name, name);
            const article = /^[aeiou]|^(MZ|RTF|ELF)/i.test(name) ? 'an' : 'a';
            assert.equal(decompressWarning(bytes), `this looks like ${article} ${name} file, not a vorek stream; decompress anyway?`);
        });
    }
    test('a gzip file gets the words of the warning exactly', () => {
        assert.equal(decompressWarning(latin1('\x1f\x8b\x08\x08abc')), 'this looks like a gzip file, not a vorek stream; decompress anyway?');
    });
    test('bytes that are neither say nothing', () => {
        for (const bytes of [new Uint8Array(0), new Uint8Array(64).fill(0xff), Uint8Array.from({ length: 64 }, (_, i) => i)]) {
            assert.equal(kindOf(bytes), null, hexDump(bytes));
            assert.equal(decompressWarning(bytes), null);
        }
        // The start of a signature, too short to be one; text too short to warn.
        for (const bytes of [latin1('\x1f\x8b'), latin1('PK'), latin1('\x7fEL')]) assert.equal(decompressWarning(bytes), null, hexDump(bytes));
    });
    test('text: control bytes, NUL and a cut UTF-8 sequence', () => {
        assert.equal(asText(utf8('abc\x00def ghijklmnop')), null, 'NUL');
        assert.equal(asText(utf8('ab\x01\x02\x03cdefgh')), null, 'many controls');
        assert.equal(asText(utf8(`${'x'.repeat(60)}\x1b[0m`)).encoding, 'UTF-8', 'one escape in sixty');
        const cut = utf8('Köln Köln Köln ö').subarray(0, -1);
        assert.equal(asText(cut).encoding, 'UTF-8', 'a sequence cut at the end');
        assert.equal(decompressWarning(utf8('short text')), null, 'under 16 bytes, text draws no warning');
    });
});

describe('the preview', () => {
    test('text is shown as text, cut to its length', () => {
        const shown = preview(utf8(`${'line of text\n'.repeat(100)}`), 50);
        assert.equal(shown.kind, 'plain text (UTF-8)');
        assert.equal(shown.text, 'line of text\n'.repeat(100).slice(0, 50));
    });
    test('anything else as a hex dump of its first 128 bytes', () => {
        const bytes = Uint8Array.from({ length: 300 }, (_, i) => (i * 7) & 255);
        const shown = preview(bytes);
        assert.equal(shown.kind, 'binary data');
        const lines = shown.text.split('\n');
        assert.equal(lines.length, 8);
        assert.equal(lines[0], '00000000  00 07 0e 15 1c 23 2a 31 38 3f 46 4d 54 5b 62 69  .....#*18?FMT[bi');
        assert.ok(lines[7].startsWith('00000070  '));
        assert.equal(preview(latin1('\x89PNG\r\n\x1a\n\x00')).kind, 'PNG image');
    });
});

describe('no stream draws a warning', () => {
    test('the streams of the format vectors', () => {
        for (const r of vectors()) if (r.stream) assert.equal(decompressWarning(r.stream.subarray(0, 512)), null, r.name);
    });
    const corpus = process.env.VOREK_CORPUS_DIR ?? join(root, '../shared/corpus');
    test('the streams of the corpus files, which are themselves told right', { skip: !existsSync(corpus) && 'no corpus' }, async () => {
        let texts = 0;
        const files = readdirSync(corpus, { recursive: true, withFileTypes: true }).filter((e) => e.isFile() && !e.name.endsWith('.md'));
        for (const entry of files) {
            const path = join(entry.parentPath ?? entry.path, entry.name);
            const bytes = new Uint8Array(readFileSync(path));
            const stream = await vorek.compress(bytes).catch(() => null);
            if (stream) assert.equal(decompressWarning(stream.subarray(0, 512)), null, path);
            if (kindOf(bytes.subarray(0, 512))?.name === 'plain text') texts++;
        }
        assert.ok(texts >= 15, `${texts} corpus files read as text`);
    });
});
