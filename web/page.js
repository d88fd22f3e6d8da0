// The page around the program: the form, the worker that runs the program, and the console, download, table and plot of the result.
//
// Why it is shaped so:
// - The program does every conversion itself (worker.js); this file only
//   gathers the answers, checks the fields that the console would misread
//   (on the console they would shift the later answers; a form has no reason
//   to), hands the program a spreadsheet's export as plain numbers
//   (plain_text.js), and shows what the program gave back: its console text,
//   its output file, its band records as a table, and a plot of its tables.
// - A result belongs to the answers it was converted from: it keeps them,
//   and its download name, table and plot follow them. Another file or
//   another answer takes the result away at once, and drops a conversion
//   still running, so that nothing on the page answers other questions than
//   the form shows.
// - The result arrives in one message and is shown in steps, each a task of
//   its own: the download link and the status first, then the log, the
//   table and the plot, so that no step holds the page for long. Each step
//   is measured (performance.measure 'corvalen-step'), in every browser.
// - The table draws only the rows in view: the largest output has 199,999.
// - The download holds the program's bytes; the only change is the choice of
//   line ends, CR-LF being each line feed written as CR-LF, as corvalen.exe
//   writes its files on Windows.
// - Numbers are written one way, with commas between thousands, whatever
//   the browser's language.
'use strict';

