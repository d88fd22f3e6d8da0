// The engine of the browser page: the core's checks, recognition and conversion, called by the page's worker with a form's answers and a chosen file, and what each did handed back as JSON text.
//
// The worker (worker.js) keeps one instance of this module for its life and
// calls it again and again; every call starts from what it is given, and
// the memory that a conversion works in is got once and kept.
//
// Why it is shaped so:
// - One request in: the form's fields go in as their text, and the core
//   reads them with the console's own scanners and checks the request
//   (rebin/request.h). A problem comes back with its field and the core's
//   words, which the page shows beside that field; the page writes no
//   number grammar of its own.
// - The file streams: the engine reads the chosen file in slices as it
//   converts, each slice pulled through the worker's corvalenNextSlice
//   (FileReaderSync in the worker), so the file is never read or copied
//   whole before the conversion starts. Recognition reads the first
//   kExportSampleBytes the same way.
// - One report out: the whole RunReport as JSON, every kind by its name
//   (report_json.h), with the core's limits that the page's sentences quote.
// - The console text is the program's own: the dialogue of the form's
//   answers and the progress, said by the console's own functions
//   (console/transcript.h) as the conversion tells its stages, and how the
//   run ended. The records, which the console repeats, are the output's
//   bytes: the page puts them in at recordsAt.
// - The plot and the table take the run's own numbers: the points as the
//   reader left them and the band records that the report wrote, gathered
//   through the report's own walk over its bands. Their getters give null
//   where there is nothing to give, never a pointer into nothing.
// - The output file and the console text grow in memory of their own, got
//   with realloc so that a failure to grow is a failed write of the run
//   (the page says so), not the end of the module.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/transcript.h"
#include "rebin/band_report.h"
#include "rebin/conversion.h"
#include "rebin/export_format.h"
#include "rebin/kind_names.h"
#include "rebin/output_name.h"
#include "rebin/plain_text_reader.h"
#include "rebin/request.h"
#include "web/report_json.h"

// The worker's corvalenNextSlice(capacity) gives the next bytes of the file
// being read, at most `capacity` of them (none at its end), or null when the
// browser could not read them; they are placed at `into`.
EM_JS(double, corvalenReadSlice, (char* into, unsigned capacity), {
    const slice = Module.corvalenNextSlice(capacity);
    if (slice === null) return -1;
    HEAPU8.set(slice, into >>> 0);
    return slice.length;
});

namespace {

using namespace corvalen;

// The file that the worker reads for the engine, a slice at a time.
class FileSlices final : public ByteReader {
public:
    Result readSome(char* into, std::size_t capacity) override {
        const double count = corvalenReadSlice(into, static_cast<unsigned>(std::min<std::size_t>(capacity, 1u << 30)));
        if (count < 0) return {0, true};
        return {static_cast<std::size_t>(count), false};
    }
};

// Bytes written in pieces, kept in one block that doubles when it is full.
class GrowingBytes final : public ByteWriter {
public:
    explicit GrowingBytes(std::size_t firstCapacity) : firstCapacity_(firstCapacity) {}
    GrowingBytes(const GrowingBytes&) = delete;
    GrowingBytes& operator=(const GrowingBytes&) = delete;

    bool writeAll(const char* data, std::size_t size) override {
        if (size > capacity_ - length_ && !grow(length_ + size)) return false;
        std::memcpy(bytes_ + length_, data, size);
        length_ += size;
        return true;
    }
    void clear() { length_ = 0; }
    // Gets the first block and writes it once, so that it is faulted in
    // now rather than by the first write that needs it.
    bool prepare() {
        if (capacity_ == 0 && !grow(firstCapacity_)) return false;
        std::memset(bytes_, 0, capacity_);
        return true;
    }
    const char* data() const { return bytes_; }
    std::size_t length() const { return length_; }

private:
    bool grow(std::size_t needed) {
        std::size_t capacity = std::max(capacity_ * 2, firstCapacity_);
        while (capacity < needed) capacity *= 2;
        auto* grown = static_cast<char*>(std::realloc(bytes_, capacity));
        if (grown == nullptr) return false;
        bytes_ = grown;
        capacity_ = capacity;
        return true;
    }

