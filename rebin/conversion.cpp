// The stages of one conversion, in their order, and their ways out.
#include "rebin/conversion.h"

#include "rebin/band_grid.h"
#include "rebin/band_report.h"

namespace corvalen {

// Each way out is marked unlikely, which keeps the stages' loops, inlined
// here, compiled for speed (the top CMakeLists.txt says why).
ConversionOutcome convertSpectrum(ByteSource& input, ByteSink& output, const ConversionSettings& settings,
                                  InputSpectrum& spectrum, BandTable& bands, ConversionStages& stages) {
    ConversionOutcome outcome;
    stages.headerNext();
    skipHeaderLines(input, settings.headerLines);
    // A file that cannot be read to its end would give a result that looks
    // complete but is not: nothing is written.
    if (input.failed()) [[unlikely]] {
        outcome.end = ConversionEnd::ReadFailed;
        return outcome;
    }
    stages.pairsNext();
    outcome.reading = readSpectrum(input, settings.amplitudeFormat, spectrum);
    stages.pairsRead(outcome.reading);
    if (outcome.reading.end == ReadEnd::ReadFailed) [[unlikely]] {
        outcome.end = ConversionEnd::ReadFailed;
        return outcome;
    }
    stages.gridNext();
    buildBandGrid(settings.resolution, bands);
    stages.summationNext(spectrum, bands);
    sumBandEnergy(spectrum, bands);
    stages.reportNext(output);
    outcome.records = writeBandReport(spectrum, bands, output);
    if (!output.flush()) [[unlikely]] outcome.end = ConversionEnd::WriteFailed;
    return outcome;
}

}  // namespace corvalen