(() => {
  const byId = (id) => document.getElementById(id);
  const form = byId('settings');
  const fileInput = byId('spectrum-file');
  const plainToggle = byId('read-plainly');
  const headerInput = byId('header-lines');
  const formatSelect = byId('amplitude-format');
  const resolutionInput = byId('resolution');
  const outputInput = byId('output-name');
  const lineEndSelect = byId('line-ends');
  const convertButton = byId('convert');
  const statusLine = byId('status');

  // The characters that end a word on the console: its answers and its names.
  const WHITE_SPACE = /[ \t\n\v\f\r]+/;
  const WHOLE_NUMBER = /^[+-]?[0-9]+$/;
  // What the console reads whole as a resolution: sign, digits with a full
  // stop, an exponent only after a digit (an exponent letter without digits
  // is read and ignored).
  const NUMBER = /^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]*)?$/;
  const PREVIEW_LINES = 12;
  const PREVIEW_BYTES = 1 << 16;
  const PREVIEW_LINE_LENGTH = 160;
  const QUOTED_LINE_LENGTH = 60;
  // The log shows every band record up to this many; of more, the first and
  // last halves, and the table shows them all.
  const LOG_RECORDS = 1000;
  // Records turned into the copied table's text per step, and plot values
  // made ready for drawing per step.
  const COPY_RECORDS_PER_STEP = 10000;
  const SERIES_VALUES_PER_STEP = 50000;

  let chosen = null;  // {name, engineName, bytes, found, plain}
  let choosing = 0;
  let outputNameTyped = false;
  let worker = null;
  let run = 0;
  let converting = false;
  let pending = null;  // the answers of the conversion running
  let result = null;  // the shown conversion: the answers it was sent, and what the program gave back
  const links = {output: null, console: null};

  // 1234567 -> "1,234,567".
  function count(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  function plural(n, one, many) {
    return `${count(n)} ${n === 1 ? one : many}`;
  }

  // Runs one step of the page's work and measures it, up to the end of the
  // work that it queued as microtasks (the plot draws in one).
  function step(work) {
    const start = performance.now();
    try {
      work();
    } finally {
      queueMicrotask(() => {
        try {
          performance.measure('corvalen-step', {start, end: performance.now(), detail: work.name});
        } catch (error) {
          // A browser that measures only between marks: the page works the same.
        }
      });
    }
  }

  function later(work) {
    setTimeout(() => step(work), 0);
  }

  // ---- the worker ----

  function startWorker() {
    const source = byId('corvalen-engine').textContent;
    const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => step(function message() {
      receive(event.data);
    });
    worker.onerror = (event) => {
      event.preventDefault();
      if (converting) failed('The program stopped unexpectedly' + (event.message ? ': ' + event.message : '') + '.');
      worker.terminate();
      startWorker();
    };
  }

  function failed(message) {
    converting = false;
    convertButton.disabled = false;
    say(message, 'problem');
  }

  function say(text, kind) {
    statusLine.textContent = text;
    statusLine.className = kind || '';
  }

  // ---- the chosen file ----

  async function choose(file) {
    if (!file) return;
    const mine = ++choosing;
    forgetResult();
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      if (mine === choosing) check(byId('spectrum-file-problem'), `${file.name} cannot be read: ${error.message}`);
      return;
    }
    if (mine !== choosing) return;
    step(() => {
      // The dialogue reads a name up to the first white space: a name with
      // white space gets a one-word copy.
      const engineName = file.name.split(WHITE_SPACE).filter(Boolean).join('_');
      const found = corvalenPlainText.recognise(bytes);
      chosen = {name: file.name, engineName, bytes, found, plain: null};
      plainToggle.checked = true;
      byId('plain-choice').hidden = found.notes.length === 0;
      // A name typed for another file is no name for this one, nor is its
      // header count: the lines above the first pair of numbers are proposed.
      outputNameTyped = false;
      headerInput.value = String(found.firstDataLine);
      checkHeaderLines();
      forgetResult();
      describeFile();
      showPreview();
      proposeOutputName();
      check(byId('spectrum-file-problem'), '');
    });
  }

  function readsPlainly() {
    return chosen !== null && chosen.found.notes.length > 0 && plainToggle.checked;
  }

  // The bytes the program reads: the file's own, or its plain numbers.
  function programBytes() {
    if (!readsPlainly()) return chosen.bytes;
    if (!chosen.plain) chosen.plain = corvalenPlainText.plainBytes(chosen.bytes, chosen.found);
    return chosen.plain;
  }

  function describeFile() {
    const note = byId('file-note');
    const notes = [];
    if (chosen.engineName !== chosen.name) {
      notes.push(`“${chosen.name}” holds spaces, and the program reads a name only up to the first one, ` +
        `so it reads the file under the name ${chosen.engineName}.`);
    }
    if (readsPlainly()) notes.push(...chosen.found.notes);
    else if (chosen.found.notes.length > 0) notes.push('The file is handed to the program as it is.');
    note.textContent = notes.length > 0 ? notes.join(' ') : `${chosen.name}: ${plural(chosen.bytes.length, 'byte', 'bytes')}.`;
    note.className = notes.length > 0 ? 'note notice' : 'note';
  }

  // The first lines as the program reads them, the header lines greyed.
  function showPreview() {
    const list = byId('preview-lines');
    list.replaceChildren();
    if (!chosen) return;
    const bytes = programBytes();
    const text = new TextDecoder('utf-8').decode(bytes.subarray(0, PREVIEW_BYTES));
    const lines = text.split('\n').slice(0, PREVIEW_LINES);
    if (lines.length > 0 && bytes.length <= PREVIEW_BYTES && lines[lines.length - 1] === '') lines.pop();
    const skipped = WHOLE_NUMBER.test(headerInput.value.trim()) ? Number(headerInput.value.trim()) : 0;
    lines.forEach((line, index) => {
      const item = document.createElement('li');
      let shown = line.replace(/\r$/, '');
      if (shown.length > PREVIEW_LINE_LENGTH) shown = shown.slice(0, PREVIEW_LINE_LENGTH) + ' …';
      item.textContent = shown;
      if (index < skipped) item.className = 'skipped';
      list.append(item);
    });
    byId('preview-name').textContent = chosen.name;
    byId('preview').hidden = false;
    byId('preview-skipped').textContent = skipped > 0 ? `Greyed: the ${skipped === 1 ? 'line' : skipped + ' lines'} skipped as header.` : '';
  }

  // machine_spectrum.txt at 10 Hz gives machine_spectrum_10hz.txt, until a
  // name is typed. An export read as plain numbers gives a .txt file, as
  // the output is no export.
  function proposeOutputName() {
    if (outputNameTyped || !chosen) return;
    const resolution = resolutionInput.value.trim();
    if (!NUMBER.test(resolution)) return;
    const name = chosen.engineName;
    const dot = name.lastIndexOf('.');
    const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, '.txt'];
    outputInput.value = `${stem}_${resolution}hz${readsPlainly() && chosen.found.separator ? '.txt' : extension}`;
    checkOutputName();
  }

  // ---- checks of the fields ----

  function check(problemElement, message) {
    problemElement.textContent = message;
    const field = byId(problemElement.id.replace(/-problem$/, ''));
    if (field) field.setAttribute('aria-invalid', message ? 'true' : 'false');
    return message === '';
  }

  function checkHeaderLines() {
    return check(byId('header-lines-problem'), WHOLE_NUMBER.test(headerInput.value.trim()) ? '' :
      'A whole number, such as 0 or 3.');
  }

  function checkFormat() {
    return check(byId('amplitude-format-problem'), formatSelect.value ? '' : 'Choose Peak or RMS.');
  }

  function checkResolution() {
    const value = resolutionInput.value.trim();
    return check(byId('resolution-problem'), NUMBER.test(value) ? '' :
      'A number in Hz, such as 10 or 0.5, with a full stop as the decimal point and no unit.');
  }

  function checkOutputName() {
    const value = outputInput.value.trim();
    let message = '';
    if (value === '') message = 'A name for the output file.';
    else if (WHITE_SPACE.test(value)) message = 'One word, without spaces: the console reads a name only up to the first space.';
    return check(byId('output-name-problem'), message);
  }

  function checkAll() {
    const fileOk = check(byId('spectrum-file-problem'), chosen ? '' : 'Choose a spectrum file, or drop one on the page.');
    const results = [fileOk, checkHeaderLines(), checkFormat(), checkResolution(), checkOutputName()];
    const first = form.querySelector('[aria-invalid="true"]');
    if (first) first.focus();
    return results.every(Boolean);
  }

  // ---- converting ----

  function convert() {
    if (!checkAll()) {
      say('Some fields need a change before converting: see the messages beside them.', 'problem');
      return;
    }
    forgetResult();
    const sent = {
      fileName: chosen.engineName,
      headerLines: headerInput.value.trim(),
      format: formatSelect.value,
      resolution: resolutionInput.value.trim(),
      outputName: outputInput.value.trim(),
      bytes: programBytes(),
      plainly: readsPlainly(),
      found: chosen.found,
    };
    const answers = [sent.fileName, sent.headerLines, sent.format, sent.resolution, sent.outputName].join('\n') + '\n';
    run += 1;
    converting = true;
    convertButton.disabled = true;
    say('Converting…');
    performance.mark('corvalen-convert');
    const fileBytes = sent.bytes.slice().buffer;
    worker.postMessage({
      run,
      fileName: sent.fileName,
      fileBytes,
      answers: new TextEncoder().encode(answers),
      outputName: sent.outputName,
    }, [fileBytes]);
    pending = sent;
  }

  function receive(message) {
    if (message.run !== run) return;
    if (message.kind === 'plot') {
      const shown = result;
      if (shown && shown.run === message.run) {
        shown.plot = message.plot;
        if (shown.records.count > 0) {
          later(function plotSeriesCame() {
            if (result === shown) drawPlot();
          });
        }
      }
      return;
    }
    if (!converting) return;
    converting = false;
    convertButton.disabled = false;
    if (message.kind === 'failure') {
      failed(`The program could not run: ${message.message}`);
      return;
    }
    showResult(pending, message);
  }

  // The answers changed, or another file came: the result and any
  // conversion still running belong to the old ones.
  function forgetResult() {
    if (converting) {
      run += 1;
      converting = false;
      convertButton.disabled = false;
    }
    if (result === null && byId('result').hidden && statusLine.textContent === '') return;
    result = null;
    for (const key of Object.keys(links)) {
      if (links[key]) URL.revokeObjectURL(links[key]);
      links[key] = null;
    }
    say('');
    byId('result').hidden = true;
    byId('download').removeAttribute('href');
    byId('console-download').removeAttribute('href');
    byId('download-line').hidden = true;
    byId('console').replaceChildren();
    byId('band-section').hidden = true;
    byId('plot-section').hidden = true;
    byId('copy-note').textContent = '';
    if (plot) plot.destroy();
    plot = null;
    byId('plot').textContent = '';
    table.show(null);
  }

  // The steps after a conversion, each a task of its own: the download link
  // and the status first, then the log, the table and the plot.
  function showResult(sent, message) {
    result = {
      run,
      sent,
      status: message.status,
      output: message.output,
      console: message.console,
      points: message.points,
      records: message.records,
      plot: null,
      lineEnds: null,
      copyText: null,
    };
    const shown = result;
    // Each step keeps its work's name, which its measure carries.
    const current = (work) => later({[work.name]: () => {
      if (result === shown) work();
    }}[work.name]);
    byId('result').hidden = false;
    if (message.status === 0) {
      offerDownloads();
      performance.mark('corvalen-download-ready');
      const [text, kind] = outcome(result);
      say(text, kind);
      // The table finds where the records lie, which the log and the copy use: it comes first.
      current(showTable);
      current(showLog);
      current(prepareCopy);
      // The output's file too, once the rest is shown, so that the link's
      // own address leads to it (a right click saves it as well).
      current(function outputFile() {
        makeFile('output', byId('download'));
      });
      // The plot keeps its place while its series come.
      byId('plot-section').hidden = result.records.count === 0;
    } else {
      const lines = decode(message.console).split('\n').map((line) => line.trim()).filter(Boolean);
      say(`The conversion failed: ${lines[lines.length - 1] || 'no message'}`, 'problem');
      current(showLog);
    }
  }

  // ---- what the status line says ----

  // The program's warnings, by kind: the line where reading stopped at text,
  // whether it stopped after the most points it takes, and the line where
  // frequencies fall.
  function warnings(consoleBytes) {
    const text = decode(consoleBytes, 0, Math.min(consoleBytes.length, 1 << 16));
    const stopped = / Warning: line (\d+) holds text that is not a number/.exec(text);
    const falling = / Warning: frequencies fall at line (\d+)/.exec(text);
    return {
      stoppedAt: stopped ? Number(stopped[1]) : 0,
      tooMany: text.includes(' Warning: more than 199999 points'),
      fallingAt: falling ? Number(falling[1]) : 0,
    };
  }

  // Line `number` (from 1) of `bytes`, as text, shortened to be quoted.
  function lineText(bytes, number) {
    let start = 0;
    for (let line = 1; line < number && start < bytes.length; start++) if (bytes[start] === 10) line++;
    let end = start;
    while (end < bytes.length && bytes[end] !== 10 && end - start < 4 * QUOTED_LINE_LENGTH) end++;
    let text = decode(bytes, start, end).replace(/\r$/, '').trim();
    if (text.length > QUOTED_LINE_LENGTH) text = text.slice(0, QUOTED_LINE_LENGTH) + '…';
    return text;
  }

  // What to do about a line that stopped the reading.
  function stoppedAdvice(sent, number, text) {
    if (sent.found.notes.length > 0 && !sent.plainly) {
      return 'Tick “Read as plain numbers” to hand the program the numbers as the page read them.';
    }
    if (/[0-9],[0-9]/.test(text)) {
      return 'The program reads a full stop as the decimal point: save the file with full stops, ' +
        'or with semicolons between the columns, which the page reads by itself.';
    }
    if (number === Number(sent.headerLines) + 1) {
      return `If it is a header line, set “Header lines to skip” to ${number} and convert again.`;
    }
    return 'Mend or remove that line, or set the header lines to skip beyond it, and convert again.';
  }

  // [text, kind] of a run that reached its end.
  function outcome(shown) {
    const {sent} = shown;
    const records = shown.records.count;
    const points = shown.points.count;
    const into = sent.outputName;
    const warned = warnings(shown.console);
    if (warned.stoppedAt > 0) {
      const text = lineText(sent.bytes, warned.stoppedAt);
      const where = `Reading stopped at line ${warned.stoppedAt}, which holds “${text}”, not a pair of numbers`;
      const advice = stoppedAdvice(sent, warned.stoppedAt, text);
      if (records === 0) return [`Nothing converted. ${where}, so ${into} is empty. ${advice}`, 'notice'];
      return [`Only part of the file was read. ${where}; ${into} holds the ${plural(records, 'band record', 'band records')} ` +
        `of the ${plural(points, 'point', 'points')} above it. ${advice}`, 'notice'];
    }
    if (warned.tooMany) {
      return [`Only part of the file was read: the program reads at most 199,999 points, and the rest is left out; ` +
        `${into} holds the ${plural(records, 'band record', 'band records')} of the first 199,999. ` +
        'Split the file to convert the rest.', 'notice'];
    }
    if (points === 0) {
      return [`Nothing converted: no pair of numbers follows the ${plural(Number(sent.headerLines), 'header line', 'header lines')}, ` +
        `so ${into} is empty. Check the header lines to skip.`, 'notice'];
    }
    if (records === 0) {
      return [`No band holds energy: ${plural(points, 'point was', 'points were')} read, but ${into} is empty. ` +
        'The program sums the points up to 10,000 Hz into bands up to 12,000 Hz; the console says what was read.', 'notice'];
    }
    const falling = warned.fallingAt > 0 ?
      ` The program warns that frequencies fall at line ${warned.fallingAt}; some bands may be left out.` : '';
    return [`Converted: ${plural(records, 'band record', 'band records')} in ${into}.${falling}`,
      falling ? 'notice' : 'done'];
  }

  const decoder = new TextDecoder('utf-8');

  function decode(bytes, start = 0, end = bytes.length) {
    return decoder.decode(bytes.subarray(start, end));
  }

  // Where each line feed of the output stands: record i begins at the
  // (i)th line feed and ends before the next.
  function lineEnds(bytes, records) {
    const positions = new Uint32Array(records);
    let n = 0;
    for (let i = 0; i < bytes.length && n < records; i++) if (bytes[i] === 10) positions[n++] = i;
    return positions;
  }

  // Record i's fields as the output file writes them: centre and amplitude.
  function recordFields(i) {
    const ends = result.lineEnds;
    const text = decode(result.output, ends[i] + 1, i + 1 < ends.length ? ends[i + 1] : result.output.length);
    return text.trim().split(WHITE_SPACE);
  }

  // ---- downloads ----

  function withLineEnds(bytes) {
    if (lineEndSelect.value !== 'crlf') return bytes;
    const converted = new Uint8Array(bytes.length + lineFeeds(bytes));
    let to = 0;
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === 10) converted[to++] = 13;
      converted[to++] = bytes[i];
    }
    return converted;
  }

  // A path names its folder in the program's file system; the file saved is
  // its last part.
  function savedName(sent) {
    return sent.outputName.split('/').pop();
  }

  // The saved name with `ending` in place of its extension.
  function besideOutput(sent, ending) {
    const name = savedName(sent);
    const dot = name.lastIndexOf('.');
    return (dot > 0 ? name.slice(0, dot) : name) + ending;
  }

  // The output file and the console text beside it, as links whose files are
  // made when they are clicked, or for the output in a later step: the link
  // is there as soon as the run ends, and a long console text costs nothing
  // before it is wanted.
  function offerDownloads() {
    for (const which of Object.keys(links)) {
      if (links[which]) URL.revokeObjectURL(links[which]);
      links[which] = null;
    }
    const crlf = lineEndSelect.value === 'crlf';
    const download = byId('download');
    download.href = '#';
    download.download = savedName(result.sent);
    download.textContent = `Download ${result.sent.outputName}`;
    const size = result.output.length + (crlf ? lineFeeds(result.output) : 0);
    byId('download-size').textContent = ` (${plural(size, 'byte', 'bytes')}, ${crlf ? 'CR-LF' : 'LF'} line ends)`;
    byId('download-line').hidden = false;
    const consoleLink = byId('console-download');
    consoleLink.href = '#';
    consoleLink.download = besideOutput(result.sent, '_console.txt');
  }

  function lineFeeds(bytes) {
    let n = 0;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] === 10) n++;
    return n;
  }

  // A click on a download link: its file is made, and the link leads to it.
  function makeFile(which, link) {
    if (!result || result.status !== 0) return;
    if (!links[which]) {
      const bytes = withLineEnds(which === 'output' ? result.output : result.console);
      links[which] = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    }
    link.href = links[which];
  }

  // ---- the console text ----

  // Lines that the user must not miss: warnings and the ways a run fails.
  const STANDING_OUT = /^ (Warning:|Failed to|Output file is the input file|Not enough memory)/;
  const RECORDS_MARKER = ' Reference 6 ';

  // The console text, with the band records of a long report folded in the
  // middle: they follow the marker, and they are the output file's bytes.
  function logText() {
    const bytes = result.console;
    if (result.status !== 0 || result.records.count <= LOG_RECORDS) return decode(bytes);
    const text = decode(bytes, 0, Math.min(bytes.length, 1 << 16));
    const at = text.indexOf(RECORDS_MARKER);
    if (at < 0) return decode(bytes);
    // The marker and what precedes it are ASCII, apart from the names,
    // whose bytes the text's length does not count: measure in bytes.
    const start = new TextEncoder().encode(text.slice(0, at + RECORDS_MARKER.length)).length;
    const ends = result.lineEnds;
    const half = LOG_RECORDS / 2;
    return decode(bytes, 0, start + ends[half]) +
      `\n [${count(ends.length - LOG_RECORDS)} more band records: see the table and the output file]` +
      decode(bytes, start + ends[ends.length - half]);
  }

  function showLog() {
    const pieces = document.createDocumentFragment();
    // Each line with its line feed, split without a look-behind, which older
    // browsers lack.
    const lines = logText().split('\n').map((line, index, all) => (index + 1 < all.length ? line + '\n' : line));
    for (const line of lines) {
      if (line === '') continue;
      if (STANDING_OUT.test(line)) {
        const strong = document.createElement('strong');
        strong.className = 'standing-out';
        strong.textContent = line;
        pieces.append(strong);
      } else {
        pieces.append(line);
      }
    }
    byId('console').replaceChildren(pieces);
  }

  // ---- the table of band records, drawing only the rows in view ----

  const table = (() => {
    const scroller = byId('band-scroll');
    const body = byId('band-rows');
    const tableElement = byId('band-table');
    const EXTRA_ROWS = 10;
    // Until a row has been drawn and measured, the height the style sheet gives.
    let rowHeight = 24;
    let rows = 0;
    let drawn = '';
    let waiting = false;

    function spacer(height) {
      const row = document.createElement('tr');
      row.className = 'spacer';
      row.setAttribute('aria-hidden', 'true');
      const cell = document.createElement('td');
      cell.colSpan = 3;
      row.append(cell);
      row.style.height = height + 'px';
      return row;
    }

    // The scroller's height, as the browser last laid it out; until then, more
    // than the style sheet's 20rem.
    let viewHeight = 480;
    new ResizeObserver((entries) => {
      const height = entries[0].contentRect.height;
      if (height > 0 && height !== viewHeight) {
        viewHeight = height;
        drawSoon();
      }
    }).observe(scroller);

    // `top`: where the scroller stands, known without asking the browser to
    // lay the page out first.
    function draw(top = scrolledTo) {
      waiting = false;
      const first = Math.max(0, Math.floor(top / rowHeight) - EXTRA_ROWS);
      const last = Math.min(rows, Math.ceil((top + viewHeight) / rowHeight) + EXTRA_ROWS);
      const key = `${run}:${rows}:${first}:${last}:${rowHeight}`;
      if (key === drawn) return;
      drawn = key;
      const fragment = document.createDocumentFragment();
      if (first > 0) fragment.append(spacer(first * rowHeight));
      for (let i = first; i < last; i++) {
        const row = document.createElement('tr');
        row.setAttribute('aria-rowindex', String(i + 2));
        // Stripes by record number, wherever the drawn rows begin.
        if (i % 2 === 1) row.className = 'striped';
        const [centre, amplitude] = recordFields(i);
        for (const text of [String(i + 1), centre, amplitude]) {
          const cell = document.createElement('td');
          cell.textContent = text;
          row.append(cell);
        }
        fragment.append(row);
      }
      if (last < rows) fragment.append(spacer((rows - last) * rowHeight));
      body.replaceChildren(fragment);
      const sample = body.querySelector('tr:not(.spacer)');
      if (sample) rowSize.observe(sample);
    }

    // The rows' height is the browser's, from the fonts it has: told by the
    // browser after its own layout, so that no step waits for one, and the
    // rows placed again where it differs.
    const rowSize = new ResizeObserver((entries) => {
      rowSize.disconnect();
      const height = entries[0].target.getBoundingClientRect().height;
      if (height > 0 && Math.abs(height - rowHeight) > 0.01) {
        rowHeight = height;
        drawn = '';
        drawSoon();
      }
    });

    // Polled with a timer, not an animation frame, which a page in the
    // background may never get.
    function drawSoon() {
      if (waiting) return;
      waiting = true;
      setTimeout(() => step(function drawRows() {
        draw();
      }), 0);
    }

    // Where the scroller stands, as its last scroll event said.
    let scrolledTo = 0;
    scroller.addEventListener('scroll', () => {
      scrolledTo = scroller.scrollTop;
      drawSoon();
    }, {passive: true});

    return {
      // The records of the current result, or none.
      show(records) {
        rows = records || 0;
        tableElement.setAttribute('aria-rowcount', String(rows + 1));
        // Set, not read: a hidden scroller keeps no place, and a shown one
        // may keep the last result's.
        scroller.scrollTop = 0;
        scrolledTo = 0;
        drawn = '';
        if (rows === 0) body.replaceChildren();
        else draw(0);
      },
    };
  })();

  function showTable() {
    if (result.status !== 0) return;
    const records = result.records.count;
    result.lineEnds = lineEnds(result.output, records);
    byId('band-count').textContent = count(records);
    byId('band-section').hidden = records === 0;
    byId('copy-table').disabled = true;
    table.show(records);
  }

  // ---- copying the whole table ----

  // The table as text, one row a line, the columns separated by tabs, as
  // spreadsheets paste it: made a slice of records at a time, so that the
  // click on Copy can hand it over at once.
  function prepareCopy() {
    const shown = result;
    const records = shown.records.count;
    if (records === 0) return;
    const pieces = ['#\tBand centre (Hz)\tAmplitude (EU RMS)\n'];
    let next = 0;
    const slice = () => {
      if (result !== shown) return;
      const end = Math.min(records, next + COPY_RECORDS_PER_STEP);
      const ends = shown.lineEnds;
      const last = end < records ? ends[end] : shown.output.length;
      const lines = decode(shown.output, ends[next] + 1, last).split('\n');
      const rows = new Array(lines.length);
      for (let k = 0; k < lines.length; k++) {
        const [centre, amplitude] = lines[k].trim().split(WHITE_SPACE);
        rows[k] = `${next + k + 1}\t${centre}\t${amplitude}\n`;
      }
      pieces.push(rows.join(''));
      next = end;
      if (next < records) {
        later(slice);
      } else {
        shown.copyText = pieces.join('');
        byId('copy-table').disabled = false;
      }
    };
    slice();
  }

  function copyTable() {
    if (!result || result.copyText === null) return;
    const text = result.copyText;
    const rows = result.records.count;
    const done = () => {
      byId('copy-note').textContent = `Copied the ${plural(rows, 'row', 'rows')} of the table.`;
    };
    const bySelection = () => {
      const area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.className = 'offscreen';
      document.body.append(area);
      area.select();
      const copied = document.execCommand('copy');
      area.remove();
      if (copied) done();
      else byId('copy-note').textContent = 'The browser does not let the page copy: select the console text instead.';
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(done, bySelection);
    } else {
      bySelection();
    }
  }

  // ---- the plot ----

  let plot = null;
  // The plot's width as the browser last laid it out, so that drawing asks
  // for no layout of its own; 0 until it is known.
  let plotWidth = 0;
  const SERIES_COLOURS = ['#7f9cbf', '#d1495b'];

  // A series as the plotting library draws it: null where nothing is drawn,
  // and on a logarithmic axis the decimal logarithm, so that any range of
  // amplitudes, zeros included, has its decades on a plain axis. Built by
  // appending, which keeps the array packed, a slice per step; `then` gets it.
  function drawable(values, logarithmic, then) {
    const series = [];
    const slice = () => {
      const end = Math.min(values.length, series.length + SERIES_VALUES_PER_STEP);
      for (let i = series.length; i < end; i++) {
        const v = values[i];
        series.push(!Number.isFinite(v) || (logarithmic && !(v > 0)) ? null : logarithmic ? Math.log10(v) : v);
      }
      if (series.length < values.length) later(slice);
      else then(series);
    };
    slice();
  }

  function extent(seriesList) {
    let low = Infinity;
    let high = -Infinity;
    for (const series of seriesList) {
      for (const v of series) {
        if (v === null) continue;
        if (v < low) low = v;
        if (v > high) high = v;
      }
    }
    return [low, high];
  }

  // A range that holds [low, high] with some room, and is never empty.
  function amplitudeRange(low, high, logarithmic) {
    if (!(low <= high)) return logarithmic ? [-1, 1] : [0, 1];
    if (logarithmic) return low === high ? [Math.floor(low) - 1, Math.ceil(high) + 1] : [Math.floor(low), Math.ceil(high)];
    const bottom = Math.min(0, low);
    const top = high + (high - bottom) * 0.05;
    if (bottom === high) return [bottom - 1, bottom + 1];
    return [bottom, Number.isFinite(top) ? top : high];
  }

  function frequencyRange(x) {
    let low = x.length > 0 ? x[0] : 0;
    let high = x.length > 0 ? x[x.length - 1] : 1;
    if (low === high) {
      const room = Math.max(1, Math.abs(low) * 1e-3);
      [low, high] = [low - room, high + room];
    }
    return [low, high];
  }

  function axisNumber(value) {
    if (value === 0) return '0';
    const size = Math.abs(value);
    return size >= 1e-3 && size < 1e5 ? String(Number(value.toPrecision(6))) : value.toExponential(0);
  }

  function legendNumber(value) {
    if (value === 0) return '0';
    const size = Math.abs(value);
    return size >= 1e-3 && size < 1e5 ? String(Number(value.toPrecision(6))) : value.toExponential(4);
  }

  // Steps where a band is wider than a few pixels; where thousands of bands
  // share each pixel the steps cannot be told apart, and the line path,
  // which draws each pixel's column once, draws them as fast as the input.
  // A step ends at the gap after its band, not at the next band.
  const steppedPath = uPlot.paths.stepped({align: 1, alignGaps: 1});
  const linearPath = uPlot.paths.linear();

  function bandPath(u, seriesIndex, first, last) {
    return (last - first > 4 * u.bbox.width ? linearPath : steppedPath)(u, seriesIndex, first, last);
  }

  // The series for one axis, made once for each, in steps of their own;
  // `then` follows when they are ready.
  function plotSeries(logarithmic, then) {
    const key = logarithmic ? 'log' : 'linear';
    const shown = result;
    drawable(shown.plot.input, logarithmic, (input) => {
      drawable(shown.plot.bands, logarithmic, (bands) => {
        if (result !== shown) return;
        shown.plot[key] = {input, bands, extent: extent([input, bands])};
        then();
      });
    });
  }

  // What the plot draws of the series between the frequencies `low` and
  // `high`: all of it where it is sparse; where many points share each
  // pixel column, of each column the first, last, lowest and highest value
  // of each series, and a gap where the bands have one. Drawn so, 200,000
  // points look the same as drawn whole, but the drawing takes no longer
  // than a few thousand do; a zoom thins the series again for its range.
  function thinned([x, ...series], low, high, columns) {
    let first = 0;
    while (first < x.length && x[first] < low) first++;
    let last = x.length;
    while (last > first && x[last - 1] > high) last--;
    // One point beyond each side, so that the lines reach the plot's edges.
    first = Math.max(0, first - 1);
    last = Math.min(x.length, last + 1);
    if (last - first <= 4 * columns) return [x, ...series].map((values) => values.slice(first, last));
    const keep = [];
    const width = (high - low) / columns;
    let i = first;
    while (i < last) {
      const column = Math.floor((x[i] - low) / width);
      let end = i + 1;
      while (end < last && Math.floor((x[end] - low) / width) === column) end++;
      const picked = new Set([i, end - 1]);
      for (const values of series) {
        let lowest = -1;
        let highest = -1;
        let gap = -1;
        for (let k = i; k < end; k++) {
          const v = values[k];
          if (v === null) {
            if (gap < 0) gap = k;
            continue;
          }
          if (lowest < 0 || v < values[lowest]) lowest = k;
          if (highest < 0 || v > values[highest]) highest = k;
        }
        for (const k of [lowest, highest, gap]) if (k >= 0) picked.add(k);
      }
      for (const k of [...picked].sort((a, b) => a - b)) keep.push(k);
      i = end;
    }
    return [x, ...series].map((values) => keep.map((k) => values[k]));
  }

  function drawPlot() {
    if (!result || !result.plot) return;
    const logarithmic = byId('amplitude-axis').value === 'log';
    const series = result.plot[logarithmic ? 'log' : 'linear'];
    if (!series) {
      const shown = result;
      plotSeries(logarithmic, function seriesMade() {
        later(function drawMadeSeries() {
          if (result === shown) drawPlot();
        });
      });
      return;
    }
    const container = byId('plot');
    const {input, bands, extent: [low, high]} = series;
    const {x} = result.plot;
    const yRange = amplitudeRange(low, high, logarithmic);
    const xRange = frequencyRange(x);
    // The zoom stays when the axis changes.
    const zoom = plot ? [plot.scales.x.min, plot.scales.x.max] : null;
    const zoomed = zoom && (zoom[0] > xRange[0] || zoom[1] < xRange[1]);
    if (plot) plot.destroy();
    container.replaceChildren();
    const axisColour = '#333';
    const amplitude = (value) => (logarithmic ? 10 ** value : value);
    const legendValue = (u, value) => (value == null || !Number.isFinite(value) ? '–' : legendNumber(amplitude(value)));
    const frequencyValue = (u, value) => (value == null || !Number.isFinite(value) ? '–' : legendNumber(value));
    const options = {
      width: Math.max(280, plotWidth || container.clientWidth),
      height: 420,
      scales: {
        x: {time: false, range: (u, min, max) => (min < max ? [min, max] : xRange)},
        y: {range: () => yRange},
      },
      axes: [
        // uPlot's own numbers follow the browser's language (1.000 Hz in
        // German): the axes get the page's one fixed formatting instead.
        {label: 'frequency (Hz)', stroke: axisColour,
          values: (u, splits) => splits.map((value) => (value == null ? '' : axisNumber(value)))},
        {label: 'amplitude (EU RMS)', stroke: axisColour, size: 70,
          // Whole decades on a logarithmic axis.
          incrs: logarithmic ? [1, 2, 5, 10, 20, 50, 100, 200] : undefined,
          values: (u, splits) => splits.map((value) => (value == null ? '' : axisNumber(amplitude(value))))},
      ],
      series: [
        {label: 'frequency (Hz)', value: frequencyValue},
        {label: 'input points (as RMS)', stroke: SERIES_COLOURS[0], width: 1, points: {show: false}, spanGaps: true,
          value: legendValue},
        {label: 'bands (output)', stroke: SERIES_COLOURS[1], width: 1.5, points: {show: false}, paths: bandPath,
          value: legendValue},
      ],
      cursor: {drag: {x: true, y: false}},
      hooks: {setScale: [(u, key) => {
        if (key !== 'x') return;
        // The frequencies in view, for scripts that drive the page.
        container.dataset.frequencies = `${u.scales.x.min} ${u.scales.x.max}`;
        const range = `${u.scales.x.min} ${u.scales.x.max} ${u.bbox.width}`;
        if (thinnedFor === null || range === thinnedFor) return;
        thinnedFor = range;
        u.setData(thinned(whole, u.scales.x.min, u.scales.x.max, u.bbox.width), false);
      }]},
    };
    const whole = [x, input, bands];
    const [from, to] = zoomed ? zoom : xRange;
    const columns = Math.max(280, plotWidth || container.clientWidth) * (window.devicePixelRatio || 1);
    // Null while the plot is made: its first scales are those of the data given.
    let thinnedFor = null;
    plot = new uPlot(options, thinned(whole, from, to, columns), container);
    thinnedFor = `${plot.scales.x.min} ${plot.scales.x.max} ${plot.bbox.width}`;
    if (zoomed) plot.setScale('x', {min: zoom[0], max: zoom[1]});
    byId('plot-download').download = besideOutput(result.sent, '_plot.png');
  }

  // The plot as a PNG file: the canvas on white, with the series' names.
  function savePlot(event) {
    event.preventDefault();
    if (!plot) return;
    const source = plot.ctx.canvas;
    const ratio = source.width / plot.width;
    const legend = Math.round(28 * ratio);
    const canvas = document.createElement('canvas');
    canvas.width = source.width;
    canvas.height = source.height + legend;
    const context = canvas.getContext('2d');
    context.fillStyle = '#fff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.font = `${Math.round(14 * ratio)}px sans-serif`;
    context.textBaseline = 'middle';
    let left = Math.round(10 * ratio);
    plot.series.slice(1).forEach((series, index) => {
      context.fillStyle = SERIES_COLOURS[index];
      context.fillRect(left, legend / 2 - ratio, Math.round(18 * ratio), Math.max(2, Math.round(2 * ratio)));
      left += Math.round(24 * ratio);
      context.fillStyle = '#333';
      context.fillText(series.label, left, legend / 2);
      left += context.measureText(series.label).width + Math.round(24 * ratio);
    });
    context.drawImage(source, 0, legend);
    const name = event.currentTarget.download;
    canvas.toBlob((blob) => {
      if (!blob) return;
      const url = URL.createObjectURL(blob);
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      link.hidden = true;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    }, 'image/png');
  }

  new ResizeObserver((entries) => {
    const width = Math.floor(entries[0].contentRect.width);
    if (width <= 0 || width === plotWidth) return;
    plotWidth = width;
    // In a task of its own: a plot resized inside the observer's report
    // would change what the observer watches while it reports (WebKit then
    // throws a resize-loop error).
    setTimeout(() => {
      if (plot) plot.setSize({width: Math.max(280, plotWidth), height: 420});
    }, 0);
  }).observe(byId('plot'));

  // ---- wiring ----

  fileInput.addEventListener('change', () => choose(fileInput.files[0]));
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dropping');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length > 0) {
      fileInput.files = files;
      choose(files[0]);
    }
  });
  plainToggle.addEventListener('change', () => {
    forgetResult();
    describeFile();
    showPreview();
    proposeOutputName();
  });
  headerInput.addEventListener('input', () => {
    forgetResult();
    checkHeaderLines();
    showPreview();
  });
  formatSelect.addEventListener('change', () => {
    forgetResult();
    checkFormat();
  });
  resolutionInput.addEventListener('input', () => {
    forgetResult();
    if (checkResolution()) proposeOutputName();
  });
  outputInput.addEventListener('input', () => {
    forgetResult();
    outputNameTyped = outputInput.value.trim() !== '';
    checkOutputName();
  });
  lineEndSelect.addEventListener('change', () => {
    if (result && result.status === 0) offerDownloads();
  });
  byId('download').addEventListener('click', (event) => makeFile('output', event.currentTarget));
  byId('console-download').addEventListener('click', (event) => makeFile('console', event.currentTarget));
  byId('amplitude-axis').addEventListener('change', () => step(drawPlot));
  byId('copy-table').addEventListener('click', copyTable);
  byId('plot-download').addEventListener('click', savePlot);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    convert();
  });

  // Line ends as the user's system writes them.
  const platform = (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || '';
  lineEndSelect.value = /win/i.test(platform) ? 'crlf' : 'lf';

  startWorker();
  // A file chosen before the script ran (the browser restores a form).
  if (fileInput.files.length > 0) choose(fileInput.files[0]);
})();
