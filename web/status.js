// The status: what a run did, said from its report alone, and the answers it was sent.
//
// Why it is shaped so:
// - The core says what a run did as data (rebin/run_report.h), which the
//   engine hands over whole, every kind by its name: how it ended, the
//   counts, the grid, where every point went with its energy (the
//   account), each warning with its kind and line, the line where reading
//   stopped and how that line is written, and why a result is empty or
//   short (the verdict). The status says that, in the user's terms; it
//   reads no text back, scans no number and works out nothing about the
//   grid: every figure it gives is the report's.
// - Its sentence says how it went and, wherever energy is left out of the
//   bands written, how many points and what share of the energy, why, and
//   what to change where a change helps. Its details list the whole report.
// - The sentences are pure: no page, no I/O, so Node's test runner tests
//   them, on reports as fixtures; view() is the status that shows them.
'use strict';

const corvalenStatus = (() => {
  const {count, plural} = typeof corvalenWords !== 'undefined' ? corvalenWords : require('./words.js');

  const QUOTED_LINE_LENGTH = 60;

  const CONVERTING = {text: 'Converting…', kind: '', details: []};
  const FIELDS_NEED_CHANGE = {
    text: 'Some fields need a change before converting: see the messages beside them.',
    kind: 'problem',
    details: [],
  };

  // The name that a failure of a conversion is about.
  const FAILED_NAME = {readFailed: 'inputName', writeFailed: 'outputName'};

  // How the report names the separators and the decimal comma of a line.
  const SEPARATOR_WORDS = {comma: '“,”', semicolon: '“;”'};

  // Where a point can go, as the details say it; every class of the core
  // has its words (tests/web/unit/status.test.js holds them to rebin/kind_names.h).
  const CLASS_WORDS = {
    reported: () => 'In the bands written',
    belowFloor: (limits) => `In bands whose amplitude is not above ${count(limits.amplitudeFloor)}, which are not written`,
    pastReportEnd: () => 'In bands above the last point, where the report stops',
    belowFirstBand: () => 'Below the first band',
    beyondGrid: () => 'Beyond the grid\'s end',
    afterStop: (limits) => `From the first point above ${hz(limits.topSummedHz)} on, not summed`,
  };

  // A frequency as the page writes it: to 12 significant digits, which
  // shows 1999.995 for the double nearest it.
  function hz(value) {
    return `${count(Number(value.toPrecision(12)))} Hz`;
  }

  // The share of the run's energy that `energy` is, in words ('' where the
  // run's energy is none or no number).
  function share(energy, report) {
    const total = report.energy;
    if (!(total > 0) || !Number.isFinite(total) || !Number.isFinite(energy)) return '';
    const percent = (100 * energy) / total;
    if (energy === 0) return 'none of the energy';
    if (percent < 0.01) return 'less than 0.01% of the energy';
    if (percent > 99.99 && energy < total) return 'more than 99.99% of the energy';
    return `${count(Number(percent.toPrecision(3)))}% of the energy`;
  }

  // ", with 12% of the energy," where there is a share to give.
  function withShare(energy, report) {
    const said = share(energy, report);
    return said ? `, with ${said},` : '';
  }

  function points(n) {
    return plural(n, 'point', 'points');
  }

  const are = (n) => (n === 1 ? 'is' : 'are');

  // The text of the line where reading stopped, shortened to be quoted.
  function quoted(stopLine) {
    let text = stopLine ? stopLine.text.trim() : '';
    if (text.length > QUOTED_LINE_LENGTH) text = text.slice(0, QUOTED_LINE_LENGTH) + '…';
    return text;
  }

  // What the line holds in another layout than the program reads: “;”
  // between them, decimal commas; '' for no such line.
  function otherLayout(stopLine) {
    const holds = stopLine && stopLine.holds;
    if (!holds || holds.dataLines !== 'oneWay') return '';
    const said = [];
    if (SEPARATOR_WORDS[holds.separator]) said.push(`${SEPARATOR_WORDS[holds.separator]} between them`);
    if (holds.decimalMark === 'comma') said.push('decimal commas');
    return said.join(' and ');
  }

  // What to do about the line that stopped the reading: numbers in another
  // layout, a header line (no point before it), or a line among the numbers.
  function stopAdvice(report, sent, warning) {
    const layout = otherLayout(report.stopLine);
    if (layout) {
      const numbers = `That line holds numbers with ${layout}, which the program does not read`;
      if (report.readAs === 'program' && sent.changesBytes) {
        return `${numbers}: tick “Read as plain numbers” to have the page hand them over as plain numbers.`;
      }
      if (report.readAs === 'program') {
        return `${numbers}: save the file with spaces or tabs between the columns and full stops as decimal ` +
          'points, or with every line of numbers written one way, which the page reads by itself.';
      }
      return `${numbers} there, written another way than the lines above it: save the file with every line of ` +
        'numbers written one way.';
    }
    if (warning.point === 0) return `If it is a header line, set “Header lines to skip” to ${warning.line} and convert again.`;
    return 'Mend or remove that line, which stands among the lines of numbers, and convert again.';
  }

  // The first sentences: how the run went.
  function headline(report, limits, sent) {
    const into = sent.outputName;
    const {records} = report;
    const warned = (kind) => report.warnings.find((warning) => warning.kind === kind);
    const stopped = warned('stoppedAtText');
    if (stopped) {
      const where = `Reading stopped at line ${stopped.line}, which holds “${quoted(report.stopLine)}”, not a pair of numbers`;
      const advice = stopAdvice(report, sent, stopped);
      if (records === 0) return `Nothing converted. ${where}, so ${into} is empty. ${advice}`;
      return `Only part of the file was read. ${where}; ${into} holds the ` +
        `${plural(records, 'band record', 'band records')} of the ${points(report.points)} read before it. ${advice}`;
    }
    if (warned('tooManyPoints')) {
      const most = count(limits.maxPoints);
      return `Only part of the file was read: the program reads at most ${most} points, and the rest is left out; ` +
        `${into} holds the ${plural(records, 'band record', 'band records')} of the first ${most}. ` +
        'Split the file to convert the rest.';
    }
    if (report.points === 0) {
      return `Nothing converted: no pair of numbers follows the ${plural(report.headerLines, 'header line', 'header lines')}, ` +
        `so ${into} is empty. Check the header lines to skip.`;
    }
    if (records === 0) return `No band holds energy: ${plural(report.points, 'point was', 'points were')} read, but ${into} is empty.`;
    return `Converted: ${plural(records, 'band record', 'band records')} in ${into}.`;
  }

  // The sentences for each finding of the verdict that leaves energy out,
  // in the verdict's order; `told` notes what they said of a fall.
  function leftOut(report, limits, sent, told) {
    const {account} = report;
    const top = hz(limits.topSummedHz);
    const fall = report.warnings.find((warning) => warning.kind === 'frequenciesFall');
    const sayFall = (where) => {
      told.fall = true;
      return ` The frequencies fall at line ${fall.line}${where}: sort the file, or split it where they fall.`;
    };
    const said = {
      noBandWidth: () => 'No band has any width at this resolution, so no point is in one.',
      gridEndsEarly: () => {
        const {points: n, energy} = account.beyondGrid;
        return `The grid ended early: at this resolution its ${count(report.lastBand)} bands end at ` +
          `${hz(report.gridEndHz)}, so ${points(n)} up to ${top}${withShare(energy, report)} ${are(n)} in no band. ` +
          `A resolution of ${hz(report.reachingResolutionHz)} or more reaches ${top}.`;
      },
      energyAfterStop: () => {
        const {points: n, energy} = account.afterStop;
        const first = `${points(n)} from ${hz(report.stopPointHz)} on${withShare(energy, report)} ${are(n)} not ` +
          `summed: the program sums no point above ${top}, and stops at the first one.`;
        if (fall && fall.point > report.stopPoint) return first + sayFall(', after it');
        return `${first} No answer brings ${n === 1 ? 'it' : 'them'} in.`;
      },
      energyBelowFirstBand: () => {
        const {points: n, energy} = account.belowFirstBand;
        const first = `${points(n)} below ${hz(report.firstBandStartHz)}${withShare(energy, report)} ${are(n)} in ` +
          'no band: the first band starts at half the resolution.';
        if (report.lowestBelowFirstBandHz > 0) {
          return `${first} A resolution of at most ${hz(2 * report.lowestBelowFirstBandHz)} takes in those above ` +
            '0 Hz; a point at 0 Hz is in no band at any resolution.';
        }
        return `${first} ${n === 1 ? 'It is' : 'They are'} at 0 Hz or below, which no band holds at any resolution.`;
      },
      energyPastReportEnd: () => {
        const {points: n, energy} = account.pastReportEnd;
        const first = `${points(n)}${withShare(energy, report)} ${are(n)} in bands above the last point, at ` +
          `${hz(report.lastPointHz)}, where the report stops.`;
        return fall ? first + sayFall('') : first;
      },
      noEnergyAboveFloor: () => `No band that holds a point has an amplitude above ${count(limits.amplitudeFloor)}, ` +
        'the least that is written.',
      columnsPairedAcross: () => {
        const {columns, dataLine} = report.pairedAcross;
        const mend = sent.changesBytes ? 'tick “Read as plain numbers” to read the frequency and the first magnitude ' +
          'column' : 'save the file with a frequency and one magnitude column';
        return `Line ${dataLine} holds ${columns} columns, whose numbers the program pairs across them: ${mend}.`;
      },
      otherColumnsUnread: () => {
        const {columns, magnitudeColumn, frequencyColumn} = report.format;
        return `The file holds ${columns - frequencyColumn - 1} magnitude columns: the page read the first, column ` +
          `${magnitudeColumn} (counting every column from 0).`;
      },
    };
    // Points without energy are no loss: the details still count them.
    const CLASS_OF = {gridEndsEarly: 'beyondGrid', energyAfterStop: 'afterStop', energyBelowFirstBand: 'belowFirstBand',
      energyPastReportEnd: 'pastReportEnd'};
    const lost = (kind) => !CLASS_OF[kind] || account[CLASS_OF[kind]].energy !== 0;
    return report.shortfalls.filter((kind) => said[kind] && lost(kind)).map((kind) => said[kind]());
  }

  // The whole report, a line each: what was read, where the points went
  // with their energy, the grid, the warnings.
  function details(report, limits) {
    const lines = [`Read ${points(report.points)} after ${plural(report.headerLines, 'header line', 'header lines')}` +
      `${report.readAs === 'recognised' ? ', as plain numbers' : ''}.`];
    const {format} = report;
    if (report.readAs !== 'program' && format.columns > 2) {
      lines.push(`Columns: ${format.columns}, the frequency read from column ${format.frequencyColumn} and the ` +
        `magnitude from column ${format.magnitudeColumn}, counting from 0.`);
    }
    for (const [name, words] of Object.entries(CLASS_WORDS)) {
      const tally = report.account[name];
      if (!tally || tally.points === 0) continue;
      const said = share(tally.energy, report);
      lines.push(`${words(limits)}: ${points(tally.points)}${said ? ', ' + said : ''}.`);
    }
    if (report.lastBand > 0) {
      lines.push(`Bands 1 to ${count(report.lastBand)}, from ${hz(report.firstBandStartHz)} to ${hz(report.gridEndHz)}.`);
    }
    for (const warning of report.warnings) lines.push(`Warning: ${warning.sentence}`);
    return lines;
  }

  // {text, kind, details} of a run that went to its end with `result`
  // ({report, limits}), sent `sent` ({inputName, outputName, changesBytes:
  // whether reading the file plainly changes its bytes}).
  function ofResult(result, sent) {
    const {report, limits} = result;
    if (report.end !== 'done') {
      // Words + ": " + the name, as the console's last line says; a failure
      // that is about no file ends its words with a full stop.
      const name = FAILED_NAME[report.end];
      const told = name ? `${report.failureWords}: ${sent[name]}` : `${report.failureWords}.`;
      // The page reads the file as it converts: a browser refuses a file
      // that changed, moved or went after it was chosen.
      const why = report.end === 'readFailed' ?
        '. The browser could not read the file: choose it again if it has changed or moved since it was chosen.' : '';
      return {text: `The conversion failed: ${told}${why}`, kind: 'problem', details: []};
    }
    const told = {fall: false};
    const sentences = [headline(report, limits, sent), ...leftOut(report, limits, sent, told)];
    const fall = report.warnings.find((warning) => warning.kind === 'frequenciesFall');
    if (fall && !told.fall) {
      sentences.push(`The frequencies fall at line ${fall.line}; some bands may be left out. Sort the file, or split ` +
        'it where they fall.');
    }
    const clean = sentences.length === 1 && report.records > 0 && report.warnings.length === 0;
    return {text: sentences.join(' '), kind: clean ? 'done' : 'notice', details: details(report, limits)};
  }

  // {text, kind, details} of what the engine's client gave back for a run
  // (engine_client.js): its report, or why it did not run to its end.
  function ofReply(reply, sent) {
    if (reply.ended === 'ran') return ofResult(reply, sent);
    if (reply.ended === 'refused' || reply.ended === 'notSent') return {...FIELDS_NEED_CHANGE};
    if (reply.ended === 'couldNotRun') return {text: `The program could not run: ${reply.message}`, kind: 'problem', details: []};
    return {
      text: 'The program stopped unexpectedly' + (reply.message ? ': ' + reply.message : '') + '.',
      kind: 'problem',
      details: [],
    };
  }

  // The view over the status line and its details: render(said) shows a
  // sentence {text, kind, details}, or none for null. A sentence is
  // announced when it is said, not again at every drawing of the page.
  function view(element, detailsElement) {
    let shown = null;
    return {
      render(said) {
        if (said === shown) return;
        shown = said;
        element.textContent = said ? said.text : '';
        element.className = said ? said.kind : '';
        const items = (said ? said.details : []).map((line) => {
          const item = document.createElement('li');
          item.textContent = line;
          return item;
        });
        detailsElement.replaceChildren(...items);
        detailsElement.hidden = items.length === 0;
      },
    };
  }

  return {ofReply, ofResult, CONVERTING, FIELDS_NEED_CHANGE, CLASS_WORDS, view};
})();

if (typeof module !== 'undefined') module.exports = corvalenStatus;
