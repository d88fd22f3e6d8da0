// Runs the program in a Web Worker: a file recognised, or a conversion, per message, each in a fresh instance of the module.
//
// Why it is shaped so:
// - A worker keeps the page responsive while the largest input converts,
//   and while a chosen file of several megabytes is recognised.
// - A module that has run main once keeps its globals, its tables and its
//   file system, so every conversion instantiates the module anew, from the
//   binary that was compiled once when the worker started; so does every
//   recognition, whose memory goes with its instance.
// - A chosen file is recognised by the engine (export_format.js): the page
//   gets back its format, the plain bytes of its first lines for the
//   preview, and the file's bytes, which it handed over.
// - For a conversion, the chosen file, written plainly by the engine when
//   the page asks for that, goes into the module's in-memory file system
//   under the name the answers give, and the answers into its standard
//   input: the run is the program's own, byte for byte.
// - Standard output goes to a device that takes whole writes: emscripten's
//   default calls a function per byte, which for the largest run is millions
//   of calls. The output file goes to such a device too (see collectsOutput).
// - The result is posted as soon as the run ends, with what the run did as
//   data (run_outcome.js); the plot's series follow, made here, off the
//   page's thread, from the run's own tables (the input points and the band
//   records, as numbers; plot_series.js): the input is read once, by the
//   run, and no output text is read back into numbers.
//
// Above this text the page's build puts the engine (createCorvalen), its
// binary in base64 (corvalenWasmBase64), plot_series.js, run_outcome.js and
// export_format.js.

const compiledEngine = WebAssembly.compile(bytesFromBase64(corvalenWasmBase64));

function bytesFromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Room for the largest run's output, 199,999 records of some 30 bytes, and
// for its console text, which repeats them. Fresh memory costs only where it
// is written, so the room is cheap, and the bytes are never copied to grow.
const ROOM_BYTES = 8 << 20;

// Bytes written in pieces, kept in one buffer that doubles when it is full.
class GrowingBytes {
  constructor() {
    this.buffer = new Uint8Array(ROOM_BYTES);
    this.length = 0;
  }

  append(piece) {
    if (this.length + piece.length > this.buffer.length) {
      let capacity = this.buffer.length;
      while (capacity < this.length + piece.length) capacity *= 2;
      const larger = new Uint8Array(capacity);
      larger.set(this.buffer.subarray(0, this.length));
      this.buffer = larger;
    }
    this.buffer.set(piece, this.length);
    this.length += piece.length;
  }

  // The bytes written, without a copy.
  bytes() {
    return this.buffer.subarray(0, this.length);
  }
}

