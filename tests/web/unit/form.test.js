// The form's own rules, the answers it sends the engine, the messages beside its fields in the core's words, and the note and preview of a chosen file.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const form = require('../../../web/form.js');
const {kindNames} = require('./core.js');

const kinds = kindNames();
const bytes = (text) => new TextEncoder().encode(text);

// A format as the engine names it (web/report_json.h): a plain file unless changed.
const format = (changes = {}) => ({
  encoding: 'utf8', byteOrderMark: false, separator: 'whiteSpace', decimalMark: 'point', dataLines: 'oneWay',
  firstDataLine: 0, ...changes,
});
// A file chosen (a stand-in for a File), with what the engine found in it.
function chosen(name, size, found = format(), changesBytes = false, preview = {bytes: bytes(''), whole: true}) {
  const file = form.chosenFile({name, size});
  file.recognised = {format: found, changesBytes, failed: false, preview};
  return file;
}

test('the engine reads an export as plain numbers only when it is one and the choice is ticked', () => {
  const plain = chosen('a.txt', 10);
  const commas = chosen('a.csv', 10, format({separator: 'comma'}), true);
  const waiting = form.chosenFile({name: 'b.csv', size: 10});
  const cases = [[plain, true, 'program'], [commas, true, 'recognised'], [commas, false, 'program'],
    [waiting, true, 'program'], [null, true, 'program']];
  for (const [file, ticked, readAs] of cases) {
    assert.equal(form.readAs(file, ticked), readAs);
    assert.ok(kinds.ReadAs.includes(readAs));
  }
});

test('the answers go to the engine as the fields hold them, with the file\'s own name', () => {
  const values = {headerLines: ' 3 ', format: '1', resolution: '1e1', outputName: 'my bands.txt'};
  assert.deepEqual(form.answers(values, chosen('my spectrum.csv', 10, format({separator: 'comma'}), true), true),
    {headerLines: ' 3 ', resolution: '1e1', amplitude: '1', readAs: 'recognised', inputName: 'my spectrum.csv'});
  assert.equal(form.answers(values, null, true).inputName, '');
});

test('a field\'s message is the engine\'s, in the core\'s words, the first for each field', () => {
  const problems = [
    {problem: 'headerLinesNotWhole', field: 'headerLines', words: 'the header lines to skip must be a whole number'},
    {problem: 'resolutionNotAboveZero', field: 'resolution', words: 'the resolution must be above 0 Hz'},
    {problem: 'resolutionNotFinite', field: 'resolution', words: 'a second one'},
  ];
  for (const {problem, field} of problems) {
    assert.ok(kinds.RequestProblem.includes(problem) && kinds.RequestField.includes(field), problem);
  }
  assert.deepEqual(form.problemsByField(problems), {
    headerLines: 'The header lines to skip must be a whole number.',
    resolution: 'The resolution must be above 0 Hz.',
  });
  assert.deepEqual(form.problemsByField([]), {});
});

test('the form\'s own rules: a file that can be read, a format, an output name that a download can have', () => {
  assert.equal(form.fileProblem(null), 'Choose a spectrum file, or drop one on the page.');
  assert.equal(form.fileProblem(form.chosenFile({name: 'a.txt', size: 1})), '');
  const unreadable = chosen('a.txt', 1);
  unreadable.recognised.failed = true;
  assert.equal(form.fileProblem(unreadable), 'a.txt cannot be read.');
  unreadable.recognised.failed = 'the page\'s worker stopped';
  assert.equal(form.fileProblem(unreadable), 'a.txt cannot be read: the page\'s worker stopped.');
  assert.equal(form.formatProblem(''), 'Choose Peak or RMS.');
  assert.equal(form.formatProblem('2'), '');
  for (const name of ['', '  ', 'out/', 'C:\\out\\']) assert.equal(form.outputNameProblem(name), 'A name for the output file.', name);
  for (const name of ['out.txt', 'my bands.txt', './bands.txt', 'x']) assert.equal(form.outputNameProblem(name), '', name);
});

test('the note says what the program is handed', () => {
  assert.deepEqual(form.fileNote(chosen('plain.txt', 1234), true), {text: 'plain.txt: 1,234 bytes.', notice: false});
  const commas = chosen('a.csv', 10, format({separator: 'comma'}), true);
  assert.deepEqual(form.fileNote(commas, true), {text: 'Commas between the columns are read as spaces.', notice: true});
  assert.deepEqual(form.fileNote(commas, false), {text: 'The file is handed to the program as it is.', notice: true});
  // Lines written in different ways change nothing, and the note says why.
  const mixed = form.fileNote(chosen('m.txt', 10, format({dataLines: 'mixed'})), false);
  assert.equal(mixed.notice, true);
  assert.match(mixed.text, /not all written one way/);
});

test('the preview shows the first lines as the program reads them, the header lines greyed', () => {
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
