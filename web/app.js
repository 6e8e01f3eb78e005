// app.js: the page.  Files chosen or dropped (folders are walked) become rows
// in the order they came; one worker does the work, one file at a time.
// Each row has its direction (told by the name, with a switch), a progress
// bar, a cancel button while it runs, and at the end the start of the result,
// its type, and its download link or the place it was written to.  Where the
// browser lets a page write files, results stream into a file or folder the
// user chose, so memory stays flat whatever the size.  WORKER_SOURCE and
// signatures.js are put in front of this file by the build.

const worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
const jobs = [];
let nextId = 1;
// Set when the worker has stopped: later files fail at once instead of waiting.
let stopped = null;
let folder = null;
let running = null;
// The rows added since the page was last idle, for the batch's progress line.
let batch = null;

const $ = (selector) => document.querySelector(selector);
const list = $('#results');
const drop = $('#drop');
const picker = $('#files');
const batchLine = $('#batch');
const announcer = $('#announce');
const cancelAll = $('#cancel-all');

// The File System Access API: a page may write into files the user picks.
const canWrite =
    typeof window.showSaveFilePicker === 'function' &&
    typeof window.showDirectoryPicker === 'function' &&
    typeof FileSystemFileHandle === 'function' &&
    'createWritable' in FileSystemFileHandle.prototype;

const number = new Intl.NumberFormat('en');
function bytes(n) {
    if (n === 1) return '1 byte';
    if (n < 10000) return `${number.format(n)} bytes`;
    return `${short(n)} (${number.format(n)} bytes)`;
}
function short(n) {
    const units = ['kB', 'MB', 'GB', 'TB'];
    if (n < 1000) return `${n} B`;
    let value = n;
    let unit = -1;
    do {
        value /= 1000;
        unit++;
    } while (value >= 1000 && unit < units.length - 1);
    return `${value.toFixed(value < 100 ? 1 : 0)} ${units[unit]}`;
}
function seconds(s) {
    if (s < 60) return `${Math.max(1, Math.round(s))} s`;
    return `${Math.floor(s / 60)} min ${Math.round(s % 60)} s`;
}

function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
}

function button(text, label, onClick) {
    const b = element('button', null, text);
    b.type = 'button';
    if (label) b.setAttribute('aria-label', label);
    b.addEventListener('click', onClick);
    return b;
}

// ---- where the results go ----------------------------------------------

function where() {
    return $('input[name="where"]:checked').value;
}

// What a Blob download can hold: results are kept in the tab until saved.
function memoryNote() {
    const gib = navigator.deviceMemory;
    const size = gib ? `about ${short(gib * 2 ** 30 / 4)}` : 'about 1 GB';
    return `each result is kept in this tab until you save it or remove its row: this browser can hold ${size} at a time.`;
}

function showWhere() {
    const mode = where();
    $('#folder-tools').hidden = mode !== 'folder';
    $('#where-note').textContent =
        mode === 'download'
            ? `As downloads, ${memoryNote()}`
            : mode === 'file'
              ? 'Each result is written to disk as it is made, so a file of any size fits; you pick the file when its row asks.'
              : 'Each result is written to disk as it is made, under the name shown in its row.';
    for (const job of jobs) if (job.state === 'queued' || job.state === 'placing') showState(job);
    pump();
}

if (canWrite) {
    $('#choice-file').hidden = false;
    $('#choice-folder').hidden = false;
    $('input[name="where"][value="file"]').checked = true;
} else {
    $('input[name="where"][value="download"]').checked = true;
}
for (const radio of document.querySelectorAll('input[name="where"]')) radio.addEventListener('change', showWhere);

$('#choose-folder').addEventListener('click', async () => {
    try {
        folder = await window.showDirectoryPicker({ mode: 'readwrite', id: 'vorek-results' });
    } catch (error) {
        if (error?.name !== 'AbortError') say(`The folder could not be opened: ${error?.message ?? error}`);
        return;
    }
    $('#folder-name').textContent = `Results go into the folder “${folder.name}”.`;
    showWhere();
});

// ---- the rows ------------------------------------------------------------

