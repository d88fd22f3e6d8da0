// The form: the chosen file, its note and preview, the answers, the messages beside the fields, and the proposals put into them.
//
// Why it is shaped so:
// - The form asks the console's questions in their order. Its answers go to
//   the engine as the text of their fields, which the core reads with the
//   console's own scanners and checks (rebin/request.h): a field's message
//   is the core's words, given back by the engine in the worker as the user
//   types (page.js asks; engine_client.js). No number grammar is written
//   here.
// - The form's own rules are the form's: a file must be chosen, a format
//   picked and an output name given. The output name is only the name of a
//   download, so it may hold spaces; the file keeps its own name.
// - An export is read as plain numbers unless the user says otherwise. The
//   engine recognises it and writes its first lines plainly in the worker;
//   the form keeps what it found, which the note puts in words, and shows
//   those lines as the program reads them, the header lines greyed.
// - A proposal (the header count, the output name) is put in only as
//   proposals.js allows: never over what the user typed.
// - The texts and the rules are pure, and Node's test runner tests them;
//   view() is the part that reads and writes the page.
'use strict';

const corvalenForm = (() => {
  const {plural, decode} = typeof corvalenWords !== 'undefined' ? corvalenWords : require('./words.js');
  const exportFormat = typeof corvalenExportFormat !== 'undefined' ? corvalenExportFormat : require('./export_format.js');
  const proposals = typeof corvalenProposals !== 'undefined' ? corvalenProposals : require('./proposals.js');

  const PREVIEW_LINES = 12;
  const PREVIEW_BYTES = 1 << 16;
  const PREVIEW_LINE_LENGTH = 160;

  // ---- the chosen file ----

  // A file as the page keeps it once chosen: the File, its name, what the
  // engine found in it once it has (`recognised`: {format, changesBytes,
  // failed, preview {bytes, whole}}), null until then, and its bytes where
  // the page had to read them for the worker (`bytes`), else null.
  function chosenFile(file) {
    return {file, name: file.name, recognised: null, bytes: null};
  }

  // Whether the program gets the file's plain numbers, given whether
  // “Read as plain numbers” is ticked.
  function readsPlainly(file, ticked) {
    return file !== null && file.recognised !== null && file.recognised.changesBytes && ticked;
  }

  // How the engine reads the file: as the recognised export, or as the program reads it.
  function readAs(file, ticked) {
    return readsPlainly(file, ticked) ? 'recognised' : 'program';
  }

  // The note under the file field: {text, notice}.
  function fileNote(file, plainly) {
    const {format, changesBytes} = file.recognised;
    // What the page read, where it changes the bytes or where they are handed on as they are.
    const notes = plainly || !changesBytes ? exportFormat.notes(format) : ['The file is handed to the program as it is.'];
    if (notes.length === 0) return {text: `${file.name}: ${plural(file.file.size, 'byte', 'bytes')}.`, notice: false};
    return {text: notes.join(' '), notice: true};
  }

  // The first lines of `bytes` as the preview shows them: [{text, skipped}].
  // `whole`: whether the bytes are the whole file. The last line of bytes
  // that are not, which may go on beyond them, is left out.
  function previewLines(bytes, skipped, whole = true) {
    const text = decode(bytes, 0, PREVIEW_BYTES);
    const lines = text.split('\n');
    const cut = !whole || bytes.length > PREVIEW_BYTES;
    if ((cut && lines.length > 1) || (!cut && lines[lines.length - 1] === '')) lines.pop();
    lines.splice(PREVIEW_LINES);
    return lines.map((line, index) => {
      let shown = line.replace(/\r$/, '');
      if (shown.length > PREVIEW_LINE_LENGTH) shown = shown.slice(0, PREVIEW_LINE_LENGTH) + ' …';
      return {text: shown, skipped: index < skipped};
    });
  }

  // ---- the messages beside the fields, '' where a field is fine ----

  // The core's words for a problem, as a sentence.
  function sentence(words) {
    return words.charAt(0).toUpperCase() + words.slice(1) + '.';
  }

  // The engine's problems of the answers, by the field they are about
  // ('headerLines', 'resolution', 'reading'): the first of each.
  function problemsByField(problems) {
    const byField = {};
    for (const {field, words} of problems) if (!(field in byField)) byField[field] = sentence(words);
    return byField;
  }

  function fileProblem(file) {
    if (file === null) return 'Choose a spectrum file, or drop one on the page.';
    const failed = file.recognised === null ? false : file.recognised.failed;
    if (failed) return `${file.name} cannot be read${typeof failed === 'string' ? ': ' + failed : ''}.`;
    return '';
  }

  function formatProblem(value) {
    return value ? '' : 'Choose Peak or RMS.';
  }

  // A download is saved under the part of the name after its last slash.
  function outputNameProblem(value) {
    return /^$|[/\\]$/.test(value.trim()) ? 'A name for the output file.' : '';
  }

  // The answers that the engine reads, from the fields' values: the header
  // count and the resolution as their text, the format as the console's
  // answer (1 peak, 2 RMS), how to read the file and its name.
  function answers(values, file, ticked) {
    return {
      headerLines: values.headerLines,
      resolution: values.resolution,
      amplitude: values.format,
      readAs: readAs(file, ticked),
      inputName: file === null ? '' : file.name,
    };
  }

  // ---- the form on the page ----

  function view(byId) {
    const form = byId('settings');
    const plainToggle = byId('read-plainly');
    const fields = {
      headerLines: byId('header-lines'),
      format: byId('amplitude-format'),
      resolution: byId('resolution'),
      outputName: byId('output-name'),
    };
    const problemIds = {
      file: 'spectrum-file-problem',
      headerLines: 'header-lines-problem',
      format: 'amplitude-format-problem',
      resolution: 'resolution-problem',
      outputName: 'output-name-problem',
    };
    const lineEnds = byId('line-ends');

    // Shows `message` beside the field of `problemId`; whether it is empty.
    function show(problemId, message) {
      byId(problemId).textContent = message;
      const field = byId(problemId.replace(/-problem$/, ''));
      if (field) field.setAttribute('aria-invalid', message ? 'true' : 'false');
      return message === '';
    }

    function values() {
      return {
        headerLines: fields.headerLines.value,
        format: fields.format.value,
        resolution: fields.resolution.value,
        outputName: fields.outputName.value,
      };
    }

    // The engine's messages, for the fields in `shown` (those that the user
    // has typed in, or all on Convert).
    function showEngineProblems(problems, shown) {
      const byField = problemsByField(problems);
      for (const field of ['headerLines', 'resolution']) {
        if (shown.has(field)) show(problemIds[field], byField[field] || '');
      }
    }

    // The form's own checks, and the engine's problems, all shown, the
    // first field that needs a change focused; whether all are fine.
    function showAll(file, problems) {
      const byField = problemsByField(problems);
      const results = [
        show(problemIds.file, fileProblem(file)),
        show(problemIds.headerLines, byField.headerLines || ''),
        show(problemIds.format, formatProblem(fields.format.value)),
        show(problemIds.resolution, byField.resolution || ''),
        show(problemIds.outputName, outputNameProblem(fields.outputName.value)),
      ];
      const first = form.querySelector('[aria-invalid="true"]');
      if (first) first.focus();
      return results.every(Boolean);
    }

    function plainly(file) {
      return readsPlainly(file, plainToggle.checked);
    }

    function showPreview(file, skipped) {
      const list = byId('preview-lines');
      list.replaceChildren();
      if (!file || file.recognised === null) return;
      const shown = file.recognised.preview;
      for (const line of previewLines(shown.bytes, skipped, shown.whole)) {
        const item = document.createElement('li');
        item.textContent = line.text;
        if (line.skipped) item.className = 'skipped';
        list.append(item);
      }
      byId('preview-name').textContent = file.name;
      byId('preview').hidden = false;
      byId('preview-skipped').textContent = skipped > 0 ?
        `Greyed: the ${skipped === 1 ? 'line' : skipped + ' lines'} skipped as header.` : '';
    }

    // Another file is being read: the last one's note, preview and choice
    // go, unless it is the same file chosen again, whose choice stays.
    function fileChosen(file, again = false) {
      byId('preview').hidden = true;
      byId('preview-name').textContent = '';
      byId('preview-lines').replaceChildren();
      byId('plain-choice').hidden = true;
      if (!again) plainToggle.checked = true;
      byId('file-note').textContent = `${file.name}: reading…`;
      byId('file-note').className = 'note';
      show(problemIds.file, '');
    }

    // The engine has recognised the file: its note, and the choice of plain
    // numbers where reading plainly changes its bytes.
    function fileRecognised(file) {
      const problem = fileProblem(file);
      show(problemIds.file, problem);
      if (problem) {
        byId('file-note').textContent = '';
        return;
      }
      byId('plain-choice').hidden = !file.recognised.changesBytes;
      const note = fileNote(file, plainly(file));
      byId('file-note').textContent = note.text;
      byId('file-note').className = note.notice ? 'note notice' : 'note';
    }

    // Puts `proposed` into `field` where proposals.js allows it; whether it did.
    function propose(typedSince, field, proposed, recognised) {
      const value = proposals.proposal(typedSince, field, proposed, recognised);
      if (value === null || fields[field].value === value) return false;
      fields[field].value = value;
      if (document.activeElement === fields[field]) fields[field].select();
      if (field === 'outputName') show(problemIds.outputName, '');
      return true;
    }

    // Line ends as the user's system writes them.
    const platform = (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || '';
    lineEnds.value = /win/i.test(platform) ? 'crlf' : 'lf';

    return {
      fields, plainToggle, lineEnds, values, show, problemIds, showEngineProblems, showAll, plainly, showPreview,
      fileChosen, fileRecognised, propose,
      formatChecked: () => show(problemIds.format, formatProblem(fields.format.value)),
      outputNameChecked: () => show(problemIds.outputName, outputNameProblem(fields.outputName.value)),
      crlf: () => lineEnds.value === 'crlf',
    };
  }

  return {
    chosenFile, readsPlainly, readAs, fileNote, previewLines, sentence, problemsByField, fileProblem, formatProblem,
    outputNameProblem, answers, view,
  };
})();

if (typeof module !== 'undefined') module.exports = corvalenForm;
