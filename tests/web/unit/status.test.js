// The status sentence for each way a run ends, told from the outcome as data.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const status = require('../../../web/status.js');

const text = (...lines) => new TextEncoder().encode(lines.map((line) => line + '\n').join(''));

// What the engine found in a file (export_format.js): no data line, unless changed.
const found = (changes = {}) => ({
  encoding: 'utf-8', byteOrderMark: false, separator: 'whiteSpace', decimalMark: 'point', dataLines: 'notFound',
  firstDataLine: 0, changesBytes: false, ...changes,
});

function sent(changes = {}) {
  return {
    fileName: 'spectrum.txt', headerLines: '0', format: '2', resolution: '10', outputName: 'bands.txt',
    bytes: text('100 1', '200 2'), plainly: false, found: found(), ...changes,
  };
}

function outcome(changes = {}) {
  return {
    end: 'converted', failureWords: '', points: 40, records: 12, lastBand: 12, warnings: [], recordsAt: 250,
    limits: {maxPoints: 199999, topSummedHz: 10000, gridTopHz: 12000}, ...changes,
  };
}

test('a run that converted says how many records went where', () => {
  const cases = [
    [outcome(), 'Converted: 12 band records in bands.txt.', 'done'],
    [outcome({points: 1, records: 1}), 'Converted: 1 band record in bands.txt.', 'done'],
    [outcome({records: 12345}), 'Converted: 12,345 band records in bands.txt.', 'done'],
    [outcome({warnings: [{kind: 'frequenciesFall', line: 4}]}),
      'Converted: 12 band records in bands.txt. The program warns that frequencies fall at line 4; ' +
      'some bands may be left out.', 'notice'],
  ];
  for (const [ran, expected, kind] of cases) {
    assert.deepEqual(status.ofOutcome(ran, sent()), {text: expected, kind});
  }
});

test('a run that read nothing, or nothing into a band, never says "Converted"', () => {
  assert.deepEqual(status.ofOutcome(outcome({points: 0, records: 0}), sent({headerLines: '2'})), {
    text: 'Nothing converted: no pair of numbers follows the 2 header lines, so bands.txt is empty. ' +
      'Check the header lines to skip.',
    kind: 'notice',
  });
  assert.match(status.ofOutcome(outcome({points: 0, records: 0}), sent({headerLines: '1'})).text,
    /follows the 1 header line,/);
  assert.deepEqual(status.ofOutcome(outcome({points: 3, records: 0}), sent()), {
    text: 'No band holds energy: 3 points were read, but bands.txt is empty. The program sums the points up to ' +
      '10,000 Hz into bands up to 12,000 Hz; the console says what was read.',
    kind: 'notice',
  });
});

test('the limits that the sentences quote are the outcome\'s, not the page\'s', () => {
  const limits = {maxPoints: 1234567, topSummedHz: 20000, gridTopHz: 24000.5};
  const noBand = status.ofOutcome(outcome({points: 1, records: 0, limits}), sent()).text;
  assert.match(noBand, /1 point was read/);
  assert.match(noBand, /up to 20,000 Hz into bands up to 24,000.5 Hz/);
  const tooMany = status.ofOutcome(outcome({records: 7, warnings: [{kind: 'tooManyPoints', line: 0}], limits}), sent());
  assert.deepEqual(tooMany, {
    text: 'Only part of the file was read: the program reads at most 1,234,567 points, and the rest is left out; ' +
      'bands.txt holds the 7 band records of the first 1,234,567. Split the file to convert the rest.',
    kind: 'notice',
  });
});

test('reading that stopped at text quotes the line and says what to do', () => {
  const stoppedAt = (line) => ({warnings: [{kind: 'stoppedAtText', line}]});
  const bytes = text('100 1', '200 2', 'End of block 1', '300 3');
  assert.deepEqual(status.ofOutcome(outcome({points: 2, records: 2, ...stoppedAt(3)}), sent({bytes})), {
    text: 'Only part of the file was read. Reading stopped at line 3, which holds “End of block 1”, not a pair of ' +
      'numbers; bands.txt holds the 2 band records of the 2 points above it. Mend or remove that line, or set the ' +
      'header lines to skip beyond it, and convert again.',
    kind: 'notice',
  });
  const header = status.ofOutcome(outcome({points: 0, records: 0, ...stoppedAt(1)}),
    sent({bytes: text('frequency magnitude', 'ten twenty')}));
  assert.deepEqual(header, {
    text: 'Nothing converted. Reading stopped at line 1, which holds “frequency magnitude”, not a pair of numbers, ' +
      'so bands.txt is empty. If it is a header line, set “Header lines to skip” to 1 and convert again.',
    kind: 'notice',
  });
  // A falling frequency before the stop does not hide it.
  const both = outcome({points: 0, records: 0, warnings: [{kind: 'frequenciesFall', line: 1}, {kind: 'stoppedAtText', line: 1}]});
  assert.match(status.ofOutcome(both, sent({bytes: text('x')})).text, /^Nothing converted\. Reading stopped at line 1,/);
});

