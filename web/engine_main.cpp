// The program's entry point in the browser page, and what the run did, handed to the page as data after it.
//
// The page runs this module once per conversion, with the chosen file in the
// module's in-memory file system and the answers on its standard input, and
// reads back the output file and the console text. Emscripten gives the
// module POSIX files, so the POSIX platform serves it unchanged; only the
// final key wait has no console behind it, and a page that waited would
// never show its result, so the wait ends at once, as it does on a system
// without a terminal.
//
// The page learns what the run did from the run's outcome (how it ended,
// its counts, its warnings with their lines, the core's limits that the
// page's sentences quote), never from the console text, which it only
// shows. Its plot and table show the run's own numbers: the input points as
// the reader left them (peak amplitudes already RMS) and the band records
// as the report wrote them, taken from the run's tables through the report's
// own walk over its bands. The page copies them out of the module's memory
// through the pointers below; they stay valid until the module is dropped.
//
// Before the run, the same module recognises an export that a spreadsheet or
// an analyser saved and writes it plainly (rebin/export_format.h,
// rebin/plain_text_reader.h), so that the page and the Python package read
// exports alike; the page puts the plain bytes in the file that the program
// then reads, and proposes the first data line as the count of header lines.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "console/run_sequence.h"
#include "platform/platform.h"
#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/export_format.h"
#include "rebin/plain_text_reader.h"

namespace {

int noConsoleToWaitOn() { return -1; }

corvalen::RunReport gOutcome;

// The band records side by side, gathered from the band table: one slot per
// record, in the report's order.
struct BandRecords {
    corvalen::Column amplitude{};
    corvalen::Column lowerEdge{};
    corvalen::Column upperEdge{};
};

BandRecords* gRecords = nullptr;

corvalen::ExportFormat gExport;

struct Free {
    void operator()(char* memory) const { std::free(memory); }
};
std::unique_ptr<char, Free> gPlainBytes;
std::size_t gPlainLength = 0;

}  // namespace

int main() {
    corvalen::platform::prepareProcess();
    gOutcome = corvalen::runCorvalen(noConsoleToWaitOn);
    return corvalen::exitStatus(gOutcome);
}

// How the last run ended: 0 done, then each failure in the order of
// RunEnd (no memory, input not opened, output is the input, output not
// opened, input not read, output not written); and the program's words for
// that failure, "" when done.
extern "C" int corvalenRunEnd() { return static_cast<int>(gOutcome.end); }
extern "C" const char* corvalenFailureWords() { return corvalen::failureWords(gOutcome.end).data(); }

// The counts: points read, band records written and the grid's last band.
extern "C" long corvalenPointCount() { return gOutcome.points; }
extern "C" long corvalenRecordCount() { return gOutcome.records; }
extern "C" long corvalenLastBand() { return gOutcome.lastBand; }

// A grid that ended early: the points up to the top summed frequency that lay
// at or above its last band, in no band (a resolution so fine that the last
// band ends below the data), and where that band ends, in Hz (0 before a
// grid was built).
extern "C" long corvalenAboveGrid() { return gOutcome.aboveGrid; }
extern "C" double corvalenGridEndHz() {
    const corvalen::BandTable* bands = corvalen::lastRun().bands;
    return bands == nullptr ? 0.0 : bands->upperEdge[bands->lastBand];
}

// The warnings in the console's order: their kind (1 reading stopped at
// text, 2 more than the most points, 3 frequencies fall) and their line in
// the file (0 where the kind has none; a double, since JavaScript's numbers
// hold any line count a file can have).
extern "C" int corvalenWarningCount() { return gOutcome.warningCount; }
extern "C" int corvalenWarningKind(int i) { return static_cast<int>(gOutcome.warnings[i].kind); }
extern "C" double corvalenWarningLine(int i) { return static_cast<double>(gOutcome.warnings[i].line); }

// Where the band records begin in the console text, 0 when none was written.
extern "C" double corvalenConsoleRecordsAt() {
    return gOutcome.records > 0 ? static_cast<double>(corvalen::lastRun().consoleRecordsAt) : 0.0;
}

// The core's limits that the page's sentences quote.
extern "C" long corvalenMaxPoints() { return corvalen::kMaxPoints; }
extern "C" double corvalenTopSummedHz() { return corvalen::kTopSummedFrequencyHz; }
extern "C" double corvalenGridTopHz() { return corvalen::kGridTopCentreHz; }