// name.vk -> name when decompressing (anything else gets .out); name -> name.vk when compressing.
function outputName(name, how) {
    if (how === 'compress') return `${name}.vk`;
    const stem = /\.vk$/i.test(name) ? name.slice(0, -3) : `${name}.out`;
    return stem === '' ? 'decompressed' : stem;
}

function modeOf(name) {
    return /\.vk$/i.test(name) ? 'decompress' : 'compress';
}

// Files are taken in the order they came; a row's first bytes are read
// before it runs, for the warning.
async function addFile(file, path = []) {
    const job = { id: nextId++, file, path, mode: modeOf(file.name), state: 'checking', done: 0 };
    jobs.push(job);
    if (!batch) batch = { started: performance.now(), jobs: [], shown: 0 };
    batch.jobs.push(job);
    buildRow(job);
    job.start = new Uint8Array(await file.slice(0, 512).arrayBuffer().catch(() => new ArrayBuffer(0)));
    if (job.state === 'checking') settle(job);
}

function buildRow(job) {
    const row = element('li', 'job working');
    row.dataset.id = String(job.id);
    const title = element('div', 'title');
    const shownName = [...job.path, job.file.name].join('/');
    title.append(element('span', 'name', shownName), element('span', 'arrow'), element('span', 'output'));
    const sizes = element('div', 'sizes', `${bytes(job.file.size)} → …`);
    const bar = element('progress', 'progress');
    bar.setAttribute('aria-label', `Progress of ${shownName}`);
    bar.max = Math.max(job.file.size, 1);
    bar.value = 0;
    const status = element('div', 'status', 'Waiting…');
    const tools = element('div', 'row-tools');
    const switcher = element('select', 'mode');
    switcher.setAttribute('aria-label', `What to do with ${shownName}`);
    for (const [value, text] of [['compress', 'Compress'], ['decompress', 'Decompress']]) {
        const option = element('option', null, text);
        option.value = value;
        switcher.append(option);
    }
    switcher.value = job.mode;
    switcher.addEventListener('change', () => switchMode(job, switcher.value));
    tools.append(switcher);
    row.append(title, sizes, bar, status, tools);
    list.append(row);
    Object.assign(job, { row, sizes, bar, status, tools, switcher, shownName });
    showNames(job);
}

function showNames(job) {
    job.row.dataset.mode = job.mode;
    job.row.querySelector('.arrow').textContent = job.mode === 'compress' ? ' compress to ' : ' decompress to ';
    job.row.querySelector('.output').textContent = outputName(job.file.name, job.mode);
}

// After the check: a warning to answer, or the queue.
function settle(job) {
    const warning = job.mode === 'decompress' ? decompressWarning(job.start) : null;
    if (warning && !job.confirmed) {
        job.state = 'warned';
        job.warning = warning;
    } else {
        job.state = 'queued';
    }
    showState(job);
    pump();
}

function switchMode(job, mode) {
    if (job.state === 'running') return;
    job.mode = mode;
    job.confirmed = false;
    clearResult(job);
    showNames(job);
    job.state = 'checking';
    if (!batch) batch = { started: performance.now(), jobs: [], shown: 0 };
    if (!batch.jobs.includes(job)) batch.jobs.push(job);
    if (job.start) settle(job);
}

