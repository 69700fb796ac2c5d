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

function say(text, isError) {
  message.textContent = text;
  message.classList.toggle('error', Boolean(isError));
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
    say(error.message, true);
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

function choose(files) {
  chosenFiles = Array.from(files);
  if (chosenFiles.length) say(filesText());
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
    } else if (job.result.substitutes > 0 || job.result.endedAt >= 0) {
      parts.push(job.file.name + ': ' + job.summary + '.');
    }
  }
  say(parts.join(' '), failed.length > 0 ||
      all.some((job) => job.result.substitutes > 0 || job.result.endedAt >= 0));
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
  for (const file of chosenFiles) {
    const id = nextId++;
    const row = document.createElement('li');
    row.textContent = file.name + ': waiting';
    resultList.append(row);
    jobs.set(id, {file, from, to, row, done: 0, result: null});
    worker.postMessage({type: 'convert', id, file, from, to, words: wordsBox.checked,
                        table, wordFile});
  }
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  convert();
});
filesInput.addEventListener('change', () => choose(filesInput.files));
fromSelect.addEventListener('change', checkPair);
toSelect.addEventListener('change', checkPair);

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
