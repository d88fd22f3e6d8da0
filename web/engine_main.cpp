// The program's entry point in the browser page, and the run's tables handed to the page after it.
//
// The page runs this module once per conversion, with the chosen file in the
// module's in-memory file system and the answers on its standard input, and
// reads back the output file and the console text. Emscripten gives the
// module POSIX files, so the POSIX platform serves it unchanged; only the
// final key wait has no console behind it, and a page that waited would
// never show its result, so the wait ends at once, as it does on a system
// without a terminal.
//
// The plot and the table show the run's own numbers: the input points as the
// reader left them (peak amplitudes already RMS) and the band records as the
// report wrote them, taken from the run's tables rather than read again from
// any text. The page copies them out of the module's memory through the
// pointers below; they stay valid until the module is dropped.
#include "console/run_sequence.h"
#include "platform/platform.h"
#include "rebin/band_report.h"

namespace {

int noConsoleToWaitOn() { return -1; }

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
    return corvalen::runCorvalen(noConsoleToWaitOn);
}

// The points of the last run: their count (0 without a run), frequencies in
// Hz and RMS amplitudes, in file order.
extern "C" long corvalenPointCount() {
    const corvalen::RunTables run = corvalen::lastRunTables();
    return run.spectrum != nullptr ? run.spectrum->count : 0;
}
extern "C" const double* corvalenPointFrequencies() { return corvalen::lastRunTables().spectrum->frequency.data(); }
extern "C" const double* corvalenPointAmplitudes() { return corvalen::lastRunTables().spectrum->amplitude.data(); }

// The number of band records of a run that returned 0: the bands that the
// report wrote.
extern "C" long corvalenRecordCount() {
    const corvalen::RunTables run = corvalen::lastRunTables();
    if (run.spectrum == nullptr || run.bands == nullptr) return 0;
    const long end = corvalen::reportEnd(corvalen::pointsOf(*run.spectrum), *run.bands);
    long count = 0;
    for (long b = 1; b < end; ++b) count += corvalen::isReported(*run.bands, b) ? 1 : 0;
    return count;
}

// Gathers those records, with their bands' edges, side by side; false when
// there is no memory to gather them in.
extern "C" bool corvalenGatherRecords() {
    const corvalen::RunTables run = corvalen::lastRunTables();
    if (run.spectrum == nullptr || run.bands == nullptr) return true;
    if (gRecords == nullptr) {
        gRecords = static_cast<BandRecords*>(corvalen::platform::runMemory(sizeof(BandRecords)));
        if (gRecords == nullptr) return false;
    }
    const corvalen::BandTable& bands = *run.bands;
    const long end = corvalen::reportEnd(corvalen::pointsOf(*run.spectrum), bands);
    long count = 0;
    for (long b = 1; b < end; ++b) {
        if (!corvalen::isReported(bands, b)) continue;
        gRecords->centre[count] = bands.centre[b];
        gRecords->amplitude[count] = bands.sum[b];
        gRecords->lowerEdge[count] = bands.lowerEdge[b];
        gRecords->upperEdge[count] = bands.upperEdge[b];
        ++count;
    }
    return true;
}
extern "C" const double* corvalenRecordCentres() { return gRecords->centre.data(); }
extern "C" const double* corvalenRecordAmplitudes() { return gRecords->amplitude.data(); }
extern "C" const double* corvalenRecordLowerEdges() { return gRecords->lowerEdge.data(); }
extern "C" const double* corvalenRecordUpperEdges() { return gRecords->upperEdge.data(); }
