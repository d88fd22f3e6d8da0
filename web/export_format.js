// What the page says that it read of a chosen file, from the format that the engine recognised in it.
//
// Why it is shaped so: exports that spreadsheets and analysers save are
// recognised, and written plainly, by the core itself (rebin/export_format.h,
// rebin/plain_text_reader.h, through the engine in the worker), so that the
// page and the Python package read them alike; no separator rule is written
// here. The engine names the format's kinds as the core does (web/report_json.h):
// {encoding ('utf8', 'utf16LittleEndian', 'utf16BigEndian'), byteOrderMark,
// separator ('whiteSpace', 'comma', 'semicolon'), decimalMark ('point',
// 'comma'), firstDataLine, dataLines ('notFound', 'oneWay', 'mixed'),
// columns, indexColumn, frequencyColumn, magnitudeColumn}.
// notes() puts in the user's words what reading plainly does: a pure
// function of the format, which Node's test runner tests.
'use strict';

const corvalenExportFormat = (() => {
  const LAYOUT_NOTES = {
    'comma point': 'Commas between the columns are read as spaces.',
    'semicolon point': 'Semicolons between the columns are read as spaces.',
    'semicolon comma': 'Semicolons between the columns are read as spaces, and decimal commas as full stops.',
    'whiteSpace comma': 'Decimal commas are read as full stops.',
  };
  const MIXED_NOTE = 'The lines after the first pair of numbers are not all written one way, ' +
    'so their separators and decimal marks are handed to the program as they are.';
  const UTF16 = {utf16LittleEndian: 'little', utf16BigEndian: 'big'};

  // What the page reads for a file of `format` read plainly: its sentences,
  // none for a file that the program reads as it is.
  function notes(format) {
    const said = [];
    if (UTF16[format.encoding]) {
      said.push(`The file is UTF-16 text (${UTF16[format.encoding]}-endian, ` +
        `${format.byteOrderMark ? 'with' : 'without'} a byte-order mark): it is read as plain text.`);
    }
    if (format.dataLines === 'mixed') said.push(MIXED_NOTE);
    else if (format.dataLines === 'oneWay') {
      const layout = LAYOUT_NOTES[`${format.separator} ${format.decimalMark}`];
      if (layout) said.push(layout);
      if (format.columns > 2) {
        said.push(`The lines hold ${format.columns} columns: the frequency and the first magnitude column are read` +
          `${format.indexColumn ? ', not the index before them' : ''}.`);
      }
    }
    return said;
  }

  return {notes};
})();

if (typeof module !== 'undefined') module.exports = corvalenExportFormat;