test('the advice for the line that stopped the reading fits what the line is', () => {
  const advice = (lines, line, changes = {}) => status.ofOutcome(
    outcome({points: 0, records: 0, warnings: [{kind: 'stoppedAtText', line}]}),
    sent({bytes: text(...lines), ...changes})).text;
  const header = /Header lines to skip/;
  // Semicolons with full stops: a data line, which no header count mends.
  const semicolons = advice(['Frequency;Magnitude', '1.25;0.5', '2.5;0.25'], 2, {headerLines: '1'});
  assert.doesNotMatch(semicolons, header);
  assert.match(semicolons, /numbers with “;” between them, which the program does not read as a separator: save the file with spaces or tabs/);
  for (const [line, separator] of [['1.25,0.5', ','], ['1,25;0,5;', ';'], ['10 | 2e-3', '|'], ['-1.5e+2:.5', ':']]) {
    const said = advice([line], 1);
    assert.doesNotMatch(said, header, line);
    assert.match(said, new RegExp(`“\\${separator}” between them`), line);
  }
  // Decimal commas with white space between the columns.
  const commas = advice(['Hz EU', '0,00  2,5e-03'], 2, {headerLines: '1'});
  assert.match(commas, /The program reads a full stop as the decimal point/);
  assert.doesNotMatch(commas, header);
  // An export handed over as it is.
  const export_ = advice(['Hz;EU', '0,00;2,5e-03'], 1,
    {found: found({separator: 'semicolon', decimalMark: 'comma', dataLines: 'oneWay', firstDataLine: 1, changesBytes: true}),
      plainly: false});
  assert.match(export_, /Tick “Read as plain numbers”/);
  // Text right after the header lines may be another header line; further down it is not.
  assert.match(advice(['Survey', 'Hz EU', '100 1'], 2, {headerLines: '1'}), /set “Header lines to skip” to 2/);
  assert.match(advice(['100 1', '200 2', 'End'], 3, {headerLines: '1'}), /^.*Mend or remove that line/);
  // A line at or below the first data line that the engine found is no header line, whatever the header count.
  const dataLine = ['Hz EU', '1.25 0.5 dB', '2.5 0.25 dB'];
  const amongNumbers = advice(dataLine, 2, {headerLines: '1', found: found({dataLines: 'oneWay', firstDataLine: 1})});
  assert.doesNotMatch(amongNumbers, /header/i);
  assert.match(amongNumbers, /Mend or remove that line, which stands among the lines of numbers, and convert again\.$/);
  assert.match(advice(['Survey', 'Hz EU', '100 1'], 2, {headerLines: '1', found: found({dataLines: 'oneWay', firstDataLine: 2})}),
    /set “Header lines to skip” to 2/);
  // Data lines written in different ways are handed on as they are: the line that stops the reading is told as numbers.
  const mixed = {headerLines: '1', found: found({dataLines: 'mixed', firstDataLine: 1})};
  const twoWays = ['Hz;EU', '0.00;2.5e-03', '1,25;1,4e-03'];
  assert.match(advice(twoWays, 2, mixed), /numbers with “;” between them/);
  assert.doesNotMatch(advice(twoWays, 2, mixed), header);
  const tabs = ['Hz\tEU', '0,00\t2,5e-03', '1.25\t1.4e-03'];
  assert.match(advice(tabs, 2, mixed), /The program reads a full stop as the decimal point/);
  assert.doesNotMatch(advice(tabs, 2, mixed), header);
});

