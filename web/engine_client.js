// The page's client of the engine: answers to check, a file to recognise, a run to convert in, a promise of what the engine said out. It owns the worker, the request numbers, the waiting of a run for the file it converts, and dropping the replies of a replaced request.
//
// Why it is shaped so:
// - The engine runs in a worker (worker.js), so that the page stays
//   responsive while the largest input converts.
// - Every request carries a number and every reply names it. A request
//   replaced by a newer one of its kind, or dropped, ends with null, and its
//   late replies are dropped here: the page meets only what it asked last.
// - A run asked for while a chosen file is still being recognised, or the
//   answers checked, waits until every such request is answered and its
//   answer taken, and its answers are read only then (the request is given
//   as a function that makes it), so that it converts with what the page
//   proposed for that file; a run that is replaced or dropped while it
//   waits is never sent.
// - The worker replies to a run in two messages: the result as soon as the
//   run ends, and the plot's series after it. So a run's promise gives the
//   result, which holds a second promise, of the series (null when none
//   follow, or when the run was replaced before they came).
// - A worker that stopped (an uncaught error, no memory) is replaced by a
//   fresh one; what it held ends as 'stopped'.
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

  // A client over the workers that `makeWorker` makes:
  // - check(answers, take) hands take() {ended: 'checked', problems,
  //   headerLines, proposedOutputName} (worker.js, engine_main.cpp);
  // - recognise(file, take) hands take() {ended: 'recognised', format,
  //   changesBytes, failed, preview, unreadableHere}; `file` is a File, its
  //   bytes, or a promise of them;
  //   each (or 'couldNotRun' or 'stopped', below) unless a newer request of
  //   its kind replaced it, and gives a promise that settles once take()
  //   has run;
  // - run(makeRequest), where makeRequest() gives {file, answers,
  //   outputName} or null for nothing to convert, of one of:
  //     {ended: 'ran', report, limits, recordsAt, output, console, plot (a
  //       promise)}: the run went to its end;
  //     {ended: 'refused', problems}: the engine refused the answers;
  //     {ended: 'notSent'}: makeRequest gave nothing to convert;
  // and any of them of {ended: 'couldNotRun', message} when the worker could
  // not do it, {ended: 'stopped', message} when the worker stopped, or null
  // when it was replaced (or, for a run, dropped: drop()).
  function start(makeWorker) {
    let worker = null;
    let lastRequest = 0;
    // What waits for a reply, by kind: {run, settle, ...}.
    const waiting = {check: null, recognise: null, run: null};
    // The checks and recognitions asked for and not yet answered and taken,
    // and the runs that wait for there to be none.
    let unanswered = 0;
    let waitingForAnswers = [];

    function track(taken) {
      unanswered += 1;
      taken.catch(() => {}).then(() => {
        unanswered -= 1;
        if (unanswered > 0) return;
        const waiting = waitingForAnswers;
        waitingForAnswers = [];
        for (const go of waiting) go();
      });
      return taken;
    }

    function allAnswered() {
      return unanswered === 0 ? Promise.resolve() : new Promise((go) => waitingForAnswers.push(go));
    }

    function end(kind, value) {
      const ending = waiting[kind];
      waiting[kind] = null;
      if (!ending) return;
      ending.settle(value);
      if (ending.settlePlot) ending.settlePlot(null);
    }

    function ask(kind) {
      end(kind, null);
      lastRequest += 1;
      const asked = {run: lastRequest};
      const answered = new Promise((settle) => {
        asked.settle = settle;
      });
      waiting[kind] = asked;
      return [asked, answered];
    }

    // What a reply carries, without the words of the exchange.
    function contentOf(message) {
      const content = {...message};
      delete content.kind;
      delete content.run;
      delete content.plotFollows;
      return content;
    }

    const ENDED = {checked: 'checked', recognised: 'recognised', refused: 'refused', result: 'ran'};

    function receive(message) {
      const kind = Object.keys(waiting).find((k) => waiting[k] && waiting[k].run === message.run);
      if (!kind) return;
      const asked = waiting[kind];
      if (message.kind === 'failure') {
        end(kind, {ended: 'couldNotRun', message: message.message});
      } else if (message.kind === 'plot') {
        asked.settlePlot(message.plot);
        waiting[kind] = null;
      } else if (message.kind === 'result') {
        asked.settle({ended: 'ran', ...contentOf(message), plot: asked.plot});
        if (!message.plotFollows) end(kind, null);
      } else {
        end(kind, {ended: ENDED[message.kind] || message.kind, ...contentOf(message)});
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
        for (const kind of Object.keys(waiting)) end(kind, stopped);
      };
    }

    // The reply goes to take(), unless a newer request of its kind replaced
    // it; the promise settles once take() has run.
    function askAndTake(kind, message, take) {
      const [asked, answered] = ask(kind);
      worker.postMessage({kind, run: asked.run, ...message});
      return track(answered.then((reply) => {
        if (reply !== null) take(reply);
      }));
    }

    const check = (answers, take) => askAndTake('check', {answers}, take);
    // `file` may be a promise of the file's bytes, which is waited for too.
    function recognise(file, take) {
      if (typeof file.then !== 'function') return askAndTake('recognise', {file}, take);
      return track(file.then((bytes) => recognise(bytes, take),
        (error) => take({ended: 'couldNotRun', message: String(error && error.message ? error.message : error)})));
    }

    function run(makeRequest) {
      const [asked, answered] = ask('run');
      asked.plot = new Promise((settle) => {
        asked.settlePlot = settle;
      });
      allAnswered().then(() => {
        if (waiting.run !== asked) return;
        const request = makeRequest();
        if (request === null) {
          end('run', {ended: 'notSent'});
          return;
        }
        worker.postMessage({kind: 'convert', run: asked.run, ...request});
      });
      return answered;
    }

    begin();
    // The block of a run's output, handed back once the page is done with
    // it, so that the next output needs no fresh memory.
    function giveBack(buffer) {
      if (buffer.byteLength > 0) worker.postMessage({kind: 'spare', buffer}, [buffer]);
    }

    return {check, recognise, run, giveBack, drop: () => end('run', null)};
  }

  return {start, workerFromText};
})();

if (typeof module !== 'undefined') module.exports = corvalenEngineClient;
