// The log: the program's console text for the run, a long report's band records folded in the middle, the lines not to miss standing out.
//
// Why it is shaped so:
// - The console text is the program's own, as the engine said it with the
//   console's own functions (console/transcript.h), and is shown as it is.
//   Its band records are the output file's bytes, which the engine does not
//   copy into it: they stand at recordsAt, which the engine gives. The log
//   shows every band record up to LOG_RECORDS; of more, the first and last
//   halves, and the table and the output file hold them all.
// - Warnings and the failure's own words stand out, so that they are not
//   missed among the records.
'use strict';

const corvalenLog = (() => {
  const {count, decode} = typeof corvalenWords !== 'undefined' ? corvalenWords : require('./words.js');

  const LOG_RECORDS = 1000;

  // The console text: the engine's text `said`, with the output's bytes at
  // `recordsAt` (0: none belong there), the band records folded in the
  // middle where there are more than LOG_RECORDS. `recordEnds`: where each
  // record's line feed stands in the output.
  function text(said, recordsAt, output, recordEnds) {
    if (recordsAt === 0) return decode(said);
    const before = decode(said, 0, recordsAt);
    const after = decode(said, recordsAt);
    if (recordEnds === null || recordEnds.length <= LOG_RECORDS) return before + decode(output) + after;
    const half = LOG_RECORDS / 2;
    return before + decode(output, 0, recordEnds[half]) +
      `\n [${count(recordEnds.length - LOG_RECORDS)} more band records: see the table and the output file]` +
      decode(output, recordEnds[recordEnds.length - half]) + after;
  }

  // The parts of the whole console text, the output's bytes among them.
  function parts(said, recordsAt, output) {
    if (recordsAt === 0) return [said];
    return [said.subarray(0, recordsAt), output, said.subarray(recordsAt)];
  }

  // Whether a line of the console text is one not to miss: a warning, or
  // the failure told in the program's words.
  function standsOut(line, failureWords) {
    return line.startsWith(' Warning:') || (failureWords !== '' && line.startsWith(' ' + failureWords));
  }

  // Each line with its line feed, split without a look-behind, which older
  // browsers lack.
  function lines(logText) {
    return logText.split('\n').map((line, index, all) => (index + 1 < all.length ? line + '\n' : line));
  }

  // The view over the log element: render(result) shows the result's log
  // text once it is made, or nothing.
  function view(element) {
    let shown = null;

    function render(result) {
      const logText = result ? result.logText : null;
      if (logText === shown) return;
      shown = logText;
      const pieces = document.createDocumentFragment();
      if (logText !== null) {
        const failureWords = result.report.failureWords;
        for (const line of lines(logText)) {
          if (line === '') continue;
          if (standsOut(line, failureWords)) {
            const strong = document.createElement('strong');
            strong.className = 'standing-out';
            strong.textContent = line;
            pieces.append(strong);
          } else {
            pieces.append(line);
          }
        }
      }
      element.replaceChildren(pieces);
    }

    return {render};
  }

  return {text, parts, standsOut, LOG_RECORDS, view};
})();

if (typeof module !== 'undefined') module.exports = corvalenLog;
