// app.js: the page.  Files chosen or dropped go to one worker, which does
// the work; each gets a row with its sizes, a progress bar, the result's
// download link, or the message of its failure.  WORKER_SOURCE is put in
// front of this file by the build.

const worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
const rows = new Map();
let nextId = 1;
// Set when the worker has stopped: later files fail at once instead of waiting.
let stopped = null;

const $ = (selector) => document.querySelector(selector);
const list = $('#results');
const drop = $('#drop');
const picker = $('#files');

function mode() {
    return $('input[name="mode"]:checked').value;
}

// x.vk -> x when decompressing (anything else gets .out); x -> x.vk when compressing.
function outputName(name, how) {
    if (how === 'compress') return `${name}.vk`;
    const stem = /\.vk$/i.test(name) ? name.slice(0, -3) : `${name}.out`;
    return stem === '' ? 'decompressed' : stem;
}

const number = new Intl.NumberFormat('en');
function bytes(n) {
    if (n === 1) return '1 byte';
    if (n < 10000) return `${number.format(n)} bytes`;
    const units = ['kB', 'MB', 'GB', 'TB'];
    let value = n;
    let unit = -1;
    do {
        value /= 1000;
        unit++;
    } while (value >= 1000 && unit < units.length - 1);
    return `${value.toFixed(value < 100 ? 1 : 0)} ${units[unit]} (${number.format(n)} bytes)`;
}

function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
}

function addFile(file) {
    const how = mode();
    const id = nextId++;
    const name = outputName(file.name, how);
    const row = element('li', 'job working');
    row.dataset.id = String(id);
    row.dataset.mode = how;
    const title = element('div', 'title');
    title.append(element('span', 'name', file.name), element('span', 'arrow', how === 'compress' ? ' compress to ' : ' decompress to '), element('span', 'output', name));
    const sizes = element('div', 'sizes', `${bytes(file.size)} → …`);
    const bar = element('progress', 'progress');
    bar.setAttribute('aria-label', `Progress of ${file.name}`);
    bar.max = Math.max(file.size, 1);
    bar.value = 0;
    const status = element('div', 'status', 'Waiting…');
    status.setAttribute('aria-live', 'polite');
    row.append(title, sizes, bar, status);
    list.prepend(row);
    rows.set(id, { row, sizes, bar, status, file, name });
    if (stopped) fail(rows.get(id), stopped);
    else worker.postMessage({ id, mode: how, file });
}

function addFiles(files) {
    for (const file of files) addFile(file);
}

worker.onmessage = (event) => {
    const message = event.data;
    const job = rows.get(message.id);
    if (!job) return;
    const { row, sizes, bar, status, file, name } = job;
    if (message.type === 'progress') {
        bar.value = message.done;
        status.textContent = `Working… ${Math.floor((100 * message.done) / Math.max(message.total, 1))} %`;
        return;
    }
    row.classList.remove('working');
    if (message.type === 'done') {
        bar.value = bar.max;
        row.classList.add('done');
        const ratio = file.size > 0 ? ` (${((100 * message.size) / file.size).toFixed(1)} %)` : '';
        sizes.textContent = `${bytes(file.size)} → ${bytes(message.size)}${ratio}`;
        status.textContent = `Done in ${(message.ms / 1000).toFixed(2)} s. `;
        row.dataset.ms = String(message.ms);
        row.dataset.size = String(message.size);
        const link = element('a', 'download', `Download ${name}`);
        link.href = URL.createObjectURL(message.blob);
        link.download = name;
        status.append(link);
    } else {
        row.classList.add(message.refused ? 'refused' : 'failed');
        sizes.textContent = `${bytes(file.size)} → nothing`;
        status.textContent = message.message;
        status.setAttribute('role', 'alert');
    }
    rows.delete(message.id);
};

function fail(job, message) {
    job.row.classList.remove('working');
    job.row.classList.add('failed');
    job.status.textContent = message;
    job.status.setAttribute('role', 'alert');
    rows.delete(Number(job.row.dataset.id));
}

worker.onerror = (event) => {
    stopped = `The page's worker stopped: ${event.message || 'it could not start'}`;
    for (const job of [...rows.values()]) fail(job, stopped);
};

picker.addEventListener('change', () => {
    addFiles(picker.files);
    picker.value = '';
});

// A file dropped anywhere on the page is taken, never opened by the browser.
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
});
document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) drop.classList.remove('over');
});
document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer?.files.length) addFiles(event.dataTransfer.files);
});
drop.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        picker.click();
    }
});

$('#clear').addEventListener('click', () => {
    for (const row of list.querySelectorAll('li:not(.working)')) {
        const link = row.querySelector('a.download');
        if (link) URL.revokeObjectURL(link.href);
        row.remove();
    }
});

document.body.classList.add('ready');
