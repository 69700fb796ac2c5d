// The page: takes the files and the settings, hands each file to the
// worker (worker.js), which converts it through the WebAssembly module,
// and shows the progress, the results and their previews.
//
// Everything the page loads is its own: served, the files beside it; as
// the single file, what halvetorAssets holds (base64, put in front of this
// script when that file is made).
'use strict';

const codingNames = {'-gb': 'GB 2312', '-big': 'Big5', '-jis': 'JIS EUC', '-ibm': 'IBM 555'};
const codingTags = {'-gb': 'gb', '-big': 'big', '-jis': 'jis', '-ibm': 'ibm'};

// The parts of a file's name that tell its coding (letter.big5.txt, notes.gb,
// mail.euc-jp), and the To that goes with each From when the person has not
// chosen one.
const nameHints = {
  'gb': '-gb', 'gb2312': '-gb', 'euc-cn': '-gb', 'euccn': '-gb',
  'big': '-big', 'big5': '-big', 'b5': '-big',
  'jis': '-jis', 'euc-jp': '-jis', 'eucjp': '-jis', 'ujis': '-jis',
  'ibm': '-ibm', 'ibm555': '-ibm',
};
const usualTarget = {'-gb': '-big', '-big': '-gb', '-jis': '-gb', '-ibm': '-big'};
// Parts that name a coding the page does not read: a name that ends so
// (letter.big.utf-8.txt, the page's own UTF-8 save) tells none of the four.
const otherCodings = new Set(['utf-8', 'utf8', 'utf-16', 'utf16', 'sjis', 'shift_jis', 'gb18030',
                              'big5-hkscs', 'hkscs']);

// How much of each file's start is looked at before it is converted, to tell
// whether it looks like text of the From coding.
const lookBytes = 64 * 1024;

// The smallest module that uses a SIMD instruction: where the browser
// accepts it, it takes the module whose block loop is built for wasm SIMD.
// In the text format,
//   (module (func (result v128) i32.const 0 i8x16.splat i8x16.popcnt))
// and in the binary format, section by section:
const simdProbe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // types (5 bytes): 1, a function () -> v128
  0x03, 0x02, 0x01, 0x00,                          // functions (2 bytes): 1, of type 0
  0x0a, 0x0a, 0x01, 0x08, 0x00,                    // code (10 bytes): 1 body of 8, no locals
  0x41, 0x00,                                      //   i32.const 0
  0xfd, 0x0f,                                      //   i8x16.splat (prefix 0xfd, 15)
  0xfd, 0x62,                                      //   i8x16.popcnt (prefix 0xfd, 98)
  0x0b,                                            //   end
]);

const $ = (id) => document.getElementById(id);
const form = $('form');
const filesInput = $('files');
const fromSelect = $('from');
const toSelect = $('to');
const wordsBox = $('words');
const convertButton = $('convert');
const progressBar = $('progress');
const message = $('message');
const resultList = $('results');

let worker = null;
let chosenFiles = [];
let jobs = new Map();  // id -> {file, row, result}
let nextId = 1;
let urls = [];
let shownId = 0;
// Whether the person chose From or To themselves: a file's name then sets
// neither.
let fromChosen = false;
let toChosen = false;

// Shows the page's message: an error in red; a notice (what the person
// should know of a finished conversion) marked apart from plain news.
function say(text, isError, isNotice) {
  message.textContent = text;
  message.classList.toggle('error', Boolean(isError));
  message.classList.toggle('notice', Boolean(isNotice) && !isError);
}

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// One of the page's own files, as bytes.
async function asset(name) {
  if (typeof halvetorAssets !== 'undefined') {
    if (!(name in halvetorAssets)) throw new Error('The page holds no ' + name + '.');
    return fromBase64(halvetorAssets[name]);
  }
  const response = await fetch(name);
  if (!response.ok) throw new Error('The page could not load ' + name + ' (' + response.status + ').');
  return new Uint8Array(await response.arrayBuffer());
}

function startWorker() {
  if (typeof halvetorAssets !== 'undefined') {
    const source = new Blob([fromBase64(halvetorAssets['worker.js'])], {type: 'text/javascript'});
    return new Worker(URL.createObjectURL(source));
  }
  return new Worker('worker.js');
}

// A browser gives a page opened from disk (file://) neither the files
// beside it nor a worker of its folder; the failure it reports then
// ("Failed to fetch") says nothing of what to do.
const fromDiskText =
    'Opened from disk, this page cannot load the files beside it. Serve its folder ' +
    '(python3 -m http.server -d <the folder> 8000, then open http://localhost:8000/), ' +
    'or open the single-file page, halvetor.html, which works from disk.';

