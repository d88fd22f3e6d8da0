// How the page writes numbers and reads the program's bytes as text: commas between thousands, plurals, UTF-8, the console's white space.
//
// Why it is shaped so: every number that the page writes itself is written
// one way, with commas between thousands, whatever the browser's language;
// and every part that reads the program's bytes as text (the status, the
// log, the table, the form's names) reads them the same way.
'use strict';

const corvalenWords = (() => {
  const decoder = new TextDecoder('utf-8');

  // 1234567 -> "1,234,567"; the digits after a full stop stay as they are.
  function count(n) {
    const [whole, fraction] = String(n).split('.');
    return whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',') + (fraction === undefined ? '' : '.' + fraction);
  }

  function plural(n, one, many) {
    return `${count(n)} ${n === 1 ? one : many}`;
  }

  function decode(bytes, start = 0, end = bytes.length) {
    return decoder.decode(bytes.subarray(start, end));
  }

  // The characters that end a word on the console: its answers and its names.
  const WHITE_SPACE = /[ \t\n\v\f\r]+/;

  return {count, plural, decode, WHITE_SPACE};
})();

if (typeof module !== 'undefined') module.exports = corvalenWords;
