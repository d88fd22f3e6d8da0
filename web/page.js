// The page around the program: its one state object, the steps that fill it after a conversion, and the wiring of the form and the result's views to it.
//
// Why it is shaped so:
// - The program does every conversion itself (worker.js, run through
//   engine_client.js), and its engine recognises every chosen file there
//   (export_format.js). The page gathers the answers (form.js) and shows
//   what the program gave back: the status (status.js), the output file and
//   the console text as downloads (downloads.js), the console text
//   (console_log.js), the band records as a table (table.js), and a plot of
//   the run's tables (plot.js).
// - The page keeps one state object, and every view draws from it, drawing
//   only what changed: taking a result away is setting the state and
//   drawing again.
// - A result belongs to the answers it was converted from: it keeps them,
//   and its download name, table and plot follow them. Another file or
//   another answer takes the result away at once, and drops a conversion
//   still running, so that nothing on the page answers other questions than
//   the form shows.
// - The result arrives in one message and is shown in steps, each a task of
//   its own (steps.js): the download link and the status first, then the
//   table, the log, the copy and the plot.
'use strict';

(() => {
  const {step, later} = corvalenSteps;
  const byId = (id) => document.getElementById(id);

  // Everything the page knows beyond the values of its fields.
  const state = {
    // The chosen file: {name, engineName, bytes, found, preview} (form.js).
    file: null,
    // The number of the last file asked for: only its bytes are taken.
    reading: 0,
    // Whether the output name is the user's rather than one proposed.
    outputNameTyped: false,
    // The answers of the conversion running, or null.
    running: null,
    // The result shown, or null (see resultCame).
    result: null,
    // What the status line says without a result, {text, kind}, or null.
    notice: null,
  };

  const form = corvalenForm.view(byId);
  const engine = corvalenEngineClient.start(corvalenEngineClient.workerFromText(byId('corvalen-engine').textContent));
  const downloads = corvalenDownloads.view(byId);
  const log = corvalenLog.view(byId('console'));
  const table = corvalenTable.view(byId, step);
  const plot = corvalenPlot.view(byId);
  const statusLine = corvalenStatus.view(byId('status'));
  const axis = byId('amplitude-axis');

  // Draws the page from the state.
  function render() {
    statusLine.render(state.running ? corvalenStatus.CONVERTING : state.result ? state.result.said : state.notice);
    byId('convert').disabled = state.running !== null;
    byId('result').hidden = state.result === null;
    downloads.render(state.result, form.crlf());
    table.render(state.result);
    log.render(state.result);
    plot.render(state.result, axis.value);
  }

  // The answers changed, or another file came: the result and any
  // conversion still running belong to the old ones.
  function forget() {
    if (state.running) engine.drop();
    state.running = null;
    state.result = null;
    state.notice = null;
    render();
  }

  // ---- the chosen file ----

  async function choose(file) {
    if (!file) return;
    const mine = ++state.reading;
    // The last file's preview and answers do not fit this one.
    state.file = null;
    form.fileGone();
    forget();
    let bytes;
    try {
      bytes = await file.arrayBuffer();
    } catch (error) {
      if (mine === state.reading) form.fileProblem(`${file.name} cannot be read: ${error.message}`);
      return;
    }
    if (mine !== state.reading) return;
    // The bytes go to the engine, which hands them back with what it found.
    const found = await engine.recognise(bytes);
    if (found === null || mine !== state.reading) return;
    if (found.ended !== 'recognised') {
      form.fileProblem(`${file.name} cannot be read: ${found.message || 'the page\'s worker stopped.'}`);
      return;
    }
    step(function fileRead() {
      state.file = corvalenForm.chosenFile(file.name, new Uint8Array(found.fileBytes), found.format, found.preview);
      // A name typed for another file is no name for this one, nor is its
      // header count.
      state.outputNameTyped = false;
      form.fileChosen(state.file);
      forget();
      form.showFile(state.file);
      proposeOutputName();
    });
  }

  function proposeOutputName() {
    if (!state.outputNameTyped && state.file) form.proposeOutputName(state.file);
  }

  // ---- converting ----

  function convert() {
    forget();
    if (!form.checkAll(state.file)) {
      // A copy, so that it is announced again when said again.
      state.notice = {...corvalenStatus.FIELDS_NEED_CHANGE};
      render();
      return;
    }
    const sent = form.sent(state.file);
    state.running = sent;
    render();
    performance.mark('corvalen-convert');
    const fileBytes = sent.fileBytes.slice().buffer;
    const answers = new TextEncoder().encode(corvalenForm.answers(sent));
    const {plainly} = sent;
    engine.run({fileName: sent.fileName, fileBytes, answers, outputName: sent.outputName, plainly}).then((reply) => {
      if (reply !== null) {
        step(function message() {
          resultCame(sent, reply);
        });
      }
    });
  }

  // The steps after a conversion, each a task of its own: the download link
  // and the status first, then the table, the log, the copy and the plot.
  function resultCame(asked, reply) {
    state.running = null;
    if (reply.ended !== 'ran') {
      state.notice = corvalenStatus.ofReply(reply, asked);
      render();
      return;
    }
    // The answers, with the bytes that the program read.
    const sent = {...asked, bytes: reply.input};
    const {outcome} = reply;
    const shown = {
      // The answers it was sent, and what the program gave back.
      sent,
      converted: outcome.end === 'converted',
      output: reply.output,
      console: reply.console,
      outcome,
      said: corvalenStatus.ofReply(reply, sent),
      // Made by the steps that follow: where each record stands in the
      // output, the log's text, the table's copy and what the page said
      // of it, the plot's series and their drawable forms for each axis.
      recordEnds: null,
      logText: null,
      copyText: null,
      copyNote: '',
      plot: null,
      drawable: {log: null, linear: null},
    };
    state.result = shown;
    render();
    // Each step keeps its work's name, which its measure carries.
    const current = (work) => later({[work.name]: () => {
      if (state.result === shown) work();
    }}[work.name]);
    if (!shown.converted) {
      current(function showLog() {
        shown.logText = corvalenLog.text(shown.console, 0, null);
        render();
      });
      return;
    }
    performance.mark('corvalen-download-ready');
    // The table finds where the records lie, which the log and the copy use: it comes first.
    current(function showTable() {
      shown.recordEnds = corvalenTable.recordEnds(shown.output, outcome.records);
      render();
    });
    current(function showLog() {
      shown.logText = corvalenLog.text(shown.console, outcome.recordsAt, shown.recordEnds);
      render();
    });
    current(function prepareCopy() {
      if (outcome.records === 0) return;
      corvalenTable.makeCopy(shown, later, () => state.result === shown, (text) => {
        shown.copyText = text;
        render();
      });
    });
    // The output's file too, once the rest is shown, so that the link's own
    // address leads to it (a right click saves it as well).
    current(function outputFile() {
      downloads.prepare('output');
    });
    reply.plot.then((series) => {
      if (series === null || state.result !== shown || outcome.records === 0) return;
      shown.plot = series;
      later(function plotSeriesCame() {
        if (state.result === shown) drawPlot();
      });
    });
  }

  // The plot of the axis chosen, its series made drawable first, in steps
  // of their own, where they are not yet.
  function drawPlot() {
    const shown = state.result;
    if (!shown || !shown.plot) return;
    const chosen = axis.value;
    if (shown.drawable[chosen]) {
      render();
      return;
    }
    corvalenPlot.makeDrawable(shown.plot, chosen === 'log', later, function seriesMade(series) {
      if (state.result !== shown) return;
      shown.drawable[chosen] = series;
      later(function drawMadeSeries() {
        if (state.result === shown) drawPlot();
      });
    });
  }

  function copyTable() {
    const shown = state.result;
    if (!shown || shown.copyText === null) return;
    corvalenTable.copy(shown.copyText, shown.outcome.records).then((note) => {
      shown.copyNote = note;
      render();
    });
  }

  // ---- wiring ----

  const fileInput = byId('spectrum-file');
  const {fields, checks} = form;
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
  form.plainToggle.addEventListener('change', () => {
    forget();
    if (!state.file) return;
    form.showFile(state.file);
    proposeOutputName();
  });
  fields.headerLines.addEventListener('input', () => {
    forget();
    checks.headerLines();
    form.showPreview(state.file);
  });
  fields.format.addEventListener('change', () => {
    forget();
    checks.format();
  });
  fields.resolution.addEventListener('input', () => {
    forget();
    if (checks.resolution()) proposeOutputName();
  });
  fields.outputName.addEventListener('input', () => {
    forget();
    state.outputNameTyped = form.outputNameTyped();
    checks.outputName();
  });
  form.lineEnds.addEventListener('change', render);
  axis.addEventListener('change', () => step(drawPlot));
  byId('copy-table').addEventListener('click', copyTable);
  byId('settings').addEventListener('submit', (event) => {
    event.preventDefault();
    convert();
  });

  render();
  // A file chosen before the script ran (the browser restores a form).
  if (fileInput.files.length > 0) choose(fileInput.files[0]);
})();
