// vorek.d.ts against the module: the names it declares are the ones the
// module exports, and types_usage.ts compiles under strict settings, its
// @ts-expect-error lines included (an unneeded one is an error too).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

import { jsDir, requireBuild } from './support.js';

const declarations = join(jsDir, 'vorek.d.ts');
const usage = fileURLToPath(new URL('./types_usage.ts', import.meta.url));

const options = {
    strict: true,
    noEmit: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ES2022,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    lib: ['lib.es2022.d.ts', 'lib.dom.d.ts', 'lib.dom.asynciterable.d.ts'],
    types: [],
    paths: { vorek: [declarations] },
};

function messages(diagnostics) {
    return diagnostics.map((d) => {
        const text = ts.flattenDiagnosticMessageText(d.messageText, '\n');
        if (!d.file) return text;
        const { line } = d.file.getLineAndCharacterOfPosition(d.start);
        return `${d.file.fileName.split('/').pop()}:${line + 1}: ${text}`;
    });
}

test('the declared values are exactly the exported ones', async () => {
    const vorek = await import(requireBuild(jsDir));
    const program = ts.createProgram([declarations], options);
    const checker = program.getTypeChecker();
    const symbol = checker.getSymbolAtLocation(program.getSourceFile(declarations));
    const declared = checker
        .getExportsOfModule(symbol)
        .filter((s) => s.flags & ts.SymbolFlags.Value)
        .map((s) => s.name)
        .sort();
    assert.deepEqual(declared, Object.keys(vorek).sort());
});

test('types_usage.ts compiles, and each misuse in it is an error', () => {
    const program = ts.createProgram([usage], options);
    assert.deepEqual(messages(ts.getPreEmitDiagnostics(program)), []);
    const text = program.getSourceFile(usage).text;
    assert.equal(text.match(/^ *\/\/ @ts-expect-error/gm).length, 5);
});
