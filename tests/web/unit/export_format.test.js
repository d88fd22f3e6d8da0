// How the worker has the engine recognise a file and write it plainly, with the engine's codes named; and the notes that say what the page read.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const exportFormat = require('../../../web/export_format.js');

const bytes = (text) => new TextEncoder().encode(text);
const decode = (data) => new TextDecoder().decode(data);

// A stand-in for the module, with its exports: a format's codes to report
// and, where `changes`, plain bytes that have the commas as spaces. It
// keeps what it was asked.
function engine({codes = [0, 0, 0, 0, 1, 0], changes = false, room = 1 << 20, plainMemory = true} = {}) {
  const heap = new Uint8Array(room);
  let next = 8;
  const calls = {recognised: [], plain: [], freed: [], live: new Set()};
  const malloc = (size) => {
    if (next + size > heap.length) return 0;
    const at = next;
    next += size;
    calls.live.add(at);
    return at;
  };
  let plainLength = 0;
  const [encoding, mark, separator, decimalMark, dataLines, firstDataLine] = codes;
  return {
    calls,
    HEAPU8: heap,
    _malloc: malloc,
    _free: (at) => {
      calls.freed.push(at);
      calls.live.delete(at);
    },
    _corvalenRecogniseExport: (at, size) => calls.recognised.push([at, size]),
    _corvalenExportEncoding: () => encoding,
    _corvalenExportByteOrderMark: () => mark,
    _corvalenExportSeparator: () => separator,
    _corvalenExportDecimalMark: () => decimalMark,
    _corvalenExportDataLines: () => dataLines,
    _corvalenExportFirstDataLine: () => firstDataLine,
    _corvalenPlainBytes: (at, size) => {
      calls.plain.push([at, size]);
      if (!changes) return at;
      const out = plainMemory ? malloc(size) : 0;
      if (out === 0) return 0;
      for (let i = 0; i < size; i++) heap[out + i] = heap[at + i] === 44 ? 32 : heap[at + i];
      plainLength = size;
      return out;
    },
    _corvalenPlainLength: () => plainLength,
  };
}

test('the engine\'s codes become names', () => {
  const cases = [
    [[0, 0, 0, 0, 0, 0], {encoding: 'utf-8', byteOrderMark: false, separator: 'whiteSpace', decimalMark: 'point',
      dataLines: 'notFound', firstDataLine: 0}],
    [[1, 1, 1, 0, 1, 3], {encoding: 'utf-16le', byteOrderMark: true, separator: 'comma', decimalMark: 'point',
      dataLines: 'oneWay', firstDataLine: 3}],
    [[2, 0, 2, 1, 1, 4294967296], {encoding: 'utf-16be', byteOrderMark: false, separator: 'semicolon',
      decimalMark: 'comma', dataLines: 'oneWay', firstDataLine: 4294967296}],
    [[0, 1, 0, 1, 2, 7], {encoding: 'utf-8', byteOrderMark: true, separator: 'whiteSpace', decimalMark: 'comma',
      dataLines: 'mixed', firstDataLine: 7}],
    // A code that this page does not know is named so, never taken for another.
    [[5, 0, 3, 2, 3, 0], {encoding: 'unknown', byteOrderMark: false, separator: 'unknown', decimalMark: 'unknown',
      dataLines: 'unknown', firstDataLine: 0}],
  ];
  for (const [codes, named] of cases) {
    assert.deepEqual(exportFormat.formatOf(engine({codes}), true), {...named, changesBytes: true}, String(codes));
  }
});

test('a file is recognised whole, and the preview made of its first part, through the engine', () => {
  const file = bytes('Hz,EU\n1.5,2\n3,4\n');
  const comma = engine({codes: [0, 0, 1, 0, 1, 1], changes: true});
  const found = exportFormat.recognise(comma, file);
  assert.equal(found.format.separator, 'comma');
  assert.equal(found.format.changesBytes, true);
  assert.equal(decode(found.preview.bytes), 'Hz EU\n1.5 2\n3 4\n');
  assert.equal(found.preview.whole, true);
  const [[at, size]] = comma.calls.recognised;
  assert.equal(size, file.length);
  assert.deepEqual(comma.calls.plain, [[at, file.length]]);
  // The file's bytes in the engine's memory are freed; the preview is the worker's own copy.
  assert.deepEqual(comma.calls.freed, [at]);
  assert.notEqual(found.preview.bytes.buffer, comma.HEAPU8.buffer);

  // A large file: recognised whole, the preview from its first 128 KiB.
  const large = new Uint8Array(300000).fill(49);
  const big = engine({changes: true});
  const preview = exportFormat.recognise(big, large).preview;
  assert.equal(big.calls.recognised[0][1], 300000);
  assert.equal(big.calls.plain[0][1], exportFormat.PREVIEW_SOURCE_BYTES);
  assert.equal(preview.bytes.length, exportFormat.PREVIEW_SOURCE_BYTES);
  assert.equal(preview.whole, false);

  // Where the engine hands back the file's own bytes, nothing changes and there is no preview of its own.
  const plain = exportFormat.recognise(engine(), bytes('1 2\n'));
  assert.equal(plain.format.changesBytes, false);
  assert.equal(plain.preview, null);
});

