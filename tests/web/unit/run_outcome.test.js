// The outcome that the worker makes of the engine's own account after a run.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {fromEngine} = require('../../../web/run_outcome.js');

// A stand-in for the module after a run, with its exports.
function engine(run) {
  const words = {1000: run.failureWords};
  return {
    _corvalenRunEnd: () => run.end,
    _corvalenFailureWords: () => 1000,
    UTF8ToString: (pointer) => words[pointer],
    _corvalenPointCount: () => run.points,
    _corvalenRecordCount: () => run.records,
    _corvalenLastBand: () => run.lastBand,
    _corvalenAboveGrid: () => run.aboveGrid || 0,
    _corvalenGridEndHz: () => run.gridEndHz || 0,
    _corvalenWarningCount: () => run.warnings.length,
    _corvalenWarningKind: (i) => run.warnings[i][0],
    _corvalenWarningLine: (i) => run.warnings[i][1],
    _corvalenConsoleRecordsAt: () => run.recordsAt,
    _corvalenMaxPoints: () => 199999,
    _corvalenTopSummedHz: () => 10000,
    _corvalenGridTopHz: () => 12000,
  };
}

test('the engine\'s codes become names, its warnings a list in the console\'s order', () => {
  const outcome = fromEngine(engine({
    end: 0, failureWords: '', points: 41, records: 12, lastBand: 14, recordsAt: 432,
    warnings: [[3, 17], [1, 40]], aboveGrid: 3, gridEndHz: 145,
  }));
  assert.deepEqual(outcome, {
    end: 'converted', failureWords: '', points: 41, records: 12, lastBand: 14, aboveGrid: 3, gridEndHz: 145,
    warnings: [{kind: 'frequenciesFall', line: 17}, {kind: 'stoppedAtText', line: 40}],
    recordsAt: 432, limits: {maxPoints: 199999, topSummedHz: 10000, gridTopHz: 12000},
  });
  assert.deepEqual(fromEngine(engine({end: 0, failureWords: '', warnings: [[2, 0]]})).warnings,
    [{kind: 'tooManyPoints', line: 0}]);
});

test('each way a run ends has its name, with the program\'s words for a failure', () => {
  const ends = ['converted', 'noMemory', 'inputNotOpened', 'outputIsInput', 'outputNotOpened', 'readFailed', 'writeFailed'];
  ends.forEach((name, code) => {
    const outcome = fromEngine(engine({end: code, failureWords: code ? 'Failed to open file' : '', warnings: []}));
    assert.equal(outcome.end, name);
    assert.equal(outcome.failureWords, code ? 'Failed to open file' : '');
  });
  // A code that this page does not know is no conversion.
  assert.equal(fromEngine(engine({end: 9, failureWords: 'x', warnings: []})).end, 'unknown');
});