    std::size_t firstCapacity_;
    char* bytes_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
};

// The band records side by side, gathered from the band table: one slot per
// record, in the report's order.
struct BandRecords {
    Column amplitude;
    Column lowerEdge;
    Column upperEdge;
};

// Everything a conversion and a recognition work in, got once: zero-filled
// memory holds it ready (its parts are plain arrays).
struct EngineMemory {
    ConversionMemory conversion;
    char sample[kExportSampleBytes];
    char consoleBuffer[1 << 12];
    BandRecords records;
};

EngineMemory* memory() {
    static auto* const got = static_cast<EngineMemory*>(std::calloc(1, sizeof(EngineMemory)));
    return got;
}

// The largest run's output, 199,999 records of some 30 bytes, fits the
// first block; the console text is the dialogue and the progress.
GrowingBytes gOutput(std::size_t{8} << 20);
GrowingBytes gConsole(std::size_t{1} << 12);
std::string gPreview;
JsonText gJson;
// The last conversion was done: its tables hold what the report wrote.
bool gConverted = false;
bool gGathered = false;

// Text that the worker passed, "" for none (ccall passes null for it).
std::string_view text(const char* given) { return given == nullptr ? std::string_view() : std::string_view(given); }

// The kind named `name`, or `fallback` for a name that no kind has.
template <class Kind>
Kind kindNamed(std::string_view name, Kind fallback) {
    for (const KindName<Kind>& named : kindNames<Kind>()) {
        if (named.name == name) return named.kind;
    }
    return fallback;
}

// A form's answers read as a request, the problems of their fields found on the way.
struct ReadAnswers {
    Request request;
    AnswerProblems problems;

    bool refused() const {
        return problems.headerLines != RequestProblem::None || problems.resolution != RequestProblem::None ||
               problems.request != RequestProblem::None;
    }
};

// The amplitude format is the console's answer: 1 is peak, any other RMS.
ReadAnswers readAnswers(const char* headerLines, const char* resolution, int amplitude, const char* readAs) {
    ReadAnswers read;
    Request& request = read.request;
    request.reading.as = kindNamed(text(readAs), ReadAs::Program);
    request.amplitude = amplitude == 1 ? AmplitudeFormat::Peak : AmplitudeFormat::Rms;
    read.problems.headerLines = headerLinesFromText(text(headerLines), request.headerLines);
    read.problems.resolution = resolutionFromText(text(resolution), request.resolution);
    if (read.problems.headerLines == RequestProblem::None && read.problems.resolution == RequestProblem::None) {
        read.problems.request = checkRequest(request);
    }
    return read;
}

void forgetLastRun() {
    gConverted = false;
    gGathered = false;
    gOutput.clear();
    gConsole.clear();
}

// A run without memory for the tables, as the console tells it.
TranscribedRun noMemory() {
    char text[64];
    ByteSink console(gConsole, text, sizeof text);
    sayNoMemory(console);
    console.flush();
    return {RunReport{.end = RunEnd::NoMemory}, 0};
}

}  // namespace

// What the worker calls. Text goes in as UTF-8 (ccall's 'string'), and the
// JSON text that comes back stays valid until the next call.
extern "C" {

// The check of a form's answers as the user types them: {"problems": [...]
// (writeProblems), "headerLines": the count to skip or null,
// "proposedOutputName": the name for `inputName` at this resolution, or
// null while the resolution is not one}. `readAs` is a name of ReadAs.
const char* corvalenCheck(const char* headerLines, const char* resolution, int amplitude, const char* readAs,
                          const char* inputName) {
    const ReadAnswers read = readAnswers(headerLines, resolution, amplitude, readAs);
    gJson.clear();
    gJson.beginObject();
    writeProblems(gJson.key("problems"), read.problems);
    gJson.key("headerLines");
    if (read.problems.headerLines == RequestProblem::None) {
        gJson.integer(read.request.headerLines);
    } else {
        gJson.null();
    }
    gJson.key("proposedOutputName");
    if (read.problems.resolution == RequestProblem::None && !text(inputName).empty()) {
        // The resolution as the user wrote it, without the white space around it.
        std::string_view written = text(resolution);
        const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!written.empty() && space(written.front())) written.remove_prefix(1);
        while (!written.empty() && space(written.back())) written.remove_suffix(1);
        gJson.string(proposedOutputName(text(inputName), written, read.request.reading.as != ReadAs::Program));
    } else {
        gJson.null();
    }
    gJson.endObject();
    return gJson.text().c_str();
}

