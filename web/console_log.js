// The log: the program's console text as it wrote it, a long report's band records folded in the middle, the lines not to miss standing out.
//
// Why it is shaped so:
// - The console text is the program's own and is shown as it is. The log
//   shows every band record up to LOG_RECORDS; of more, the first and last
//   halves, and the table and the output file hold them all. Where the
//   records begin in the console text is part of the run's outcome
//   (recordsAt): the text is not searched for it.
// - Warnings and the failure's own words stand out, so that they are not
//   missed among the records.
'use strict';

const corvalenLog = (() => {
  const {count, decode} = typeof corvalenWords !== 'undefined' ? corvalenWords : require('./words.js');

  const LOG_RECORDS = 1000;

  // The console text, with the band records folded in the middle where
  // there are more than LOG_RECORDS. `recordsAt`: the byte where the records
  // begin (0: none written); `recordEnds`: where each record's line feed
  // stands in the output, whose bytes the console repeats from there.
  function text(consoleBytes, recordsAt, recordEnds) {
    if (recordsAt === 0 || recordEnds === null || recordEnds.length <= LOG_RECORDS) return decode(consoleBytes);
    const half = LOG_RECORDS / 2;
    return decode(consoleBytes, 0, recordsAt + recordEnds[half]) +
      `\n [${count(recordEnds.length - LOG_RECORDS)} more band records: see the table and the output file]` +
      decode(consoleBytes, recordsAt + recordEnds[recordEnds.length - half]);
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
        const failureWords = result.outcome.failureWords;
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

  return {text, standsOut, LOG_RECORDS, view};
})();

if (typeof module !== 'undefined') module.exports = corvalenLog;
