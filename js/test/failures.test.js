// Every failure comes back as a VorekError with the text the programs print
// (less its final newline):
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
        assert.equal(c.printed, `${c.message}\n`, 'the program ends its message with a newline');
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
    const argument = (error) => error instanceof vorek.VorekError && error.code === vorek.results.E_ARGUMENT && /bufferSize/.test(error.message);
    for (const [bufferSize, expected] of [
        [0, argument], [-1, argument], [1.5, argument], [2 ** 24 + 1, argument], [NaN, argument], [Infinity, argument],
        ['64', TypeError], [64n, TypeError], [{}, TypeError],
    ]) {
        const shown = typeof bufferSize === 'string' ? JSON.stringify(bufferSize) : String(bufferSize) + (typeof bufferSize === 'bigint' ? 'n' : '');
        test(`bufferSize ${shown} is ${expected === TypeError ? 'a TypeError' : 'a VorekError E_ARGUMENT'}`, () => {
            assert.throws(() => new vorek.CompressStream({ bufferSize }), expected);
            assert.throws(() => new vorek.DecompressStream({ bufferSize }), expected);
        });
    }
    test('a bad module given to init() is a VorekError E_ARGUMENT with the platform error as its cause', async () => {
        // init() keeps its first success: a fresh copy of the module is needed.
        const fresh = await import(`${requireBuild(jsDir)}?fresh`);
        await assert.rejects(fresh.init(new Uint8Array([0, 97, 115, 109, 9, 9, 9, 9])), (error) => {
            assert.ok(error instanceof fresh.VorekError);
            assert.equal(error.code, fresh.results.E_ARGUMENT);
            assert.ok(error.cause instanceof WebAssembly.CompileError);
            assert.match(error.message, /^vorek: cannot load the module: /);
            return true;
        });
        await assert.rejects(fresh.init(Promise.resolve(new Response('', { status: 404 }))), (error) => {
            assert.ok(error instanceof fresh.VorekError && error.code === fresh.results.E_ARGUMENT);
            assert.equal(error.message, 'vorek: cannot load the module: HTTP 404');
            return true;
        });
    });
});
