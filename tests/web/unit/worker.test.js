// The worker's part: a File read in slices for the engine, the engine's JSON passed on, its bytes and tables copied out, and nothing read through a getter that has nothing to give.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const worker = require('../../../web/worker.js');

const encode = (text) => new TextEncoder().encode(text);
const decode = (bytes) => new TextDecoder().decode(bytes);

// A stand-in for a File and FileReaderSync: slices of `text`, each read counted; a read may be made to fail.
function fileOf(text, failAt = Infinity) {
  const bytes = encode(text);
  const reads = [];
  const file = {size: bytes.length, slice: (start, end) => ({start, end})};
  const readSync = ({start, end}) => {
    reads.push([start, end]);
    if (end > failAt) throw new Error('NotReadableError');
    return bytes.slice(start, end).buffer;
  };
  return {file, readSync, reads};
}

test('a file is read in large pieces and handed to the engine a slice at a time, as it asks, to its end', () => {
  const {file, readSync, reads} = fileOf('0123456789');
  const slices = worker.slicesOf(file, readSync);
  assert.equal(decode(slices.next(4)), '0123');
  assert.equal(decode(slices.next(4)), '4567');
  assert.equal(decode(slices.next(4)), '89');
  assert.equal(slices.next(4).length, 0);
  assert.deepEqual(reads, [[0, 10]]);
  // A file larger than a piece takes a read for each piece, and a slice never spans two.
  const large = fileOf('x'.repeat(worker.READ_AHEAD + 6));
  const pieces = worker.slicesOf(large.file, large.readSync);
  let taken = 0;
  const sizes = [];
  for (let slice = pieces.next(1 << 20); slice.length > 0; slice = pieces.next(1 << 20)) {
    sizes.push(slice.length);
    taken += slice.length;
  }
  assert.equal(taken, worker.READ_AHEAD + 6);
  assert.equal(sizes[sizes.length - 1], 6);
  assert.deepEqual(large.reads, [[0, worker.READ_AHEAD], [worker.READ_AHEAD, worker.READ_AHEAD + 6]]);
});

test('a piece that the browser cannot read is null to the engine; a file it cannot read at all is told apart', () => {
  const failing = fileOf('x'.repeat(worker.READ_AHEAD + 6), worker.READ_AHEAD + 1);
  const slices = worker.slicesOf(failing.file, failing.readSync);
  for (let taken = 0; taken < worker.READ_AHEAD; taken += slices.next(1 << 20).length);
  assert.equal(slices.next(1 << 20), null);
  assert.equal(slices.unreadable, false);
  const unreadable = fileOf('0123', 0);
  const none = worker.slicesOf(unreadable.file, unreadable.readSync);
  assert.equal(none.next(4), null);
  assert.equal(none.unreadable, true);
});

test('a file\'s bytes, which the page hands over where the worker cannot read the File, are sliced alike', () => {
  const slices = worker.slicesOf(encode('0123456789'), () => assert.fail('bytes need no read'));
  assert.deepEqual([slices.next(4), slices.next(4), slices.next(4), slices.next(4)].map(decode), ['0123', '4567', '89', '']);
});

// A stand-in for the engine's module: its memory, its calls by name, the
// JSON it says and where its bytes and tables stand (0: a getter with
// nothing to give).
function engineSaying(said, at = {}) {
  const memory = new ArrayBuffer(1 << 12);
  const heap = new Uint8Array(memory);
  const doubles = new Float64Array(memory);
  const calls = [];
  heap.set(encode('\n \t 10.00 \t 1e-3'), 100);
  heap.set(encode('console'), 200);
  heap.set(encode('1 2\n'), 300);
  doubles.set([10, 20], 64);
  doubles.set([1, 2], 80);
  doubles.set([0.5], 96);
  doubles.set([5], 112);
  doubles.set([15], 128);
  return {
    calls,
    HEAPU8: heap,
    HEAPF64: doubles,
    ccall(name, returns, types, args) {
      calls.push([name, ...args]);
      // The engine reads the file it recognises or converts.
      if (name !== 'corvalenCheck') this.corvalenNextSlice(1 << 16);
      return JSON.stringify(said[name]);
    },
    _corvalenOutputBytes: () => 100,
    _corvalenOutputLength: () => 16,
    _corvalenConsoleBytes: () => 200,
    _corvalenConsoleLength: () => 7,
    _corvalenPreviewBytes: () => 300,
    _corvalenPreviewLength: () => 4,
    _corvalenPointFrequencies: () => (at.points === 0 ? 0 : 64 * 8),
    _corvalenPointAmplitudes: () => (at.points === 0 ? 0 : 80 * 8),
    _corvalenGatherRecords: () => at.gathered !== false,
    _corvalenRecordAmplitudes: () => (at.gathered === false ? 0 : 96 * 8),
    _corvalenRecordLowerEdges: () => (at.gathered === false ? 0 : 112 * 8),
    _corvalenRecordUpperEdges: () => (at.gathered === false ? 0 : 128 * 8),
  };
}

const answers = {headerLines: '0', resolution: '10', amplitude: '2', readAs: 'program', inputName: 'in.txt'};
const report = (end, records) => ({end, points: 2, records});

function handled(engine, request) {
  const posted = [];
  const {file, readSync} = fileOf('10 1\n20 2\n');
  worker.setPlotSeries((points, records) => ({x: points.frequency, input: points.amplitude, bands: records.amplitude,
    records}));
  worker.handle(engine, {file, ...request}, readSync, (message, transfer) => posted.push({message, transfer}));
  return posted;
}