function openedFromDisk() {
  return location.protocol === 'file:' && typeof halvetorAssets === 'undefined';
}

async function start() {
  const forced = new URLSearchParams(location.search).get('module');
  const simd = forced ? forced === 'simd' : WebAssembly.validate(simdProbe);
  const moduleName = simd ? 'halvetor-simd.wasm' : 'halvetor.wasm';
  document.documentElement.dataset.module = simd ? 'simd' : 'plain';
  try {
    const [bytes, vocabulary] = await Promise.all([asset(moduleName), asset('data/halvetcn.voc')]);
    worker = startWorker();
    worker.onmessage = (event) => answer(event.data);
    worker.onerror = (event) => say('The converter stopped: ' + event.message, true);
    worker.postMessage({type: 'module', bytes, vocabulary}, [bytes.buffer, vocabulary.buffer]);
  } catch (error) {
    say(openedFromDisk() ? fromDiskText : error.message, true);
  }
}

function pairName(from, to) {
  return codingNames[from] + ' to ' + codingNames[to];
}

function unknownPairText(from, to) {
  return 'There is no conversion from ' + codingNames[from] + ' to ' + codingNames[to] +
         ': choose another pair.';
}

function answer(data) {
  if (data.type === 'ready') {
    $('about').textContent = 'halvetor ' + data.version + ', ' +
        (document.documentElement.dataset.module === 'simd' ? 'with' : 'without') +
        ' WebAssembly SIMD. Nothing is uploaded: the page, its converter and its tables are all here.';
    convertButton.disabled = false;
    document.documentElement.dataset.ready = 'yes';
    say(chosenFiles.length ? filesText() : 'Choose one or more files, or drop them here.');
    checkPair();
  } else if (data.type === 'broken') {
    say('This browser cannot run the converter: ' + data.text, true);
  } else if (data.type === 'pair') {
    const key = data.from + ' ' + data.to;
    for (const resolve of pairAnswers.get(key) || []) resolve(data);
    pairAnswers.delete(key);
    if (data.from === fromSelect.value && data.to === toSelect.value && !data.known) {
      say(unknownPairText(data.from, data.to), true);
    } else if (message.classList.contains('error') && data.known) {
      say(chosenFiles.length ? filesText() : 'Choose one or more files, or drop them here.');
    }
  } else if (data.type === 'progress') {
    const job = jobs.get(data.id);
    if (job) job.done = data.done;
    showProgress();
  } else if (data.type === 'done' || data.type === 'failed') {
    finished(data);
  } else if (data.type === 'utf8') {
    utf8Made(data);
  }
}

function showProgress() {
  let done = 0;
  let total = 0;
  for (const job of jobs.values()) {
    done += job.done;
    total += job.file.size;
  }
  progressBar.value = total === 0 ? 1 : done / total;
}

function filesText() {
  const names = chosenFiles.map((file) => file.name).join(', ');
  return chosenFiles.length === 1 ? 'Chosen: ' + names + '.'
                                  : chosenFiles.length + ' files chosen: ' + names + '.';
}

// The coding a file's name tells, or '' where it tells none.
function hintedCoding(name) {
  for (const part of name.toLowerCase().split('.').slice(1).reverse()) {
    if (part in nameHints) return nameHints[part];
    if (otherCodings.has(part)) return '';
  }
  return '';
}

// Sets From to the coding that the files' names tell, where they all that
// tell one tell the same and the person has not chosen From; To follows
// where it would be the same and the person has not chosen it either.
// Gives the sentence that says so, or ''.
function takeNameHint() {
  const hints = new Set(chosenFiles.map((file) => hintedCoding(file.name)).filter(Boolean));
  if (fromChosen || hints.size !== 1) return '';
  const [coding] = hints;
  if (fromSelect.value === coding) return '';
  fromSelect.value = coding;
  if (!toChosen && toSelect.value === coding) toSelect.value = usualTarget[coding];
  checkPair();
  return ' From is ' + codingNames[coding] + ', as the ' +
         (chosenFiles.length === 1 ? 'file\'s name tells.' : 'files\' names tell.');
}

function choose(files) {
  chosenFiles = Array.from(files);
  if (chosenFiles.length) say(filesText() + takeNameHint());
}

