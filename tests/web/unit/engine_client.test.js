// The engine's client: a run in, a promise of how it ended out, the replies of a replaced run dropped.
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
      postMessage(message, transfer) {
        worker.posted.push({message, transfer});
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

const request = () => ({fileName: 'a.txt', fileBytes: new ArrayBuffer(4), answers: new Uint8Array(3), outputName: 'b.txt'});
const converted = {end: 'converted', records: 2};

test('a run posts its request with a run number and gives the result, then the plot', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const sent = request();
  const ended = engine.run(sent);
  const {message, transfer} = made[0].posted[0];
  assert.deepEqual(message, {...sent, run: 1});
  assert.deepEqual(transfer, [sent.fileBytes]);
  made[0].reply({kind: 'result', run: 1, console: 'c', output: 'o', outcome: converted, plotFollows: true});
  const reply = await ended;
  assert.deepEqual({...reply, plot: null}, {ended: 'ran', console: 'c', output: 'o', outcome: converted, plot: null});
  made[0].reply({kind: 'plot', run: 1, plot: 'series'});
  assert.equal(await reply.plot, 'series');
});

test('a run replaced by another, or dropped, ends with null, and its late replies are dropped', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const first = engine.run(request());
  const second = engine.run(request());
  assert.equal(await first, null);
  made[0].reply({kind: 'result', run: 1, console: 'old', outcome: converted, plotFollows: true});
  made[0].reply({kind: 'result', run: 2, console: 'new', outcome: converted, plotFollows: true});
  const reply = await second;
  assert.equal(reply.console, 'new');
  engine.drop();
  assert.equal(await reply.plot, null);
  made[0].reply({kind: 'plot', run: 2, plot: 'late'});
  const third = engine.run(request());
  assert.equal(made[0].posted[2].message.run, 3);
  engine.drop();
  assert.equal(await third, null);
});

test('a run without a plot to follow ends its plot with null', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const ended = engine.run(request());
  made[0].reply({kind: 'result', run: 1, console: 'c', output: null, outcome: {end: 'outputNotOpened'}, plotFollows: false});
  const reply = await ended;
  assert.equal(reply.outcome.end, 'outputNotOpened');
  assert.equal(await reply.plot, null);
});

test('a worker that cannot run the program, or stops, ends the run as such; a stopped one is replaced', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const refused = engine.run(request());
  made[0].reply({kind: 'failure', run: 1, message: 'no WebAssembly'});
  assert.deepEqual(await refused, {ended: 'couldNotRun', message: 'no WebAssembly'});

  const stopped = engine.run(request());
  made[0].fail('RuntimeError: unreachable');
  assert.deepEqual(await stopped, {ended: 'stopped', message: 'RuntimeError: unreachable'});
  assert.equal(made.length, 2);
  assert.ok(made[0].terminated);
  // The next run goes to the fresh worker, and the old one's replies count no more.
  const next = engine.run(request());
  assert.equal(made[1].posted[0].message.run, 3);
  made[0].reply({kind: 'result', run: 3, console: 'stale', outcome: converted, plotFollows: false});
  made[1].reply({kind: 'result', run: 3, console: 'fresh', outcome: converted, plotFollows: false});
  assert.equal((await next).console, 'fresh');
});

test('a file to recognise goes to the worker and comes back with what the engine found; a newer one replaces it', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const fileBytes = new ArrayBuffer(8);
  const first = engine.recognise(fileBytes);
  assert.deepEqual(made[0].posted[0], {message: {kind: 'recognise', run: 1, fileBytes}, transfer: [fileBytes]});
  const second = engine.recognise(new ArrayBuffer(2));
  assert.equal(await first, null);
  made[0].reply({kind: 'recognised', run: 1, format: 'old', preview: null, fileBytes});
  made[0].reply({kind: 'recognised', run: 2, format: 'comma', preview: 'plain', fileBytes: 'back'});
  assert.deepEqual(await second, {ended: 'recognised', format: 'comma', preview: 'plain', fileBytes: 'back'});
  const refused = engine.recognise(new ArrayBuffer(2));
  made[0].reply({kind: 'failure', run: 3, message: 'no memory'});
  assert.deepEqual(await refused, {ended: 'couldNotRun', message: 'no memory'});
});

test('a recognition and a run at once each get their own replies, and a worker that stops ends both', async () => {
  const {made, make} = workers();
  const engine = client.start(make);
  const ran = engine.run(request());
  const looked = engine.recognise(new ArrayBuffer(2));
  made[0].reply({kind: 'recognised', run: 2, format: 'plain', preview: null, fileBytes: 'back'});
  assert.equal((await looked).format, 'plain');
  made[0].reply({kind: 'result', run: 1, console: 'c', output: null, input: 'read', outcome: converted, plotFollows: false});
  assert.equal((await ran).input, 'read');

  const running = engine.run(request());
  const looking = engine.recognise(new ArrayBuffer(2));
  made[0].fail('out of memory');
  assert.deepEqual(await running, {ended: 'stopped', message: 'out of memory'});
  assert.deepEqual(await looking, {ended: 'stopped', message: 'out of memory'});
  assert.equal(made.length, 2);
});
