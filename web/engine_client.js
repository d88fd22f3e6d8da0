// The page's client of the program: a run in, a promise of how it ended out; a file in, a promise of what the engine found in it. It owns the worker, the request numbers, and dropping the replies of a replaced request.
//
// Why it is shaped so:
// - The program runs in a worker (worker.js), so that the page stays
//   responsive while the largest input converts; the engine recognises a
//   chosen file there too, so that the page stays so while it looks.
// - Every request carries its run's number and every reply names it. A run
//   replaced by another, or dropped because its answers changed, ends with
//   null, and its late replies are dropped here: the page meets only the
//   run it asked for last.
// - The worker replies in two messages: the result as soon as the run
//   ends, and the plot's series after it. So a run's promise gives the
//   result, which holds a second promise, of the series (null when none
//   follow, or when the run was replaced before they came).
// - A worker that stopped (an uncaught error, no memory) is replaced by a
//   fresh one; the run that it held ends as 'stopped'.
// - The worker is given as a function that makes one, so that the client
//   runs under Node's test runner with a stand-in.
'use strict';

const corvalenEngineClient = (() => {
  // A maker of workers that run `source`, the worker's script as text:
  // a page opened from file:// cannot start a worker from a file, but it
  // can from a blob: URL.
  function workerFromText(source) {
    return () => {
      const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
      const worker = new Worker(url);
      URL.revokeObjectURL(url);
      return worker;
    };
  }

  // A client over the workers that `makeWorker` makes. `run(request)`, with
  // request {fileName, fileBytes (an ArrayBuffer, handed over), answers
  // (Uint8Array), outputName, plainly}, gives a promise of one of:
  //   {ended: 'ran', console, output, input, outcome, plot (a promise)}: it
  //     ran to its end, having read `input`;
  //   {ended: 'couldNotRun', message}: the worker could not run the program;
  //   {ended: 'stopped', message}: the worker stopped;
  //   null: the run was replaced or dropped.
  // `drop()` ends the run in progress, if any, with null.
  // `recognise(fileBytes)` (an ArrayBuffer, handed over) gives a promise of
  // {ended: 'recognised', format, preview, fileBytes (handed back)} (see
  // export_format.js), of 'couldNotRun' or 'stopped' as above, or of null
  // when another file was given to recognise after it.
  function start(makeWorker) {
    let worker = null;
    let lastRequest = 0;
    // The run whose replies count: {run, settle, settlePlot}.
    let current = null;
    // The recognition whose reply counts: {run, settle}.
    let looking = null;

    function end(value) {
      const ending = current;
      current = null;
      if (!ending) return;
      ending.settle(value);
      ending.settlePlot(null);
    }

    function endLooking(value) {
      const ending = looking;
      looking = null;
      if (ending) ending.settle(value);
    }

    // What a reply carries, without the words of the exchange.
    function contentOf(message) {
      const content = {...message};
      delete content.kind;
      delete content.run;
      delete content.plotFollows;
      return content;
    }

    function receive(message) {
      if (looking && message.run === looking.run) {
        if (message.kind === 'recognised') {
          endLooking({ended: 'recognised', ...contentOf(message)});
        } else {
          endLooking({ended: 'couldNotRun', message: message.message});
        }
        return;
      }
      if (!current || message.run !== current.run) return;
      if (message.kind === 'plot') {
        current.settlePlot(message.plot);
        current = null;
      } else if (message.kind === 'failure') {
        end({ended: 'couldNotRun', message: message.message});
      } else {
        current.settle({ended: 'ran', ...contentOf(message), plot: current.plot});
        if (!message.plotFollows) end(null);
      }
    }

    // A worker replaced is heard no more.
    function begin() {
      const started = makeWorker();
      worker = started;
      started.onmessage = (event) => {
        if (started === worker) receive(event.data);
      };
      started.onerror = (event) => {
        event.preventDefault();
        started.terminate();
        if (started !== worker) return;
        begin();
        const stopped = {ended: 'stopped', message: event.message || ''};
        end(stopped);
        endLooking(stopped);
      };
    }

    function run(request) {
      end(null);
      lastRequest += 1;
      const waiting = {run: lastRequest};
      waiting.plot = new Promise((settle) => {
        waiting.settlePlot = settle;
      });
      const ended = new Promise((settle) => {
        waiting.settle = settle;
      });
      current = waiting;
      worker.postMessage({...request, run: lastRequest}, [request.fileBytes]);
      return ended;
    }

    function recognise(fileBytes) {
      endLooking(null);
      lastRequest += 1;
      const run = lastRequest;
      const found = new Promise((settle) => {
        looking = {run, settle};
      });
      worker.postMessage({kind: 'recognise', run, fileBytes}, [fileBytes]);
      return found;
    }

    begin();
    return {run, recognise, drop: () => end(null)};
  }

  return {start, workerFromText};
})();

if (typeof module !== 'undefined') module.exports = corvalenEngineClient;
