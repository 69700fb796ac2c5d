// The page's worker: converts files through the library's C interface
// (include/halvetor.h) in the WebAssembly module, a piece at a time, so the
// page stays free while a large file is converted. The page sends it the
// module's bytes and the words' vocabulary once ('module'; every instance
// of the module is handed the vocabulary before it converts), asks which
// files a pair reads ('pair', answered with 'pair'), and then sends one
// message per file ('convert'), with the pair's translation file and word
// file; the worker answers with 'progress' messages and one 'done' or
// 'failed' per file. A result's UTF-8 form is made when the page asks for
// it ('utf8').
'use strict';

// The single-file page puts the map and the decoders in front of this
// file; the served folder has them beside it.
if (typeof CodingDecoder === 'undefined') importScripts('big5_eten_map.js', 'preview.js');

const pieceBytes = 4 << 20;
const previewBytes = 4096;
const errorUnknownPair = -1;

let api = null;

// The module's exports and a few helpers over its memory.
class Library {
  constructor(instance) {
    this.exports = instance.exports;
    if (this.exports._initialize) this.exports._initialize();
    this.buffers = new Map();  // name -> {pointer, size}, kept between files
  }

  bytes(pointer, size) { return new Uint8Array(this.exports.memory.buffer, pointer, size); }

  // Room of at least `size` bytes that stays the worker's (input, output).
  buffer(name, size) {
    let held = this.buffers.get(name);
    if (held === undefined || held.size < size) {
      if (held !== undefined) this.exports.free(held.pointer);
      const pointer = this.exports.malloc(Math.max(size, 1));
      if (pointer === 0) throw new Error('The browser gave the converter no more memory.');
      held = {pointer, size};
      this.buffers.set(name, held);
    }
    return held.pointer;
  }

  // Bytes copied into memory of their own, freed by the caller.
  copy(bytes) {
    const pointer = this.exports.malloc(Math.max(bytes.length, 1));
    if (pointer === 0) throw new Error('The browser gave the converter no more memory.');
    this.bytes(pointer, bytes.length).set(bytes);
    return pointer;
  }

  text(pointer) {
    const memory = new Uint8Array(this.exports.memory.buffer);
    let end = pointer;
    while (memory[end] !== 0) ++end;
    return new TextDecoder().decode(memory.subarray(pointer, end));
  }

  errorText(error) { return this.text(this.exports.halvetor_error_text(error)); }

  // The names of the translation file and word file the pair reads (null
  // where it reads none), or null for a pair the library does not convert.
  pairFiles(from, to) {
    const encoded = new TextEncoder().encode(from + '\0' + to + '\0');
    const words = this.buffer('pair words', encoded.length);
    this.bytes(words, encoded.length).set(encoded);
    const names = this.buffer('pair files', 8);
    const status = this.exports.halvetor_pair_files(words, words + from.length + 1, names, names + 4);
    if (status !== 0) return null;
    const view = new DataView(this.exports.memory.buffer);
    const name = (pointer) => (pointer === 0 ? null : this.text(pointer));
    return {table: name(view.getUint32(names, true)), words: name(view.getUint32(names + 4, true))};
  }

  version() { return this.text(this.exports.halvetor_version()); }
}

// A converter of the library for one input; close() frees it.
class Converter {
  // Opens the pair with the files' bytes (Uint8Array or null). Throws an
  // Error whose `code` is the library's error number.
  constructor(library, from, to, table, words) {
    this.library = library;
    const x = library.exports;
    const fromPointer = library.copy(new TextEncoder().encode(from + '\0'));
    const toPointer = library.copy(new TextEncoder().encode(to + '\0'));
    const handlePointer = library.copy(new Uint8Array(4));  // where the converter is written
    const tablePointer = table ? library.copy(table) : 0;
    const wordsPointer = words ? library.copy(words) : 0;
    const status = x.halvetor_open_tables(handlePointer, fromPointer, toPointer, tablePointer,
                                          table ? table.length : 0, wordsPointer,
                                          words ? words.length : 0);
    this.handle = new DataView(x.memory.buffer).getUint32(handlePointer, true);
    this.calls = 0;  // milliseconds in the library's convert and finish
    for (const pointer of [fromPointer, toPointer, handlePointer, tablePointer, wordsPointer]) {
      x.free(pointer);
    }
    this.check(status);
  }