// What the start of a file holds, read as text of `coding`: whether it has
// a NUL byte, how many double-byte characters it has, and how many of those
// (with the bytes 0x80 to 0x9F, which start none) are outside the coding's
// grid.
function lookAt(bytes, coding) {
  const inRange = (byte, first, last) => byte >= first && byte <= last;
  const trailIn = {
    '-gb': (t) => inRange(t, 0xa1, 0xfe),
    '-jis': (t) => inRange(t, 0xa1, 0xfe),
    '-big': (t) => inRange(t, 0x40, 0x7e) || inRange(t, 0xa1, 0xfe),
    '-ibm': (t) => inRange(t, 0x40, 0x7e) || inRange(t, 0x80, 0xfc),
  }[coding];
  const firstLead = coding === '-ibm' ? 0x89 : 0xa0;
  const look = {nul: false, pairs: 0, outside: 0};
  for (let i = 0; i < bytes.length; ++i) {
    const byte = bytes[i];
    if (byte === 0) look.nul = true;
    if (byte < 0x80) continue;
    if (coding === '-jis' && (byte === 0x8e || byte === 0x8f)) {
      // A half-width katakana (0x8E and one byte) or a JIS X 0212
      // character (0x8F and two).
      i += byte === 0x8e ? 1 : 2;
      ++look.pairs;
      continue;
    }
    if (byte < firstLead) {
      ++look.pairs;
      ++look.outside;
      continue;
    }
    if (i + 1 >= bytes.length) break;
    const lead = byte;
    const trail = bytes[++i];
    ++look.pairs;
    const leadIn = coding === '-ibm' ? lead <= 0xd7 : lead >= 0xa1 && lead <= 0xfe;
    if (!leadIn || !trailIn(trail)) ++look.outside;
  }
  return look;
}

// A sentence that says the file does not look like text of its From coding,
// or ''.
function notTextNote(look, coding) {
  if (look.nul) {
    return 'This file does not look like ' + codingNames[coding] + ' text: it holds NUL bytes ' +
           '(0x00), as pictures and programs do, and no text does; its result is most likely of no use.';
  }
  if (look.outside >= 2 && look.outside * 2 > look.pairs) {
    return 'This file does not look like ' + codingNames[coding] + ' text: ' + look.outside + ' of ' +
           'the first ' + look.pairs + ' double-byte characters are outside its code grid; ' +
           'check From, or whether the file is text at all.';
  }
  return '';
}

// A sentence that the From coding may be wrong where the result has many
// substitutes (a fifth of the file's double-byte characters, and five or
// more), or ''. The characters are counted in the start that was looked at.
function wrongFromNote(job) {
  const {look, result} = job;
  const pairs = look.pairs * Math.max(1, job.file.size / Math.max(1, look.seen));
  if (result.substitutes < 5 || result.substitutes * 5 < pairs) return '';
  return 'So many characters without an equivalent may mean that the file is not ' +
         codingNames[job.from] + ' text: choose its coding in From and convert again.';
}

function checkPair() {
  if (worker) worker.postMessage({type: 'pair', from: fromSelect.value, to: toSelect.value});
}

// The worker's answer for a pair (whether the library converts it, and the
// files it reads), when it comes.
const pairAnswers = new Map();  // 'from to' -> the resolvers waiting for it

function askPair(from, to) {
  return new Promise((resolve) => {
    const key = from + ' ' + to;
    if (!pairAnswers.has(key)) pairAnswers.set(key, []);
    pairAnswers.get(key).push(resolve);
    worker.postMessage({type: 'pair', from, to});
  });
}

// The saved file's name: the file's own, with the target coding's tag in
// place of a tag it had (letter.gb.txt becomes letter.big.txt).
function savedName(name, coding, utf8) {
  const dot = name.lastIndexOf('.');
  let stem = dot > 0 ? name.slice(0, dot) : name;
  const extension = dot > 0 ? name.slice(dot) : '.txt';
  stem = stem.replace(/\.(gb|big|jis|ibm)$/i, '');
  return stem + '.' + codingTags[coding] + (utf8 ? '.utf-8' : '') + extension;
}

function link(className, text, blob, name) {
  const a = document.createElement('a');
  a.className = className;
  a.textContent = text;
  a.href = URL.createObjectURL(blob);
  a.download = name;
  urls.push(a.href);
  return a;
}

function sizeText(bytes) {
  if (bytes < 1024) return bytes + ' bytes';
  if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + ' KiB';
  return (bytes / 1024 / 1024).toFixed(1) + ' MiB';
}

