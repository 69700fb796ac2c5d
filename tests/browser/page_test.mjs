// The web page in headless Chromium, driven by puppeteer-core: every
// direction converted in the page (both modules, words on and off) to the
// program's bytes under the same HALVWORDS setting, the previews and the
// UTF-8 save (saved by one click), saved names with tags in any case,
// several files at once, a dropped file, the keyboard, the unknown pair's
// message and the substitutes' count, red kept for what failed, files that
// do not look like text of their coding, From taken from a file's name and
// a wrong From told by its substitutes, the single-file page opened from
// disk and the folder's page opened so, the progress after the first
// piece, a 64 MiB file with the page answering while it is converted, and
// every request the page makes, which must be for its own files. Writes
// screenshots of the page (wide and phone-sized).
//
//   node tests/browser/page_test.mjs
//
// HALVETOR_WEB_BUILD   the page's build tree (build-web/)
// HALVETOR_PROGRAM     the native program whose bytes are expected (build/halvetor)
// HALVETOR_CHROMIUM    the browser (Debian's chromium)
// HALVETOR_SCREENSHOTS where the screenshots go (the page's build tree)
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

import {launchBrowser, startServer, workerInNode} from './browser.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const webBuild = path.resolve(process.env.HALVETOR_WEB_BUILD || path.join(sourceDir, 'build-web'));
const webDir = path.join(webBuild, 'web');
const singlePage = path.join(webBuild, 'halvetor.html');
const program = path.resolve(process.env.HALVETOR_PROGRAM || path.join(sourceDir, 'build', 'halvetor'));
const screenshots = path.resolve(process.env.HALVETOR_SCREENSHOTS || webBuild);
// The whole run stops here, well past its usual time, so a hung browser
// fails the layer instead of holding it.
const runLimitSeconds = Number(process.env.HALVETOR_BROWSER_LIMIT || 90);

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'halvetor-browser-'));
const directions = [
  ['-gb', '-big'], ['-gb', '-jis'], ['-gb', '-ibm'], ['-big', '-gb'], ['-big', '-jis'],
  ['-big', '-ibm'], ['-jis', '-gb'], ['-jis', '-big'], ['-ibm', '-big'], ['-ibm', '-gb'],
];
const tags = {'-gb': 'gb', '-big': 'big', '-jis': 'jis', '-ibm': 'ibm'};
const codingNames = {'-gb': 'GB 2312', '-big': 'Big5', '-jis': 'JIS EUC', '-ibm': 'IBM 555'};

// --- What the program writes -------------------------------------------

// The program's output for a file, with HALVWORDS on or off and no other
// setting of the environment that would change it.
function programOutput(from, to, inputPath, words) {
  const out = path.join(scratch, 'program-output');
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('HALV')));
  env.HALVWORDS = words ? 'on' : 'off';
  const run = spawnSync(program, [from, inputPath, to, out], {env, stdio: ['ignore', 'pipe', 'pipe']});
  assert.equal(run.status, 0, `${program} ${from} ${to}: ${run.stderr}`);
  return fs.readFileSync(out);
}

// A deterministic stream of bytes (a linear congruential generator).
function randomBytes(count, seed) {
  const bytes = Buffer.alloc(count);
  let state = seed >>> 0;
  for (let i = 0; i < count; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

// Bytes that walk the loops' edges: CR LF, lone CRs and line feeds, lead
// bytes before a line feed and a CR, single shifts, every byte but 0x1A,
// which would end the input, and a lead byte cut off by the end.
function edgeBytes(seed) {
  const noise = randomBytes(48 * 1024, seed).map((byte) => (byte === 0x1a ? 0x0a : byte));
  return Buffer.concat([Buffer.from('\r\nA\rB\n\xb0\n\xc4\r\xe3\x8e\xb1\x8f\xb0\xa1 end\r\n', 'latin1'),
                        noise, Buffer.from('\n\xb0', 'latin1')]);
}

function writeInput(name, bytes) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// One input per source coding: the shipped samples, the benchmark's text
// (whole blocks of pairs, as the block loop takes them) and the edges.
function makeInputs() {
  const inputs = {};
  for (const coding of ['gb', 'big', 'jis']) {
    const corpus = path.join(scratch, `corpus.${coding}`);
    const made = spawnSync('python3', [path.join(sourceDir, 'bench', 'make_corpus.py'), coding,
                                       '262144', corpus]);
    assert.equal(made.status, 0, String(made.stderr));
    const samples = ['east_gate', 'tang_couplets'].map(
        (name) => fs.readFileSync(path.join(sourceDir, 'examples', `${name}.${coding}.txt`)));
    inputs[`-${coding}`] = writeInput(`mixed.${coding}.txt`, Buffer.concat(
        [...samples, fs.readFileSync(corpus), edgeBytes(coding.length)]));
  }
  const ibm = programOutput('-big', '-ibm', inputs['-big'], false);
  inputs['-ibm'] = writeInput('mixed.ibm.txt', Buffer.concat([ibm, edgeBytes(7)]));
  return inputs;
}

// --- The page's requests -------------------------------------------------

// Requests for anything but the page's own files, on every page opened.
const foreign = [];

async function openPage(browser, url, options = {}) {
  const page = await browser.newPage();
  if (options.viewport) await page.setViewport(options.viewport);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const target = request.url();
    const own = target.startsWith(options.origin + '/') || target.startsWith('blob:') ||
                target.startsWith('data:') || target === options.file;
    if (own) {
      request.continue();
    } else {
      foreign.push(target);
      request.abort();
    }
  });
  page.on('pageerror', (error) => { throw new Error(`the page's script failed: ${error.message}`); });
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'yes', {timeout: 20000});
  return page;
}