  // Throws for an error number, with the library's words and particulars.
  check(status) {
    if (status >= 0) return;
    const error = new Error(this.library.errorText(status));
    error.code = status;
    if (this.handle !== 0) {
      const detail = this.library.text(this.library.exports.halvetor_error_detail(this.handle));
      if (detail !== '') error.message += ': ' + detail;
    }
    this.close();
    throw error;
  }

  setWords(on) { this.check(this.library.exports.halvetor_set_words(this.handle, on ? 1 : 0)); }

  // The output of one piece, or of the end when `bytes` is null: a view of
  // the module's memory, good until the next call.
  convert(bytes) {
    const library = this.library;
    const x = library.exports;
    const size = bytes ? bytes.length : 0;
    const room = x.halvetor_output_bound(this.handle, size);
    const input = library.buffer('input', size);
    const output = library.buffer('output', room);
    const written = library.buffer('written', 4);
    if (bytes) library.bytes(input, size).set(bytes);
    const before = performance.now();
    const status = bytes ? x.halvetor_convert(this.handle, input, size, output, room, written)
                         : x.halvetor_finish(this.handle, output, room, written);
    this.calls += performance.now() - before;
    this.check(status);
    const count = new DataView(x.memory.buffer).getUint32(written, true);
    return library.bytes(output, count);
  }

  // The substitutes written so far, and the offset of the 0x1A that ended
  // the input (-1 while none did).
  status() {
    const x = this.library.exports;
    const counts = this.library.buffer('status', 16);
    this.check(x.halvetor_status(this.handle, counts, counts + 8));
    const view = new DataView(x.memory.buffer);
    const endedAt = view.getBigUint64(counts + 8, true);
    return {substitutes: Number(view.getBigUint64(counts, true)),
            endedAt: endedAt === 0xFFFFFFFFFFFFFFFFn ? -1 : Number(endedAt)};
  }

  close() {
    if (this.handle !== 0) this.library.exports.halvetor_close(this.handle);
    this.handle = 0;
  }
}

// The whole of some bytes through a pair that needs no tables.
function convertAll(from, to, bytes) {
  const converter = new Converter(api, from, to, null, null);
  try {
    const out = converter.convert(bytes).slice();
    const end = converter.convert(null);
    const joined = new Uint8Array(out.length + end.length);
    joined.set(out);
    joined.set(end, out.length);
    return joined;
  } finally {
    converter.close();
  }
}

// The text of the start of a coding's bytes; IBM 555 through its Big5 form.
function previewText(bytes, coding) {
  if (coding === '-ibm') return decodeStart(convertAll('-ibm', '-big', bytes), '-big');
  return decodeStart(bytes, coding);
}

// A result's bytes as UTF-8, read as the preview reads them, a piece at a
// time: made when asked for, since it takes longer than the conversion.
async function utf8Blob(blob, coding) {
  const decoder = new CodingDecoder(coding === '-ibm' ? '-big' : coding);
  const encoder = new TextEncoder();
  const out = [];
  const toBig5 = coding === '-ibm' ? new Converter(api, '-ibm', '-big', null, null) : null;
  try {
    for (let offset = 0; offset < blob.size; offset += pieceBytes) {
      let bytes = new Uint8Array(await blob.slice(offset, offset + pieceBytes).arrayBuffer());
      if (toBig5) bytes = toBig5.convert(bytes);
      out.push(encoder.encode(decoder.decode(bytes, false)));
    }
    out.push(encoder.encode(decoder.decode(toBig5 ? toBig5.convert(null) : new Uint8Array(0), true)));
  } finally {
    if (toBig5) toBig5.close();
  }
  return new Blob(out, {type: 'text/plain;charset=utf-8'});
}