// Recognises the file that the worker's corvalenNextSlice reads, from its
// first kExportSampleBytes: {"format" (writeFormat), "changesBytes" (reading
// it plainly changes bytes), "whole" (those bytes are the whole file),
// "failed" (the browser could not read them)}, or {"noMemory": true}. The
// preview, those bytes as the program reads them plainly (the bytes
// themselves where nothing changes), is then at corvalenPreviewBytes().
const char* corvalenRecognise() {
    gJson.clear();
    gJson.beginObject();
    EngineMemory* engine = memory();
    if (engine == nullptr) {
        gJson.key("noMemory").boolean(true).endObject();
        return gJson.text().c_str();
    }
    FileSlices file;
    const ExportSample sample = readExportSample(file, engine->sample, sizeof engine->sample);
    const ExportFormat format = recogniseExport(sample.bytes, sample.wholeFile);
    if (changesBytes(format)) {
        gPreview.resize(maxPlainBytes(format, sample.bytes.size()));
        gPreview.resize(plainBytes(sample.bytes, format, gPreview.data()));
    } else {
        gPreview.assign(sample.bytes);
    }
    writeFormat(gJson.key("format"), format);
    gJson.key("changesBytes").boolean(changesBytes(format));
    gJson.key("whole").boolean(sample.wholeFile);
    gJson.key("failed").boolean(sample.failed);
    gJson.endObject();
    return gJson.text().c_str();
}
const char* corvalenPreviewBytes() { return gPreview.data(); }
double corvalenPreviewLength() { return static_cast<double>(gPreview.size()); }

// Converts the file that corvalenNextSlice reads, with a form's answers (as
// corvalenCheck takes them) and the names that the console text shows:
// {"problems": [...]} when the answers can give no result (nothing is read);
// otherwise {"problems": [], "report" (writeReport), "recordsAt" (where the
// records belong in the console text, 0 when the run ended before them),
// "limits" (writeLimits)}. The output file and the console text are then at
// corvalenOutputBytes() and corvalenConsoleBytes().
const char* corvalenConvert(const char* headerLines, const char* resolution, int amplitude, const char* readAs,
                            const char* inputName, const char* outputName) {
    forgetLastRun();
    const ReadAnswers read = readAnswers(headerLines, resolution, amplitude, readAs);
    gJson.clear();
    if (read.refused()) {
        gJson.beginObject();
        writeProblems(gJson.key("problems"), read.problems);
        gJson.endObject();
        return gJson.text().c_str();
    }
    EngineMemory* engine = memory();
    TranscribedRun run;
    if (engine == nullptr) {
        run = noMemory();
    } else {
        FileSlices file;
        ByteSink console(gConsole, engine->consoleBuffer, sizeof engine->consoleBuffer);
        run = convertTranscribed(read.request, file, gOutput, engine->conversion, console, text(inputName),
                                 text(outputName));
        gConverted = run.report.end == RunEnd::Done;
    }
    writeConversion(gJson, run);
    return gJson.text().c_str();
}
// Gets the memory that a conversion works in, and writes all of it once,
// while the page is idle: fresh memory is faulted in as it is first written,
// which would otherwise fall within the user's first conversion. False when
// there is no memory for it.
bool corvalenPrepare() {
    EngineMemory* engine = memory();
    if (engine == nullptr) return false;
    std::memset(static_cast<void*>(engine), 0, sizeof(EngineMemory));
    return gOutput.prepare();
}

const char* corvalenOutputBytes() { return gOutput.data(); }
double corvalenOutputLength() { return static_cast<double>(gOutput.length()); }
const char* corvalenConsoleBytes() { return gConsole.data(); }
double corvalenConsoleLength() { return static_cast<double>(gConsole.length()); }

// The points of the last conversion that was done, frequencies in Hz and RMS
// amplitudes, in file order, as many as its report's points; null otherwise.
const double* corvalenPointFrequencies() {
    return gConverted ? memory()->conversion.spectrum.frequency.data() : nullptr;
}
const double* corvalenPointAmplitudes() {
    return gConverted ? memory()->conversion.spectrum.amplitude.data() : nullptr;
}

// Gathers the band records of the last conversion that was done, their
// amplitudes and their bands' edges side by side (the plot's steps), as many
// as its report's records; false when there is none to gather. The getters
// give null until a gathering succeeds.
bool corvalenGatherRecords() {
    gGathered = false;
    if (!gConverted) return false;
    EngineMemory& engine = *memory();
    const BandTable& bands = engine.conversion.bands;
    const SpectrumPoints points = pointsOf(engine.conversion.spectrum);
    BandRecords& records = engine.records;
    long count = 0;
    forEachReportedBand(bands, reportEnd(points, bands), [&](long b) {
        records.amplitude[count] = bands.sum[b];
        records.lowerEdge[count] = bands.lowerEdge[b];
        records.upperEdge[count] = bands.upperEdge[b];
        ++count;
    });
    gGathered = true;
    return true;
}
const double* corvalenRecordAmplitudes() { return gGathered ? memory()->records.amplitude.data() : nullptr; }
const double* corvalenRecordLowerEdges() { return gGathered ? memory()->records.lowerEdge.data() : nullptr; }
const double* corvalenRecordUpperEdges() { return gGathered ? memory()->records.upperEdge.data() : nullptr; }

}  // extern "C"
