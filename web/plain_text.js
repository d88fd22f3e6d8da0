// Recognises the exports that spreadsheets and analysers save (commas or semicolons between the columns, UTF-16 text) and reads them as the plain numbers the program reads.
//
// Why it is shaped so:
// - The program reads numbers separated by white space, with full stops as
//   decimal points, in one-byte text, and that stays so. The page sees the
//   file's bytes first, so it hands the program the same numbers written
//   plainly, and says what it changed.
// - An export is told by its data lines, never by its header: a header line
//   "Frequency (Hz), Magnitude" above space-separated numbers is a plain
//   file, and stays untouched. The data lines are the lines from the first
//   one that holds a pair of numbers in any of the three ways; every one of
//   them (up to SAMPLE_LINES) must be written the same way.
// - Every change keeps the lines where they are: a separator becomes a space
//   and a decimal comma a full stop, one byte for one, and the lines above
//   the data stay as they are. So the program's line numbers are the lines
//   of the file the user has.
// - UTF-16 is told by its byte-order mark, or without one by the zero bytes
//   that ASCII text has in every other place; it is decoded and handed on as
//   UTF-8, whose digits and separators are the one-byte ones the program
//   reads.
'use strict';

const corvalenPlainText = (() => {
  // A number as the program reads it, and with a decimal comma instead.
  const NUMBER = '[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?';
  const COMMA_NUMBER = '[+-]?(?:[0-9]+,?[0-9]*|,[0-9]+)(?:[eE][+-]?[0-9]+)?';
  const BLANK = '[ \\t]*';
  const LAYOUTS = {
    plain: new RegExp(`^${BLANK}${NUMBER}[ \\t]+${NUMBER}(?:[ \\t]|$)`),
    comma: new RegExp(`^${BLANK}${NUMBER}${BLANK},${BLANK}${NUMBER}${BLANK},?${BLANK}$`),
    semicolon: new RegExp(`^${BLANK}${COMMA_NUMBER}${BLANK};${BLANK}${COMMA_NUMBER}${BLANK};?${BLANK}$`),
  };
  const SAMPLE_BYTES = 1 << 16;
  const SAMPLE_LINES = 50;

  const NOTES = {
    comma: 'Commas between the columns are read as spaces.',
    semicolon: 'Semicolons between the columns are read as spaces, and decimal commas as full stops.',
  };

  function lineOf(text) {
    return text.replace(/\r$/, '');
  }

  // 'utf-16le', 'utf-16be' or null, and whether a byte-order mark says so.
  function encodingOf(bytes) {
    if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return {encoding: 'utf-16le', mark: true};
    if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return {encoding: 'utf-16be', mark: true};
    const pairs = Math.min(bytes.length, 4096) >> 1;
    let zeroSecond = 0;
    let zeroFirst = 0;
    for (let i = 0; i < pairs; i++) {
      const first = bytes[2 * i];
      const second = bytes[2 * i + 1];
      if (first !== 0 && second === 0) zeroSecond++;
      else if (first === 0 && second !== 0) zeroFirst++;
    }
    // Text whose every character is outside ASCII has no zero bytes, but a
    // spectrum's digits and separators are ASCII.
    if (pairs >= 2 && zeroSecond >= pairs / 2 && zeroFirst === 0) return {encoding: 'utf-16le', mark: false};
    if (pairs >= 2 && zeroFirst >= pairs / 2 && zeroSecond === 0) return {encoding: 'utf-16be', mark: false};
    return {encoding: null, mark: false};
  }

  // The layout of the data lines of `text` ('plain', 'comma', 'semicolon' or
  // null when they are none of these or mixed), and the index of the first
  // data line. `complete`: whether the text is the whole file, so that its
  // last line is whole.
  function layoutOf(text, complete) {
    const lines = text.split('\n');
    if (!complete) lines.pop();
    const isData = (line) => LAYOUTS.plain.test(line) || LAYOUTS.comma.test(line) || LAYOUTS.semicolon.test(line);
    const first = lines.findIndex((line) => isData(lineOf(line)));
    if (first < 0) return {layout: null, firstDataLine: 0};
    const sample = lines.slice(first, first + SAMPLE_LINES).map(lineOf).filter((line) => line.trim() !== '');
    for (const layout of ['plain', 'comma', 'semicolon']) {
      if (sample.every((line) => LAYOUTS[layout].test(line))) return {layout, firstDataLine: first};
    }
    return {layout: null, firstDataLine: first};
  }

  function decoderFor(encoding) {
    return new TextDecoder(encoding || 'utf-8');
  }

  // What the file is: {encoding, mark, separator ('comma', 'semicolon' or
  // null), firstDataLine, notes (what reading it plainly changes; empty for
  // a plain file)}.
  function recognise(bytes) {
    const {encoding, mark} = encodingOf(bytes);
    const sampleLength = encoding ? Math.min(bytes.length, 2 * SAMPLE_BYTES) & ~1 : Math.min(bytes.length, SAMPLE_BYTES);
    const complete = sampleLength === bytes.length;
    const text = decoderFor(encoding).decode(bytes.subarray(0, sampleLength));
    const {layout, firstDataLine} = layoutOf(text, complete);
    const separator = layout === 'comma' || layout === 'semicolon' ? layout : null;
    const notes = [];
    if (encoding) {
      notes.push(`The file is UTF-16 text (${encoding === 'utf-16le' ? 'little' : 'big'}-endian, ` +
        `${mark ? 'with' : 'without'} a byte-order mark): it is read as plain text.`);
    }
    if (separator) notes.push(NOTES[separator]);
    return {encoding, mark, separator, firstDataLine, notes};
  }

  // The bytes the program reads for a file recognised as `found`: the same
  // bytes for a plain file.
  function plainBytes(bytes, found) {
    if (!found.encoding && !found.separator) return bytes;
    const plain = found.encoding ? new TextEncoder().encode(decoderFor(found.encoding).decode(bytes)) : bytes.slice();
    if (!found.separator) return plain;
    let at = 0;
    for (let line = 0; line < found.firstDataLine && at < plain.length; at++) {
      if (plain[at] === 10) line++;
    }
    const comma = 44;
    const semicolon = 59;
    const space = 32;
    const fullStop = 46;
    if (found.separator === 'comma') {
      for (; at < plain.length; at++) if (plain[at] === comma) plain[at] = space;
    } else {
      for (; at < plain.length; at++) {
        if (plain[at] === semicolon) plain[at] = space;
        else if (plain[at] === comma) plain[at] = fullStop;
      }
    }
    return plain;
  }

  return {recognise, plainBytes, isPlainPair: (line) => LAYOUTS.plain.test(lineOf(line))};
})();

if (typeof module !== 'undefined') module.exports = corvalenPlainText;
