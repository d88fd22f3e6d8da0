// Converts one open input into one open output (header, pairs, grid, sums, records), and rebins points given as columns.
//
// The console program and the Python package convert a file alike and fail
// alike, so the order of the stages and the ways out of them stand here once.
// The conversion reads and writes byte streams over files it does not own:
// opening them, refusing an output that names the input (opening it would
// empty it) and closing them are the caller's work, at its own edge to the
// system, and the caller says so in the words of run_outcome.h. Between the
// stages it tells a ConversionStages, where the console shows its progress;
// the package shows none. Both ways in end in the same RunOutcome.
#pragma once

#include <cstdint>

#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"
#include "rebin/frequency_order.h"
#include "rebin/run_outcome.h"
#include "rebin/spectrum_reader.h"
#include "rebin/tables.h"

namespace corvalen {

struct ConversionSettings {
    std::int32_t headerLines = 0;
    AmplitudeFormat amplitudeFormat = AmplitudeFormat::Rms;
    double resolution = 0.0;
};

// Told before each stage, and what it found where someone shows it.
class ConversionStages {
public:
    virtual void headerNext() {}
    virtual void pairsNext() {}
    virtual void pairsRead(const RunOutcome&) {}
    virtual void gridNext() {}
    virtual void summationNext(const InputSpectrum&, const BandTable&) {}
    virtual void reportNext(ByteSink& /*output*/) {}

protected:
    ~ConversionStages() = default;
};

// The tables are the caller's, so that a run allocates nothing; the output
// is flushed, not closed. The outcome's end is Done, ReadFailed (nothing was
// written) or WriteFailed.
RunOutcome convertSpectrum(ByteSource& input, ByteSink& output, const ConversionSettings& settings,
                           InputSpectrum& spectrum, BandTable& bands, ConversionStages& stages);

// The grid, the sums and the report's rule over points given as columns, in
// the order given and of any count: visit(b) for each band that the report
// would write, its amplitude in bands.sum[b]. Warns, as the reader does,
// when the frequencies fall.
template <class Visit>
RunOutcome rebinPoints(SpectrumPoints points, double resolution, BandTable& bands, Visit&& visit) {
    RunOutcome outcome;
    outcome.points = points.count;
    warnIfFrequenciesFall(points, outcome);
    buildBandGrid(resolution, bands);
    outcome.lastBand = bands.lastBand;
    sumBandEnergy(points, bands);
    outcome.records = forEachReportedBand(bands, finishBandAmplitudes(points, bands), visit);
    return outcome;
}

}  // namespace corvalen