// A device at `path`, numbered `minor` among this page's, that keeps
// everything written to it in `bytes`. The module's memory is handed over
// as signed bytes; it is viewed as unsigned. The page's devices have a major
// number of their own, far above those that emscripten gives its devices
// (64 and up, one each).
function makeCollector(FS, path, minor, bytes) {
  const device = FS.makedev(250, minor);
  FS.registerDevice(device, {
    write(stream, buffer, offset, length) {
      bytes.append(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
      return length;
    },
  });
  FS.mkdev(path, device);
}

// A fresh instance of the module, with `options` of emscripten's.
async function instance(options) {
  const compiled = await compiledEngine;
  return createCorvalen({
    instantiateWasm(imports, receiveInstance) {
      WebAssembly.instantiate(compiled, imports).then((made) => receiveInstance(made, compiled));
      return {};
    },
    print: () => {},
    printErr: () => {},
    ...options,
  });
}

// A fresh instance whose standard input holds `answers` and whose standard
// output is collected in `consoleText`, in an empty working folder.
async function freshEngine(answers, consoleText) {
  let answerPosition = 0;
  const engine = await instance({
    // null is the end of standard input.
    stdin: () => (answerPosition < answers.length ? answers[answerPosition++] : null),
  });
  const FS = engine.FS;
  makeCollector(FS, '/dev/console-text', 0, consoleText);
  FS.close(FS.getStream(1));
  FS.open('/dev/console-text', 'w', 0, 1, 1);
  FS.mkdir('/work');
  FS.chdir('/work');
  return engine;
}

// The output file, where its name is a plain name in the working folder
// that names nothing yet, is a device of the same kind: the program opens
// it, writes it and closes it as it does a file, and the bytes come to rest
// in one place instead of in the in-memory file system, which grows a file
// by an eighth at a time and copies it whole each time. Any other name (a
// path, or the input's own name, which the program refuses) stays a name in
// the file system, so that the program meets it as it would on a disk.
function collectsOutput(FS, name) {
  return name !== '' && name !== '.' && name !== '..' && !name.includes('/') && !FS.analyzePath(name).exists;
}

// The words of a worker that could not do its work for want of memory.
const NO_MEMORY_FOR_PLAIN = 'There is not enough memory to read the file as plain numbers.';

// request: {kind: 'recognise', run, fileBytes (ArrayBuffer)}. The reply
// hands the bytes back with what the engine found (export_format.js).
async function recognise(request) {
  const engine = await instance({});
  const found = corvalenExportFormat.recognise(engine, new Uint8Array(request.fileBytes));
  if (found === null) {
    self.postMessage({kind: 'failure', run: request.run, message: NO_MEMORY_FOR_PLAIN});
    return;
  }
  const transfer = [request.fileBytes];
  if (found.preview) transfer.push(found.preview.bytes.buffer);
  self.postMessage({kind: 'recognised', run: request.run, ...found, fileBytes: request.fileBytes}, transfer);
}

// request: {run, fileName, fileBytes (ArrayBuffer), answers (Uint8Array),
// outputName, plainly (whether the program reads the file written plainly)}.
// Every reply names its run, so that the page can drop the replies of a
// conversion that a newer one has replaced. The result tells what the run
// did as data (run_outcome.js) and hands over the bytes that the program
// read; a run that converted has its own tables (the points and the band
// records, copied out of the module's memory) made into the plot's series,
// which follow in a second message.
async function convert(request) {
  const consoleText = new GrowingBytes();
  const engine = await freshEngine(request.answers, consoleText);
  const FS = engine.FS;
  const fileBytes = new Uint8Array(request.fileBytes);
  const input = request.plainly ? corvalenExportFormat.plainBytes(engine, fileBytes) : fileBytes;
  if (input === null) {
    self.postMessage({kind: 'failure', run: request.run, message: NO_MEMORY_FOR_PLAIN});
    return;
  }
  // The bytes are the worker's (handed over, or copied out of the module's
  // memory); the file system keeps them rather than a copy.
  FS.writeFile(request.fileName, input, {canOwn: true});
  const outputText = collectsOutput(FS, request.outputName) ? new GrowingBytes() : null;
  if (outputText) makeCollector(FS, request.outputName, 1, outputText);

  engine.callMain([]);
  const consoleBytes = consoleText.bytes();
  const outcome = corvalenRunOutcome.fromEngine(engine);
  const converted = outcome.end === 'converted';
  const reply = {kind: 'result', run: request.run, console: consoleBytes, output: null, input, outcome,
    plotFollows: converted};
  const transfer = [consoleBytes.buffer, input.buffer];
  if (!converted) {
    self.postMessage(reply, transfer);
    return;
  }
  reply.output = outputText ? outputText.bytes() : FS.readFile(request.outputName);
  transfer.push(reply.output.buffer);
  // The page offers the download as soon as this arrives; the tables are
  // copied, and the plot's series made from them, after it.
  self.postMessage(reply, transfer);
  // Without memory to gather the records in, the plot shows the points alone.
  const gathered = engine._corvalenGatherRecords();
  const tables = runTables(engine, outcome.points, gathered ? outcome.records : 0);
  const plot = corvalenPlotSeries.plotSeries(...tables);
  self.postMessage({kind: 'plot', run: request.run, plot}, [plot.x.buffer, plot.input.buffer, plot.bands.buffer]);
}

// The run's points and its band records (gathered already), copied out of
// the module's memory.
function runTables(engine, pointCount, recordCount) {
  const column = (pointer, count) => new Float64Array(engine.HEAPF64.buffer, pointer, count).slice();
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

self.onmessage = (event) => {
  const work = event.data.kind === 'recognise' ? recognise : convert;
  work(event.data).catch((error) => {
    self.postMessage({kind: 'failure', run: event.data.run, message: String(error && error.message ? error.message : error)});
  });
};