// --- Driving the page ----------------------------------------------------

function runs(page) {
  return page.evaluate(() => Number(document.documentElement.dataset.runs || 0));
}

async function waitForRun(page, before, timeout = 30000) {
  await page.waitForFunction((n) => Number(document.documentElement.dataset.runs || 0) > n,
                             {timeout}, before);
}

async function choose(page, {files, from, to, words}) {
  if (files) await (await page.$('#files')).uploadFile(...files);
  await page.select('#from', from);
  await page.select('#to', to);
  await page.$eval('#words', (box, on) => { box.checked = on; }, words);
}

async function convert(page, settings) {
  await choose(page, settings);
  const before = await runs(page);
  await page.click('#convert');
  await waitForRun(page, before, settings.timeout);
}

// The bytes a link of the page saves (its Blob), read in the page.
async function savedBytes(page, selector) {
  const text = await page.$eval(selector, async (link) => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  });
  return Buffer.from(text, 'base64');
}

// The UTF-8 save's bytes: the link is followed once, so the page has the
// text made, and then read.
async function utf8Bytes(page, selector) {
  await page.click(selector);
  await page.waitForFunction((s) => document.querySelector(s).dataset.state === 'ready', {}, selector);
  return savedBytes(page, selector);
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

function sameBytes(actual, expected, what) {
  if (Buffer.compare(actual, expected) === 0) return;
  let at = 0;
  while (at < actual.length && at < expected.length && actual[at] === expected[at]) ++at;
  assert.fail(`${what}: ${actual.length} bytes where the program writes ${expected.length}; ` +
              `first difference at byte ${at}`);
}

// --- The cases -----------------------------------------------------------

const cases = [];
const test = (name, body) => cases.push({name, body});

test('every direction, words on and off, in both modules, gives the program\'s bytes',
     async ({browser, origin, inputs}) => {
  for (const module of ['simd', 'plain']) {
    const page = await openPage(browser, `${origin}/index.html?module=${module}`, {origin});
    assert.equal(await page.evaluate(() => document.documentElement.dataset.module), module);
    for (const [from, to] of directions) {
      for (const words of [true, false]) {
        await convert(page, {files: [inputs[from]], from, to, words});
        const what = `${module} module, ${from} ${to}, words ${words ? 'on' : 'off'}`;
        sameBytes(await savedBytes(page, '#save'), programOutput(from, to, inputs[from], words), what);
        assert.equal(await page.$eval('#save', (a) => a.download), `mixed.${tags[to]}.txt`, what);
      }
    }
    await page.close();
  }
  // The words change this text, so the box reaches the converter.
  assert.notDeepEqual(programOutput('-gb', '-big', inputs['-gb'], true),
                      programOutput('-gb', '-big', inputs['-gb'], false));
});

test('words are on by default, and the save link downloads the result under its name',
     async ({browser, origin, inputs}) => {
  const page = await openPage(browser, `${origin}/`, {origin});
  assert.equal(await page.$eval('#words', (box) => box.checked), true);
  const sample = path.join(sourceDir, 'examples', 'east_gate.gb.txt');
  await (await page.$('#files')).uploadFile(sample);
  const before = await runs(page);
  await page.click('#convert');
  await waitForRun(page, before);
  const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.click('#save');
  const saved = path.join(downloads, 'east_gate.big.txt');
  for (let i = 0; i < 100 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 50));
  sameBytes(fs.readFileSync(saved), programOutput('-gb', '-big', sample, true), 'the downloaded file');
  await page.close();
});

// Where the browser's downloads go from now on: a fresh folder.
async function downloadsFolder(browser) {
  const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  return downloads;
}

// The bytes of a file once the browser has saved it whole (Chromium writes
// a .crdownload beside it until then), or a failure after five seconds.
async function downloaded(folder, name) {
  const saved = path.join(folder, name);
  for (let i = 0; i < 100 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 50));
  assert.ok(fs.existsSync(saved), `${name} was saved: ${fs.readdirSync(folder).join(' ') || 'nothing'}`);
  return fs.readFileSync(saved);
}

