// The package's declarations against the module and against consumers: the
// names declared are the ones exported, and two projects compile under
// strict settings against the installed package, a page's (the DOM library,
// types_usage.ts) and a Node-only one ("lib": ["es2022"] and @types/node,
// types_node_usage.ts), their @ts-expect-error lines included (an unneeded
// one is an error too).
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

import { consumer, jsDir, requireBuild, root } from './support.js';

const { dir: consumerDir, packageDir } = consumer();
const declarations = join(packageDir, 'vorek.d.ts');

const common = { strict: true, noEmit: true, target: ts.ScriptTarget.ES2022, skipLibCheck: false };
const projects = {
    dom: {
        file: 'types_usage.ts',
        expectedErrors: 5,
        options: {
            ...common,
            module: ts.ModuleKind.ESNext,
            moduleResolution: ts.ModuleResolutionKind.Bundler,
            lib: ['lib.es2022.d.ts', 'lib.dom.d.ts', 'lib.dom.iterable.d.ts', 'lib.dom.asynciterable.d.ts'],
            types: [],
        },
    },
    node: {
        file: 'types_node_usage.ts',
        expectedErrors: 1,
        options: {
            ...common,
            module: ts.ModuleKind.NodeNext,
            moduleResolution: ts.ModuleResolutionKind.NodeNext,
            lib: ['lib.es2022.d.ts'],
            types: ['node'],
            typeRoots: [join(root, 'node_modules/@types')],
        },
    },
};

function messages(diagnostics) {
    return diagnostics.map((d) => {
        const text = ts.flattenDiagnosticMessageText(d.messageText, '\n');
        if (!d.file) return text;
        const { line } = d.file.getLineAndCharacterOfPosition(d.start);
        return `${d.file.fileName.split('/').pop()}:${line + 1}: ${text}`;
    });
}

// Each project in a folder of its own inside the consumer's, so that
// `vorek` resolves to the installed package as it would for a user.
const work = mkdtempSync(join(consumerDir, 'ts-'));
after(() => rmSync(work, { recursive: true, force: true }));

test('the declared values are exactly the exported ones', async () => {
    const vorek = await import(requireBuild(jsDir));
    const program = ts.createProgram([declarations], projects.dom.options);
    const checker = program.getTypeChecker();
    const symbol = checker.getSymbolAtLocation(program.getSourceFile(declarations));
    const declared = checker
        .getExportsOfModule(symbol)
        .filter((s) => s.flags & ts.SymbolFlags.Value)
        .map((s) => s.name)
        .sort();
    assert.deepEqual(declared, Object.keys(vorek).sort());
});

for (const [name, project] of Object.entries(projects)) {
    test(`a ${name === 'dom' ? 'DOM' : 'Node-only'} project compiles against the package, and each misuse in it is an error`, () => {
        const file = join(work, project.file);
        copyFileSync(fileURLToPath(new URL(`./${project.file}`, import.meta.url)), file);
        const program = ts.createProgram([file], project.options);
        assert.deepEqual(messages(ts.getPreEmitDiagnostics(program)), []);
        const resolved = program.getSourceFiles().map((f) => f.fileName).filter((f) => f.endsWith('vorek.d.ts'));
        assert.deepEqual(resolved, [declarations], 'vorek resolved to the installed declarations');
        const text = program.getSourceFile(file).text;
        assert.equal(text.match(/^ *\/\/ @ts-expect-error/gm).length, project.expectedErrors);
    });
}

test('the declarations for TypeScript before 5.7 compile in both projects', () => {
    for (const project of Object.values(projects)) {
        const program = ts.createProgram([join(packageDir, 'ts5.6/vorek.d.ts')], project.options);
        assert.deepEqual(messages(ts.getPreEmitDiagnostics(program)), []);
    }
});