test('the plain bytes of a whole file are the engine\'s; without memory for them there are none', () => {
  const file = bytes('Hz,EU\n1.5,2\n');
  const comma = engine({codes: [0, 0, 1, 0, 1, 1], changes: true});
  assert.equal(decode(exportFormat.plainBytes(comma, file)), 'Hz EU\n1.5 2\n');
  assert.deepEqual(comma.calls.plain, [[comma.calls.recognised[0][0], file.length]]);
  // Unchanged, the file's own bytes, not a copy.
  assert.equal(exportFormat.plainBytes(engine(), file), file);
  // No memory for the file, or for its plain bytes: null, and nothing of the file's left in the engine's memory.
  const small = engine({room: 8});
  assert.equal(exportFormat.plainBytes(small, file), null);
  assert.equal(exportFormat.recognise(small, file), null);
  assert.deepEqual(small.calls.recognised, []);
  const full = engine({changes: true, plainMemory: false});
  assert.equal(exportFormat.plainBytes(full, file), null);
  assert.equal(exportFormat.recognise(full, file), null);
  assert.equal(full.calls.live.size, 0);
  // An empty file is placed too, in a byte of memory.
  assert.equal(exportFormat.plainBytes(engine(), new Uint8Array(0)).length, 0);
});

test('the notes say what the page reads, one sentence for each thing it changes', () => {
  const format = (changes) => ({
    encoding: 'utf-8', byteOrderMark: false, separator: 'whiteSpace', decimalMark: 'point', dataLines: 'oneWay',
    firstDataLine: 1, changesBytes: true, ...changes,
  });
  const utf16 = (order, mark) =>
    `The file is UTF-16 text (${order}-endian, ${mark} a byte-order mark): it is read as plain text.`;
  const mixed = 'The lines after the first pair of numbers are not all written one way, ' +
    'so their separators and decimal marks are handed to the program as they are.';
  const cases = [
    [{changesBytes: false}, []],
    [{dataLines: 'notFound', changesBytes: false}, []],
    [{separator: 'comma'}, ['Commas between the columns are read as spaces.']],
    [{separator: 'semicolon'}, ['Semicolons between the columns are read as spaces.']],
    [{separator: 'semicolon', decimalMark: 'comma'},
      ['Semicolons between the columns are read as spaces, and decimal commas as full stops.']],
    [{decimalMark: 'comma'}, ['Decimal commas are read as full stops.']],
    [{encoding: 'utf-16le', byteOrderMark: true}, [utf16('little', 'with')]],
    [{encoding: 'utf-16be', dataLines: 'notFound'}, [utf16('big', 'without')]],
    [{encoding: 'utf-16le', byteOrderMark: true, decimalMark: 'comma'},
      [utf16('little', 'with'), 'Decimal commas are read as full stops.']],
    [{encoding: 'utf-16be', separator: 'semicolon', decimalMark: 'comma'},
      [utf16('big', 'without'), 'Semicolons between the columns are read as spaces, and decimal commas as full stops.']],
    [{dataLines: 'mixed', changesBytes: false}, [mixed]],
    [{encoding: 'utf-16le', dataLines: 'mixed'}, [utf16('little', 'without'), mixed]],
    // A UTF-8 byte-order mark is read by the program itself.
    [{byteOrderMark: true, separator: 'comma'}, ['Commas between the columns are read as spaces.']],
  ];
  for (const [changes, notes] of cases) {
    assert.deepEqual(exportFormat.notes(format(changes)), notes, JSON.stringify(changes));
  }
});