// The row's status, buttons and classes for its state.
function showState(job) {
    const { row, status, tools, switcher, state } = job;
    row.className = `job ${['checking', 'warned', 'queued', 'placing', 'running'].includes(state) ? 'working' : state}`;
    if (state === 'warned') row.classList.add('warned');
    for (const b of tools.querySelectorAll('button')) b.remove();
    switcher.disabled = state === 'running';
    status.removeAttribute('role');
    const add = (...buttons) => tools.append(...buttons);
    if (state === 'warned') {
        status.textContent = job.warning;
        add(
            button('Decompress anyway', `Decompress ${job.shownName} anyway`, () => {
                job.confirmed = true;
                settle(job);
            }),
            button('Compress instead', `Compress ${job.shownName} instead`, () => {
                switcher.value = 'compress';
                switchMode(job, 'compress');
            }),
        );
    } else if (state === 'queued') {
        const mode = where();
        if (mode === 'file' && !job.handle) {
            status.textContent = 'Waiting for you to choose where to save it.';
            add(button('Save as…', `Choose where to save ${outputName(job.file.name, job.mode)}`, () => chooseFile(job)));
        } else if (mode === 'folder' && !folder) {
            status.textContent = 'Waiting for the folder for the results (choose it above).';
        } else {
            status.textContent = 'Waiting…';
        }
    } else if (state === 'running' || state === 'placing') {
        status.textContent = 'Working… 0 %';
    }
    if (['checking', 'warned', 'queued', 'placing', 'running'].includes(state)) {
        add(button('Cancel', `Cancel ${job.shownName}`, () => cancel(job)));
    } else {
        add(button('Remove', `Remove ${job.shownName}`, () => removeRow(job)));
    }
    job.bar.hidden = !['queued', 'placing', 'running', 'done'].includes(state);
    updateBatch();
}

async function chooseFile(job) {
    try {
        job.handle = await window.showSaveFilePicker({ suggestedName: outputName(job.file.name, job.mode), id: 'vorek-result' });
    } catch (error) {
        if (error?.name !== 'AbortError') say(`The file could not be opened: ${error?.message ?? error}`);
        return;
    }
    job.placeName = job.handle.name;
    showState(job);
    pump();
}

// A job can start when its place to write is known.
function ready(job) {
    if (job.state !== 'queued') return false;
    const mode = where();
    return mode === 'download' || (mode === 'file' && job.handle) || (mode === 'folder' && folder);
}

// Starts the first job that can start, when none is running.
async function pump() {
    if (running || stopped) return;
    const job = jobs.find(ready);
    if (!job) return updateBatch();
    running = job;
    job.state = 'placing';
    showState(job);
    try {
        if (where() === 'folder' && !job.handle) await placeInFolder(job);
    } catch (error) {
        running = null;
        finish(job, 'failed', `The result could not be created in the folder: ${error?.message ?? error}`);
        return pump();
    }
    if (job.state !== 'placing') {
        // Cancelled while its file was being made.
        if (job.created) job.created.dir.removeEntry(job.created.name).catch(() => {});
        job.created = null;
        running = null;
        return pump();
    }
    job.state = 'running';
    job.started = performance.now();
    showState(job);
    worker.postMessage({ id: job.id, mode: job.mode, file: job.file, handle: job.handle ?? null });
}

// The result's file in the chosen folder, under its relative path, with
// " (2)" and so on before the extension when the name is taken.
async function placeInFolder(job) {
    let dir = folder;
    for (const part of job.path) dir = await dir.getDirectoryHandle(part, { create: true });
    const wanted = outputName(job.file.name, job.mode);
    const dot = wanted.lastIndexOf('.');
    const [stem, ext] = dot > 0 ? [wanted.slice(0, dot), wanted.slice(dot)] : [wanted, ''];
    for (let n = 1; ; n++) {
        const name = n === 1 ? wanted : `${stem} (${n})${ext}`;
        try {
            await dir.getFileHandle(name);
        } catch (error) {
            if (error?.name !== 'NotFoundError') throw error;
            job.handle = await dir.getFileHandle(name, { create: true });
            job.created = { dir, name };
            job.placeName = [folder.name, ...job.path, name].join('/');
            return;
        }
    }
}

function cancel(job) {
    if (job.state === 'cancelling') return;
    if (job.state === 'running') {
        job.state = 'cancelling';
        job.status.textContent = 'Cancelling…';
        worker.postMessage({ type: 'cancel', id: job.id });
        return;
    }
    if (job.state === 'placing') job.state = 'cancelled';
    finish(job, 'cancelled', 'Cancelled: nothing was kept.');
}

cancelAll.addEventListener('click', () => {
    for (const job of jobs) if (['checking', 'warned', 'queued', 'placing', 'running'].includes(job.state)) cancel(job);
});

