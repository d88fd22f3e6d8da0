// The log's text: the engine's console text with the output's bytes where the records belong, a long report's records folded.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const log = require('../../../web/console_log.js');
const {recordEnds} = require('../../../web/table.js');

const encode = (text) => new TextEncoder().encode(text);
const decode = (bytes) => new TextDecoder().decode(bytes);

// The console text that the engine says around `records` band records, and the output file that they are.
function run(records, name = 'bandes_été.txt') {
  const output = Array.from({length: records}, (_, i) => `\n \t   ${(i + 1) * 10}.00 \t  1.0000e-003`).join('');
  const before = `\n\n ${name} \n\n File: ${name} opened. \n Reference 6 `;
  const after = '\n\n Calculation complete. \n Press any key to exit.';
  return {before, output: encode(output), after, said: encode(before + after), recordsAt: encode(before).length,
    ends: recordEnds(encode(output), records), text: output};
}

test('a report of up to a thousand records is shown whole, where the records belong', () => {
  for (const records of [0, 1, 1000]) {
    const {said, recordsAt, output, ends, before, text, after} = run(records);
    assert.equal(log.text(said, recordsAt, output, ends), before + text + after);
    // The console text saved is the same bytes, in parts.
    assert.equal(decode(new Uint8Array(Buffer.concat(log.parts(said, recordsAt, output)))), before + text + after);
  }
});

test('a longer report shows its first and last five hundred records, folded', () => {
  const {said, recordsAt, output, ends, before, text, after} = run(1500);
  const lines = text.split('\n');
  const folded = log.text(said, recordsAt, output, ends);
  assert.equal(folded, before + lines.slice(0, 501).join('\n') +
    '\n [500 more band records: see the table and the output file]\n' + lines.slice(1001).join('\n') + after);
  // The records stand at a byte offset, which counts the name's bytes, not its characters.
  assert.ok(folded.startsWith(before + '\n \t   10.00 \t'));
  const largest = run(201000);
  assert.match(log.text(largest.said, largest.recordsAt, largest.output, largest.ends), /\[200,000 more band records/);
});

test('a run that ended before its records is the engine\'s text whole', () => {
  const said = encode('\n Reference 0 \n\n Failed to read file: in.txt \n');
  assert.equal(log.text(said, 0, new Uint8Array(0), null), decode(said));
  assert.deepEqual(log.parts(said, 0, new Uint8Array(0)), [said]);
  // A failed write after the records: the records the output took, then the failure.
  const {said: head, recordsAt, output} = run(3);
  assert.equal(log.text(head, recordsAt, output, null), decode(head).replace(' Reference 6 ', ' Reference 6 ' + decode(output)));
});

test('warnings and the failure told in the program\'s words stand out', () => {
  const cases = [
    [' Warning: line 3 holds text that is not a number; the rest of the file is not read. ', '', true],
    [' Failed to read file: in.txt \n', 'Failed to read file', true],
    [' Failed to write file: a.txt \n', 'Failed to write file', true],
    [' Failed to read file: in.txt \n', '', false],
    [' File: a.txt opened. \n', 'Failed to read file', false],
    ['Warning: not the program\'s', '', false],
  ];
  for (const [line, failureWords, standsOut] of cases) assert.equal(log.standsOut(line, failureWords), standsOut, line);
});
