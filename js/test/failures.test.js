// Every failure comes back as a VorekError with the text the programs print:
// the refusal on the normal build, and each model fault on the test build
// that forces them (scripts/build-wasm.sh --faults, the same hook as the
// CLI's fault cases, whose expected output is what is compared here).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { faultCases, faultsJsDir, gapCase, jsDir, requireBuild, throughStream } from './support.js';

const vorek = await import(requireBuild(jsDir));
const faulty = await import(requireBuild(faultsJsDir));

const cases = [{ build: 'normal', lib: vorek, ...gapCase() }, ...faultCases().map((c) => ({ build: 'faults', lib: faulty, ...c }))];

function matches(lib, c) {
    return (error) => {
        assert.ok(error instanceof lib.VorekError, `not a VorekError: ${error}`);
        assert.ok(error instanceof Error);
        assert.equal(error.message, c.message);
        assert.equal(error.code, c.result);
        return true;
    };
}

test('the cases cover the refusal and every forced fault kind', () => {
    assert.deepEqual(
        [...new Set(cases.map((c) => c.result))].sort(),
        [vorek.results.E_GAP, vorek.results.E_ORDER, vorek.results.E_SHAPE, vorek.results.E_WALK, vorek.results.E_CHECK].sort(),
    );
    assert.ok(cases.some((c) => c.program === 'vorex'), 'no decoder fault');
});

describe('as the programs report them', () => {
    for (const c of cases) {
        const direction = c.program === 'vorek' ? 'compress' : 'decompress';
        const Stream = direction === 'compress' ? c.lib.CompressStream : c.lib.DecompressStream;
        test(`${c.name} (${c.build} build): ${JSON.stringify(c.message)}`, async () => {
            await assert.rejects(c.lib[direction](c.input), matches(c.lib, c));
            for (const size of [1, 2, c.input.length]) {
                await assert.rejects(throughStream(new Stream(), c.input, size), matches(c.lib, c), `chunks of ${size}`);
            }
        });
    }
});

test('the normal build forces no fault: the same inputs go through', async () => {
    for (const c of faultCases()) {
        const direction = c.program === 'vorek' ? 'compress' : 'decompress';
        const out = await vorek[direction](c.input);
        if (direction === 'compress') assert.deepEqual(await vorek.decompress(out), c.input, c.name);
        else assert.ok(out.length > 0, c.name);
    }
});

describe('misuse', () => {
    const notBytes = ['text', 42, null, undefined, [1, 2, 3], { length: 1 }];
    for (const value of notBytes) {
        test(`compress(${JSON.stringify(value) ?? 'undefined'}) and a stream chunk of it are TypeErrors`, async () => {
            await assert.rejects(vorek.compress(value), TypeError);
            await assert.rejects(vorek.decompress(value), TypeError);
            const stream = new vorek.CompressStream();
            const written = stream.writable.getWriter().write(value);
            await assert.rejects(Promise.all([written, stream.readable.getReader().read()]), TypeError);
        });
    }
    for (const bufferSize of [0, -1, 1.5, 2 ** 24 + 1, '64', NaN]) {
        test(`bufferSize ${typeof bufferSize === 'string' ? JSON.stringify(bufferSize) : bufferSize} is a RangeError`, () => {
            assert.throws(() => new vorek.CompressStream({ bufferSize }), RangeError);
            assert.throws(() => new vorek.DecompressStream({ bufferSize }), RangeError);
        });
    }
});