// The UTF-8 save of a result: a link that asks the worker for the text
// when it is first followed, then saves it (data-state: none, making or
// ready).
function utf8Link(className, text, id) {
  const job = jobs.get(id);
  const a = document.createElement('a');
  a.className = className;
  a.textContent = text;
  a.dataset.id = id;
  a.download = savedName(job.file.name, job.to, true);
  showUtf8(a, job);
  return a;
}

function showUtf8(link, job) {
  if (job.utf8Url) {
    link.href = job.utf8Url;
    link.dataset.state = 'ready';
  } else {
    link.href = '#';
    link.dataset.state = job.utf8Asked ? 'making' : 'none';
  }
}

document.addEventListener('click', (event) => {
  const link = event.target.closest('a[data-id]');
  if (!link || link.dataset.state === 'ready') return;
  event.preventDefault();
  const id = Number(link.dataset.id);
  const job = jobs.get(id);
  if (!job || job.utf8Asked) return;
  job.utf8Asked = true;
  job.utf8Clicked = link;
  for (const other of document.querySelectorAll(`a[data-id="${id}"]`)) showUtf8(other, job);
  worker.postMessage({type: 'utf8', id, blob: job.result.output, coding: job.to});
});

function utf8Made(data) {
  const job = jobs.get(data.id);
  if (!job) return;
  if (data.blob === undefined) {
    job.utf8Asked = false;
    say(job.file.name + ': the UTF-8 text could not be made: ' + data.text, true);
    return;
  }
  job.utf8Url = URL.createObjectURL(data.blob);
  urls.push(job.utf8Url);
  for (const link of document.querySelectorAll(`a[data-id="${data.id}"]`)) showUtf8(link, job);
  if (job.utf8Clicked && job.utf8Clicked.isConnected) job.utf8Clicked.click();
}

// A 0x1A ends DOS text, in the page as in the program: what came after it
// is not converted.
function endText(data) {
  if (data.endedAt < 0) return '';
  const rest = data.size - data.endedAt - 1;
  return '; the input ended at a byte 0x1A at offset ' + data.endedAt + ', and ' +
         (rest === 1 ? '1 more byte was' : rest + ' more bytes were') + ' not converted';
}

function substituteText(count, to) {
  if (count === 0) return 'every character had its equivalent';
  return (count === 1 ? '1 character' : count + ' characters') + ' had no equivalent in ' +
         codingNames[to] + ' and ' + (count === 1 ? 'was' : 'were') + ' written as its substitute';
}

function finished(data) {
  const job = jobs.get(data.id);
  if (!job) return;
  job.done = job.file.size;
  job.result = data;
  const row = job.row;
  row.textContent = '';
  const name = document.createElement('strong');
  name.textContent = job.file.name;
  row.append(name);
  if (data.type === 'failed') {
    row.classList.add('error');
    row.append(': ' + (data.unknownPair ? unknownPairText(job.from, job.to) : data.text));
  } else {
    job.summary = substituteText(data.substitutes, job.to) + endText(data);
    // One notice at most: a file that does not look like text has many
    // substitutes too.
    job.notes = [notTextNote(job.look, job.from) || wrongFromNote(job)].filter(Boolean);
    row.dataset.substitutes = data.substitutes;
    row.dataset.seconds = data.seconds;
    row.dataset.convertSeconds = data.convertSeconds;
    row.dataset.callSeconds = data.callSeconds;
    row.append(': ' + job.summary + ', ' + sizeText(job.file.size) +
               (data.seconds >= 0.01 ? ' in ' + data.seconds.toFixed(2) + ' s.' : '.'));
    row.append(link('save', 'Save ' + codingNames[job.to], data.output,
                    savedName(job.file.name, job.to, false)));
    row.append(utf8Link('save-utf8', 'UTF-8', data.id));
    const show = document.createElement('button');
    show.type = 'button';
    show.textContent = 'Preview';
    show.addEventListener('click', () => showPreview(data.id));
    row.append(show);
    for (const text of job.notes) {
      const note = document.createElement('p');
      note.className = 'notice';
      note.textContent = text;
      row.append(note);
    }
    if (shownId === 0) showPreview(data.id);
  }
  showProgress();
  if ([...jobs.values()].every((other) => other.result)) allFinished();
}

