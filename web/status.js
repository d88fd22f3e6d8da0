// The status line's sentence: what a run did, told from its outcome as data and the answers it was sent.
//
// Why it is shaped so:
// - The status says what the run did in the user's terms: how many records
//   went where; for a run that read nothing or stopped early, where and
//   what to do about it; for a failure, the program's own words and the
//   name it could not use.
// - What the run did comes from its outcome (worker.js makes it from the
//   engine's own counts): how it ended, its counts, each warning as a kind
//   and a line, and the limits that the sentences quote. No sentence
//   learns anything from the console text.
// - The one text read here is the line of the file where reading stopped,
//   to quote it and to tell which mistake it shows: numbers written with a
//   separator or a decimal comma that the program does not read, or a line
//   among the numbers (where the engine found the first data line,
//   export_format.js), which no header count mends; or a header line.
// - A result that is short for a reason that the outcome tells says so:
//   points up to the top summed frequency that lay beyond a grid that
//   ended early.
// - The sentences are pure: no page, no I/O, so Node's test runner tests
//   them; view() is the status line that shows them.
'use strict';

const corvalenStatus = (() => {
  const {count, plural, decode} = typeof corvalenWords !== 'undefined' ? corvalenWords : require('./words.js');

  const QUOTED_LINE_LENGTH = 60;

  const CONVERTING = {text: 'Converting…', kind: ''};
  const FIELDS_NEED_CHANGE = {
    text: 'Some fields need a change before converting: see the messages beside them.',
    kind: 'problem',
  };

  // The name that each failure is about, as the console tells it: the
  // answer that the page sent, read up to a NUL byte as the console reads it.
  const FAILED_NAME = {
    inputNotOpened: 'fileName',
    readFailed: 'fileName',
    outputIsInput: 'outputName',
    outputNotOpened: 'outputName',
    writeFailed: 'outputName',
  };

  // A number as a spreadsheet may write one, with a full stop or a decimal
  // comma; and a line of such numbers with one separator between them that
  // is not white space, where the program reads white space only.
  const ANY_NUMBER = '[+-]?(?:[0-9]+[.,]?[0-9]*|[.,][0-9]+)(?:[eE][+-]?[0-9]+)?';
  const SEPARATED = new RegExp(`^${ANY_NUMBER}[ \\t]*([;,|:])[ \\t]*${ANY_NUMBER}` +
    `(?:[ \\t]*\\1[ \\t]*${ANY_NUMBER})*[ \\t]*\\1?$`);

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

  // What to do about line `number`, holding `text`, which stopped the reading.
  function stoppedAdvice(sent, number, text) {
    const {found} = sent;
    if (found.changesBytes && !sent.plainly) {
      return 'Tick “Read as plain numbers” to hand the program the numbers as the page read them.';
    }
    const separated = SEPARATED.exec(text);
    if (separated) {
      return `That line holds numbers with “${separated[1]}” between them, which the program does not read ` +
        'as a separator: save the file with spaces or tabs between the columns, and convert again.';
    }
    if (/[0-9],[0-9]/.test(text)) {
      return 'The program reads a full stop as the decimal point: save the file with full stops, ' +
        'or with every line of numbers written one way, which the page reads by itself.';
    }
    // Lines are counted from 1 here, and from 0 above the first data line.
    if (found.dataLines !== 'notFound' && number > found.firstDataLine) {
      return 'Mend or remove that line, which stands among the lines of numbers, and convert again.';
    }
    if (number === Number(sent.headerLines) + 1) {
      return `If it is a header line, set “Header lines to skip” to ${number} and convert again.`;
    }
    return 'Mend or remove that line, or set the header lines to skip beyond it, and convert again.';
  }

  // The finest resolution, in hundredths of a hertz, whose last band ends
  // above the top summed frequency: band L ends at (L + 1/2) times it.
  function reachingResolution({lastBand, limits}) {
    return Math.ceil((limits.topSummedHz / (lastBand + 0.5)) * 100) / 100;
  }

  // Why points are missing from a grid that ended early: sentences, a space
  // before them; '' when none are.
  function gridEndedEarly(outcome) {
    const {aboveGrid, lastBand, gridEndHz, limits} = outcome;
    if (!(aboveGrid > 0)) return '';
    const top = count(limits.topSummedHz);
    return ` The grid ended early: at this resolution its ${count(lastBand)} bands end at ` +
      `${count(Number(gridEndHz.toPrecision(5)))} Hz, so ${plural(aboveGrid, 'point', 'points')} up to ${top} Hz ` +
      `${aboveGrid === 1 ? 'is' : 'are'} in no band. A resolution of ${reachingResolution(outcome)} Hz or more ` +
      `reaches ${top} Hz.`;
  }

  // {text, kind} of a run that ended as `outcome`, sent `sent` (the answers,
  // the bytes that the program read, the format that the engine found in
  // the file and whether the program read it plainly).
  function ofOutcome(outcome, sent) {
    const said = runSentence(outcome, sent);
    const early = outcome.end === 'converted' ? gridEndedEarly(outcome) : '';
    return early ? {text: said.text + early, kind: said.kind === 'done' ? 'notice' : said.kind} : said;
  }

  // ofOutcome's sentence, before what a grid that ended early adds.
  function runSentence(outcome, sent) {
    if (outcome.end !== 'converted') {
      // Words + ": " + the name, as the console's last line says; a failure
      // that is about no file ends its words with a full stop.
      const name = FAILED_NAME[outcome.end];
      const told = name ? `${outcome.failureWords}: ${sent[name].split('\0')[0]}` : `${outcome.failureWords}.`;
      return {text: `The conversion failed: ${told}`, kind: 'problem'};
    }
    const {records, points, limits} = outcome;
    const into = sent.outputName;
    const warned = (kind) => outcome.warnings.find((warning) => warning.kind === kind);
    const stopped = warned('stoppedAtText');
    if (stopped) {
      const text = lineText(sent.bytes, stopped.line);
      const where = `Reading stopped at line ${stopped.line}, which holds “${text}”, not a pair of numbers`;
      const advice = stoppedAdvice(sent, stopped.line, text);
      if (records === 0) return {text: `Nothing converted. ${where}, so ${into} is empty. ${advice}`, kind: 'notice'};
      return {
        text: `Only part of the file was read. ${where}; ${into} holds the ${plural(records, 'band record', 'band records')} ` +
          `of the ${plural(points, 'point', 'points')} above it. ${advice}`,
        kind: 'notice',
      };
    }
    if (warned('tooManyPoints')) {
      const most = count(limits.maxPoints);
      return {
        text: `Only part of the file was read: the program reads at most ${most} points, and the rest is left out; ` +
          `${into} holds the ${plural(records, 'band record', 'band records')} of the first ${most}. ` +
          'Split the file to convert the rest.',
        kind: 'notice',
      };
    }
    if (points === 0) {
      return {
        text: `Nothing converted: no pair of numbers follows the ${plural(Number(sent.headerLines), 'header line', 'header lines')}, ` +
          `so ${into} is empty. Check the header lines to skip.`,
        kind: 'notice',
      };
    }
    if (records === 0) {
      // A grid that ended early says where it ended instead (gridEndedEarly).
      const limitsText = outcome.aboveGrid > 0 ? '' : ` The program sums the points up to ` +
        `${count(limits.topSummedHz)} Hz into bands up to ${count(limits.gridTopHz)} Hz; the console says what was read.`;
      return {
        text: `No band holds energy: ${plural(points, 'point was', 'points were')} read, but ${into} is empty.${limitsText}`,
        kind: 'notice',
      };
    }
    const falling = warned('frequenciesFall');
    const fallingText = falling ?
      ` The program warns that frequencies fall at line ${falling.line}; some bands may be left out.` : '';
    return {
      text: `Converted: ${plural(records, 'band record', 'band records')} in ${into}.${fallingText}`,
      kind: falling ? 'notice' : 'done',
    };
  }

  // {text, kind} of what the engine's client gave back for a run (see
  // engine_client.js): its outcome, or why the program did not run to its end.
  function ofReply(reply, sent) {
    if (reply.ended === 'ran') return ofOutcome(reply.outcome, sent);
    if (reply.ended === 'couldNotRun') return {text: `The program could not run: ${reply.message}`, kind: 'problem'};
    return {text: 'The program stopped unexpectedly' + (reply.message ? ': ' + reply.message : '') + '.', kind: 'problem'};
  }

  // The view over the status line: render(said) shows a sentence {text,
  // kind}, or none for null. A sentence is announced when it is said, not
  // again at every drawing of the page.
  function view(element) {
    let shown = null;
    return {
      render(said) {
        if (said === shown) return;
        shown = said;
        element.textContent = said ? said.text : '';
        element.className = said ? said.kind : '';
      },
    };
  }

  return {ofReply, ofOutcome, CONVERTING, FIELDS_NEED_CHANGE, view};
})();

if (typeof module !== 'undefined') module.exports = corvalenStatus;