// The end of a row, whatever it was.
function finish(job, state, text) {
    job.state = state;
    if (state !== 'done') {
        job.sizes.textContent = `${bytes(job.file.size)} → nothing`;
        // A file made in the folder for a result that did not come is taken away.
        if (job.created) job.created.dir.removeEntry(job.created.name).catch(() => {});
        job.created = null;
        if (where() === 'file' || state === 'cancelled') job.handle = null;
    }
    showState(job);
    job.status.textContent = text;
    if (state === 'failed' || state === 'refused') job.status.setAttribute('role', 'alert');
    if (state !== 'done') say(`${job.shownName}: ${text}`);
}

function clearResult(job) {
    if (job.url) URL.revokeObjectURL(job.url);
    job.url = null;
    job.blob = null;
    job.row.querySelector('.result')?.remove();
    job.created = null;
    if (where() !== 'file') job.handle = null;
    job.done = 0;
    job.bar.value = 0;
    job.sizes.textContent = `${bytes(job.file.size)} → …`;
}

function removeRow(job) {
    if (['checking', 'warned', 'queued', 'placing', 'running', 'cancelling'].includes(job.state)) return;
    clearResult(job);
    job.row.remove();
    jobs.splice(jobs.indexOf(job), 1);
    if (batch) batch.jobs = batch.jobs.filter((j) => j !== job);
    updateBatch();
}

$('#clear').addEventListener('click', () => {
    for (const job of [...jobs]) removeRow(job);
});

// ---- what the worker says --------------------------------------------------

worker.onmessage = (event) => {
    const message = event.data;
    const job = jobs.find((j) => j.id === message.id);
    if (!job) return;
    if (message.type === 'progress') {
        job.done = message.done;
        job.bar.value = message.done;
        if (job.state === 'running') job.status.textContent = `Working… ${Math.floor((100 * message.done) / Math.max(message.total, 1))} %`;
        updateBatch();
        return;
    }
    running = null;
    if (message.type === 'done') showDone(job, message);
    else if (message.type === 'cancelled') finish(job, 'cancelled', 'Cancelled: nothing was kept.');
    else finish(job, message.refused ? 'refused' : 'failed', message.message);
    pump();
};

function showDone(job, message) {
    const { file } = job;
    job.done = file.size;
    job.bar.value = job.bar.max;
    finish(job, 'done', `Done in ${(message.ms / 1000).toFixed(2)} s. `);
    const ratio = file.size > 0 ? ` (${((100 * message.size) / file.size).toFixed(1)} %)` : '';
    job.sizes.textContent = `${bytes(file.size)} → ${bytes(message.size)}${ratio}`;
    job.row.dataset.ms = String(message.ms);
    job.row.dataset.size = String(message.size);
    const name = outputName(file.name, job.mode);
    if (message.blob) {
        job.blob = message.blob;
        job.url = URL.createObjectURL(message.blob);
        const link = element('a', 'download', `Download ${name}`);
        link.href = job.url;
        link.download = name;
        job.status.append(link);
    } else {
        job.status.append(`Saved to ${job.placeName ?? name}.`);
        job.row.dataset.saved = job.placeName ?? name;
        job.created = null;
        if (where() === 'file') job.handle = null;
    }
    const shown = preview(message.head);
    const result = element('div', 'result');
    result.append(element('div', 'kind', `Starts as: ${shown.kind}`));
    const pre = element('pre', shown.kind.startsWith('plain text') ? 'preview' : 'preview hex', shown.text);
    pre.tabIndex = 0;
    pre.setAttribute('aria-label', `The start of ${name}`);
    result.append(pre);
    job.row.insertBefore(result, job.tools);
    say(`${job.shownName}: done, ${short(message.size)}.`);
}

worker.onerror = (event) => {
    stopped = `The page's worker stopped: ${event.message || 'it could not start'}`;
    running = null;
    for (const job of jobs) if (!['done', 'failed', 'refused', 'cancelled'].includes(job.state)) finish(job, 'failed', stopped);
};

// ---- the batch's progress line ---------------------------------------------

const active = (job) => ['checking', 'warned', 'queued', 'placing', 'running', 'cancelling'].includes(job.state);

