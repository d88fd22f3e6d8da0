// The table's rows and its copy, read from the program's output bytes.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const table = require('../../../web/table.js');

const output = new TextEncoder().encode('\n \t   10.00 \t  3.4047e-003\n \t   20.00 \t  8.0001e-001\n \t 1000.00 \t  0.0000e+000');

test('each record is found after its line feed, with the fields the file writes', () => {
  const ends = table.recordEnds(output, 3);
  assert.deepEqual(Array.from(ends), [0, 26, 52]);
  assert.deepEqual([0, 1, 2].map((i) => table.recordFields(output, ends, i)),
    [['10.00', '3.4047e-003'], ['20.00', '8.0001e-001'], ['1000.00', '0.0000e+000']]);
  // No more records than the run wrote are looked for.
  assert.equal(table.recordEnds(output, 2).length, 2);
});

test('the copy numbers the rows from 1, with tabs between the columns, in slices that join up', () => {
  const ends = table.recordEnds(output, 3);
  const whole = '1\t10.00\t3.4047e-003\n2\t20.00\t8.0001e-001\n3\t1000.00\t0.0000e+000\n';
  assert.equal(table.copyRows(output, ends, 0, 3), whole);
  assert.equal(table.copyRows(output, ends, 0, 1) + table.copyRows(output, ends, 1, 3), whole);
  // Made a slice per step; dropped when the result has gone.
  const steps = [];
  let copied = null;
  table.makeCopy({output, recordEnds: ends}, (slice) => steps.push(slice), () => true, (text) => {
    copied = text;
  });
  while (steps.length > 0) steps.shift()();
  assert.equal(copied, '#\tBand centre (Hz)\tAmplitude (EU RMS)\n' + whole);
});

test('a copy of more records than a step takes is made over several steps', () => {
  const records = 25000;
  const many = new TextEncoder().encode(Array.from({length: records}, (_, i) => `\n \t ${i}.00 \t 1.0e-003`).join(''));
  const ends = table.recordEnds(many, records);
  const steps = [];
  let copied = null;
  let shown = true;
  table.makeCopy({output: many, recordEnds: ends}, (slice) => steps.push(slice), () => shown, (text) => {
    copied = text;
  });
  let taken = 1;
  while (steps.length > 0) {
    assert.equal(copied, null);
    steps.shift()();
    taken += 1;
  }
  assert.ok(taken > 2, `${taken} steps`);
  assert.equal(copied.split('\n').length, records + 2);
  assert.ok(copied.endsWith(`${records}\t${records - 1}.00\t1.0e-003\n`));
  copied = null;
  table.makeCopy({output: many, recordEnds: ends}, (slice) => steps.push(slice), () => shown, (text) => {
    copied = text;
  });
  shown = false;
  while (steps.length > 0) steps.shift()();
  assert.equal(copied, null);
});