test('one click on the UTF-8 link saves the text, made first', async ({browser, origin}) => {
  const page = await openPage(browser, `${origin}/`, {origin});
  const sample = path.join(sourceDir, 'examples', 'east_gate.gb.txt');
  await convert(page, {files: [sample], from: '-gb', to: '-big', words: true});
  const downloads = await downloadsFolder(browser);
  assert.equal(await page.$eval('#save-utf8', (a) => a.dataset.state), 'none');
  await page.click('#save-utf8');
  const expected = spawnSync('iconv', ['-f', 'BIG5', '-t', 'UTF-8'],
                             {input: programOutput('-gb', '-big', sample, true)});
  assert.equal(expected.status, 0);
  sameBytes(await downloaded(downloads, 'east_gate.big.utf-8.txt'), expected.stdout,
            'the UTF-8 file saved by one click');
  await page.close();
});

test('the kana of a JIS EUC to Big5 result show in the preview and in the UTF-8 save',
     async ({browser, origin}) => {
  const kana = 'かなカナ、ゃゐヶヾ々';
  const input = writeInput('kana.jis.txt', Buffer.from(
      spawnSync('iconv', ['-f', 'UTF-8', '-t', 'EUC-JP'], {input: kana + '\n'}).stdout));
  const page = await openPage(browser, `${origin}/`, {origin});
  await convert(page, {files: [input], from: '-jis', to: '-big', words: true});
  assert.equal((await text(page, '#preview-input')).trimEnd(), kana);
  assert.equal((await text(page, '#preview-output')).trimEnd(), kana);
  assert.equal((await utf8Bytes(page, '#save-utf8')).toString('utf8'), kana + '\r\n');
  assert.equal(await page.$eval('#save-utf8', (a) => a.download), 'kana.big.utf-8.txt');
  // Through IBM 555, which the page shows through its Big5 form.
  const big5 = programOutput('-jis', '-big', input, true);
  await convert(page, {files: [writeInput('kana.big.txt', big5)], from: '-big', to: '-ibm', words: true});
  assert.equal((await text(page, '#preview-output')).trimEnd(), kana);
  assert.equal((await utf8Bytes(page, '#save-utf8')).toString('utf8'), kana + '\r\n');
  await page.close();
});

test('the ETEN rows of Big5 read as the tables read them, whole and a byte at a time',
     async ({browser, origin}) => {
  const rows = fs.readFileSync(path.join(sourceDir, 'tools', 'extracts', 'codes-big5.txt'), 'utf8')
      .split('\n').filter((line) => /^C[67][0-9A-F]{2}\tU\+/.test(line))
      .filter((line) => line >= 'C6A1' && line < 'C7FD');
  assert.equal(rows.length, 249);
  const bytes = [];
  let expected = '';
  for (const line of rows) {
    const [code, reading] = line.split('\t');
    bytes.push(parseInt(code.slice(0, 2), 16), parseInt(code.slice(2), 16), 0x0a);
    expected += String.fromCodePoint(parseInt(reading.replace(/=$/, '').slice(2), 16)) + '\n';
  }
  const page = await openPage(browser, `${origin}/`, {origin});
  // The worker's decoders, loaded into the page from the page's own files.
  await page.addScriptTag({url: `${origin}/big5_eten_map.js`});
  await page.addScriptTag({url: `${origin}/preview.js`});
  const read = await page.evaluate((input) => {
    const all = new Uint8Array(input);
    const whole = new CodingDecoder('-big').decode(all, true);
    const decoder = new CodingDecoder('-big');
    let pieces = '';
    for (let i = 0; i < all.length; ++i) pieces += decoder.decode(all.subarray(i, i + 1), false);
    pieces += decoder.decode(new Uint8Array(0), true);
    // The browser's own decoder reads other characters there (ぁ at C6E7).
    const browsers = new TextDecoder('big5').decode(new Uint8Array([0xc6, 0xe7]));
    return {whole, pieces, browsers};
  }, bytes);
  assert.equal(read.whole, expected);
  assert.equal(read.pieces, expected);
  const c6e7 = expected.split('\n')[rows.findIndex((line) => line.startsWith('C6E7'))];
  assert.notEqual(read.browsers, c6e7, 'the browser\'s big5 decoder reads C6E7 as the tables do');
  await page.close();
});

