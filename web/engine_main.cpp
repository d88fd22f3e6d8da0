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
#include "console/platform.h"
#include "console/run_sequence.h"
#include "rebin/band_grid.h"
#include "rebin/band_report.h"

namespace {

int noConsoleToWaitOn() { return -1; }

corvalen::RunOutcome gOutcome;

// The band records side by side, gathered from the band table: one slot per
// record, in the report's order.
struct BandRecords {
    corvalen::Column centre{};
    corvalen::Column amplitude{};
    corvalen::Column lowerEdge{};
    corvalen::Column upperEdge{};
};

BandRecords* gRecords = nullptr;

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

// Gathers the band records of a run that was done, with their bands' edges,
// side by side; false when there is no memory to gather them in.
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
        gRecords->centre[count] = bands.centre[b];
        gRecords->amplitude[count] = bands.sum[b];
        gRecords->lowerEdge[count] = bands.lowerEdge[b];
        gRecords->upperEdge[count] = bands.upperEdge[b];
        ++count;
    });
    return true;
}
extern "C" const double* corvalenRecordCentres() { return gRecords->centre.data(); }
extern "C" const double* corvalenRecordAmplitudes() { return gRecords->amplitude.data(); }
extern "C" const double* corvalenRecordLowerEdges() { return gRecords->lowerEdge.data(); }
extern "C" const double* corvalenRecordUpperEdges() { return gRecords->upperEdge.data(); }
