// Runs the program in a Web Worker: one conversion per message, each in a fresh instance of the module.
//
// Why it is shaped so:
// - A worker keeps the page responsive while the largest input converts.
// - A module that has run main once keeps its globals, its tables and its
//   file system, so every conversion instantiates the module anew, from the
//   binary that was compiled once when the worker started.
// - The chosen file goes into the module's in-memory file system under the
//   name the answers give, and the answers into its standard input: the run
//   is the program's own, byte for byte.
// - Standard output goes to a device that takes whole writes: emscripten's
//   default calls a function per byte, which for the largest run is millions
//   of calls.
// - The result is posted as soon as the run ends, so that the page can offer
//   the download at once; what the plot needs follows in a second message:
//   the input points, read by the program's reader from the same answers,
//   and the band records as numbers, parsed here rather than on the page's
//   thread.
//
// Above this text the page's build puts the engine (createCorvalen) and its
// binary in base64 (corvalenWasmBase64).

const compiledEngine = WebAssembly.compile(bytesFromBase64(corvalenWasmBase64));

function bytesFromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Bytes appended in pieces, kept in one buffer that doubles as it fills.
class GrowingBytes {
  constructor() {
    this.buffer = new Uint8Array(1 << 16);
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

  bytes() {
    return this.buffer.slice(0, this.length);
  }
}

// A fresh instance whose standard input holds `answers` and whose standard
// output is collected in `consoleText`.
async function freshEngine(answers, consoleText) {
  const compiled = await compiledEngine;
  let answerPosition = 0;
  const engine = await createCorvalen({
    instantiateWasm(imports, receiveInstance) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receiveInstance(instance, compiled));
      return {};
    },
    // null is the end of standard input.
    stdin: () => (answerPosition < answers.length ? answers[answerPosition++] : null),
    print: () => {},
    printErr: () => {},
  });
  const FS = engine.FS;
  growFilesByDoubling(FS);
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    write(stream, buffer, offset, length) {
      consoleText.append(buffer.subarray(offset, offset + length));
      return length;
    },
  });
  FS.mkdev('/dev/console-text', device);
  FS.close(FS.getStream(1));
  FS.open('/dev/console-text', 'w', 0, 1, 1);
  FS.mkdir('/work');
  FS.chdir('/work');
  engine.rewindAnswers = () => {
    answerPosition = 0;
  };
  return engine;
}

// Emscripten's in-memory files grow by an eighth once past a megabyte, so
// the largest output, written a quarter of a megabyte at a time, is copied
// whole for nearly every write; doubling makes that a few copies.
function growFilesByDoubling(FS) {
  const memfs = FS.filesystems && FS.filesystems.MEMFS;
  if (!memfs || typeof memfs.expandFileStorage !== 'function') return;
  const expand = memfs.expandFileStorage;
  memfs.expandFileStorage = (node, capacity) => {
    const had = node.contents ? node.contents.length : 0;
    if (capacity > had) expand(node, Math.max(capacity, 2 * had));
  };
}

// request: {run, fileName, fileBytes (ArrayBuffer), answers (Uint8Array), outputName}.
// Every reply names its run, so that the page can drop the replies of a
// conversion that a newer one has replaced.
async function convert(request) {
  const consoleText = new GrowingBytes();
  const engine = await freshEngine(request.answers, consoleText);
  // The bytes were handed over to this worker; the file system keeps them
  // rather than a copy.
  engine.FS.writeFile(request.fileName, new Uint8Array(request.fileBytes), {canOwn: true});
  const status = engine.callMain([]);
  let output = null;
  if (status === 0) output = engine.FS.readFile(request.outputName);
  const consoleBytes = consoleText.bytes();
  const transfer = [consoleBytes.buffer];
  if (output) transfer.push(output.buffer);
  // The output goes to the page; the plot's band values are read from the file again.
  const records = status === 0 ? engine.FS.readFile(request.outputName) : null;
  self.postMessage({kind: 'result', run: request.run, status, console: consoleBytes, output}, transfer);

  if (status !== 0) return;
  engine.rewindAnswers();
  const count = engine._corvalenReadPoints();
  if (count < 0) return;
  const frequency = new Float64Array(engine.HEAPF64.buffer, engine._corvalenPointFrequencies(), count).slice();
  const amplitude = new Float64Array(engine.HEAPF64.buffer, engine._corvalenPointAmplitudes(), count).slice();
  const {centres, amplitudes} = bandValues(records);
  self.postMessage({kind: 'plot', run: request.run, frequency, amplitude, centres, amplitudes},
    [frequency.buffer, amplitude.buffer, centres.buffer, amplitudes.buffer]);
}

// The records' centres and amplitudes as numbers, for the plot. A record is
// line feed, space, tab, space, centre, space, tab, space, amplitude, all
// ASCII; an infinite amplitude ("inf") becomes NaN.
function bandValues(output) {
  const text = new TextDecoder().decode(output);
  const records = text.split('\n');
  const count = records.length - 1;
  const centres = new Float64Array(count);
  const amplitudes = new Float64Array(count);
  for (let i = 0; i < count; i++) {
    const record = records[i + 1];
    const tab = record.indexOf('\t', 3);
    centres[i] = Number(record.slice(3, tab));
    amplitudes[i] = Number(record.slice(tab + 1));
  }
  return {centres, amplitudes};
}

self.onmessage = (event) => {
  convert(event.data).catch((error) => {
    self.postMessage({kind: 'failure', run: event.data.run, message: String(error && error.message ? error.message : error)});
  });
};