test('several files at once give one result each', async ({browser, origin, inputs}) => {
  const page = await openPage(browser, `${origin}/`, {origin});
  const files = ['east_gate', 'tang_couplets'].map((name) => path.join(sourceDir, 'examples', `${name}.gb.txt`));
  files.push(inputs['-gb']);
  await convert(page, {files, from: '-gb', to: '-jis', words: true});
  const saves = await page.$$eval('#results a.save', (links) => links.map((a) => a.download));
  assert.deepEqual(saves, ['east_gate.jis.txt', 'tang_couplets.jis.txt', 'mixed.jis.txt']);
  for (let i = 0; i < files.length; ++i) {
    sameBytes(await savedBytes(page, `#results li:nth-child(${i + 1}) a.save`),
              programOutput('-gb', '-jis', files[i], true), saves[i]);
  }
  assert.match(await text(page, '#message'), /^Converted 3 files from GB 2312 to JIS EUC\./);
  // Each row's UTF-8 save is its own file's text.
  for (let i = 0; i < 2; ++i) {
    const expected = spawnSync('iconv', ['-f', 'EUC-JP', '-t', 'UTF-8'],
                               {input: programOutput('-gb', '-jis', files[i], true)});
    assert.equal(expected.status, 0);
    sameBytes(await utf8Bytes(page, `#results li:nth-child(${i + 1}) a.save-utf8`), expected.stdout,
              `the UTF-8 save of ${saves[i]}`);
  }
  await page.close();
});

test('a saved name takes the target\'s tag in place of a tag in any case', async ({browser, origin}) => {
  const sample = fs.readFileSync(path.join(sourceDir, 'examples', 'east_gate.gb.txt'));
  const names = [
    // the file's name, the name saved, the UTF-8 one
    ['LETTER.GB.TXT', 'LETTER.big.TXT', 'LETTER.big.utf-8.TXT'],
    ['Notes.Gb.Txt', 'Notes.big.Txt', 'Notes.big.utf-8.Txt'],
    ['mail.gB.txt', 'mail.big.txt', 'mail.big.utf-8.txt'],
    ['PLAIN.TXT', 'PLAIN.big.TXT', 'PLAIN.big.utf-8.TXT'],
    ['GB.README', 'GB.big.README', 'GB.big.utf-8.README'],
  ];
  const folder = fs.mkdtempSync(path.join(scratch, 'names-'));
  const files = names.map(([name]) => {
    fs.writeFileSync(path.join(folder, name), sample);
    return path.join(folder, name);
  });
  const page = await openPage(browser, `${origin}/`, {origin});
  await convert(page, {files, from: '-gb', to: '-big', words: true});
  assert.deepEqual(await page.$$eval('#results a.save', (links) => links.map((a) => a.download)),
                   names.map(([, saved]) => saved));
  assert.deepEqual(await page.$$eval('#results a.save-utf8', (links) => links.map((a) => a.download)),
                   names.map(([, , utf8]) => utf8));
  await page.close();
});

test('a file dropped on the page is converted', async ({browser, origin}) => {
  const page = await openPage(browser, `${origin}/`, {origin});
  const sample = fs.readFileSync(path.join(sourceDir, 'examples', 'tang_couplets.big.txt'));
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.big.txt'));
    const drop = document.getElementById('drop');
    drop.dispatchEvent(new DragEvent('dragover', {dataTransfer: transfer, bubbles: true}));
    drop.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
  }, [...sample]);
  assert.match(await text(page, '#message'), /dropped\.big\.txt/);
  await convert(page, {from: '-big', to: '-gb', words: true});
  sameBytes(await savedBytes(page, '#save'),
            programOutput('-big', '-gb', path.join(sourceDir, 'examples', 'tang_couplets.big.txt'), true),
            'the dropped file');
  assert.equal(await page.$eval('#save', (a) => a.download), 'dropped.gb.txt');
  await page.close();
});

test('the keyboard reaches every control, and every control has its label', async ({browser, origin}) => {
  const page = await openPage(browser, `${origin}/`, {origin});
  const unlabelled = await page.$$eval('input, select, button, progress',
                                       (all) => all.filter((c) => c.labels.length === 0 && c.type !== 'submit')
                                           .map((c) => c.id));
  assert.deepEqual(unlabelled, []);
  await (await page.$('#files')).uploadFile(path.join(sourceDir, 'examples', 'east_gate.gb.txt'));
  const order = [];
  await page.focus('#files');
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(order, ['from', 'to', 'words', 'convert']);
  await page.focus('#words');
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#words', (box) => box.checked), false);
  await page.focus('#convert');
  const before = await runs(page);
  await page.keyboard.press('Enter');
  await waitForRun(page, before);
  sameBytes(await savedBytes(page, '#save'),
            programOutput('-gb', '-big', path.join(sourceDir, 'examples', 'east_gate.gb.txt'), false),
            'converted from the keyboard, words off');
  await page.close();
});

