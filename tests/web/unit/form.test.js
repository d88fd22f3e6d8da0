// The form's checks of the fields that the console would misread, and the names, notes and preview it makes.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const form = require('../../../web/form.js');

const bytes = (text) => new TextEncoder().encode(text);

// A format as the worker names the engine's (export_format.js): a plain file unless changed.
const format = (changes = {}) => ({
  encoding: 'utf-8', byteOrderMark: false, separator: 'whiteSpace', decimalMark: 'point', dataLines: 'oneWay',
  firstDataLine: 0, changesBytes: false, ...changes,
});
const COMMAS = format({separator: 'comma', changesBytes: true});
// A file chosen, with what the engine found in it.
const chosen = (name, text, found = format(), preview = null) => form.chosenFile(name, bytes(text), found, preview);

test('each field takes what the console reads whole, and nothing else', () => {
  const fine = [
    [form.headerLinesProblem, ['0', '3', ' 3 ', '+2', '-1', '4294967299']],
    [form.formatProblem, ['1', '2']],
    [form.resolutionProblem, ['10', '0.5', '.5', '5.', '-10', '1e1', '1E+1', '2.5e-3', '1e']],
    [form.outputNameProblem, ['bands.txt', ' bands.txt ', './bands_20.txt', 'missing/bands.txt', 'bandes_été.txt']],
  ];
  const refused = [
    [form.headerLinesProblem, ['', '1.5', 'three', '3 4', '0x10'], 'A whole number, such as 0 or 3.'],
    [form.formatProblem, [''], 'Choose Peak or RMS.'],
    [form.resolutionProblem, ['', '10 Hz', '0,5', 'inf', 'NaN', '.', 'e5', '1e5.5'],
      'A number in Hz, such as 10 or 0.5, with a full stop as the decimal point and no unit.'],
    [form.outputNameProblem, ['my bands.txt', 'a\tb'],
      'One word, without spaces: the console reads a name only up to the first space.'],
    [form.outputNameProblem, ['', '   '], 'A name for the output file.'],
  ];
  for (const [check, values] of fine) {
    for (const value of values) assert.equal(check(value), '', `${check.name}(${JSON.stringify(value)})`);
  }
  for (const [check, values, message] of refused) {
    for (const value of values) assert.equal(check(value), message, `${check.name}(${JSON.stringify(value)})`);
  }
  assert.equal(form.fileProblem(null), 'Choose a spectrum file, or drop one on the page.');
  assert.equal(form.fileProblem(chosen('a.txt', '1 2\n')), '');
});

test('a file is read under a one-word name, and the output named after it and the resolution', () => {
  assert.equal(form.engineName('my spectrum.txt'), 'my_spectrum.txt');
  assert.equal(form.engineName(' two  spaces\tand tab.txt'), 'two_spaces_and_tab.txt');
  const plainFile = chosen('machine_spectrum.txt', 'Hz EU\n10 1\n');
  const csv = chosen('spectrum.csv', 'Hz,EU\n10,1\n20,2\n', COMMAS);
  const cases = [
    [plainFile, '10', false, 'machine_spectrum_10hz.txt'],
    [plainFile, '0.05', false, 'machine_spectrum_0.05hz.txt'],
    [chosen('my spectrum.dat', '1 2\n'), '5', false, 'my_spectrum_5hz.dat'],
    [chosen('spectrum', '1 2\n'), '5', false, 'spectrum_5hz.txt'],
    [chosen('.hidden', '1 2\n'), '5', false, '.hidden_5hz.txt'],
    // An export read as plain numbers is no export any more; handed over as it is, it keeps its kind.
    [csv, '10', true, 'spectrum_10hz.txt'],
    [csv, '10', false, 'spectrum_10hz.csv'],
    [plainFile, '10 Hz', false, null],
  ];
  for (const [file, resolution, plainly, expected] of cases) {
    assert.equal(form.proposedOutputName(file, resolution, plainly), expected, `${file.name} at ${resolution}`);
  }
});

