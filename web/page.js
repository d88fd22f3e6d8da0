// The page around the program: the form, the worker that runs the program, and the console, download, table and plot of the result.
//
// Why it is shaped so:
// - The program does every conversion itself (worker.js); this file only
//   gathers the answers, checks the fields that the console would misread
//   (on the console they would shift the later answers; a form has no reason
//   to), and shows what the program gave back: its console text, its output
//   file, the records as a table, and a plot.
// - The result is offered for download first; the log, the table and the
//   plot follow in separate steps, so that no step holds the page for long.
// - The table draws only the rows in view: the largest output has 199,999.
// - The download holds the program's bytes; the only change is the choice of
//   line ends, CR-LF being each line feed written as CR-LF, as corvalen.exe
//   writes its files on Windows.
'use strict';

(() => {
  const byId = (id) => document.getElementById(id);
  const form = byId('settings');
  const fileInput = byId('spectrum-file');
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
  // The log shows every band record up to this many; of more, the first and
  // last halves, and the table shows them all.
  const LOG_RECORDS = 1000;

  let chosen = null;  // {name, engineName, bytes}
  let outputNameTyped = false;
  let worker = null;
  let run = 0;
  let result = null;  // the last conversion: its answers, status, output and console bytes, and what it plots
  const links = {output: null, console: null};

  // ---- the worker ----

  function startWorker() {
    const source = byId('corvalen-engine').textContent;
    const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => receive(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      failed('The program stopped unexpectedly' + (event.message ? ': ' + event.message : '') + '.');
      worker.terminate();
      startWorker();
    };
  }

  function failed(message) {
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
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      check(byId('spectrum-file-problem'), `${file.name} cannot be read: ${error.message}`);
      return;
    }
    // The dialogue reads a name up to the first white space: a name with
    // white space gets a one-word copy.
    const engineName = file.name.split(WHITE_SPACE).filter(Boolean).join('_');
    chosen = {name: file.name, engineName, bytes};
    // A name typed for another file is no name for this one.
    outputNameTyped = false;
    const note = byId('file-note');
    if (engineName !== file.name) {
      note.textContent = `“${file.name}” holds spaces, and the program reads a name only up to the first one, ` +
        `so it reads the file under the name ${engineName}.`;
      note.className = 'note notice';
    } else {
      note.textContent = `${file.name}: ${bytes.length.toLocaleString('en')} bytes.`;
      note.className = 'note';
    }
    showPreview();
    proposeOutputName();
    check(byId('spectrum-file-problem'), '');
  }

  function showPreview() {
    const list = byId('preview-lines');
    list.replaceChildren();
    if (!chosen) return;
    const text = new TextDecoder('utf-8').decode(chosen.bytes.subarray(0, PREVIEW_BYTES));
    const lines = text.split('\n').slice(0, PREVIEW_LINES);
    if (lines.length > 0 && chosen.bytes.length <= PREVIEW_BYTES && lines[lines.length - 1] === '') lines.pop();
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
  // name is typed.
  function proposeOutputName() {
    if (outputNameTyped || !chosen) return;
    const resolution = resolutionInput.value.trim();
    if (!NUMBER.test(resolution)) return;
    const name = chosen.engineName;
    const dot = name.lastIndexOf('.');
    const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, '.txt'];
    outputInput.value = `${stem}_${resolution}hz${extension}`;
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
    const outputName = outputInput.value.trim();
    const answers = [chosen.engineName, headerInput.value.trim(), formatSelect.value, resolutionInput.value.trim(), outputName]
      .join('\n') + '\n';
    run += 1;
    result = null;
    convertButton.disabled = true;
    say('Converting…');
    performance.mark('corvalen-convert');
    clearResult();
    const fileBytes = chosen.bytes.slice().buffer;
    worker.postMessage({
      run,
      fileName: chosen.engineName,
      fileBytes,
      answers: new TextEncoder().encode(answers),
      outputName,
    }, [fileBytes]);
  }

  function receive(message) {
    if (message.run !== run) return;
    if (message.kind === 'failure') {
      failed(`The program could not run: ${message.message}`);
    } else if (message.kind === 'result') {
      showResult(message);
    } else if (message.kind === 'plot' && result) {
      result.plot = message;
      setTimeout(drawPlot, 0);
    }
  }

  function clearResult() {
    for (const key of Object.keys(links)) {
      if (links[key]) URL.revokeObjectURL(links[key]);
      links[key] = null;
    }
    byId('download').removeAttribute('href');
    byId('console-download').removeAttribute('href');
    byId('download-line').hidden = true;
    byId('console').replaceChildren();
    byId('band-section').hidden = true;
    byId('plot-section').hidden = true;
    if (plot) plot.destroy();
    plot = null;
    byId('plot').textContent = 'Drawing the plot…';
    table.show(null);
  }

  // The steps after a conversion, each a task of its own: the download link
  // first, then the log and the table, then the plot when the input points
  // have come.
  function showResult(message) {
    convertButton.disabled = false;
    const outputName = outputInput.value.trim();
    result = {
      outputName,
      resolution: Number(resolutionInput.value.trim()),
      status: message.status,
      output: message.output,
      console: message.console,
      lineEnds: null,
      plot: null,
    };
    byId('result').hidden = false;
    if (message.status === 0) {
      offerDownload('output');
      performance.mark('corvalen-download-ready');
      say(`Converted into ${outputName}.`, 'done');
      // The plot keeps its place while its points come.
      byId('plot-section').hidden = false;
    } else {
      const lines = decode(message.console).split('\n').map((line) => line.trim()).filter(Boolean);
      say(`The conversion failed: ${lines[lines.length - 1] || 'no message'}`, 'problem');
    }
    const shown = result;
    setTimeout(() => {
      if (result !== shown) return;
      if (result.output) {
        result.lineEnds = lineEnds(result.output);
        const records = result.lineEnds.length;
        say(`Converted: ${records.toLocaleString('en')} band ${records === 1 ? 'record' : 'records'} in ${outputName}.` +
          (records === 0 ? ' The output file is empty: no band holds energy within the data; the console says what was read.' : ''),
          records === 0 ? 'notice' : 'done');
        showTable();
      }
      offerDownload('console');
      showLog();
    }, 0);
  }

  const decoder = new TextDecoder('utf-8');

  function decode(bytes, start = 0, end = bytes.length) {
    return decoder.decode(bytes.subarray(start, end));
  }

  // Where each line feed of the output stands: record i begins at the
  // (i)th line feed and ends before the next. A record is at least 29 bytes.
  function lineEnds(bytes) {
    const positions = new Uint32Array(Math.floor(bytes.length / 29) + 1);
    let count = 0;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] === 10) positions[count++] = i;
    return positions.subarray(0, count);
  }

  function recordText(i) {
    const ends = result.lineEnds;
    return decode(result.output, ends[i] + 1, i + 1 < ends.length ? ends[i + 1] : result.output.length);
  }

  // ---- downloads ----

  function withLineEnds(bytes) {
    if (lineEndSelect.value !== 'crlf') return bytes;
    let lineFeeds = 0;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] === 10) lineFeeds++;
    const converted = new Uint8Array(bytes.length + lineFeeds);
    let to = 0;
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === 10) converted[to++] = 13;
      converted[to++] = bytes[i];
    }
    return converted;
  }

  // The output file, or the console text beside it.
  function offerDownload(which) {
    if (!result || result.status !== 0) return;
    if (links[which]) URL.revokeObjectURL(links[which]);
    const bytes = withLineEnds(which === 'output' ? result.output : result.console);
    links[which] = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    // A path names its folder in the program's file system; the file saved is its last part.
    const savedName = result.outputName.split('/').pop();
    if (which === 'output') {
      const download = byId('download');
      download.href = links.output;
      download.download = savedName;
      download.textContent = `Download ${result.outputName}`;
      byId('download-size').textContent =
        ` (${bytes.length.toLocaleString('en')} bytes, ${lineEndSelect.value === 'crlf' ? 'CR-LF' : 'LF'} line ends)`;
      byId('download-line').hidden = false;
    } else {
      const link = byId('console-download');
      const dot = savedName.lastIndexOf('.');
      link.download = (dot > 0 ? savedName.slice(0, dot) : savedName) + '_console.txt';
      link.href = links.console;
    }
  }

  // ---- the console text ----

  // Lines that the user must not miss: warnings and the ways a run fails.
  const STANDING_OUT = /^ (Warning:|Failed to|Output file is the input file|Not enough memory)/;
  const RECORDS_MARKER = ' Reference 6 ';

  // The console text, with the band records of a long report folded in the
  // middle: they follow the marker, and they are the output file's bytes.
  function logText() {
    const bytes = result.console;
    if (result.status !== 0 || result.lineEnds.length <= LOG_RECORDS) return decode(bytes);
    const text = decode(bytes, 0, Math.min(bytes.length, 4096));
    const at = text.indexOf(RECORDS_MARKER);
    if (at < 0) return decode(bytes);
    // The marker and what precedes it are ASCII, apart from the names,
    // whose bytes the text's length does not count: measure in bytes.
    const start = new TextEncoder().encode(text.slice(0, at + RECORDS_MARKER.length)).length;
    const ends = result.lineEnds;
    const half = LOG_RECORDS / 2;
    return decode(bytes, 0, start + ends[half]) +
      `\n [${(ends.length - LOG_RECORDS).toLocaleString('en')} more band records: see the table and the output file]` +
      decode(bytes, start + ends[ends.length - half]);
  }

  function showLog() {
    if (!result) return;
    const pieces = document.createDocumentFragment();
    for (const line of logText().split(/(?<=\n)/)) {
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
    const ROW_HEIGHT = 24;
    const EXTRA_ROWS = 10;
    let count = 0;
    let drawn = '';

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

    function draw() {
      const first = Math.max(0, Math.floor(scroller.scrollTop / ROW_HEIGHT) - EXTRA_ROWS);
      const last = Math.min(count, Math.ceil((scroller.scrollTop + scroller.clientHeight) / ROW_HEIGHT) + EXTRA_ROWS);
      const key = `${run}:${count}:${first}:${last}`;
      if (key === drawn) return;
      drawn = key;
      const rows = document.createDocumentFragment();
      if (first > 0) rows.append(spacer(first * ROW_HEIGHT));
      for (let i = first; i < last; i++) {
        const row = document.createElement('tr');
        row.setAttribute('aria-rowindex', String(i + 2));
        // A record is line feed, space, tab, space, centre, space, tab, space, amplitude.
        const fields = recordText(i).split('\t');
        for (const text of [String(i + 1), fields[1].trim(), fields[2].trim()]) {
          const cell = document.createElement('td');
          cell.textContent = text;
          row.append(cell);
        }
        rows.append(row);
      }
      if (last < count) rows.append(spacer((count - last) * ROW_HEIGHT));
      body.replaceChildren(rows);
    }

    scroller.addEventListener('scroll', () => requestAnimationFrame(draw), {passive: true});
    window.addEventListener('resize', () => requestAnimationFrame(draw));

    return {
      // The records of the current result, or none.
      show(records) {
        count = records || 0;
        tableElement.setAttribute('aria-rowcount', String(count + 1));
        scroller.scrollTop = 0;
        drawn = '';
        draw();
      },
    };
  })();

  function showTable() {
    if (!result || result.status !== 0) return;
    const count = result.lineEnds.length;
    byId('band-count').textContent = count.toLocaleString('en');
    byId('band-section').hidden = count === 0;
    table.show(count);
  }

  // ---- the plot ----

  let plot = null;

  // The input points that can be drawn, in rising frequency.
  function inputLine(logarithmic) {
    const {frequency, amplitude} = result.plot;
    let x = new Float64Array(frequency.length);
    let y = new Float64Array(frequency.length);
    let count = 0;
    let rising = true;
    for (let i = 0; i < frequency.length; i++) {
      const f = frequency[i];
      const a = amplitude[i];
      if (!Number.isFinite(f) || !Number.isFinite(a) || (logarithmic && a <= 0)) continue;
      if (count > 0 && f < x[count - 1]) rising = false;
      x[count] = f;
      y[count++] = a;
    }
    x = x.subarray(0, count);
    y = y.subarray(0, count);
    if (!rising) {
      const order = new Uint32Array(count).map((_, i) => i).sort((a, b) => x[a] - x[b]);
      const sortedX = Float64Array.from(order, (i) => x[i]);
      y = Float64Array.from(order, (i) => y[i]);
      x = sortedX;
    }
    return {x, y};
  }

  // The bands as a step function: each x holds its y up to the next x. A
  // band is a step one resolution wide around its centre, as in the
  // example's plot; outside the bands the step lies on the floor.
  function bandSteps(floor, logarithmic) {
    const {centres, amplitudes} = result.plot;
    const half = result.resolution > 0 && Number.isFinite(result.resolution) ? result.resolution / 2 : 0;
    const x = new Float64Array(2 * centres.length + 1);
    const y = new Float64Array(2 * centres.length + 1);
    let n = 0;
    for (let i = 0; i < centres.length; i++) {
      const left = centres[i] - half;
      if (!Number.isFinite(left)) continue;
      const amplitude = amplitudes[i];
      const usable = Number.isFinite(amplitude) && (!logarithmic || amplitude > 0);
      if (n > 0 && left > x[n - 1] + 2 * half + half * 1e-6) {
        x[n] = x[n - 1] + 2 * half;
        y[n++] = floor;
      }
      x[n] = left;
      y[n++] = usable ? amplitude : floor;
    }
    if (n > 0) {
      x[n] = x[n - 1] + 2 * half;
      y[n++] = floor;
    }
    return {x: x.subarray(0, n), y: y.subarray(0, n)};
  }

  // uPlot draws series over one rising x array: here every input frequency
  // and every band edge. Each series has a value at every x, in typed
  // arrays, which keeps 400,000 values fast: the input line is interpolated
  // at the band edges, which changes nothing drawn, and the band step holds
  // its value across the input points (before the first input point and
  // after the last the input line has none, NaN).
  function plotData(logarithmic) {
    const input = inputLine(logarithmic);
    let low = Infinity;
    let high = -Infinity;
    for (const values of [input.y, result.plot.amplitudes]) {
      for (let i = 0; i < values.length; i++) {
        if (Number.isFinite(values[i]) && (!logarithmic || values[i] > 0)) {
          low = Math.min(low, values[i]);
          high = Math.max(high, values[i]);
        }
      }
    }
    if (low > high) [low, high] = logarithmic ? [0.1, 10] : [0, 1];
    const floor = logarithmic ? 10 ** Math.floor(Math.log10(low)) : Math.min(0, low);
    const steps = bandSteps(floor, logarithmic);

    const length = input.x.length + steps.x.length;
    const x = new Float64Array(length);
    const inputY = new Float64Array(length);
    const stepY = new Float64Array(length);
    let i = 0;
    let j = 0;
    for (let k = 0; k < length; k++) {
      if (j >= steps.x.length || (i < input.x.length && input.x[i] <= steps.x[j])) {
        x[k] = input.x[i];
        inputY[k] = input.y[i];
        stepY[k] = j > 0 ? steps.y[j - 1] : floor;
        i++;
      } else {
        x[k] = steps.x[j];
        stepY[k] = steps.y[j];
        if (i === 0 || i === input.x.length) {
          inputY[k] = NaN;
        } else {
          const x0 = input.x[i - 1];
          const x1 = input.x[i];
          const y0 = input.y[i - 1];
          inputY[k] = x1 > x0 ? y0 + (input.y[i] - y0) * ((x[k] - x0) / (x1 - x0)) : y0;
        }
        j++;
      }
    }
    return {data: [x, inputY, stepY], range: logarithmic ? [floor, high * 2] : [floor, high * 1.05]};
  }

  // Steps where a band is wider than a few pixels; where thousands of bands
  // share each pixel the steps cannot be told apart, and the line path,
  // which draws each pixel's column once, draws them as fast as the input.
  const steppedPath = uPlot.paths.stepped({align: 1});
  const linearPath = uPlot.paths.linear();

  function bandPath(u, seriesIndex, first, last) {
    return (last - first > 4 * u.bbox.width ? linearPath : steppedPath)(u, seriesIndex, first, last);
  }

  function axisNumber(value) {
    if (value === 0) return '0';
    const size = Math.abs(value);
    return size >= 1e-3 && size < 1e5 ? String(Number(value.toPrecision(6))) : value.toExponential(0);
  }

  function drawPlot() {
    if (!result || !result.plot || result.status !== 0) return;
    const section = byId('plot-section');
    section.hidden = false;
    const container = byId('plot');
    const logarithmic = byId('amplitude-axis').value === 'log';
    const {data, range} = plotData(logarithmic);
    if (plot) plot.destroy();
    container.replaceChildren();
    const axisColour = '#333';
    const legendValue = (u, value) => (Number.isFinite(value) ? axisNumber(value) : '–');
    // uPlot's own numbers follow the browser's language (1.000 Hz in German):
    // both axes get the page's one fixed formatting instead.
    const axisValues = (u, splits) => splits.map((value) => (value == null ? '' : axisNumber(value)));
    plot = new uPlot({
      width: Math.max(320, container.clientWidth),
      height: 420,
      scales: {
        x: {time: false},
        y: {distr: logarithmic ? 3 : 1, range: () => range},
      },
      axes: [
        {label: 'frequency (Hz)', stroke: axisColour, values: axisValues},
        {label: 'amplitude (EU RMS)', stroke: axisColour, size: 70, values: axisValues},
      ],
      series: [
        {label: 'frequency (Hz)', value: legendValue},
        {label: 'input points (as RMS)', stroke: '#7f9cbf', width: 1, points: {show: false}, value: legendValue},
        {label: 'bands (output)', stroke: '#d1495b', width: 1.5, points: {show: false},
          paths: bandPath, value: legendValue},
      ],
      cursor: {drag: {x: true, y: false}},
    }, data, container);
  }

  window.addEventListener('resize', () => {
    if (plot) plot.setSize({width: Math.max(320, byId('plot').clientWidth), height: 420});
  });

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
  headerInput.addEventListener('input', () => {
    checkHeaderLines();
    showPreview();
  });
  formatSelect.addEventListener('change', checkFormat);
  resolutionInput.addEventListener('input', () => {
    if (checkResolution()) proposeOutputName();
  });
  outputInput.addEventListener('input', () => {
    outputNameTyped = outputInput.value.trim() !== '';
    checkOutputName();
  });
  lineEndSelect.addEventListener('change', () => {
    offerDownload('output');
    offerDownload('console');
  });
  byId('amplitude-axis').addEventListener('change', drawPlot);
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