test('an unknown pair, substitutes and a 0x1A that ends the text are told in words', async ({browser, origin}) => {
  const page = await openPage(browser, `${origin}/`, {origin});
  const input = writeInput('cut.gb.txt', Buffer.from('\xb0\xa1\xb0\nend \xb0', 'latin1'));
  for (const [from, to, names] of [['-jis', '-ibm', 'JIS EUC to IBM 555'], ['-gb', '-gb', 'GB 2312 to GB 2312'],
                                   ['-ibm', '-jis', 'IBM 555 to JIS EUC']]) {
    await page.select('#from', from);
    await page.select('#to', to);
    await page.waitForFunction(() => document.getElementById('message').classList.contains('error'));
    await convert(page, {files: [input], from, to, words: true});
    assert.equal(await text(page, '#message'), `There is no conversion from ${names}: choose another pair.`);
  }
  // A lead byte before a line feed and one cut off by the end: two substitutes.
  await convert(page, {files: [input], from: '-gb', to: '-big', words: true});
  assert.equal(await text(page, '#message'), 'Converted 1 file from GB 2312 to Big5. cut.gb.txt: ' +
               '2 characters had no equivalent in Big5 and were written as its substitute.');
  sameBytes(await savedBytes(page, '#save'), programOutput('-gb', '-big', input, true), 'the cut file');
  // A 0x1A ends the text, as in DOS: the page says where, as the program does.
  const ended = writeInput('ended.gb.txt', Buffer.from('\xb0\xa1 ok\x1a\xb0\xa1 rest', 'latin1'));
  await convert(page, {files: [ended], from: '-gb', to: '-big', words: true});
  assert.equal(await text(page, '#message'), 'Converted 1 file from GB 2312 to Big5. ended.gb.txt: ' +
               'every character had its equivalent; the input ended at a byte 0x1A at offset 5, ' +
               'and 7 more bytes were not converted.');
  sameBytes(await savedBytes(page, '#save'), programOutput('-gb', '-big', ended, true), 'the ended file');
  await page.close();
});

// Whether the page's message and a result's row are shown as an error: the
// class and the colour both.
async function shownAsError(page, selector) {
  return page.$eval(selector, (element) => {
    const red = element.classList.contains('error');
    const plain = getComputedStyle(document.body).color;
    return {red, coloured: getComputedStyle(element).color !== plain};
  });
}

test('red is for what failed: a conversion with substitutes or an early end reads as done',
     async ({browser, origin}) => {
  const page = await openPage(browser, `${origin}/`, {origin});
  const cut = writeInput('cut-colour.gb.txt', Buffer.from('\xb0\xa1\xb0\nend \xb0', 'latin1'));
  const ended = writeInput('ended-colour.gb.txt', Buffer.from('\xb0\xa1 ok\x1a rest', 'latin1'));
  for (const input of [cut, ended]) {
    await convert(page, {files: [input], from: '-gb', to: '-big', words: true});
    assert.match(await text(page, '#message'), /^Converted 1 file from GB 2312 to Big5\. /);
    assert.deepEqual(await shownAsError(page, '#message'), {red: false, coloured: false}, input);
    assert.deepEqual(await shownAsError(page, '#results li'), {red: false, coloured: false}, input);
  }
  assert.match(await text(page, '#results li'), /: every character had its equivalent; the input ended/);
  // A pair that has no conversion fails, in red.
  await convert(page, {files: [cut], from: '-jis', to: '-ibm', words: true});
  assert.deepEqual(await shownAsError(page, '#message'), {red: true, coloured: true});
  await page.close();
});

test('a file that does not look like text of its From coding is said so, and converted all the same',
     async ({browser, origin}) => {
  const sample = (name) => path.join(sourceDir, 'examples', name);
  const ibm = writeInput('tang.ibm.txt', programOutput('-big', '-ibm', sample('tang_couplets.big.txt'), false));
  const kana = writeInput('kana-half.jis.txt', Buffer.from(
      spawnSync('iconv', ['-f', 'UTF-8', '-t', 'EUC-JP'], {input: 'ｶﾞｲﾄﾞ ～ café かな\n'}).stdout));
  const nul = /^This file does not look like (.*) text: it holds NUL bytes \(0x00\), as pictures and programs do/;
  const grid = /^This file does not look like (.*) text: (\d+) of the first (\d+) double-byte characters are outside its code grid/;
  const cases = [
    // file, From, To, what the notice says (null: no notice)
    [path.join(sourceDir, 'doc', 'web-page.png'), '-gb', '-big', nul, 'GB 2312'],
    [path.join(sourceDir, 'doc', 'web-page.png'), '-ibm', '-big', nul, 'IBM 555'],
    [ibm, '-gb', '-big', grid, 'GB 2312'],
    [ibm, '-jis', '-gb', grid, 'JIS EUC'],
    [sample('tang_couplets.gb.txt'), '-gb', '-big', null],
    [sample('tang_couplets.big.txt'), '-big', '-gb', null],
    [sample('tang_couplets.jis.txt'), '-jis', '-big', null],
    [ibm, '-ibm', '-gb', null],
    [kana, '-jis', '-gb', null],
  ];
  const page = await openPage(browser, `${origin}/`, {origin});
  for (const [file, from, to, notice, coding] of cases) {
    const what = `${path.basename(file)} from ${from}`;
    await convert(page, {files: [file], from, to, words: true});
    const notes = await page.$$eval('#results li .notice', (all) => all.map((p) => p.textContent));
    if (notice === null) {
      assert.deepEqual(notes, [], what);
      continue;
    }
    assert.equal(notes.length, 1, what);
    const found = notes[0].match(notice);
    assert.ok(found, `${what}: ${notes[0]}`);
    assert.equal(found[1], coding, what);
    if (found[2]) assert.ok(Number(found[2]) * 2 > Number(found[3]), what);
    // Beside the result, in the message too, and not as an error: the file
    // is converted as the program converts it.
    assert.ok((await text(page, '#message')).includes(notes[0]), what);
    assert.deepEqual(await shownAsError(page, '#message'), {red: false, coloured: false}, what);
    assert.equal(await page.$eval('#message', (m) => m.classList.contains('notice')), true, what);
    sameBytes(await savedBytes(page, '#save'), programOutput(from, to, file, true), what);
  }
  await page.close();
});

