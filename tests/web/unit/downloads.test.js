// The downloads: the program's bytes with the line ends chosen, under the output's own name.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const downloads = require('../../../web/downloads.js');

test('CR-LF writes each line feed as CR-LF and changes nothing else', () => {
  const bytes = new TextEncoder().encode('\n \t 10.00 \t 1e-3\r\n \t 20.00\n');
  assert.equal(downloads.withLineEnds(bytes, false), bytes);
  assert.equal(new TextDecoder().decode(downloads.withLineEnds(bytes, true)), '\r\n \t 10.00 \t 1e-3\r\r\n \t 20.00\r\n');
  assert.equal(downloads.withLineEnds(new Uint8Array(0), true).length, 0);
});

test('the files are saved under the output\'s last name, the others beside it', () => {
  // The output name is a download's: a browser saves no folder, and a name may hold spaces.
  const cases = [
    ['my bands.txt', 'my bands.txt', 'my bands_console.txt'],
    ['C:\\data\\bands.txt', 'bands.txt', 'bands_console.txt'],
    ['bands.txt', 'bands.txt', 'bands_console.txt'],
    ['./bands_20.txt', 'bands_20.txt', 'bands_20_console.txt'],
    ['out/a.b.txt', 'a.b.txt', 'a.b_console.txt'],
    ['bands', 'bands', 'bands_console.txt'],
    ['.bands', '.bands', '.bands_console.txt'],
  ];
  for (const [outputName, saved, console] of cases) {
    assert.equal(downloads.savedName(outputName), saved);
    assert.equal(downloads.besideOutput(outputName, '_console.txt'), console);
  }
  assert.equal(downloads.besideOutput('machine_spectrum_10hz.txt', '_plot.png'), 'machine_spectrum_10hz_plot.png');
});
