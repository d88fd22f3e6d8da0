// Band summation and the report of band records.
#include "rebin/band_report.h"

#include <cmath>
#include <cstring>

#include "rebin/band_grid.h"

namespace corvalen {

void sumBandEnergy(SpectrumPoints points, BandTable& bands) {
    for (long k = 0; k < points.count; ++k) {
        const double f = points.frequency[k];
        // Later points are not summed even when their frequencies fall again.
        if (f > kTopSummedFrequencyHz) break;
        const long b = findBand(bands, f);
        if (b != 0) bands.sum[b] += points.amplitude[k] * points.amplitude[k];
    }
}

std::size_t formatBandRecord(double centre, double amplitude, char* out) {
    std::size_t length = 0;
    std::memcpy(out, "\n \t ", 4);
    length += 4;
    length += formatFixed2(centre, kCentreFieldWidth, out + length);
    std::memcpy(out + length, " \t ", 3);
    length += 3;
    length += formatExp4(amplitude, kAmplitudeFieldWidth, out + length);
    return length;
}

long reportEnd(SpectrumPoints points, const BandTable& bands) {
    if (points.count == 0) return 1;
    const double lastFrequency = points.frequency[points.count - 1];
    long b = 1;
    while (b <= bands.lastBand && !(bands.lowerEdge[b] > lastFrequency)) ++b;
    return b;
}

long finishBandAmplitudes(SpectrumPoints points, BandTable& bands) {
    const long end = reportEnd(points, bands);
    for (long b = 1; b < end; ++b) bands.sum[b] = std::sqrt(bands.sum[b]);
    return end;
}

long writeBandReport(const InputSpectrum& spectrum, BandTable& bands, ByteSink& outputFile) {
    // Each record is formatted in the file's buffer; a buffer too small for
    // the longest record has it formatted here instead.
    char spare[kMaxBandRecordLength];
    const long end = finishBandAmplitudes(pointsOf(spectrum), bands);
    return forEachReportedBand(bands, end, [&](long b) {
        char* inPlace = outputFile.reserve(kMaxBandRecordLength);
        char* record = inPlace != nullptr ? inPlace : spare;
        const std::size_t length = formatBandRecord(bands.centre[b], bands.sum[b], record);
        if (inPlace != nullptr) {
            outputFile.commit(length);
        } else {
            outputFile.write({record, length});
        }
    });
}

}  // namespace corvalen
