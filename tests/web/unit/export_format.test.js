// The notes that say what the page read of a file, from the format that the engine recognised, its kinds named as the core names them.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const exportFormat = require('../../../web/export_format.js');
const {kindNames} = require('./core.js');

const kinds = kindNames();

test('the notes say what the page reads, one sentence for each thing it changes', () => {
  const format = (changes) => {
    const made = {
      encoding: 'utf8', byteOrderMark: false, separator: 'whiteSpace', decimalMark: 'point', dataLines: 'oneWay',
      firstDataLine: 1, columns: 2, indexColumn: false, ...changes,
    };
    // The fixtures use the core's names, or they would test nothing.
    assert.ok(kinds.TextEncoding.includes(made.encoding) && kinds.ColumnSeparator.includes(made.separator) &&
      kinds.DecimalMark.includes(made.decimalMark) && kinds.DataLines.includes(made.dataLines), JSON.stringify(made));
    return made;
  };
  const utf16 = (order, mark) =>
    `The file is UTF-16 text (${order}-endian, ${mark} a byte-order mark): it is read as plain text.`;
  const mixed = 'The lines after the first pair of numbers are not all written one way, ' +
    'so their separators and decimal marks are handed to the program as they are.';
  const cases = [
    [{}, []],
    [{dataLines: 'notFound'}, []],
    [{separator: 'comma'}, ['Commas between the columns are read as spaces.']],
    [{separator: 'semicolon'}, ['Semicolons between the columns are read as spaces.']],
    [{separator: 'semicolon', decimalMark: 'comma'},
      ['Semicolons between the columns are read as spaces, and decimal commas as full stops.']],
    [{decimalMark: 'comma'}, ['Decimal commas are read as full stops.']],
    [{encoding: 'utf16LittleEndian', byteOrderMark: true}, [utf16('little', 'with')]],
    [{encoding: 'utf16BigEndian', dataLines: 'notFound'}, [utf16('big', 'without')]],
    [{encoding: 'utf16LittleEndian', byteOrderMark: true, decimalMark: 'comma'},
      [utf16('little', 'with'), 'Decimal commas are read as full stops.']],
    [{encoding: 'utf16BigEndian', separator: 'semicolon', decimalMark: 'comma'},
      [utf16('big', 'without'), 'Semicolons between the columns are read as spaces, and decimal commas as full stops.']],
    [{dataLines: 'mixed'}, [mixed]],
    [{encoding: 'utf16LittleEndian', dataLines: 'mixed'}, [utf16('little', 'without'), mixed]],
    // A UTF-8 byte-order mark is read by the program itself.
    [{byteOrderMark: true, separator: 'comma'}, ['Commas between the columns are read as spaces.']],
    // Several columns: the frequency and one magnitude column are read.
    [{columns: 3}, ['The lines hold 3 columns: the frequency and the first magnitude column are read.']],
    [{separator: 'comma', columns: 4, indexColumn: true}, ['Commas between the columns are read as spaces.',
      'The lines hold 4 columns: the frequency and the first magnitude column are read, not the index before them.']],
    [{dataLines: 'mixed', columns: 0}, [mixed]],
  ];
  for (const [changes, notes] of cases) {
    assert.deepEqual(exportFormat.notes(format(changes)), notes, JSON.stringify(changes));
  }
});

test('every encoding that the core tells has its words, or none where the program reads it as it is', () => {
  for (const encoding of kinds.TextEncoding) {
    const notes = exportFormat.notes({encoding, byteOrderMark: false, separator: 'whiteSpace', decimalMark: 'point',
      dataLines: 'oneWay', firstDataLine: 0});
    assert.equal(notes.length, encoding === 'utf8' ? 0 : 1, encoding);
  }
});
