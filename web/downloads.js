// The result's downloads: the output file and the console text, with the line ends chosen.
//
// Why it is shaped so:
// - The download holds the program's bytes; the only change is the choice
//   of line ends, CR-LF being each line feed written as CR-LF, as
//   corvalen.exe writes its files on Windows. The console text comes in
//   parts (console_log.js), which the file joins.
// - The links are there as soon as the run ends, but their files are made
//   when they are clicked (the output's also in a later step, so that the
//   link's own address leads to it and a right click saves it as well): a
//   long console text costs nothing before it is wanted.
// - The view owns the object URLs that it made, and lets them go when the
//   result or the line ends change.
'use strict';

const corvalenDownloads = (() => {
  const {plural} = typeof corvalenWords !== 'undefined' ? corvalenWords : require('./words.js');

  function lineFeeds(bytes) {
    let n = 0;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] === 10) n++;
    return n;
  }

  function withLineEnds(bytes, crlf) {
    if (!crlf) return bytes;
    const converted = new Uint8Array(bytes.length + lineFeeds(bytes));
    let to = 0;
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === 10) converted[to++] = 13;
      converted[to++] = bytes[i];
    }
    return converted;
  }

  // The output name is a download's name: a browser saves no folder, so
  // the name saved is what follows the last slash or backslash.
  function savedName(outputName) {
    return outputName.split(/[/\\]/).pop() || outputName;
  }

  // The saved name with `ending` in place of its extension.
  function besideOutput(outputName, ending) {
    const name = savedName(outputName);
    const dot = name.lastIndexOf('.');
    return (dot > 0 ? name.slice(0, dot) : name) + ending;
  }

  // The view over the links: render(result, crlf) shows the links of a
  // converted result (or none), prepare('output') makes the output's file.
  function view(byId) {
    const line = byId('download-line');
    const links = {output: byId('download'), console: byId('console-download')};
    const urls = {output: null, console: null};
    let shown = {result: null, crlf: false};

    function letGo() {
      for (const which of Object.keys(urls)) {
        if (urls[which]) URL.revokeObjectURL(urls[which]);
        urls[which] = null;
      }
    }

    function render(result, crlf) {
      const converted = result && result.converted ? result : null;
      if (converted === shown.result && crlf === shown.crlf) return;
      shown = {result: converted, crlf};
      letGo();
      line.hidden = converted === null;
      if (converted === null) {
        for (const link of Object.values(links)) link.removeAttribute('href');
        return;
      }
      const {outputName} = converted.sent;
      links.output.href = '#';
      links.output.download = savedName(outputName);
      links.output.textContent = `Download ${outputName}`;
      const size = converted.output.length + (crlf ? lineFeeds(converted.output) : 0);
      byId('download-size').textContent = ` (${plural(size, 'byte', 'bytes')}, ${crlf ? 'CR-LF' : 'LF'} line ends)`;
      links.console.href = '#';
      links.console.download = besideOutput(outputName, '_console.txt');
    }

    // The file behind a link, made once for the result shown; the link
    // leads to it.
    function prepare(which) {
      const {result, crlf} = shown;
      if (result === null) return;
      if (!urls[which]) {
        const parts = which === 'output' ? [result.output] : result.consoleParts;
        urls[which] = URL.createObjectURL(new Blob(parts.map((bytes) => withLineEnds(bytes, crlf)), {type: 'text/plain'}));
      }
      links[which].href = urls[which];
    }

    // A click makes the file before the browser follows the link.
    for (const which of Object.keys(links)) links[which].addEventListener('click', () => prepare(which));

    return {render, prepare};
  }

  return {withLineEnds, savedName, besideOutput, view};
})();

if (typeof module !== 'undefined') module.exports = corvalenDownloads;