test('From follows a file\'s name unless the person chose it, and many substitutes say it may be wrong',
     async ({browser, origin}) => {
  const tang = fs.readFileSync(path.join(sourceDir, 'examples', 'tang_couplets.gb.txt'));
  const named = (name) => writeInput(name, tang);
  const cases = [
    // names, what the person chose first, From and To after
    [['letter.big5'], null, '-big', '-gb'],
    [['Letter.B5.TXT'], null, '-big', '-gb'],
    [['notes.euc-jp'], null, '-jis', '-big'],
    [['poem.jis.txt'], null, '-jis', '-big'],
    [['poem.gb'], null, '-gb', '-big'],
    [['poem.ibm'], null, '-ibm', '-big'],
    [['plain.txt'], null, '-gb', '-big'],
    // The page's own UTF-8 save: its last tag is UTF-8's.
    [['letter.big.utf-8.txt'], null, '-gb', '-big'],
    [['one.big5', 'two.b5.txt', 'three.txt'], null, '-big', '-gb'],
    [['one.big5', 'two.gb'], null, '-gb', '-big'],
    [['letter.big5'], ['#from', '-jis'], '-jis', '-big'],
    [['letter.big5'], ['#to', '-big'], '-big', '-big'],
  ];
  for (const [names, chosen, from, to] of cases) {
    const what = `${names.join(' ')}${chosen ? `, ${chosen.join(' ')} chosen` : ''}`;
    const page = await openPage(browser, `${origin}/`, {origin});
    if (chosen) await page.select(...chosen);
    await (await page.$('#files')).uploadFile(...names.map(named));
    assert.deepEqual([await page.$eval('#from', (s) => s.value), await page.$eval('#to', (s) => s.value)],
                     [from, to], what);
    const told = (await text(page, '#message')).match(/From is (.*), as the files?'s? names? tells?\.$/);
    assert.equal(told ? told[1] : null, !chosen && from !== '-gb' ? codingNames[from] : null, what);
    await page.close();
  }
  // GB 2312 text named as Big5: converted from Big5, its many substitutes
  // say that From may be wrong; From set right, they are gone.
  const page = await openPage(browser, `${origin}/`, {origin});
  const wrong = named('tang.big5.txt');
  await (await page.$('#files')).uploadFile(wrong);
  const before = await runs(page);
  await page.click('#convert');
  await waitForRun(page, before);
  const notes = await page.$$eval('#results li .notice', (all) => all.map((p) => p.textContent));
  assert.deepEqual(notes, ['So many characters without an equivalent may mean that the file is not ' +
                           'Big5 text: choose its coding in From and convert again.']);
  assert.ok((await text(page, '#message')).endsWith(notes[0]));
  sameBytes(await savedBytes(page, '#save'), programOutput('-big', '-gb', wrong, true), 'read as Big5');
  await convert(page, {from: '-gb', to: '-big', words: true});
  assert.deepEqual(await page.$$eval('#results li .notice', (all) => all.length), 0);
  await page.close();
});

test('the single-file page works opened from disk, with nothing fetched', async ({browser, inputs}) => {
  const file = pathToFileURL(singlePage).href;
  const page = await openPage(browser, file, {origin: 'none:', file});
  for (const [from, to] of [['-gb', '-big'], ['-jis', '-big'], ['-ibm', '-gb']]) {
    await convert(page, {files: [inputs[from]], from, to, words: true});
    sameBytes(await savedBytes(page, '#save'), programOutput(from, to, inputs[from], true),
              `the single file, ${from} ${to}`);
  }
  await page.close();
});

test('the folder\'s page opened from disk says to serve the folder or open the single file',
     async ({browser}) => {
  const folder = pathToFileURL(webDir).href + '/';
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().startsWith(folder)) {
      request.continue();
    } else {
      foreign.push(request.url());
      request.abort();
    }
  });
  await page.goto(folder + 'index.html');
  await page.waitForFunction(() => document.getElementById('message').classList.contains('error'),
                             {timeout: 20000});
  assert.equal(await text(page, '#message'),
               'Opened from disk, this page cannot load the files beside it. Serve its folder ' +
               '(python3 -m http.server -d <the folder> 8000, then open http://localhost:8000/), ' +
               'or open the single-file page, halvetor.html, which works from disk.');
  assert.equal(await page.$eval('#convert', (button) => button.disabled), true);
  await page.close();
});