// Marks the page for scripts that drive it: data-runs counts the runs
// finished, data-busy says whether one is going on.
function allFinished() {
  const all = [...jobs.values()];
  const failed = all.filter((job) => job.result.type === 'failed');
  convertButton.disabled = false;
  const root = document.documentElement;
  root.dataset.busy = 'no';
  root.dataset.runs = String(Number(root.dataset.runs || 0) + 1);
  if (failed.length === all.length && failed.every((job) => job.result.unknownPair)) {
    say(unknownPairText(all[0].from, all[0].to), true);
    return;
  }
  const parts = [];
  const done = all.length - failed.length;
  parts.push('Converted ' + (done === 1 ? '1 file' : done + ' files') + ' from ' +
             pairName(all[0].from, all[0].to) + '.');
  for (const job of all) {
    if (job.result.type === 'failed') {
      parts.push(job.file.name + ': ' + job.result.text + '.');
    } else if (job.result.substitutes > 0 || job.result.endedAt >= 0 || job.notes.length) {
      parts.push(job.file.name + ': ' + job.summary + '.', ...job.notes);
    }
  }
  // Red is for what failed: a file converted with substitutes is done.
  say(parts.join(' '), failed.length > 0, all.some((job) => job.notes.length));
}

function showPreview(id) {
  const job = jobs.get(id);
  shownId = id;
  $('preview').hidden = false;
  $('preview-name').textContent = job.file.name + ', ' + pairName(job.from, job.to);
  $('preview-input-caption').textContent = 'Input, ' + codingNames[job.from] +
      (job.from === '-ibm' ? ' (shown through Big5)' : '');
  $('preview-output-caption').textContent = 'Result, ' + codingNames[job.to] +
      (job.to === '-ibm' ? ' (shown through Big5)' : '');
  $('preview-input').textContent = job.result.previewInput;
  $('preview-output').textContent = job.result.previewOutput;
  const save = $('save');
  save.href = URL.createObjectURL(job.result.output);
  save.download = savedName(job.file.name, job.to, false);
  save.textContent = 'Save ' + save.download + ' (' + codingNames[job.to] + ')';
  const utf8 = $('save-utf8');
  utf8.dataset.id = id;
  utf8.download = savedName(job.file.name, job.to, true);
  utf8.textContent = 'Save ' + utf8.download + ' (UTF-8)';
  showUtf8(utf8, job);
  urls.push(save.href);
}

async function convert() {
  if (!worker) return;
  if (chosenFiles.length === 0) {
    say('Choose one or more files first.', true);
    return;
  }
  const from = fromSelect.value;
  const to = toSelect.value;
  // The files the library says the pair reads; a pair it does not
  // convert reads none, and each file fails with the words for that.
  const {files} = await askPair(from, to);
  const fetched = (name) => (name ? asset('data/' + name) : null);
  let table = null;
  let wordFile = null;
  try {
    if (files) [table, wordFile] = await Promise.all([fetched(files.table), fetched(files.words)]);
  } catch (error) {
    say(error.message, true);
    return;
  }
  for (const url of urls) URL.revokeObjectURL(url);
  urls = [];
  jobs = new Map();
  shownId = 0;
  resultList.textContent = '';
  $('preview').hidden = true;
  convertButton.disabled = true;
  document.documentElement.dataset.busy = 'yes';
  progressBar.value = 0;
  say('Converting ' + filesText().replace(/^Chosen: |^\d+ files chosen: /, '').replace(/\.$/, '') +
      ' from ' + pairName(from, to) + '…');
  // The start of each file, looked at before it goes to the worker; one
  // that cannot be read is left for the worker to fail.
  const looks = await Promise.all(chosenFiles.map(async (file) => {
    try {
      const bytes = new Uint8Array(await file.slice(0, lookBytes).arrayBuffer());
      return {...lookAt(bytes, from), seen: bytes.length};
    } catch (error) {
      return {nul: false, pairs: 0, outside: 0, seen: 0};
    }
  }));
  chosenFiles.forEach((file, index) => {
    const id = nextId++;
    const row = document.createElement('li');
    row.textContent = file.name + ': waiting';
    resultList.append(row);
    jobs.set(id, {file, from, to, row, done: 0, result: null, look: looks[index], notes: []});
    worker.postMessage({type: 'convert', id, file, from, to, words: wordsBox.checked,
                        table, wordFile});
  });
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  convert();
});
filesInput.addEventListener('change', () => choose(filesInput.files));
fromSelect.addEventListener('change', () => {
  fromChosen = true;
  checkPair();
});
toSelect.addEventListener('change', () => {
  toChosen = true;
  checkPair();
});

// Files dropped anywhere on the page are taken, not opened by the browser.
const drop = $('drop');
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
  if (event.dataTransfer && event.dataTransfer.files.length) {
    filesInput.files = event.dataTransfer.files;
    choose(event.dataTransfer.files);
  }
});

start();