test('a grid that ended early says where, how many points it left out and what reaches further', () => {
  // The example at 0.01 Hz: 199,999 bands end at 1,999.995 Hz.
  const early = {lastBand: 199999, gridEndHz: 1999.995, aboveGrid: 6400};
  const why = ' The grid ended early: at this resolution its 199,999 bands end at 2,000 Hz, so 6,400 points up to ' +
    '10,000 Hz are in no band. A resolution of 0.06 Hz or more reaches 10,000 Hz.';
  assert.deepEqual(status.ofOutcome(outcome({records: 1599, ...early}), sent()),
    {text: 'Converted: 1,599 band records in bands.txt.' + why, kind: 'notice'});
  // No band with energy: where the grid ended, instead of the limits.
  assert.deepEqual(status.ofOutcome(outcome({points: 3, records: 0, ...early, aboveGrid: 1}), sent()), {
    text: 'No band holds energy: 3 points were read, but bands.txt is empty. The grid ended early: at this ' +
      'resolution its 199,999 bands end at 2,000 Hz, so 1 point up to 10,000 Hz is in no band. A resolution of ' +
      '0.06 Hz or more reaches 10,000 Hz.',
    kind: 'notice',
  });
  // After the reason that a reading stopped, and never for a failure.
  const stopped = status.ofOutcome(outcome({records: 2, ...early, warnings: [{kind: 'tooManyPoints', line: 0}]}), sent());
  assert.ok(stopped.text.startsWith('Only part of the file was read: ') && stopped.text.endsWith(why), stopped.text);
  const failed = status.ofOutcome(outcome({end: 'outputNotOpened', failureWords: 'Failed to open file', ...early}), sent());
  assert.equal(failed.text, 'The conversion failed: Failed to open file: bands.txt');
  assert.equal(status.ofOutcome(outcome({aboveGrid: 0, gridEndHz: 12005}), sent()).text, 'Converted: 12 band records in bands.txt.');
});

test('the quoted line is shortened, without its CR', () => {
  const long = 'x'.repeat(70);
  const said = status.ofOutcome(outcome({points: 0, records: 0, warnings: [{kind: 'stoppedAtText', line: 2}]}),
    sent({bytes: new TextEncoder().encode(`100 1\r\n${long}\r\n`)})).text;
  assert.match(said, new RegExp(`holds “${'x'.repeat(60)}…”, not`));
  const crlf = status.ofOutcome(outcome({points: 0, records: 0, warnings: [{kind: 'stoppedAtText', line: 1}]}),
    sent({bytes: new TextEncoder().encode('Hz EU\r\n')})).text;
  assert.match(crlf, /holds “Hz EU”, not/);
});

test('a failure gives the program\'s words and the name it could not use', () => {
  const names = sent({fileName: 'in.txt', outputName: 'missing/out.txt'});
  const cases = [
    ['inputNotOpened', 'Failed to open file', 'Failed to open file: in.txt'],
    ['readFailed', 'Failed to read file', 'Failed to read file: in.txt'],
    ['outputIsInput', 'Output file is the input file', 'Output file is the input file: missing/out.txt'],
    ['outputNotOpened', 'Failed to open file', 'Failed to open file: missing/out.txt'],
    ['writeFailed', 'Failed to write file', 'Failed to write file: missing/out.txt'],
    ['noMemory', 'Not enough memory for the tables', 'Not enough memory for the tables.'],
  ];
  for (const [end, failureWords, told] of cases) {
    assert.deepEqual(status.ofOutcome(outcome({end, failureWords, points: 0, records: 0}), names),
      {text: 'The conversion failed: ' + told, kind: 'problem'}, end);
  }
  // The console reads a name up to a NUL byte.
  const nul = status.ofOutcome(outcome({end: 'outputNotOpened', failureWords: 'Failed to open file'}),
    sent({outputName: 'a\0b'}));
  assert.equal(nul.text, 'The conversion failed: Failed to open file: a');
});

test('a program that did not run to its end says so', () => {
  assert.deepEqual(status.ofReply({ended: 'couldNotRun', message: 'out of memory'}, sent()),
    {text: 'The program could not run: out of memory', kind: 'problem'});
  assert.deepEqual(status.ofReply({ended: 'stopped', message: 'RuntimeError: unreachable'}, sent()),
    {text: 'The program stopped unexpectedly: RuntimeError: unreachable.', kind: 'problem'});
  assert.deepEqual(status.ofReply({ended: 'stopped', message: ''}, sent()),
    {text: 'The program stopped unexpectedly.', kind: 'problem'});
  assert.deepEqual(status.ofReply({ended: 'ran', outcome: outcome()}, sent()), status.ofOutcome(outcome(), sent()));
});
