// The status, said from the reports of real runs of the core (fixtures/reports.json), and the answers sent.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const status = require('../../../web/status.js');
const core = require('./core.js');

const reports = core.reports();
const kinds = core.kindNames();
const sent = (changes = {}) => ({inputName: 'in.txt', outputName: 'out.txt', changesBytes: false, ...changes});
const said = (name, changes) => status.ofReply({ended: 'ran', ...reports[name]}, sent(changes));

test('a run that converted everything it read says how many records went where', () => {
  const whole = reports.stopsAmongNumbers;
  const quiet = {...whole, report: {...whole.report, warnings: [], stopLine: null}};
  assert.deepEqual(status.ofResult(quiet, sent()), {
    text: 'Converted: 2 band records in out.txt.',
    kind: 'done',
    details: ['Read 2 points after 0 header lines.', 'In the bands written: 2 points, 100% of the energy.',
      'Bands 1 to 121, from 50 Hz to 12,150 Hz.'],
  });
  // An energy beyond a double has no share to give.
  assert.deepEqual(said('energyBeyondADouble'), {
    text: 'Converted: 2 band records in out.txt.',
    kind: 'done',
    details: ['Read 2 points after 0 header lines.', 'In the bands written: 2 points.',
      'Bands 1 to 1,201, from 5 Hz to 12,015 Hz.'],
  });
});

test('energy left out above 10,000 Hz is told with its points and share, and why no answer helps', () => {
  const tones = said('tonesTo51200Hz');
  assert.equal(tones.kind, 'notice');
  assert.ok(tones.text.startsWith('Converted: 1,000 band records in out.txt. 32,960 points from 10,001.25 Hz on, ' +
    'with 80.5% of the energy, are not summed: the program sums no point above 10,000 Hz, and stops at the first ' +
    'one. No answer brings them in.'), tones.text);
  assert.ok(tones.details.includes('From the first point above 10,000 Hz on, not summed: 32,960 points, 80.5% of the energy.'));
});

test('energy below the first band is told with its share, and the resolution that takes it in', () => {
  const wide = said('exampleAt1000Hz');
  assert.match(wide.text, /400 points below 500 Hz, with 89\.6% of the energy, are in no band: the first band starts at half the resolution\. A resolution of at most 2\.5 Hz takes in those above 0 Hz; a point at 0 Hz is in no band at any resolution\./);
  assert.ok(wide.details.includes('Below the first band: 400 points, 89.6% of the energy.'));
  // Only a point at 0 Hz below it: nothing helps.
  const fine = said('exampleAt0.01Hz');
  assert.match(fine.text, /1 point below 0\.005 Hz, with less than 0\.01% of the energy, is in no band: the first band starts at half the resolution\. It is at 0 Hz or below, which no band holds at any resolution\./);
});

test('a grid that ended early says where, what it left out and what reaches further', () => {
  const {text, details} = said('exampleAt0.01Hz');
  assert.ok(text.startsWith('Converted: 1,599 band records in out.txt. The grid ended early: at this resolution ' +
    'its 199,999 bands end at 1,999.995 Hz, so 6,401 points up to 10,000 Hz, with 0.18% of the energy, are in no ' +
    'band. A resolution of 0.06 Hz or more reaches 10,000 Hz.'), text);
  assert.ok(details.includes('Bands 1 to 199,999, from 0.005 Hz to 1,999.995 Hz.'));
  assert.ok(details.includes('Beyond the grid\'s end: 6,401 points, 0.18% of the energy.'));
});

test('falling frequencies are told with their line, and the bands past the report\'s end with their share', () => {
  assert.deepEqual(said('frequenciesFall'), {
    text: 'Converted: 2 band records in out.txt. 1 point, with 9.09% of the energy, is in bands above the last ' +
      'point, at 200 Hz, where the report stops. The frequencies fall at line 4: sort the file, or split it where ' +
      'they fall.',
    kind: 'notice',
    details: ['Read 5 points after 0 header lines.', 'In the bands written: 4 points, 90.9% of the energy.',
      'In bands above the last point, where the report stops: 1 point, 9.09% of the energy.',
      'Bands 1 to 121, from 50 Hz to 12,150 Hz.', 'Warning: frequencies fall at line 4; some bands may be left out.'],
  });
});

test('reading that stopped at text quotes the line and says what it is: a line among numbers, a header line', () => {
  assert.equal(said('stopsAmongNumbers').text, 'Only part of the file was read. Reading stopped at line 3, which ' +
    'holds “End of block 1”, not a pair of numbers; out.txt holds the 2 band records of the 2 points read before ' +
    'it. Mend or remove that line, which stands among the lines of numbers, and convert again.');
  assert.equal(said('stopsAtAHeaderLine').text, 'Nothing converted. Reading stopped at line 2, which holds “Hz EU”, ' +
    'not a pair of numbers, so out.txt is empty. If it is a header line, set “Header lines to skip” to 2 and ' +
    'convert again.');
  assert.match(said('stopsAtALongLine').text, new RegExp(`holds “${'x'.repeat(60)}…”, not`));
});

test('a line of numbers in another layout is told as such, with what changes it', () => {
  const header = /Header lines to skip/;
  // Handed over as it is, where the page would read it plainly.
  const unticked = said('semicolonsReadAsTheProgram', {changesBytes: true}).text;
  assert.match(unticked, /^Nothing converted\. Reading stopped at line 2, which holds “1\.25;0\.5”/);
  assert.match(unticked, /That line holds numbers with “;” between them, which the program does not read: tick “Read as plain numbers”/);
  assert.doesNotMatch(unticked, header);
  // The page reads them as they are (their lines written in different ways).
  const commas = said('decimalCommasReadAsTheProgram').text;
  assert.match(commas, /That line holds numbers with decimal commas, which the program does not read: save the file with spaces or tabs between the columns and full stops as decimal points/);
  assert.doesNotMatch(commas, header);
  // Read plainly, and still a line written another way further down.
  assert.match(said('anotherLayoutReadPlainly').text,
    /line 12927, which holds “2000;1”.*That line holds numbers with “;” between them, which the program does not read there, written another way than the lines above it: save the file with every line of numbers written one way\./);
  // A point without energy is no loss worth a sentence.
  assert.doesNotMatch(commas, /in no band/);
});