test('a file just over one 4 MiB piece shows the first piece done before the end',
     async ({browser, origin}) => {
  const block = fs.readFileSync(path.join(scratch, 'corpus.gb'));
  const size = (4 << 20) + 1000;
  const bytes = Buffer.alloc(size);
  for (let at = 0; at < size; at += block.length) block.copy(bytes, at);
  const input = writeInput('two-pieces.gb.txt', bytes);
  const page = await openPage(browser, `${origin}/`, {origin});
  await choose(page, {files: [input], from: '-gb', to: '-big', words: true});
  // Every value the bar is given, as its attribute takes it.
  await page.evaluate(() => {
    window.progressValues = [];
    new MutationObserver(() => window.progressValues.push(
        Number(document.getElementById('progress').getAttribute('value'))))
        .observe(document.getElementById('progress'), {attributes: true, attributeFilter: ['value']});
  });
  const before = await runs(page);
  await page.click('#convert');
  await waitForRun(page, before);
  // Emptied as the run starts, then the first piece's share as soon as it
  // is converted: a bar one piece behind stays empty until the end.
  const values = await page.evaluate(() => window.progressValues);
  assert.equal(values[0], 0, `the bar is emptied first: ${values.join(' ')}`);
  assert.ok(Math.abs(values[1] - (4 << 20) / size) < 1e-9,
            `after the first piece the bar shows its share: ${values.join(' ')}`);
  assert.equal(values[values.length - 1], 1);
  sameBytes(await savedBytes(page, '#save'), programOutput('-gb', '-big', input, true), 'two pieces');
  await page.close();
  fs.rmSync(input);
});

