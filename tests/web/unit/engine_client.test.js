// The engine's client: checks, recognitions and runs in, promises of what the engine said out, a run waiting for the file it converts, the replies of a replaced request dropped.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const client = require('../../../web/engine_client.js');

// Stand-in workers: what the client posts to each, and a way to reply.
function workers() {
  const made = [];
  const make = () => {
    const worker = {
      posted: [],
      terminated: false,
      postMessage(message) {
        worker.posted.push(message);
      },
      terminate() {
        worker.terminated = true;
      },
      reply(data) {
        worker.onmessage({data});
      },
      fail(message) {
        worker.onerror({message, preventDefault() {}});
      },
    };
    made.push(worker);
    return worker;
  };
  return {made, make};
}

// Lets the promises that are due settle.
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

const file = {name: 'a.txt'};
const request = (changes = {}) => ({file, answers: {headerLines: '0', resolution: '10'}, outputName: 'b.txt', ...changes});
const done = {end: 'done', records: 2};

test('a run is posted with a number and gives the result, then the plot', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const ended = engine.run(() => request());
  await settled();
  assert.deepEqual(made[0].posted[0], {kind: 'convert', run: 1, ...request()});
  made[0].reply({kind: 'result', run: 1, report: done, output: 'o', console: 'c', recordsAt: 5, plotFollows: true});
  const reply = await ended;
  assert.deepEqual({...reply, plot: null}, {ended: 'ran', report: done, output: 'o', console: 'c', recordsAt: 5, plot: null});
  made[0].reply({kind: 'plot', run: 1, plot: 'series'});
  assert.equal(await reply.plot, 'series');
});

test('a run asked for while its file is recognised waits for it, and reads its answers only then', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const taken = [];
  const recognised = engine.recognise(file, (found) => taken.push(found.format));
  let asked = 0;
  const ended = engine.run(() => {
    asked += 1;
    // The proposal for the file is in by now.
    return request({answers: {headerLines: String(taken[0]), resolution: '10'}});
  });
  await settled();
  assert.equal(asked, 0);
  assert.deepEqual(made[0].posted.map((message) => message.kind), ['recognise']);
  made[0].reply({kind: 'recognised', run: 1, format: 3, changesBytes: false, failed: false, preview: null});
  await recognised;
  await settled();
  assert.equal(asked, 1);
  assert.deepEqual(made[0].posted[1], {kind: 'convert', run: 2, ...request({answers: {headerLines: '3', resolution: '10'}})});
  made[0].reply({kind: 'result', run: 2, report: done, plotFollows: false});
  assert.equal((await ended).ended, 'ran');
});

test('a run dropped or replaced while it waits is never sent; one with nothing to send says so', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  engine.recognise(file, () => {});
  let asked = 0;
  const dropped = engine.run(() => {
    asked += 1;
    return request();
  });
  engine.drop();
  const replaced = engine.run(() => {
    asked += 1;
    return null;
  });
  assert.equal(await dropped, null);
  made[0].reply({kind: 'recognised', run: 1, format: 0, changesBytes: false, failed: false, preview: null});
  assert.deepEqual(await replaced, {ended: 'notSent'});
  assert.equal(asked, 1);
  assert.deepEqual(made[0].posted.map((message) => message.kind), ['recognise']);
  // A recognition that a newer one replaced is taken by no one, and the run waits for the newer one.
  const taken = [];
  engine.recognise(file, (found) => taken.push(['old', found]));
  engine.recognise(file, (found) => taken.push(['new', found.format]));
  const waiting = engine.run(() => request());
  made[0].reply({kind: 'recognised', run: 4, format: 'old', changesBytes: false, failed: false, preview: null});
  await settled();
  assert.equal(made[0].posted.length, 3);
  made[0].reply({kind: 'recognised', run: 5, format: 'new', changesBytes: false, failed: false, preview: null});
  await settled();
  assert.deepEqual(taken, [['new', 'new']]);
  assert.equal(made[0].posted[3].kind, 'convert');
  engine.drop();
  assert.equal(await waiting, null);
});

test('a run replaced by another, or dropped, ends with null, and its late replies are dropped', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const first = engine.run(() => request());
  await settled();
  const second = engine.run(() => request());
  assert.equal(await first, null);
  await settled();
  made[0].reply({kind: 'result', run: 1, console: 'old', report: done, plotFollows: true});
  made[0].reply({kind: 'result', run: 2, console: 'new', report: done, plotFollows: true});
  const reply = await second;
  assert.equal(reply.console, 'new');
  engine.drop();
  assert.equal(await reply.plot, null);
  made[0].reply({kind: 'plot', run: 2, plot: 'late'});
});

