// The web page's speed: a GB 2312 text converted to Big5 by the page's own
// worker (web/worker.js) run in node on both modules, and in headless
// Chromium through the page, beside the program converting the same file;
// then the sizes of the modules and of the single-file page, gzipped.
// Prints its figures and checks nothing.
//
//   node bench/web_speed.mjs TEXT WEB_BUILD PROGRAM [RUNS]
//
// TEXT is a GB 2312 file (bench/run.sh gives its 64 MiB corpus), WEB_BUILD
// the page's build tree, PROGRAM the native program.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [textPath, webBuild, program, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const webDir = path.resolve(webBuild, 'web');
const text = fs.readFileSync(textPath);
const mib = text.length / 1024 / 1024;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The figures of a conversion in the page's worker: the library's calls
// alone, with the copies into and out of the module's memory, and with
// the file read in pieces besides.
const workerRow = (name, calls, copies, whole) =>
  row(name, median(calls), `  (with the copies ${(1000 * median(copies)).toFixed(1)} ms, ` +
                           `with reading the file ${(1000 * median(whole)).toFixed(1)} ms)`);
const row = (name, seconds, extra = '') =>
  console.log(`${name.padEnd(34)} ${(1000 * seconds).toFixed(1).padStart(8)} ms ` +
              `${(mib / seconds).toFixed(0).padStart(6)} MiB/s${extra}`);

async function inNode() {
  const {workerInNode} = await import('../tests/browser/browser.mjs');
  const table = fs.readFileSync(path.join(webDir, 'data', 'halvetgb.cod'));
  const wordFile = fs.readFileSync(path.join(webDir, 'data', 'halvetgb.wrd'));
  for (const module of ['halvetor.wasm', 'halvetor-simd.wasm']) {
    const worker = workerInNode(webDir);
    await worker.send({type: 'module', bytes: fs.readFileSync(path.join(webDir, module)),
                       vocabulary: fs.readFileSync(path.join(webDir, 'data', 'halvetcn.voc'))},
                      (reply) => reply.type === 'ready' || reply.type === 'broken');
    for (const words of [false, true]) {
      const whole = [];
      const copies = [];
      const calls = [];
      for (let i = 0; i < runs; ++i) {
        const done = await worker.send(
            {type: 'convert', id: i, file: new Blob([text]), from: '-gb', to: '-big', words, table, wordFile},
            (reply) => reply.type === 'done' || reply.type === 'failed');
        if (done.type === 'failed') throw new Error(done.text);
        whole.push(done.seconds);
        copies.push(done.convertSeconds);
        calls.push(done.callSeconds);
      }
      workerRow(`node ${module}, words ${words ? 'on' : 'off'}`, calls, copies, whole);
    }
  }
}

async function inChromium() {
  const {launchBrowser, startServer} = await import('../tests/browser/browser.mjs');
  const server = await startServer(webDir);
  const browser = await launchBrowser();
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'halvetor-bench-')), 'text.gb.txt');
  fs.copyFileSync(textPath, file);
  try {
    for (const module of ['plain', 'simd']) {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${server.address().port}/?module=${module}`);
      await page.waitForFunction(() => document.documentElement.dataset.ready === 'yes');
      await (await page.$('#files')).uploadFile(file);
      await page.$eval('#words', (box) => { box.checked = false; });
      const whole = [];
      const copies = [];
      const calls = [];
      for (let i = 0; i < runs; ++i) {
        const before = await page.evaluate(() => Number(document.documentElement.dataset.runs || 0));
        await page.click('#convert');
        await page.waitForFunction((n) => Number(document.documentElement.dataset.runs || 0) > n,
                                   {timeout: 120000}, before);
        const figures = await page.$eval('#results li', (li) =>
            [li.dataset.seconds, li.dataset.convertSeconds, li.dataset.callSeconds]);
        whole.push(Number(figures[0]));
        copies.push(Number(figures[1]));
        calls.push(Number(figures[2]));
      }
      workerRow(`chromium page, ${module} module, words off`, calls, copies, whole);
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(path.dirname(file), {recursive: true, force: true});
  }
}

function theProgram() {
  const out = path.join(os.tmpdir(), `halvetor-bench-${process.pid}.big`);
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('HALV')));
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const started = process.hrtime.bigint();
    const done = spawnSync(program, ['-gb', textPath, '-big', out], {env, stdio: 'ignore'});
    if (done.status !== 0) throw new Error(`${program} failed`);
    times.push(Number(process.hrtime.bigint() - started) / 1e9);
  }
  fs.rmSync(out, {force: true});
  row('the program, file to file, words off', median(times));
}

function sizes() {
  const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
  for (const file of [path.join(webDir, 'halvetor.wasm'), path.join(webDir, 'halvetor-simd.wasm'),
                      path.resolve(webBuild, 'halvetor.html')]) {
    console.log(`${path.basename(file).padEnd(20)} ${String(fs.statSync(file).size).padStart(8)} bytes, ` +
                `${String(gzipped(file)).padStart(8)} gzipped`);
  }
}

console.log(`${mib.toFixed(1)} MiB of GB 2312 text to Big5, median of ${runs} runs ` +
            '(the library\'s calls alone; the page reads the file in 4 MiB pieces):');
theProgram();
await inNode();
await inChromium();
sizes();
