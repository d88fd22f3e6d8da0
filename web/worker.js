// Runs the engine in a Web Worker: one instance for the worker's life, which checks a form's answers, recognises a chosen file and converts it, a message at a time.
//
// Why it is shaped so:
// - A worker keeps the page responsive while the largest input converts.
// - One instance, made when the worker starts and warmed with a small
//   conversion while the page is idle, serves every request: a request
//   costs no instantiation, and the first conversion that the user asks for
//   runs code that the browser has compiled already. An instance that threw
//   is given up, and the next request gets a fresh one.
// - The chosen File itself comes to the worker; the engine reads it in
//   slices as it converts, each read here with FileReaderSync (which every
//   browser offers in dedicated workers), so no copy of the whole file is
//   made before the conversion starts. WebKit's worker of a page opened from
//   file:// can read no Blob that the page hands it: there the page reads
//   the file and hands over its bytes, which are sliced the same way.
// - The engine says what it did as JSON text, every kind by its name
//   (web/report_json.h): the worker parses it and passes it on; no code
//   table is kept here.
// - The result is posted as soon as the run ends, with the output's bytes
//   (in a block that the page hands back when it is done with them) and the
//   console text; the plot's series follow, made here, off the page's
//   thread, from the run's own tables (the input points and the band
//   records, as numbers; plot_series.js).
// - Requests are handled one after another, in the order they came.
//
// Above this text the page's build puts the engine (createCorvalen), its
// binary in base64 (corvalenWasmBase64) and plot_series.js. Under Node the
// pure parts are exported for the unit tests instead.
'use strict';

const corvalenWorker = (() => {
  // ---- the file, read in slices for the engine ----

  // A read of a File costs the browser a round trip to where the file is,
  // whatever its size: the engine's slices are served from pieces read this
  // large, so that the largest input takes a read or two.
  const READ_AHEAD = 4 << 20;

  // The slices of `file` from its start: next(capacity) gives up to
  // `capacity` bytes (none at the end), or null when the browser could not
  // read them; `unreadable` tells that not even the first could be read.
  // `readSync(blob)` reads a blob whole (FileReaderSync). `file` may be the
  // file's bytes instead, which the page hands over where a worker cannot
  // read a chosen file (WebKit's).
  function slicesOf(file, readSync) {
    let at = 0;
    let piece = file instanceof Uint8Array ? file : new Uint8Array(0);
    const size = file instanceof Uint8Array ? 0 : file.size;
    const slices = {
      unreadable: false,
      next(capacity) {
        if (piece.length === 0 && at < size) {
          const end = Math.min(size, at + Math.max(capacity, READ_AHEAD));
          try {
            piece = new Uint8Array(readSync(file.slice(at, end)));
          } catch (error) {
            slices.unreadable = at === 0;
            return null;
          }
          at += piece.length;
        }
        const slice = piece.subarray(0, capacity);
        piece = piece.subarray(slice.length);
        return slice;
      },
    };
    return slices;
  }

  // ---- the requests ----

  const STRING = 'string';
  const NUMBER = 'number';

  // A copy of `length` bytes of the engine's memory at `pointer`.
  function bytesAt(engine, pointer, length) {
    const at = pointer >>> 0;
    return engine.HEAPU8.slice(at, at + length);
  }

  // Blocks for the output's bytes, which the page hands back once it no
  // longer shows them: fresh memory is faulted in as it is first written,
  // which for the largest output costs the browser a good part of a
  // conversion, while a block used before costs only the copy.
  const SPARES = 2;
  const spares = [];

  function keepSpare(buffer) {
    if (spares.length < SPARES) spares.push(buffer);
  }

  // A copy of the output's `length` bytes at `pointer`, in a spare block where one is large enough.
  function outputAt(engine, pointer, length) {
    const fits = spares.findIndex((buffer) => buffer.byteLength >= length);
    if (fits < 0) return bytesAt(engine, pointer, length);
    const bytes = new Uint8Array(spares.splice(fits, 1)[0], 0, length);
    const at = pointer >>> 0;
    bytes.set(engine.HEAPU8.subarray(at, at + length));
    return bytes;
  }

  // {kind: 'check', run, answers}: answers {headerLines, resolution,
  // amplitude, readAs, inputName}, as the form holds them.
  function check(engine, request) {
    const {headerLines, resolution, amplitude, readAs, inputName} = request.answers;
    const found = JSON.parse(engine.ccall('corvalenCheck', STRING, [STRING, STRING, NUMBER, STRING, STRING],
      [headerLines, resolution, Number(amplitude) || 0, readAs, inputName]));
    return [{kind: 'checked', run: request.run, ...found}, []];
  }

  // {kind: 'recognise', run, file}: what the engine finds in the file's first
  // bytes, and those bytes as the program reads them, for the preview; or,
  // where the worker cannot read the file at all, that it cannot
  // (unreadableHere), so that the page reads it.
  function recognise(engine, request, read) {
    const slices = slicesOf(request.file, read);
    engine.corvalenNextSlice = slices.next;
    const found = JSON.parse(engine.ccall('corvalenRecognise', STRING, [], []));
    if (found.noMemory) return [{kind: 'failure', run: request.run, message: NO_MEMORY}, []];
    if (slices.unreadable) return [{kind: 'recognised', run: request.run, failed: true, unreadableHere: true}, []];
    const bytes = bytesAt(engine, engine._corvalenPreviewBytes(), engine._corvalenPreviewLength());
    const reply = {kind: 'recognised', run: request.run, format: found.format, changesBytes: found.changesBytes,
      failed: found.failed, preview: {bytes, whole: found.whole}};
    return [reply, [bytes.buffer]];
  }

  // {kind: 'convert', run, file, answers (as for check), outputName}: the
  // run's report, output and console text, or the problems of the answers;
  // then, for a run that was done, the plot's series from its tables.
  function convert(engine, request, read, post) {
    const {headerLines, resolution, amplitude, readAs, inputName} = request.answers;
    engine.corvalenNextSlice = slicesOf(request.file, read).next;
    const ran = JSON.parse(engine.ccall('corvalenConvert', STRING, [STRING, STRING, NUMBER, STRING, STRING, STRING],
      [headerLines, resolution, Number(amplitude) || 0, readAs, inputName, request.outputName]));
    if (ran.problems.length > 0) {
      post({kind: 'refused', run: request.run, problems: ran.problems}, []);
      return;
    }
    const done = ran.report.end === 'done';
    const output = outputAt(engine, engine._corvalenOutputBytes(), engine._corvalenOutputLength());
    const consoleText = bytesAt(engine, engine._corvalenConsoleBytes(), engine._corvalenConsoleLength());
    // The page offers the download as soon as this arrives; the tables are
    // copied, and the plot's series made from them, after it.
    post({kind: 'result', run: request.run, report: ran.report, limits: ran.limits, recordsAt: ran.recordsAt,
      output, console: consoleText, plotFollows: done}, [output.buffer, consoleText.buffer]);
    if (!done) return;
    // Without records gathered the plot shows the points alone.
    const gathered = engine._corvalenGatherRecords();
    const plot = plotSeriesOf(...runTables(engine, ran.report.points, gathered ? ran.report.records : 0));
    post({kind: 'plot', run: request.run, plot}, [plot.x.buffer, plot.input.buffer, plot.bands.buffer]);
  }

  // The run's points and its band records, copied out of the engine's
  // memory; a getter that gives null gives no rows.
  function runTables(engine, pointCount, recordCount) {
    const column = (pointer, count) => (pointer ? new Float64Array(engine.HEAPF64.buffer, pointer >>> 0, count).slice() :
      new Float64Array(0));
    const points = {
      frequency: column(engine._corvalenPointFrequencies(), pointCount),
      amplitude: column(engine._corvalenPointAmplitudes(), pointCount),
    };
    const records = {
      amplitude: column(engine._corvalenRecordAmplitudes(), recordCount),
      lowerEdge: column(engine._corvalenRecordLowerEdges(), recordCount),
      upperEdge: column(engine._corvalenRecordUpperEdges(), recordCount),
    };
    return [points, records];
  }

  let plotSeriesOf = (points, records) => corvalenPlotSeries.plotSeries(points, records);

  // The words of a worker that has no memory to work in.
  const NO_MEMORY = 'There is not enough memory to read the file.';

  // Handles one request with `engine`, posting its replies.
  function handle(engine, request, read, post) {
    if (request.kind === 'spare') {
      keepSpare(request.buffer);
      return;
    }
    if (request.kind === 'convert') {
      convert(engine, request, read, post);
      return;
    }
    const [reply, transfer] = request.kind === 'check' ? check(engine, request) : recognise(engine, request, read);
    post(reply, transfer);
  }

  // A file of `points` lines as a spectrum analyser writes them, for the
  // conversion that warms the engine: its numbers take the reader's usual
  // ways, and its bands the report's.
  function warmUpFile(points) {
    const lines = new Array(points);
    for (let i = 0; i < points; i++) lines[i] = `${(0.05 * (i + 1)).toFixed(2)} ${(1e-3 * (1 + (i % 97))).toExponential(6)}\n`;
    return new Blob(['Frequency (Hz)  Magnitude\n', ...lines]);
  }

  return {slicesOf, READ_AHEAD, handle, runTables, warmUpFile, keepSpare, setPlotSeries: (make) => { plotSeriesOf = make; }};
})();