test('a file of several columns is told: read in pairs across them, or its first magnitude column read', () => {
  assert.match(said('threeColumnsReadAsTheProgram', {changesBytes: true}).text, /Line 2 holds 3 columns, whose numbers the program pairs across them: tick “Read as plain numbers” to read the frequency and the first magnitude column\./);
  assert.match(said('threeColumnsReadAsTheProgram').text, /pairs across them: save the file with a frequency and one magnitude column\./);
  const plainly = said('threeColumnsReadPlainly');
  assert.equal(plainly.text, 'Converted: 3 band records in out.txt. The file holds 2 magnitude columns: the page read ' +
    'the first, column 2 (counting every column from 0).');
  assert.ok(plainly.details.includes('Columns: 4, the frequency read from column 1 and the magnitude from column 2, ' +
    'counting from 0.'), plainly.details.join('\n'));
});

test('a run that read nothing, or nothing into a band, never says "Converted"', () => {
  assert.deepEqual(said('noPointRead'), {
    text: 'Nothing converted: no pair of numbers follows the 2 header lines, so out.txt is empty. Check the header ' +
      'lines to skip.',
    kind: 'notice',
    details: ['Read 0 points after 2 header lines.', 'Bands 1 to 1,201, from 5 Hz to 12,015 Hz.'],
  });
  assert.equal(said('zeroAmplitudes').text, 'No band holds energy: 3 points were read, but out.txt is empty. No band ' +
    'that holds a point has an amplitude above 1e-20, the least that is written.');
  assert.equal(said('noBandWidth').text, 'No band holds energy: 2 points were read, but out.txt is empty. No band has ' +
    'any width at this resolution, so no point is in one.');
  assert.equal(said('tooManyPoints').text, 'Only part of the file was read: the program reads at most 199,999 ' +
    'points, and the rest is left out; out.txt holds the 199,999 band records of the first 199,999. Split the file ' +
    'to convert the rest.');
  for (const name of Object.keys(reports)) {
    if (reports[name].report.shortfalls.some((kind) => kind === 'noPointRead' || kind === 'noBandReported')) {
      assert.doesNotMatch(said(name).text, /Converted/, name);
    }
  }
});

test('a failure gives the program\'s words and the name it could not use', () => {
  const cases = [
    ['readFails', 'The conversion failed: Failed to read file: in.txt. The browser could not read the file: choose ' +
      'it again if it has changed or moved since it was chosen.'],
    ['writeFails', 'The conversion failed: Failed to write file: out.txt'],
    ['noMemory', 'The conversion failed: Not enough memory for the tables.'],
  ];
  for (const [name, text] of cases) assert.deepEqual(said(name), {text, kind: 'problem', details: []}, name);
});

test('every kind that the core reports is said: each class of points, each finding of the verdict', () => {
  assert.deepEqual(Object.keys(status.CLASS_WORDS), kinds.PointClass);
  // Each finding has a report among the fixtures, and its words in the status.
  const words = {
    noPointRead: /^Nothing converted/, noBandReported: /^No band holds energy|^Nothing converted/,
    noBandWidth: /no band has any width/i, gridEndsEarly: /The grid ended early/, energyAfterStop: /are not summed/,
    energyBelowFirstBand: /in no band: the first band starts/, energyPastReportEnd: /above the last point/,
    noEnergyAboveFloor: /the least that is written/, columnsPairedAcross: /pairs across them/,
    otherColumnsUnread: /magnitude columns: the page read the first/,
  };
  assert.deepEqual(Object.keys(words), kinds.Shortfall);
  for (const kind of kinds.Shortfall) {
    const found = Object.keys(reports).filter((name) => reports[name].report.shortfalls.includes(kind) &&
      words[kind].test(said(name).text));
    assert.ok(found.length > 0, `no fixture's status says ${kind}`);
  }
  // Each warning's kind and line are in the details, in the program's words.
  for (const name of Object.keys(reports)) {
    const {details} = said(name);
    for (const warning of reports[name].report.warnings) {
      assert.ok(kinds.WarningKind.includes(warning.kind), warning.kind);
      assert.ok(details.includes(`Warning: ${warning.sentence}`), `${name}: ${warning.sentence}`);
    }
  }
});

test('a run that the engine did not take, or that did not run to its end, says so', () => {
  assert.deepEqual(status.ofReply({ended: 'refused', problems: []}, sent()), status.FIELDS_NEED_CHANGE);
  assert.deepEqual(status.ofReply({ended: 'notSent'}, sent()), status.FIELDS_NEED_CHANGE);
  assert.deepEqual(status.ofReply({ended: 'couldNotRun', message: 'out of memory'}, sent()),
    {text: 'The program could not run: out of memory', kind: 'problem', details: []});
  assert.deepEqual(status.ofReply({ended: 'stopped', message: 'RuntimeError: unreachable'}, sent()),
    {text: 'The program stopped unexpectedly: RuntimeError: unreachable.', kind: 'problem', details: []});
  assert.equal(status.ofReply({ended: 'stopped', message: ''}, sent()).text, 'The program stopped unexpectedly.');
});
