// How a chosen file is written, as the engine recognises it, and what the page says that it read.
//
// Why it is shaped so:
// - The program reads numbers separated by white space, with full stops, in
//   one-byte text. Exports that spreadsheets and analysers save are
//   recognised, and written plainly, by the core itself (the engine's
//   corvalenRecogniseExport and corvalenPlainBytes, web/engine_main.cpp), so
//   that the page and the Python package read them alike; no separator rule
//   is written here.
// - In the worker, recognise() and plainBytes() place a file's bytes in the
//   engine's memory, call it, and copy out what it made; the engine's
//   numbered codes become names, as run_outcome.js names a run's. Whether
//   reading plainly changes any byte is the engine's own answer too: its
//   plain bytes are the file's own where nothing changes.
// - On the page, notes() says in the user's words what reading plainly
//   does: a pure function of the format, which Node's test runner tests, as
//   it tests the worker's part with a stand-in engine.
//
// The format: {encoding ('utf-8', 'utf-16le', 'utf-16be'), byteOrderMark,
// separator ('whiteSpace', 'comma', 'semicolon'), decimalMark ('point',
// 'comma'), dataLines ('notFound', 'oneWay', 'mixed'), firstDataLine (the
// lines above the first data line), changesBytes}.
'use strict';

const corvalenExportFormat = (() => {
  // The engine's codes, by their numbers (see engine_main.cpp).
  const ENCODINGS = ['utf-8', 'utf-16le', 'utf-16be'];
  const SEPARATORS = ['whiteSpace', 'comma', 'semicolon'];
  const DECIMAL_MARKS = ['point', 'comma'];
  const DATA_LINES = ['notFound', 'oneWay', 'mixed'];

  // The first 128 KiB (the core's kExportSampleBytes), all that recognition
  // looks at: they hold the preview's first lines written plainly, in
  // UTF-16 too.
  const PREVIEW_SOURCE_BYTES = 1 << 17;

  // ---- in the worker ----

  // The format that the engine recognised last, named.
  function formatOf(engine, changesBytes) {
    const named = (names, code) => names[code] || 'unknown';
    return {
      encoding: named(ENCODINGS, engine._corvalenExportEncoding()),
      byteOrderMark: engine._corvalenExportByteOrderMark() === 1,
      separator: named(SEPARATORS, engine._corvalenExportSeparator()),
      decimalMark: named(DECIMAL_MARKS, engine._corvalenExportDecimalMark()),
      dataLines: named(DATA_LINES, engine._corvalenExportDataLines()),
      firstDataLine: engine._corvalenExportFirstDataLine(),
      changesBytes,
    };
  }

  // Places the first `placed` of a file's `bytes` in the engine's memory,
  // at `at`, has the engine recognise the file and calls `work(at)`, then
  // frees them; null when there is no memory for them. Recognition looks
  // at the first PREVIEW_SOURCE_BYTES alone, told the whole file's size.
  function withRecognised(engine, bytes, placed, work) {
    const at = engine._malloc(Math.max(1, placed)) >>> 0;
    if (at === 0) return null;
    try {
      engine.HEAPU8.set(bytes.subarray(0, placed), at);
      engine._corvalenRecogniseExport(at, bytes.length);
      return work(at);
    } finally {
      engine._free(at);
    }
  }

  // The engine's plain bytes of the `length` bytes at `at`, as the format
  // recognised last has them: `same` where nothing changes, otherwise a
  // copy out of the engine's memory (which its next call frees); null
  // when the engine has no memory for them.
  function plainAt(engine, at, length, same) {
    const plain = engine._corvalenPlainBytes(at, length) >>> 0;
    if (plain === 0) return null;
    if (plain === at) return same;
    return engine.HEAPU8.slice(plain, plain + engine._corvalenPlainLength());
  }

  // What the engine finds in a file's `bytes`: {format, preview}, the
  // preview being {bytes, whole}, the plain bytes of the file's first part
  // (null where reading plainly changes nothing), whole when that part is
  // the whole file. Null when the engine has no memory for them.
  function recognise(engine, bytes) {
    const length = Math.min(bytes.length, PREVIEW_SOURCE_BYTES);
    return withRecognised(engine, bytes, length, (at) => {
      const plain = plainAt(engine, at, length, bytes);
      if (plain === null) return null;
      const changesBytes = plain !== bytes;
      return {
        format: formatOf(engine, changesBytes),
        preview: changesBytes ? {bytes: plain, whole: length === bytes.length} : null,
      };
    });
  }

  // The bytes that the program reads for a file's `bytes` read plainly: the
  // same bytes where nothing changes; null when the engine has no memory
  // for them.
  function plainBytes(engine, bytes) {
    return withRecognised(engine, bytes, bytes.length, (at) => plainAt(engine, at, bytes.length, bytes));
  }

  // ---- on the page ----

  const LAYOUT_NOTES = {
    'comma point': 'Commas between the columns are read as spaces.',
    'semicolon point': 'Semicolons between the columns are read as spaces.',
    'semicolon comma': 'Semicolons between the columns are read as spaces, and decimal commas as full stops.',
    'whiteSpace comma': 'Decimal commas are read as full stops.',
  };
  const MIXED_NOTE = 'The lines after the first pair of numbers are not all written one way, ' +
    'so their separators and decimal marks are handed to the program as they are.';

  // What the page reads for a file of `format` read plainly: its sentences,
  // none for a file that the program reads as it is.
  function notes(format) {
    const said = [];
    if (format.encoding === 'utf-16le' || format.encoding === 'utf-16be') {
      said.push(`The file is UTF-16 text (${format.encoding === 'utf-16le' ? 'little' : 'big'}-endian, ` +
        `${format.byteOrderMark ? 'with' : 'without'} a byte-order mark): it is read as plain text.`);
    }
    if (format.dataLines === 'mixed') said.push(MIXED_NOTE);
    else if (format.dataLines === 'oneWay') {
      const layout = LAYOUT_NOTES[`${format.separator} ${format.decimalMark}`];
      if (layout) said.push(layout);
    }
    return said;
  }

  return {recognise, plainBytes, notes, formatOf, PREVIEW_SOURCE_BYTES};
})();

if (typeof module !== 'undefined') module.exports = corvalenExportFormat;