async function convertFile(job) {
  const {id, file, from, to, words} = job;
  let converter;
  try {
    converter = new Converter(api, from, to, job.table, job.wordFile);
    converter.setWords(words);
  } catch (error) {
    // A trap in the open is met as one in a piece: the module goes, with
    // the copies of the files it had taken.
    postMessage({type: 'failed', id, unknownPair: error.code === errorUnknownPair,
                 text: failure(error)});
    if (api === null) start();
    return;
  }
  try {
    // Each piece's output goes into a Blob of its own at once, which copies
    // it out of the module's memory; the first bytes are kept for the
    // preview.
    const parts = [];
    const outputStart = new Uint8Array(previewBytes);
    let filled = 0;
    const keep = (bytes) => {
      const take = Math.min(bytes.length, previewBytes - filled);
      outputStart.set(bytes.subarray(0, take), filled);
      filled += take;
      parts.push(new Blob([bytes]));
    };
    let inputStart = null;
    // The time of the whole (the file read in pieces and converted), of
    // the conversion with its copies into and out of the module, and of
    // the library's calls alone.
    const started = performance.now();
    let converting = 0;
    // The next piece is read while this one is converted.
    const read = (offset) => file.slice(offset, offset + pieceBytes).arrayBuffer();
    let next = read(0);
    for (let offset = 0; offset < file.size; offset += pieceBytes) {
      const piece = new Uint8Array(await next);
      if (offset + pieceBytes < file.size) next = read(offset + pieceBytes);
      if (inputStart === null) inputStart = piece.slice(0, previewBytes);
      const before = performance.now();
      keep(converter.convert(piece));
      converting += performance.now() - before;
      postMessage({type: 'progress', id, done: Math.min(offset + pieceBytes, file.size),
                   total: file.size});
    }
    keep(converter.convert(null));
    const seconds = (performance.now() - started) / 1000;
    const {substitutes, endedAt} = converter.status();
    postMessage({
      type: 'done', id, substitutes, endedAt, size: file.size, seconds,
      convertSeconds: converting / 1000, callSeconds: converter.calls / 1000,
      output: new Blob(parts, {type: 'application/octet-stream'}),
      previewInput: previewText(inputStart || new Uint8Array(0), from),
      previewOutput: previewText(outputStart.subarray(0, filled), to),
    });
  } catch (error) {
    postMessage({type: 'failed', id, text: failure(error)});
  } finally {
    if (api !== null) converter.close();
  }
  if (api === null) start();
}

// The words for an error. The module is built without exceptions: where an
// allocation fails it stops with a trap (a WebAssembly.RuntimeError), which
// leaves its memory as it stood (what the call had taken never goes back),
// so it is dropped here, and its caller starts a new instance (start())
// once it is done with the old one.
function failure(error) {
  if (!(error instanceof WebAssembly.RuntimeError)) return error.message;
  api = null;
  return 'the converter stopped (' + error.message + '), most likely out of memory, and was ' +
         'started again';
}

let compiled = null;
let vocabulary = null;

function start() {
  api = new Library(new WebAssembly.Instance(compiled, {}));
  // The module's own copy, for as long as the instance lives.
  if (vocabulary !== null) api.exports.halvetor_web_vocabulary(api.copy(vocabulary), vocabulary.length);
}

// Files are converted one after another, in the order they came.
let queue = Promise.resolve();

onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'module') {
    try {
      compiled = await WebAssembly.compile(message.bytes);
      vocabulary = message.vocabulary;
      start();
      postMessage({type: 'ready', version: api.version()});
    } catch (error) {
      postMessage({type: 'broken', text: error.message});
    }
  } else if (message.type === 'pair') {
    let files;
    try {
      files = api.pairFiles(message.from, message.to);
    } catch (error) {
      // Asked again of a new instance, where there is room.
      failure(error);
      start();
      files = api.pairFiles(message.from, message.to);
    }
    postMessage({type: 'pair', from: message.from, to: message.to, known: files !== null,
                 files});
  } else if (message.type === 'convert') {
    queue = queue.then(() => convertFile(message));
  } else if (message.type === 'utf8') {
    queue = queue.then(async () => {
      try {
        postMessage({type: 'utf8', id: message.id, blob: await utf8Blob(message.blob, message.coding)});
      } catch (error) {
        postMessage({type: 'utf8', id: message.id, text: failure(error)});
      }
      if (api === null) start();
    });
  }
};
