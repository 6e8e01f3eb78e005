// Where init() finds the module by default: vorek.wasm beside this file,
// read from disk in Node.js and fetched elsewhere (a bundler that knows
// `new URL(..., import.meta.url)` copies the file along).  The page built by
// scripts/build-wasm.sh has its own version of this file, with the bytes in it.
export async function wasmSource() {
    const url = new URL('./vorek.wasm', import.meta.url);
    if (url.protocol === 'file:' && typeof process === 'object' && process.versions?.node) {
        const { readFile } = await import(/* webpackIgnore: true */ 'node:fs/promises');
        return readFile(url);
    }
    return fetch(url);
}