if (typeof module !== 'undefined') {
  module.exports = corvalenWorker;
} else {
  const compiledEngine = WebAssembly.compile(bytesFromBase64(corvalenWasmBase64));
  const readSync = (() => {
    const reader = new FileReaderSync();
    return (blob) => reader.readAsArrayBuffer(blob);
  })();
  const post = (message, transfer) => self.postMessage(message, transfer);

  // The instance that serves the requests, made when first needed.
  let engine = null;
  const theEngine = () => {
    if (engine === null) engine = instance();
    return engine;
  };

  // Requests in the order they came, each after the one before.
  let queue = theEngine().then((made) => {
    made._corvalenPrepare();
    const warmUp = {kind: 'convert', run: 0, file: corvalenWorker.warmUpFile(20000), outputName: 'warm-up.txt',
      answers: {headerLines: '1', resolution: '0.05', amplitude: '1', readAs: 'program', inputName: 'warm-up.txt'}};
    corvalenWorker.handle(made, warmUp, readSync, () => {});
    // A block for the largest output, written once so that it is faulted in now.
    corvalenWorker.keepSpare(new Uint8Array(8 << 20).fill(1).buffer);
  }).catch(() => {
    engine = null;
  });

  self.onmessage = (event) => {
    const request = event.data;
    queue = queue.then(() => theEngine()).then((made) => corvalenWorker.handle(made, request, readSync, post)).catch((error) => {
      // An instance that threw may hold anything: the next request gets a fresh one.
      engine = null;
      post({kind: 'failure', run: request.run, message: String(error && error.message ? error.message : error)}, []);
    });
  };

  function bytesFromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function instance() {
    const compiled = await compiledEngine;
    return createCorvalen({
      instantiateWasm(imports, receiveInstance) {
        WebAssembly.instantiate(compiled, imports).then((made) => receiveInstance(made, compiled));
        return {};
      },
      print: () => {},
      printErr: () => {},
    });
  }
}
