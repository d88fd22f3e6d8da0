// The page around the engine: its one state object, the steps that fill it after a conversion, and the wiring of the form and the result's views to it.
//
// Why it is shaped so:
// - The engine does every check, recognition and conversion itself, in the
//   worker (worker.js, reached through engine_client.js). The page gathers
//   the answers (form.js), puts in what it proposes (proposals.js) and shows
//   what the engine gave back: the status (status.js), the output file and
//   the console text as downloads (downloads.js), the console text
//   (console_log.js), the band records as a table (table.js), and a plot of
//   the run's tables (plot.js).
// - The page keeps one state object, and every view draws from it, drawing
//   only what changed: taking a result away is setting the state and
//   drawing again.
// - A result belongs to the answers it was converted from: it keeps them,
//   and its download name, table and plot follow them. Another file or
//   another answer takes the result away at once, and drops a conversion
//   still running or waiting, so that nothing on the page answers other
//   questions than the form shows.
// - Convert pressed while the chosen file is still being recognised waits
//   for it (the engine's client holds the run), then reads the form, so
//   that it converts with what was proposed for that file.
// - The result arrives in one message and is shown in steps, each a task of
//   its own (steps.js): the download link and the status first, then the
//   table, the log, the copy and the plot.
'use strict';

(() => {
  const {step, later} = corvalenSteps;
  const byId = (id) => document.getElementById(id);

  // Everything the page knows beyond the values of its fields.
  const state = {
    // The chosen file (form.js's chosenFile), or null.
    file: null,
    // The fields typed in since the file was chosen (proposals.js).
    typed: corvalenProposals.chosen(),
    // The fields whose engine messages show: typed in, or all once Convert was pressed.
    touched: new Set(),
    // The engine's last check of the answers, with the answers it checked
    // (`key`), or null.
    checked: null,
    // The conversion asked for and not yet shown, or null: what was sent
    // once it is sent.
    running: null,
    // The result shown, or null (see resultCame).
    result: null,
    // What the status line says without a result, {text, kind, details}, or null.
    notice: null,
  };

  const form = corvalenForm.view(byId);
  const engine = corvalenEngineClient.start(corvalenEngineClient.workerFromText(byId('corvalen-engine').textContent));
  const downloads = corvalenDownloads.view(byId);
  const log = corvalenLog.view(byId('console'));
  const table = corvalenTable.view(byId, step);
  const plot = corvalenPlot.view(byId);
  const statusLine = corvalenStatus.view(byId('status'), byId('status-details'));
  const axis = byId('amplitude-axis');
  const fileInput = byId('spectrum-file');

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
  // conversion still running or waiting belong to the old ones.
  function forget() {
    if (state.running) engine.drop();
    state.running = null;
    putAway();
  }

  // What the engine proposed changed an answer: the result shown goes, but
  // a conversion waiting for the proposal stays.
  function putAway() {
    const shown = state.result;
    state.result = null;
    state.notice = null;
    render();
    // Nothing reads a result once it is no longer the state's: its output's
    // block goes back to the worker.
    if (shown) engine.giveBack(shown.output.buffer);
  }

  // The form is busy (aria-busy) while the engine has a check or a
  // recognition of its to answer: what it shows may still change.
  let asking = 0;
  function whileAsking(answered) {
    asking += 1;
    byId('settings').setAttribute('aria-busy', 'true');
    answered.finally(() => {
      asking -= 1;
      if (asking === 0) byId('settings').setAttribute('aria-busy', 'false');
    });
  }

  // ---- the answers, checked by the engine as they are typed ----

  function answers() {
    return corvalenForm.answers(form.values(), state.file, form.plainToggle.checked);
  }

  const keyOf = (asked) => JSON.stringify(asked);

  function recognised() {
    return state.file !== null && state.file.recognised !== null && !state.file.recognised.failed;
  }

  // Has the engine check the answers as they stand; its reply shows the
  // messages of the fields touched, greys the header lines in the preview
  // and proposes the output name.
  function checkAnswers() {
    const asked = answers();
    whileAsking(engine.check(asked, (checked) => {
      if (checked.ended !== 'checked' || keyOf(asked) !== keyOf(answers())) return;
      step(function answersChecked() {
        state.checked = {key: keyOf(asked), ...checked};
        form.showEngineProblems(checked.problems, state.touched);
        if (recognised()) form.showPreview(state.file, checked.headerLines === null ? 0 : checked.headerLines);
        if (form.propose(state.typed, 'outputName', checked.proposedOutputName, recognised())) putAway();
      });
    }));
  }

  // ---- the chosen file ----

  // `again`: the same file chosen again without the browser saying so
  // (Chromium and WebKit fire no change for the same path): what the user
  // typed and ticked for it stays.
  function choose(file, again = false) {
    if (!file) return;
    const chosen = corvalenForm.chosenFile(file);
    state.file = chosen;
    if (!again) state.typed = corvalenProposals.chosen();
    form.fileChosen(chosen, again);
    forget();
    // The engine reads the file's first bytes and says what they are; a
    // Convert pressed meanwhile waits for this.
    whileAsking(engine.recognise(file, function take(found) {
      if (state.file !== chosen) return;
      if (found.unreadableHere) {
        // The worker cannot read the File (WebKit's, from file://): the page
        // reads it, and the worker is handed its bytes, now and to convert.
        whileAsking(engine.recognise(file.arrayBuffer().then((buffer) => {
          chosen.bytes = new Uint8Array(buffer);
          return chosen.bytes;
        }), take));
        return;
      }
      step(function fileRecognised() {
        chosen.recognised = found.ended === 'recognised' ?
          {format: found.format, changesBytes: found.changesBytes, failed: found.failed, preview: found.preview} :
          {format: null, changesBytes: false, failed: found.message || 'the page\'s worker stopped', preview: null};
        form.fileRecognised(chosen);
        if (recognised()) form.propose(state.typed, 'headerLines', chosen.recognised.format.firstDataLine, true);
        putAway();
        checkAnswers();
      });
    }));
  }

  // ---- converting ----

  function convert() {
    // The File that the input holds now: a file chosen again under the same
    // path is a new File, which the browser may not have told of, and the
    // old one may no longer be readable.
    const held = fileInput.files[0];
    if (held && state.file && held !== state.file.file) choose(held, true);
    forget();
    performance.mark('corvalen-convert');
    state.running = {waiting: true};
    render();
    // Made once the chosen file is recognised.
    const request = () => {
      const asked = answers();
      state.touched.add('headerLines').add('resolution');
      const problems = state.checked && state.checked.key === keyOf(asked) ? state.checked.problems : [];
      if (!form.showAll(state.file, problems)) return null;
      const outputName = form.values().outputName.trim();
      state.running = {inputName: state.file.name, outputName, changesBytes: state.file.recognised.changesBytes};
      return {file: state.file.bytes || state.file.file, answers: asked, outputName};
    };
    engine.run(request).then((reply) => {
      if (reply !== null) {
        step(function message() {
          resultCame(state.running, reply);
        });
      }
    });
  }

  // The steps after a conversion, each a task of its own: the download link
  // and the status first, then the table, the log, the copy and the plot.
  function resultCame(sent, reply) {
    state.running = null;
    if (reply.ended !== 'ran') {
      if (reply.ended === 'refused') form.showAll(state.file, reply.problems);
      state.notice = corvalenStatus.ofReply(reply, sent);
      render();
      return;
    }
    const {report, output, recordsAt} = reply;
    const shown = {
      // The answers it was sent, and what the engine gave back: the report,
      // the output file, and the console text without its records, which
      // stand at recordsAt.
      sent,
      converted: report.end === 'done',
      report,
      output,
      consoleText: reply.console,
      recordsAt,
      consoleParts: corvalenLog.parts(reply.console, recordsAt, output),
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
        shown.logText = corvalenLog.text(shown.consoleText, recordsAt, output, null);
        render();
      });
      return;
    }
    performance.mark('corvalen-download-ready');
    // The table finds where the records lie, which the log and the copy use: it comes first.
    current(function showTable() {
      shown.recordEnds = corvalenTable.recordEnds(output, report.records);
      render();
    });
    current(function showLog() {
      shown.logText = corvalenLog.text(shown.consoleText, recordsAt, output, shown.recordEnds);
      render();
    });
    current(function prepareCopy() {
      if (report.records === 0) return;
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
      if (series === null || state.result !== shown || report.records === 0) return;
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
    corvalenTable.copy(shown.copyText, shown.report.records).then((note) => {
      shown.copyNote = note;
      render();
    });
  }

  // ---- wiring ----

  const {fields} = form;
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
    if (recognised()) form.fileRecognised(state.file);
    checkAnswers();
  });
  // Typing in a field that the page proposes for keeps what is typed there.
  const typedIn = (field) => {
    state.typed = corvalenProposals.typed(state.typed, field);
    state.touched.add(field);
  };
  fields.headerLines.addEventListener('input', () => {
    forget();
    typedIn('headerLines');
    checkAnswers();
  });
  fields.format.addEventListener('change', () => {
    forget();
    form.formatChecked();
  });
  fields.resolution.addEventListener('input', () => {
    forget();
    typedIn('resolution');
    checkAnswers();
  });
  fields.outputName.addEventListener('input', () => {
    forget();
    typedIn('outputName');
    form.outputNameChecked();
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