test('a conversion posts the report, the output and the console text, then the plot of its own tables', () => {
  const engine = engineSaying({corvalenConvert: {problems: [], report: report('done', 1), recordsAt: 3, limits: {maxPoints: 9}}});
  const posted = handled(engine, {kind: 'convert', run: 7, answers, outputName: 'out.txt'});
  assert.deepEqual(engine.calls, [['corvalenConvert', '0', '10', 2, 'program', 'in.txt', 'out.txt']]);
  const [result, plot] = posted;
  assert.equal(result.message.kind, 'result');
  assert.deepEqual(result.message.report, report('done', 1));
  assert.equal(result.message.recordsAt, 3);
  assert.deepEqual(result.message.limits, {maxPoints: 9});
  assert.equal(decode(result.message.output), '\n \t 10.00 \t 1e-3');
  assert.equal(decode(result.message.console), 'console');
  assert.equal(result.message.plotFollows, true);
  // Copies, handed over: the engine's memory stays its own.
  assert.notEqual(result.message.output.buffer, engine.HEAPU8.buffer);
  assert.deepEqual(result.transfer, [result.message.output.buffer, result.message.console.buffer]);
  assert.equal(plot.message.kind, 'plot');
  assert.deepEqual(Array.from(plot.message.plot.x), [10, 20]);
  assert.deepEqual(Array.from(plot.message.plot.records.lowerEdge), [5]);
});

test('records that could not be gathered, or points that are not there, give no rows rather than a read into nothing', () => {
  const engine = engineSaying({corvalenConvert: {problems: [], report: report('done', 1), recordsAt: 3, limits: {}}},
    {gathered: false, points: 0});
  const [, plot] = handled(engine, {kind: 'convert', run: 1, answers, outputName: 'out.txt'});
  assert.equal(plot.message.plot.x.length, 0);
  assert.equal(plot.message.plot.bands.length, 0);
  const [points, records] = worker.runTables(engine, 2, 1);
  assert.deepEqual([points.frequency.length, records.amplitude.length, records.upperEdge.length], [0, 0, 0]);
});

test('a run that failed posts its report alone; answers the engine refuses post their problems alone', () => {
  const failed = handled(engineSaying({corvalenConvert: {problems: [], report: report('readFailed', 0), recordsAt: 0, limits: {}}}),
    {kind: 'convert', run: 2, answers, outputName: 'out.txt'});
  assert.deepEqual(failed.map((posted) => [posted.message.kind, posted.message.plotFollows]), [['result', false]]);
  const problems = [{problem: 'resolutionNotAboveZero', field: 'resolution', words: 'w'}];
  const refused = handled(engineSaying({corvalenConvert: {problems}}), {kind: 'convert', run: 3, answers, outputName: 'o'});
  assert.deepEqual(refused.map((posted) => posted.message), [{kind: 'refused', run: 3, problems}]);
});

test('a check and a recognition pass on what the engine says, with the preview\'s bytes', () => {
  const engine = engineSaying({
    corvalenCheck: {problems: [], headerLines: 0, proposedOutputName: 'in_10hz.txt'},
    corvalenRecognise: {format: {dataLines: 'oneWay'}, changesBytes: false, whole: true, failed: false},
  });
  const [checked] = handled(engine, {kind: 'check', run: 4, answers});
  assert.deepEqual(checked.message, {kind: 'checked', run: 4, problems: [], headerLines: 0, proposedOutputName: 'in_10hz.txt'});
  const [recognised] = handled(engine, {kind: 'recognise', run: 5});
  assert.equal(recognised.message.kind, 'recognised');
  assert.deepEqual(recognised.message.format, {dataLines: 'oneWay'});
  assert.equal(decode(recognised.message.preview.bytes), '1 2\n');
  assert.equal(recognised.message.preview.whole, true);
  const [noMemory] = handled(engineSaying({corvalenRecognise: {noMemory: true}}), {kind: 'recognise', run: 6});
  assert.equal(noMemory.message.kind, 'failure');
  // A File that the worker cannot read at all: the page is told so, to read it itself.
  const posted = [];
  const unreadable = fileOf('10 1\n', 0);
  worker.handle(engineSaying({corvalenRecognise: {format: {}, changesBytes: false, whole: false, failed: true}}),
    {kind: 'recognise', run: 7, file: unreadable.file}, unreadable.readSync, (message) => posted.push(message));
  assert.deepEqual(posted, [{kind: 'recognised', run: 7, failed: true, unreadableHere: true}]);
});

test('the output goes out in a block that the page handed back, where one is large enough', () => {
  const said = {corvalenConvert: {problems: [], report: report('readFailed', 0), recordsAt: 0, limits: {}}};
  const small = new ArrayBuffer(8);
  const large = new ArrayBuffer(64);
  for (const buffer of [small, large]) handled(engineSaying(said), {kind: 'spare', buffer});
  const [first] = handled(engineSaying(said), {kind: 'convert', run: 1, answers, outputName: 'o'});
  assert.equal(first.message.output.buffer, large);
  assert.equal(decode(first.message.output), '\n \t 10.00 \t 1e-3');
  assert.ok(first.transfer.includes(large));
  // The small one stays, and without a block that fits, the output gets fresh memory.
  const [second] = handled(engineSaying(said), {kind: 'convert', run: 2, answers, outputName: 'o'});
  assert.notEqual(second.message.output.buffer, small);
  assert.equal(second.message.output.buffer.byteLength, 16);
  handled(engineSaying(said), {kind: 'spare', buffer: large});
});
