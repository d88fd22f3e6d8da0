// The form: the chosen file, its note and preview, the answers, and the checks of the fields that the console would misread.
//
// Why it is shaped so:
// - The form asks the console's questions in their order and sends the
//   program the answers as the console reads them, one a line.
// - Fields that the console would misread are checked before anything is
//   sent: on the console they would shift the later answers; a form has no
//   reason to.
// - The dialogue reads a name up to the first white space, so a file whose
//   name has white space is handed over under a one-word copy of its name.
// - An export is handed to the program as plain numbers unless the user
//   says otherwise. The engine recognises it and writes it plainly, in the
//   worker (export_format.js); the form keeps what it found: the format,
//   which the note puts in words, and the plain bytes of the first lines,
//   so that the preview shows the lines as the program reads them, the
//   header lines greyed.
// - The checks, the names and the texts are pure, and Node's test runner
//   tests them; view() is the part that reads and writes the page.
'use strict';

const corvalenForm = (() => {
  const {plural, decode, WHITE_SPACE} = typeof corvalenWords !== 'undefined' ? corvalenWords : require('./words.js');
  const exportFormat = typeof corvalenExportFormat !== 'undefined' ? corvalenExportFormat : require('./export_format.js');

  const WHOLE_NUMBER = /^[+-]?[0-9]+$/;
  // What the console reads whole as a resolution: sign, digits with a full
  // stop, an exponent only after a digit (an exponent letter without digits
  // is read and ignored).
  const NUMBER = /^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]*)?$/;
  const PREVIEW_LINES = 12;
  const PREVIEW_BYTES = 1 << 16;
  const PREVIEW_LINE_LENGTH = 160;

  // ---- the chosen file ----

  // The name under which the program reads a file: one word.
  function engineName(fileName) {
    return fileName.split(WHITE_SPACE).filter(Boolean).join('_');
  }

  // A file as the page keeps it once chosen, with what the engine found in
  // it (export_format.js): its format (`found`), and the preview's plain
  // bytes, null where reading plainly changes nothing.
  function chosenFile(name, bytes, found, preview) {
    return {name, engineName: engineName(name), bytes, found, preview};
  }

  // Whether the program gets the file's plain numbers, given whether
  // “Read as plain numbers” is ticked.
  function readsPlainly(file, ticked) {
    return file !== null && file.found.changesBytes && ticked;
  }

  // The first bytes that the program reads, as the preview shows them:
  // {bytes, whole (whether they are the whole file)}.
  function previewBytes(file, plainly) {
    return plainly ? file.preview : {bytes: file.bytes, whole: true};
  }

  // The note under the file field: {text, notice}.
  function fileNote(file, plainly) {
    const notes = [];
    if (file.engineName !== file.name) {
      notes.push(`“${file.name}” holds spaces, and the program reads a name only up to the first one, ` +
        `so it reads the file under the name ${file.engineName}.`);
    }
    // What the page read, where it changes the bytes or where they are handed on as they are.
    if (plainly || !file.found.changesBytes) notes.push(...exportFormat.notes(file.found));
    else notes.push('The file is handed to the program as it is.');
    if (notes.length === 0) return {text: `${file.name}: ${plural(file.bytes.length, 'byte', 'bytes')}.`, notice: false};
    return {text: notes.join(' '), notice: true};
  }

  // The lines skipped as header for the field's value: none while it is no
  // whole number.
  function skippedLines(headerValue) {
    return WHOLE_NUMBER.test(headerValue.trim()) ? Number(headerValue.trim()) : 0;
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

  // machine_spectrum.txt at 10 Hz gives machine_spectrum_10hz.txt. An export
  // read as plain numbers gives a .txt file, as the output is no export.
  // Null while the resolution is no number.
  function proposedOutputName(file, resolution, plainly) {
    if (!NUMBER.test(resolution)) return null;
    const name = file.engineName;
    const dot = name.lastIndexOf('.');
    const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, '.txt'];
    return `${stem}_${resolution}hz${plainly ? '.txt' : extension}`;
  }

  // ---- the checks: each the message beside its field, '' when it is fine ----

  function fileProblem(file) {
    return file ? '' : 'Choose a spectrum file, or drop one on the page.';
  }

  function headerLinesProblem(value) {
    return WHOLE_NUMBER.test(value.trim()) ? '' : 'A whole number, such as 0 or 3.';
  }

  function formatProblem(value) {
    return value ? '' : 'Choose Peak or RMS.';
  }

  function resolutionProblem(value) {
    return NUMBER.test(value.trim()) ? '' :
      'A number in Hz, such as 10 or 0.5, with a full stop as the decimal point and no unit.';
  }

  function outputNameProblem(value) {
    const name = value.trim();
    if (name === '') return 'A name for the output file.';
    if (WHITE_SPACE.test(name)) return 'One word, without spaces: the console reads a name only up to the first space.';
    return '';
  }

  // The program's standard input for the answers sent: one a line.
  function answers(sent) {
    return [sent.fileName, sent.headerLines, sent.format, sent.resolution, sent.outputName].join('\n') + '\n';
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
    const lineEnds = byId('line-ends');

    // Shows `message` beside the field of `problemId`; whether it is empty.
    function show(problemId, message) {
      byId(problemId).textContent = message;
      const field = byId(problemId.replace(/-problem$/, ''));
      if (field) field.setAttribute('aria-invalid', message ? 'true' : 'false');
      return message === '';
    }

    const checks = {
      headerLines: () => show('header-lines-problem', headerLinesProblem(fields.headerLines.value)),
      format: () => show('amplitude-format-problem', formatProblem(fields.format.value)),
      resolution: () => show('resolution-problem', resolutionProblem(fields.resolution.value)),
      outputName: () => show('output-name-problem', outputNameProblem(fields.outputName.value)),
    };

    // Every field checked, the first that needs a change focused; whether
    // all are fine.
    function checkAll(file) {
      const results = [show('spectrum-file-problem', fileProblem(file)), ...Object.values(checks).map((check) => check())];
      const first = form.querySelector('[aria-invalid="true"]');
      if (first) first.focus();
      return results.every(Boolean);
    }

    function plainly(file) {
      return readsPlainly(file, plainToggle.checked);
    }

    function showPreview(file) {
      const list = byId('preview-lines');
      list.replaceChildren();
      if (!file) return;
      const skipped = skippedLines(fields.headerLines.value);
      const shown = previewBytes(file, plainly(file));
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

    // Another file is being read: the last one's preview goes.
    function fileGone() {
      byId('preview').hidden = true;
      byId('preview-name').textContent = '';
      byId('preview-lines').replaceChildren();
    }

    function showFile(file) {
      const note = fileNote(file, plainly(file));
      byId('file-note').textContent = note.text;
      byId('file-note').className = note.notice ? 'note notice' : 'note';
      showPreview(file);
    }

    function proposeOutputName(file) {
      const name = proposedOutputName(file, fields.resolution.value.trim(), plainly(file));
      if (name === null) return;
      fields.outputName.value = name;
      checks.outputName();
    }

    // A new file: its own choice of plain numbers, and the lines above its
    // first pair of numbers proposed as its header.
    function fileChosen(file) {
      plainToggle.checked = true;
      byId('plain-choice').hidden = !file.found.changesBytes;
      fields.headerLines.value = String(file.found.firstDataLine);
      checks.headerLines();
      show('spectrum-file-problem', '');
    }

    // The answers to send for `file`, with its bytes, whether the program
    // reads them plainly, and the format that the engine found in them.
    function sent(file) {
      return {
        fileName: file.engineName,
        headerLines: fields.headerLines.value.trim(),
        format: fields.format.value,
        resolution: fields.resolution.value.trim(),
        outputName: fields.outputName.value.trim(),
        fileBytes: file.bytes,
        plainly: plainly(file),
        found: file.found,
      };
    }

    // Line ends as the user's system writes them.
    const platform = (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || '';
    lineEnds.value = /win/i.test(platform) ? 'crlf' : 'lf';

    return {
      fields, plainToggle, lineEnds, checks, checkAll, fileGone, showFile, showPreview, proposeOutputName, fileChosen,
      sent,
      fileProblem: (message) => show('spectrum-file-problem', message),
      outputNameTyped: () => fields.outputName.value.trim() !== '',
      crlf: () => lineEnds.value === 'crlf',
    };
  }

  return {
    engineName, chosenFile, readsPlainly, previewBytes, fileNote, skippedLines, previewLines, proposedOutputName,
    fileProblem, headerLinesProblem, formatProblem, resolutionProblem, outputNameProblem, answers, view,
  };
})();

if (typeof module !== 'undefined') module.exports = corvalenForm;