test('a 64 MiB file: the progress bar moves and the page answers meanwhile',
     async ({browser, origin}) => {
  const block = fs.readFileSync(path.join(scratch, 'corpus.gb'));
  const big = Buffer.alloc(64 * 1024 * 1024);
  for (let at = 0; at < big.length; at += block.length) block.copy(big, at);
  // The last block is cut anywhere, a pair included: the end is kept as it is.
  const input = writeInput('large.gb.txt', big);
  const page = await openPage(browser, `${origin}/`, {origin});
  await choose(page, {files: [input], from: '-gb', to: '-big', words: true});
  const before = await runs(page);
  await page.evaluate(() => {
    window.ticks = 0;
    window.ticker = setInterval(() => { ++window.ticks; }, 10);
  });
  await page.click('#convert');
  const seen = new Set();
  let answers = 0;
  while (Number(await page.evaluate(() => document.documentElement.dataset.runs || 0)) === before) {
    const value = await page.$eval('#progress', (bar) => bar.value);
    ++answers;
    if (value > 0 && value < 1) seen.add(value);
    await new Promise((r) => setTimeout(r, 5));
  }
  const ticks = await page.evaluate(() => { clearInterval(window.ticker); return window.ticks; });
  assert.ok(seen.size >= 3, `the progress bar showed ${seen.size} values between empty and full`);
  assert.ok(answers >= 5 && ticks >= 5, `the page answered ${answers} times, its timer ran ${ticks} times`);
  assert.equal(await page.$eval('#progress', (bar) => bar.value), 1);
  const digest = await page.$eval('#save', async (link) => {
    const bytes = await (await fetch(link.href)).arrayBuffer();
    return [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
        .map((b) => b.toString(16).padStart(2, '0')).join('');
  });
  const expected = crypto.createHash('sha256').update(programOutput('-gb', '-big', input, true)).digest('hex');
  assert.equal(digest, expected, 'the SHA-256 of the 64 MiB result');
  await page.close();
  fs.rmSync(input);
});

test('screenshots of the page, wide and on a phone', async ({browser, origin}) => {
  const sample = path.join(sourceDir, 'examples', 'east_gate.gb.txt');
  for (const [name, viewport] of [['web-page.png', {width: 1100, height: 820}],
                                  ['web-page-phone.png', {width: 390, height: 844, isMobile: true}]]) {
    const page = await openPage(browser, `${origin}/`, {origin, viewport});
    await convert(page, {files: [sample], from: '-gb', to: '-big', words: true});
    // Nothing reaches past the screen's width or out of its box.
    const outside = await page.evaluate((width) => {
      const form = document.getElementById('form').getBoundingClientRect();
      return [...document.querySelectorAll('body *')].filter((element) => {
        const box = element.getBoundingClientRect();
        const inForm = element.closest('form') !== null;
        return box.width > 0 && (box.right > width + 0.5 || (inForm && box.right > form.right + 0.5));
      }).map((element) => element.id || element.tagName);
    }, viewport.width);
    assert.deepEqual(outside, [], `${name}: what stands past the screen's width or out of the form`);
    await page.screenshot({path: path.join(screenshots, name), fullPage: true});
    await page.close();
  }
});

test('real traps in the module, in the open and in a piece, fail their files, and the worker starts it again', async ({inputs}) => {
  // The worker in node, over the real module, whose memory is used up
  // just before the open or the first convert of a file enters it: the
  // library's next allocation fails inside the module, which traps as it
  // does out of memory (the browser's build has no unwinding). The memory
  // taken stays taken in that instance, so a worker that went on with it
  // would fail every file after; sixteen traps, then a sound file.
  const traps = Array.from({length: 16}, (_, i) => (i % 2 === 0 ? 'halvetor_open_tables' : 'halvetor_convert'));
  class Instance extends WebAssembly.Instance {
    constructor(module, imports) {
      super(module, imports);
      const real = this.exports;
      const exhausting = (name) => (...args) => {
        if (traps[0] === name) {
          traps.shift();
          for (let size = 1 << 28; size >= 8; size >>= 1) while (real.malloc(size) !== 0);
        }
        return real[name](...args);
      };
      Object.defineProperty(this, 'exports', {value: {...real,
        halvetor_open_tables: exhausting('halvetor_open_tables'),
        halvetor_convert: exhausting('halvetor_convert')}});
    }
  }
  const worker = workerInNode(webDir, {WebAssembly: {...WebAssembly, compile: WebAssembly.compile,
                                                     Instance, RuntimeError: WebAssembly.RuntimeError}});
  await worker.send({type: 'module', bytes: fs.readFileSync(path.join(webDir, 'halvetor-simd.wasm')),
                     vocabulary: fs.readFileSync(path.join(webDir, 'data', 'halvetcn.voc'))},
                    (reply) => reply.type === 'ready');
  const job = (id) => ({type: 'convert', id, file: new Blob([fs.readFileSync(inputs['-jis'])]), from: '-jis',
                        to: '-gb', words: true, table: fs.readFileSync(path.join(webDir, 'data', 'halvetjg.cod')),
                        wordFile: fs.readFileSync(path.join(webDir, 'data', 'halvetjg.wrd'))});
  const ended = (reply) => reply.type === 'done' || reply.type === 'failed';
  for (let id = 1; traps.length > 0; ++id) {
    const where = traps[0] === 'halvetor_open_tables' ? 'the open' : 'a piece';
    const failed = await worker.send(job(id), ended);
    assert.equal(failed.type, 'failed', `file ${id}, a trap in ${where}`);
    assert.match(failed.text, /^the converter stopped \(.+\), most likely out of memory, and was started again$/,
                 `file ${id}, a trap in ${where}`);
  }
  const sound = await worker.send(job(100), ended);
  assert.equal(sound.type, 'done', sound.text);
  sameBytes(Buffer.from(await sound.output.arrayBuffer()), programOutput('-jis', '-gb', inputs['-jis'], true),
            'the file after sixteen traps');
});

// --- The run -------------------------------------------------------------

async function main() {
  const limit = setTimeout(() => {
    console.error(`page_test: stopped after ${runLimitSeconds} s`);
    process.exit(1);
  }, runLimitSeconds * 1000);
  limit.unref();
  for (const needed of [program, path.join(webDir, 'index.html'), singlePage]) {
    if (!fs.existsSync(needed)) throw new Error(`${needed} is missing: build it first`);
  }
  const inputs = makeInputs();
  const served = [];
  const server = await startServer(webDir, (name) => served.push(name));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchBrowser();
  let failed = 0;
  try {
    for (const {name, body} of cases) {
      const started = Date.now();
      try {
        await body({browser, origin, inputs});
        console.log(`ok - ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (error) {
        ++failed;
        console.log(`not ok - ${name}\n  ${String(error.stack || error).replace(/\n/g, '\n  ')}`);
      }
    }
    const ownFiles = new Set(['', 'index.html']);
    const listed = (dir, prefix) => fs.readdirSync(dir, {withFileTypes: true}).flatMap(
        (entry) => entry.isDirectory() ? listed(path.join(dir, entry.name), prefix + entry.name + '/')
                                       : [prefix + entry.name]);
    for (const name of listed(webDir, '')) ownFiles.add(name);
    const strange = served.filter((name) => !ownFiles.has(name));
    try {
      assert.deepEqual(foreign, [], 'requests for other hosts or files');
      assert.deepEqual(strange, [], 'requests for files the page does not have');
      assert.ok(served.includes('worker.js') && served.includes('halvetor-simd.wasm'),
                `the server saw the page's own files: ${[...new Set(served)].join(' ')}`);
      console.log(`ok - every request was for the page's own files (${served.length} served)`);
    } catch (error) {
      ++failed;
      console.log(`not ok - every request was for the page's own files\n  ${error.message}`);
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
  console.log(failed === 0 ? `all ${cases.length + 1} passed` : `${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
