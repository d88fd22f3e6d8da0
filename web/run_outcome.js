// What a run did, as data: the engine's own account after the run, gathered in the worker into one object for the page.
//
// Why it is shaped so: the program says what a run did as data (how it
// ended, its counts, each warning as a kind and a line, where its records
// begin in the console text, and the limits that it works to), and the
// page's status is told from that alone, never from the console text.
// Here the engine's numbered codes become names, so that the page reads
// {end: 'readFailed'} rather than 5. The engine is any object with the
// module's functions, so that Node's test runner tests this with a
// stand-in.
//
// The outcome: {end, failureWords, points, records, lastBand, aboveGrid,
// gridEndHz, warnings: [{kind, line}], recordsAt, limits: {maxPoints,
// topSummedHz, gridTopHz}}; aboveGrid counts the points up to topSummedHz
// that lay in no band because the grid ended early, at gridEndHz.
'use strict';

const corvalenRunOutcome = (() => {
  // corvalenRunEnd()'s codes.
  const ENDS = ['converted', 'noMemory', 'inputNotOpened', 'outputIsInput', 'outputNotOpened', 'readFailed', 'writeFailed'];
  // corvalenWarningKind(i)'s codes; 0 is none.
  const WARNING_KINDS = [null, 'stoppedAtText', 'tooManyPoints', 'frequenciesFall'];

  function fromEngine(engine) {
    const warnings = [];
    const warningCount = engine._corvalenWarningCount();
    for (let i = 0; i < warningCount; i++) {
      warnings.push({kind: WARNING_KINDS[engine._corvalenWarningKind(i)] || null, line: engine._corvalenWarningLine(i)});
    }
    return {
      end: ENDS[engine._corvalenRunEnd()] || 'unknown',
      failureWords: engine.UTF8ToString(engine._corvalenFailureWords()),
      points: engine._corvalenPointCount(),
      records: engine._corvalenRecordCount(),
      lastBand: engine._corvalenLastBand(),
      aboveGrid: engine._corvalenAboveGrid(),
      gridEndHz: engine._corvalenGridEndHz(),
      warnings,
      recordsAt: engine._corvalenConsoleRecordsAt(),
      limits: {
        maxPoints: engine._corvalenMaxPoints(),
        topSummedHz: engine._corvalenTopSummedHz(),
        gridTopHz: engine._corvalenGridTopHz(),
      },
    };
  }

  return {fromEngine};
})();

if (typeof module !== 'undefined') module.exports = corvalenRunOutcome;