function updateBatch() {
    cancelAll.disabled = !jobs.some(active);
    if (!batch) return;
    const counted = batch.jobs.filter((j) => j.state !== 'cancelled');
    const total = counted.reduce((n, j) => n + j.file.size, 0);
    const done = counted.reduce((n, j) => n + (j.state === 'done' || j.state === 'failed' || j.state === 'refused' ? j.file.size : j.done), 0);
    const finished = batch.jobs.filter((j) => !active(j)).length;
    const elapsed = (performance.now() - batch.started) / 1000;
    if (batch.jobs.some(active)) {
        const speed = elapsed > 0.5 ? done / elapsed : 0;
        let text = `${finished} of ${batch.jobs.length} files finished, ${short(done)} of ${short(total)}`;
        if (speed > 0) text += `, ${short(speed)}/s, about ${seconds((total - done) / speed)} left`;
        batchLine.textContent = text;
        throttledSay(text);
    } else {
        const count = (state) => batch.jobs.filter((j) => j.state === state).length;
        const parts = [['done', 'done'], ['failed', 'failed'], ['refused', 'refused'], ['cancelled', 'cancelled']]
            .filter(([state]) => count(state) > 0)
            .map(([state, word]) => `${count(state)} ${word}`);
        batchLine.textContent = `${batch.jobs.length} file${batch.jobs.length === 1 ? '' : 's'} in ${elapsed.toFixed(1)} s: ${parts.join(', ')}.`;
        say(batchLine.textContent);
        batch = null;
    }
}

// The live region, rewritten at most twice a second: outcomes that come
// faster are summed up by the latest, and progress is told once a second.
// A failed row's own status is an alert, which is heard at once.
let lastSaid = -Infinity;
let sayLater = null;
function say(text) {
    const wait = lastSaid + 500 - performance.now();
    if (wait <= 0) {
        announcer.textContent = text;
        lastSaid = performance.now();
        return;
    }
    if (!sayLater) {
        sayLater = { text };
        setTimeout(() => {
            const latest = sayLater.text;
            sayLater = null;
            say(latest);
        }, wait);
    }
    sayLater.text = text;
}
function throttledSay(text) {
    if (performance.now() - lastSaid >= 1000 && !sayLater) say(text);
}

window.addEventListener('beforeunload', (event) => {
    if (!jobs.some((j) => ['placing', 'running', 'cancelling', 'queued'].includes(j.state))) return;
    event.preventDefault();
    event.returnValue = '';
});

// ---- files in ----------------------------------------------------------------

picker.addEventListener('change', () => {
    for (const file of picker.files) addFile(file);
    picker.value = '';
});
drop.addEventListener('click', () => picker.click());

// Every file under a dropped entry, with the folders above it.
async function walk(entry, path, out) {
    if (entry.isFile) {
        out.push({ file: await new Promise((resolve, reject) => entry.file(resolve, reject)), path });
        return;
    }
    const reader = entry.createReader();
    const children = [];
    for (;;) {
        // readEntries gives a folder's entries a batch at a time, then [].
        const batchOf = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batchOf.length === 0) break;
        children.push(...batchOf);
    }
    children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const child of children) await walk(child, [...path, entry.name], out);
}

async function dropped(transfer) {
    // The entries must be taken while the event runs; they are read after.
    const items = [...(transfer.items ?? [])].filter((item) => item.kind === 'file');
    const taken = items.map((item) => ({ entry: item.webkitGetAsEntry?.() ?? null, file: item.getAsFile() }));
    if (taken.length === 0) {
        for (const file of transfer.files ?? []) addFile(file);
        return;
    }
    for (const { entry, file } of taken) {
        if (!entry || entry.isFile) {
            if (file) addFile(file);
            continue;
        }
        const found = [];
        try {
            await walk(entry, [], found);
        } catch (error) {
            say(`The folder ${entry.name} could not be read: ${error?.message ?? error}`);
        }
        for (const f of found) addFile(f.file, f.path);
    }
}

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
    if (event.dataTransfer) dropped(event.dataTransfer);
});

showWhere();
document.body.classList.add('ready');