test('an export is handed over as plain numbers only when it is one and the choice is ticked', () => {
  const preview = {bytes: bytes('Hz,EU\n10.5 1\n'), whole: false};
  const csv = chosen('spectrum.csv', 'Hz,EU\n10.5,1\n20,2\n', COMMAS, preview);
  const plainFile = chosen('plain.txt', 'Hz EU\n10 1\n');
  // Mixed data lines change nothing, so there is nothing to read plainly.
  const mixed = chosen('mixed.txt', '1 2\n1,5 2\n', format({dataLines: 'mixed'}));
  assert.equal(form.readsPlainly(csv, true), true);
  assert.equal(form.readsPlainly(csv, false), false);
  assert.equal(form.readsPlainly(plainFile, true), false);
  assert.equal(form.readsPlainly(mixed, true), false);
  assert.equal(form.readsPlainly(null, true), false);
  // The preview shows the engine's plain bytes when they are read, the file's own otherwise.
  assert.equal(form.previewBytes(csv, true), preview);
  assert.deepEqual(form.previewBytes(csv, false), {bytes: csv.bytes, whole: true});
  assert.deepEqual(form.previewBytes(plainFile, false), {bytes: plainFile.bytes, whole: true});
});

test('the note says what the program is handed', () => {
  assert.deepEqual(form.fileNote(chosen('a.txt', '1 2\n'), false), {text: 'a.txt: 4 bytes.', notice: false});
  assert.deepEqual(form.fileNote(chosen('a.txt', '1 2\n'.repeat(500)), false),
    {text: 'a.txt: 2,000 bytes.', notice: false});
  const spaced = form.fileNote(chosen('my file.csv', '1,2\n', COMMAS), true);
  assert.deepEqual(spaced, {
    text: '“my file.csv” holds spaces, and the program reads a name only up to the first one, so it reads the file ' +
      'under the name my_file.csv. Commas between the columns are read as spaces.',
    notice: true,
  });
  assert.deepEqual(form.fileNote(chosen('b.csv', '1,2\n', COMMAS), false),
    {text: 'The file is handed to the program as it is.', notice: true});
  // UTF-16 whose data lines are mixed: decoded when read plainly, and its lines handed on as they are.
  const utf16 = format({encoding: 'utf-16le', byteOrderMark: true, dataLines: 'mixed', changesBytes: true});
  const mixedNote = /not all written one way, so their separators and decimal marks are handed to the program as they are/;
  const plainly = form.fileNote(chosen('u.txt', '', utf16), true);
  assert.match(plainly.text, /^The file is UTF-16 text \(little-endian, with a byte-order mark\): it is read as plain text\. /);
  assert.match(plainly.text, mixedNote);
  assert.deepEqual(form.fileNote(chosen('u.txt', '', utf16), false),
    {text: 'The file is handed to the program as it is.', notice: true});
  // Mixed UTF-8 changes nothing either way, and the note says why.
  const mixed = form.fileNote(chosen('m.txt', '1 2\n1,5;2\n', format({dataLines: 'mixed'})), false);
  assert.equal(mixed.notice, true);
  assert.match(mixed.text, mixedNote);
});

test('the preview shows the first lines as the program reads them, the header lines greyed', () => {
  assert.equal(form.skippedLines(' 2 '), 2);
  assert.equal(form.skippedLines('two'), 0);
  const long = 'y'.repeat(200);
  const lines = form.previewLines(bytes(`Survey\r\nHz EU\r\n${long}\r\n10 1\r\n`), 2);
  assert.deepEqual(lines, [
    {text: 'Survey', skipped: true},
    {text: 'Hz EU', skipped: true},
    {text: 'y'.repeat(160) + ' …', skipped: false},
    {text: '10 1', skipped: false},
  ]);
  const many = form.previewLines(bytes('1 1\n'.repeat(40)), 0);
  assert.equal(many.length, 12);
  // A last line without its line feed is shown as it is.
  assert.deepEqual(form.previewLines(bytes('1 1\n2 2'), 0).map((line) => line.text), ['1 1', '2 2']);
  // Of the first part of a file, the last line, which may go on beyond it, is left out, unless it is the only one.
  assert.deepEqual(form.previewLines(bytes('1 1\n2 2\n'), 0, false).map((line) => line.text), ['1 1', '2 2']);
  assert.deepEqual(form.previewLines(bytes('1 1\n2 2'), 0, false).map((line) => line.text), ['1 1']);
  assert.deepEqual(form.previewLines(bytes('1 1 2 2'), 0, false).map((line) => line.text), ['1 1 2 2']);
  const longLines = form.previewLines(bytes(('z'.repeat(40000) + '\n').repeat(3)), 0);
  assert.deepEqual(longLines.map((line) => line.text.length), [162]);
});

test('the answers go to the program one a line, in the console\'s order', () => {
  const sent = {fileName: 'in.txt', headerLines: '3', format: '1', resolution: '10', outputName: 'out.txt'};
  assert.equal(form.answers(sent), 'in.txt\n3\n1\n10\nout.txt\n');
});
