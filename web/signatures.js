// signatures.js: what the first bytes of a file say about it.  A vorek
// stream has no header of its own, so nothing here can recognise one; but
// a file that starts like another format's file, or reads as text, is
// almost certainly not a stream, and what a decompression made can be shown.
// Part of the page's script (scripts/build-wasm.sh puts it in front of
// app.js); an ES module for the tests.

// Common formats whose files begin with fixed bytes.
export const signatures = [
    { name: 'PDF', article: 'a', label: 'PDF document', starts: ['%PDF-'] },
    { name: 'ZIP', article: 'a', label: 'ZIP archive (also docx, xlsx, odt, jar, apk)', starts: ['PK\x03\x04', 'PK\x05\x06', 'PK\x07\x08'] },
    { name: 'PNG', article: 'a', label: 'PNG image', starts: ['\x89PNG\r\n\x1a\n'] },
    { name: 'JPEG', article: 'a', label: 'JPEG image', starts: ['\xff\xd8\xff'] },
    { name: 'GIF', article: 'a', label: 'GIF image', starts: ['GIF87a', 'GIF89a'] },
    { name: 'MZ', article: 'an', label: 'MZ program (DOS or Windows .exe or .dll)', starts: ['MZ'] },
    { name: 'ELF', article: 'an', label: 'ELF program or library', starts: ['\x7fELF'] },
    { name: 'gzip', article: 'a', label: 'gzip file', starts: ['\x1f\x8b\x08'] },
    { name: 'RTF', article: 'an', label: 'RTF document', starts: ['{\\rtf'] },
    { name: 'OLE2', article: 'an', label: 'OLE2 document (older Office: doc, xls, ppt, msi)', starts: ['\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1'] },
];

function startsWith(bytes, text) {
    if (bytes.length < text.length) return false;
    for (let i = 0; i < text.length; i++) if (bytes[i] !== text.charCodeAt(i)) return false;
    return true;
}

// A byte that plain text does not hold: the C0 controls but tab, line feed,
// form feed and carriage return, DEL, and in Latin-1 the C1 controls.
function isControl(code, latin1) {
    if (code < 0x20) return code !== 9 && code !== 10 && code !== 12 && code !== 13;
    return code === 0x7f || (latin1 && code >= 0x80 && code < 0xa0);
}

// At most one control character in fifty, and none of them NUL.
function fewControls(text, latin1) {
    let controls = 0;
    for (let i = 0; i < text.length; i++) {
        const code = text.charCodeAt(i);
        if (code === 0) return false;
        if (isControl(code, latin1)) controls++;
    }
    return controls * 50 <= text.length;
}

// The bytes as text, {encoding, text}, when they decode as UTF-8 (a sequence
// cut at the end is allowed) or Latin-1 with few control characters; else null.
export function asText(bytes) {
    if (bytes.length === 0) return null;
    for (let cut = 0; cut <= 3 && cut < bytes.length; cut++) {
        let text;
        try {
            text = new TextDecoder('utf-8', { fatal: true }).decode(bytes.subarray(0, bytes.length - cut));
        } catch {
            continue;
        }
        return fewControls(text, false) ? { encoding: 'UTF-8', text } : null;
    }
    // Latin-1 text is mostly ASCII, its letters with accents here and there.
    let text = '';
    let high = 0;
    for (const b of bytes) {
        text += String.fromCharCode(b);
        if (b >= 0x80) high++;
    }
    return high * 4 <= bytes.length && fewControls(text, true) ? { encoding: 'Latin-1', text } : null;
}

// What the first bytes say: {name, article, label} of a signature, plain
// text, or null when they say nothing.
export function kindOf(bytes) {
    for (const s of signatures) if (s.starts.some((start) => startsWith(bytes, start))) return s;
    const text = asText(bytes);
    if (text) return { name: 'plain text', article: 'a', label: `plain text (${text.encoding})` };
    return null;
}

// The warning before decompressing a file that starts like something else.
// A few bytes of a stream may read as text by chance: text needs 16 bytes.
export function decompressWarning(bytes) {
    const kind = kindOf(bytes);
    if (kind?.name === 'plain text' && bytes.length < 16) return null;
    return kind ? `this looks like ${kind.article} ${kind.name} file, not a vorek stream; decompress anyway?` : null;
}

// The first bytes as a hex dump: offset, 16 bytes in hex, the printable ones.
export function hexDump(bytes, length = 128) {
    const lines = [];
    for (let at = 0; at < Math.min(bytes.length, length); at += 16) {
        const row = bytes.subarray(at, Math.min(at + 16, bytes.length, length));
        const hex = [...row].map((b) => b.toString(16).padStart(2, '0')).join(' ');
        const shown = [...row].map((b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.')).join('');
        lines.push(`${at.toString(16).padStart(8, '0')}  ${hex.padEnd(47)}  ${shown}`);
    }
    return lines.join('\n');
}

// The start of a result as the page shows it: {kind, text}, where text is
// at most `chars` characters of it as text, or its hex dump.
export function preview(bytes, chars = 600) {
    const kind = kindOf(bytes);
    const text = kind?.name === 'plain text' ? asText(bytes) : null;
    if (text) return { kind: kind.label, text: text.text.slice(0, chars) };
    return { kind: kind ? kind.label : bytes.length === 0 ? 'empty' : 'binary data', text: hexDump(bytes) };
}
