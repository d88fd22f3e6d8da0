// The log's text: the console text as the program wrote it, a long report's records folded where the outcome says they begin.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const log = require('../../../web/console_log.js');
const {recordEnds} = require('../../../web/table.js');

const encode = (text) => new TextEncoder().encode(text);

// A console text with `records` band records after its marker, and the output file that they are.
function run(records, name = 'bandes_été.txt') {
  const output = Array.from({length: records}, (_, i) => `\n \t   ${(i + 1) * 10}.00 \t  1.0000e-003`).join('');
  const before = `\n\n ${name} \n\n File: ${name} opened. \n Reference 6 `;
  const after = '\n\n Calculation complete. \n Press any key to exit.';
  return {before, output, after, console: encode(before + output + after), recordsAt: encode(before).length,
    ends: recordEnds(encode(output), records)};
}

test('a report of up to a thousand records is shown whole', () => {
  for (const records of [0, 1, 1000]) {
    const {console, recordsAt, ends, before, output, after} = run(records);
    assert.equal(log.text(console, recordsAt, ends), before + output + after);
  }
});

test('a longer report shows its first and last five hundred records, folded where the records begin', () => {
  const {console, recordsAt, ends, before, output, after} = run(1500);
  const lines = output.split('\n');
  const folded = log.text(console, recordsAt, ends);
  assert.equal(folded, before + lines.slice(0, 501).join('\n') +
    '\n [500 more band records: see the table and the output file]\n' + lines.slice(1001).join('\n') + after);
  // The records are placed by the outcome's byte offset, which counts the name's bytes, not its characters.
  assert.ok(folded.startsWith(before + '\n \t   10.00 \t'));
  const largest = run(201000);
  assert.match(log.text(largest.console, largest.recordsAt, largest.ends), /\[200,000 more band records/);
});

test('a failed run, or one without records, is its console text whole', () => {
  const {console} = run(1500);
  assert.equal(log.text(console, 0, null), new TextDecoder().decode(console));
  assert.equal(log.text(console, 0, run(1500).ends), new TextDecoder().decode(console));
});

test('warnings and the failure told in the program\'s words stand out', () => {
  const cases = [
    [' Warning: line 3 holds text that is not a number; the rest of the file is not read. ', '', true],
    [' Failed to open file: missing/bands.txt \n', 'Failed to open file', true],
    [' Output file is the input file: a.txt \n', 'Output file is the input file', true],
    [' Failed to open file: missing/bands.txt \n', '', false],
    [' File: a.txt opened. \n', 'Failed to open file', false],
    ['Warning: not the program\'s', '', false],
  ];
  for (const [line, failureWords, standsOut] of cases) assert.equal(log.standsOut(line, failureWords), standsOut, line);
});
