// Text from the bytes of a coding, for the preview and the UTF-8 save, read
// with the browser's own decoders. Big5's ETEN rows go through big5EtenMap
// (big5_eten_map.js) first, since the browser's big5 decoder reads other
// characters there. IBM 555 has no decoder: the worker turns it into Big5
// first.
'use strict';

const decoderLabels = {'-gb': 'gbk', '-big': 'big5', '-jis': 'euc-jp'};

// A decoder that takes the bytes in pieces: a character cut by the end of
// a piece is read with the next one, and nothing is lost between them.
class CodingDecoder {
  constructor(coding) {
    this.big5 = coding === '-big';
    this.decoder = new TextDecoder(decoderLabels[coding]);
    this.held = null;  // Big5: a lead byte whose second byte has not come
  }

  // The text of the next piece; `last` false keeps a cut character back.
  decode(bytes, last) {
    if (!this.big5) return this.decoder.decode(bytes, {stream: !last});
    if (this.held !== null) {
      const joined = new Uint8Array(bytes.length + 1);
      joined[0] = this.held;
      joined.set(bytes, 1);
      bytes = joined;
      this.held = null;
    }
    let text = '';
    let runStart = 0;
    let i = 0;
    while (i < bytes.length) {
      if (bytes[i] < 0x81) {
        ++i;
        continue;
      }
      if (i + 1 === bytes.length) {
        if (!last) {
          this.held = bytes[i];
          text += this.decoder.decode(bytes.subarray(runStart, i));
          return text;
        }
        break;
      }
      const eten = big5EtenMap.get(bytes[i] << 8 | bytes[i + 1]);
      if (eten !== undefined) {
        text += this.decoder.decode(bytes.subarray(runStart, i)) + eten;
        runStart = i + 2;
      }
      i += 2;
    }
    return text + this.decoder.decode(bytes.subarray(runStart));
  }
}

// The text of the start of a coding's bytes: a character cut by the end is
// left out.
function decodeStart(bytes, coding) {
  return new CodingDecoder(coding).decode(bytes, false);
}
