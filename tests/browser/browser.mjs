// What the page's tests and its benchmark share: a server of the page's
// built folder on the loopback address, Debian's chromium, headless,
// started so that it makes no request of its own, and the page's worker
// run in node.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import vm from 'node:vm';

import puppeteer from 'puppeteer-core';

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
               '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm'};

// Serves the files of webDir on 127.0.0.1 at a free port; each request's
// path (without its leading slash) is given to onRequest.
export function startServer(webDir, onRequest = () => {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(webDir, name);
    onRequest(name);
    if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                             'Cache-Control': 'no-store'});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  if (process.env.HALVETOR_CHROMIUM) return process.env.HALVETOR_CHROMIUM;
  // The program itself; Debian's wrapper script only adds settings before it.
  for (const candidate of ['/usr/lib/chromium/chromium', '/usr/bin/chromium']) {
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium: install Debian\'s chromium or set HALVETOR_CHROMIUM');
}

export function launchBrowser() {
  const root = process.getuid && process.getuid() === 0;
  return puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      // Chromium's sandbox cannot start as root.
      ...(root ? ['--no-sandbox'] : []),
      // No traffic of the browser's own, and no host but this one.
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--disable-extensions', '--disable-domain-reliability',
      '--disable-client-side-phishing-detection', '--disable-breakpad', '--no-first-run',
      '--no-default-browser-check', '--metrics-recording-only', '--no-pings',
      '--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
      '--lang=en-US',
    ],
  });
}

// The worker's script (web/worker.js) run in this process as a browser
// runs it: in a context of its own, whose importScripts reads the page's
// files; send(message, until) gives it a message and resolves with the
// first answer that `until` accepts. `globals` may stand in for the
// context's WebAssembly.
export function workerInNode(webDir, globals = {}) {
  let answer = null;
  const context = vm.createContext({
    TextDecoder, TextEncoder, WebAssembly, Blob, console, performance,
    postMessage: (message) => { if (answer) answer(message); },
    onmessage: null,
    ...globals,
  });
  context.importScripts = (...names) => {
    for (const name of names) vm.runInContext(fs.readFileSync(path.join(webDir, name), 'utf8'), context);
  };
  vm.runInContext(fs.readFileSync(path.join(webDir, 'worker.js'), 'utf8'), context);
  const send = (message, until) => new Promise((resolve) => {
    answer = (reply) => { if (until(reply)) resolve(reply); };
    context.onmessage({data: message});
  });
  return {send};
}
