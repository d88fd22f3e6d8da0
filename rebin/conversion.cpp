// The stages of one conversion, in their order, and their ways out.
#include "rebin/conversion.h"

namespace corvalen {

// Each way out is marked unlikely, which keeps the stages' loops, inlined
// here, compiled for speed (the top CMakeLists.txt says why).
RunOutcome convertSpectrum(ByteSource& input, ByteSink& output, const ConversionSettings& settings,
                           InputSpectrum& spectrum, BandTable& bands, ConversionStages& stages) {
    stages.headerNext();
    skipHeaderLines(input, settings.headerLines);
    // A file that cannot be read to its end would give a result that looks
    // complete but is not: nothing is written.
    if (input.failed()) [[unlikely]] {
        RunOutcome outcome;
        outcome.reading = ReadEnd::ReadFailed;
        outcome.end = RunEnd::ReadFailed;
        return outcome;
    }
    stages.pairsNext();
    RunOutcome outcome = readSpectrum(input, settings.amplitudeFormat, spectrum);
    stages.pairsRead(outcome);
    if (outcome.end == RunEnd::ReadFailed) [[unlikely]] return outcome;
    stages.gridNext();
    buildBandGrid(settings.resolution, bands);
    outcome.lastBand = bands.lastBand;
    stages.summationNext(spectrum, bands);
    sumBandEnergy(spectrum, bands);
    stages.reportNext(output);
    outcome.records = writeBandReport(spectrum, bands, output);
    if (!output.flush()) [[unlikely]] outcome.end = RunEnd::WriteFailed;
    return outcome;
}

}  // namespace corvalen