test('answers refused by the engine, and checks of the answers, each get their own reply; a newer check replaces one', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const problems = [{problem: 'resolutionNotAboveZero', field: 'resolution', words: 'w'}];
  const refused = engine.run(() => request());
  await settled();
  made[0].reply({kind: 'refused', run: 1, problems});
  assert.deepEqual(await refused, {ended: 'refused', problems});

  const taken = [];
  const old = engine.check({resolution: '1'}, (checked) => taken.push(checked));
  const checked = engine.check({resolution: '10'}, (reply) => taken.push(reply));
  assert.deepEqual(made[0].posted.slice(1), [{kind: 'check', run: 2, answers: {resolution: '1'}},
    {kind: 'check', run: 3, answers: {resolution: '10'}}]);
  await old;
  assert.deepEqual(taken, []);
  made[0].reply({kind: 'checked', run: 2, problems: [], headerLines: 0, proposedOutputName: 'old'});
  made[0].reply({kind: 'checked', run: 3, problems: [], headerLines: 0, proposedOutputName: 'a_10hz.txt'});
  await checked;
  assert.deepEqual(taken, [{ended: 'checked', problems: [], headerLines: 0, proposedOutputName: 'a_10hz.txt'}]);
});

test('a run waits for a check asked while its file was recognised, and for the name that check proposes', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  let outputName = '';
  // Taking the file's recognition asks for a check of the answers, which proposes the output name.
  engine.recognise(file, () => engine.check({resolution: '10'}, (checked) => {
    outputName = checked.proposedOutputName;
  }));
  const ended = engine.run(() => request({outputName}));
  made[0].reply({kind: 'recognised', run: 1, format: 0, changesBytes: false, failed: false, preview: null});
  await settled();
  assert.deepEqual(made[0].posted.map((message) => message.kind), ['recognise', 'check']);
  made[0].reply({kind: 'checked', run: 3, problems: [], headerLines: 0, proposedOutputName: 'a_10hz.txt'});
  await settled();
  assert.deepEqual(made[0].posted[2], {kind: 'convert', run: 2, ...request({outputName: 'a_10hz.txt'})});
  made[0].reply({kind: 'result', run: 2, report: done, plotFollows: false});
  assert.equal((await ended).ended, 'ran');
});

test('a worker that cannot do the work, or stops, ends what it held as such; a stopped one is replaced', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const refused = engine.run(() => request());
  await settled();
  made[0].reply({kind: 'failure', run: 1, message: 'no WebAssembly'});
  assert.deepEqual(await refused, {ended: 'couldNotRun', message: 'no WebAssembly'});

  const running = engine.run(() => request());
  await settled();
  const looking = engine.recognise(file, (found) => assert.equal(found.ended, 'stopped'));
  let checkedAs = null;
  const checking = engine.check({}, (checked) => {
    checkedAs = checked;
  });
  made[0].fail('RuntimeError: unreachable');
  assert.deepEqual(await running, {ended: 'stopped', message: 'RuntimeError: unreachable'});
  await checking;
  assert.deepEqual(checkedAs, {ended: 'stopped', message: 'RuntimeError: unreachable'});
  await looking;
  assert.equal(made.length, 2);
  assert.ok(made[0].terminated);
  // The next run goes to the fresh worker, and the old one's replies count no more.
  const next = engine.run(() => request());
  await settled();
  assert.equal(made[1].posted[0].run, 5);
  made[0].reply({kind: 'result', run: 5, console: 'stale', report: done, plotFollows: false});
  made[1].reply({kind: 'result', run: 5, console: 'fresh', report: done, plotFollows: false});
  assert.equal((await next).console, 'fresh');
});

test('a file\'s bytes still being read are waited for, then recognised; a run waits for both', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  let read;
  const bytes = new Promise((resolve) => {
    read = resolve;
  });
  const taken = [];
  const recognised = engine.recognise(bytes, (found) => taken.push(found));
  const ended = engine.run(() => request({file: 'the bytes'}));
  await settled();
  assert.deepEqual(made[0].posted, []);
  read('the bytes');
  await settled();
  assert.deepEqual(made[0].posted, [{kind: 'recognise', run: 2, file: 'the bytes'}]);
  made[0].reply({kind: 'recognised', run: 2, format: 0, changesBytes: false, failed: false, preview: null});
  await recognised;
  await settled();
  assert.equal(made[0].posted[1].kind, 'convert');
  made[0].reply({kind: 'result', run: 1, report: done, plotFollows: false});
  assert.equal((await ended).ended, 'ran');
  // Bytes that cannot be read are taken as a recognition that could not be done.
  const refused = [];
  await engine.recognise(Promise.reject(new Error('NotReadableError')), (found) => refused.push(found));
  assert.deepEqual(refused, [{ended: 'couldNotRun', message: 'NotReadableError'}]);
});

test('an output\'s block is handed back to the worker, unless it is gone already', () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const block = new ArrayBuffer(16);
  engine.giveBack(block);
  engine.giveBack(new ArrayBuffer(0));
  assert.deepEqual(made[0].posted, [{kind: 'spare', buffer: block}]);
});