// The points of the last run, frequencies in Hz and RMS amplitudes, in file order.
extern "C" const double* corvalenPointFrequencies() { return corvalen::lastRun().spectrum->frequency.data(); }
extern "C" const double* corvalenPointAmplitudes() { return corvalen::lastRun().spectrum->amplitude.data(); }

// Gathers the band records of a run that was done, their amplitudes and their
// bands' edges side by side (the plot's steps); false when there is no memory
// to gather them in.
extern "C" bool corvalenGatherRecords() {
    const corvalen::LastRun run = corvalen::lastRun();
    if (run.spectrum == nullptr || run.bands == nullptr || gOutcome.end != corvalen::RunEnd::Done) return true;
    if (gRecords == nullptr) {
        gRecords = static_cast<BandRecords*>(corvalen::platform::runMemory(sizeof(BandRecords)));
        if (gRecords == nullptr) return false;
    }
    const corvalen::BandTable& bands = *run.bands;
    long count = 0;
    corvalen::forEachReportedBand(bands, corvalen::reportEnd(corvalen::pointsOf(*run.spectrum), bands), [&](long b) {
        gRecords->amplitude[count] = bands.sum[b];
        gRecords->lowerEdge[count] = bands.lowerEdge[b];
        gRecords->upperEdge[count] = bands.upperEdge[b];
        ++count;
    });
    return true;
}
extern "C" const double* corvalenRecordAmplitudes() { return gRecords->amplitude.data(); }
extern "C" const double* corvalenRecordLowerEdges() { return gRecords->lowerEdge.data(); }
extern "C" const double* corvalenRecordUpperEdges() { return gRecords->upperEdge.data(); }

// Recognising an export, before the run. Only the file's first
// kExportSampleBytes (128 KiB) are looked at: the worker places those in the
// module's memory (_malloc, HEAPU8) and calls corvalenRecogniseExport(bytes,
// size) with the whole file's size. The getters then tell what it is, as
// numbers:
//   encoding:        0 UTF-8 (or one-byte text), 1 UTF-16LE, 2 UTF-16BE
//   byte-order mark: 1 when the file begins with one, else 0
//   separator:       0 white space, 1 comma, 2 semicolon
//   decimal mark:    0 full stop, 1 comma
//   data lines:      0 none found, 1 all written one way, 2 written in
//                    different ways (the file is read as it is)
//   first data line: the lines above it, counting from 0, which the page
//                    proposes as the header count; 0 when none was found
//                    (a double, as the warnings' lines are).
// Separator and decimal mark are 0 unless the data lines are written one way.
extern "C" void corvalenRecogniseExport(const char* bytes, std::size_t size) {
    gExport = corvalen::recogniseExport({bytes, std::min(size, corvalen::kExportSampleBytes)},
                                        size <= corvalen::kExportSampleBytes);
}
extern "C" int corvalenExportEncoding() { return static_cast<int>(gExport.encoding); }
extern "C" int corvalenExportByteOrderMark() { return gExport.byteOrderMark ? 1 : 0; }
extern "C" int corvalenExportSeparator() { return static_cast<int>(gExport.separator); }
extern "C" int corvalenExportDecimalMark() { return static_cast<int>(gExport.decimalMark); }
extern "C" int corvalenExportDataLines() { return static_cast<int>(gExport.dataLines); }
extern "C" double corvalenExportFirstDataLine() { return static_cast<double>(gExport.firstDataLine); }

// The whole file written plainly for the format last recognised: UTF-16
// decoded to UTF-8, separators as spaces and decimal commas as full stops
// from the first data line on, every line where it was. Returns where the
// plain bytes are, corvalenPlainLength() of them: `bytes` itself when
// nothing changes (a plain file, or none recognised yet), otherwise a buffer
// of the module's that the next call frees; null when there is no memory
// for it. The worker copies them into the file that the program reads, and
// frees `bytes` itself.
extern "C" const char* corvalenPlainBytes(const char* bytes, std::size_t size) {
    gPlainBytes.reset();
    gPlainLength = 0;
    if (!corvalen::changesBytes(gExport)) {
        gPlainLength = size;
        return bytes;
    }
    gPlainBytes.reset(static_cast<char*>(std::malloc(std::max<std::size_t>(1, corvalen::maxPlainBytes(gExport, size)))));
    if (gPlainBytes == nullptr) return nullptr;
    gPlainLength = corvalen::plainBytes({bytes, size}, gExport, gPlainBytes.get());
    return gPlainBytes.get();
}
extern "C" double corvalenPlainLength() { return static_cast<double>(gPlainLength); }
