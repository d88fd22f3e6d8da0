// Band summation and the report of band records.
#include "rebin/band_report.h"

#include <cmath>
#include <cstring>

#include "rebin/band_grid.h"

namespace corvalen {

void sumBandEnergy(SpectrumPoints points, BandTable& bands, RunReport& report) {
    PointAccount& account = report.account;
    report.firstBandStartHz = bands.lowerEdge[1];
    report.gridEndHz = bands.upperEdge[bands.lastBand];
    report.bandsHaveWidth = bands.bandsHaveWidth;
    long k = 0;
    for (; k < points.count; ++k) {
        const double f = points.frequency[k];
        const double a = points.amplitude[k];
        // Later points are not summed even when their frequencies fall again.
        if (f > kTopSummedFrequencyHz) break;
        const long b = findBand(bands, f);
        if (b != 0) [[likely]] {
            bands.sum[b] += a * a;
        } else if (!(f >= bands.lowerEdge[1])) {
            account[PointClass::BelowFirstBand].add(a);
            if (f > 0.0 && (report.lowestBelowFirstBandHz == 0.0 || f < report.lowestBelowFirstBandHz)) {
                report.lowestBelowFirstBandHz = f;
            }
        } else {
            account[PointClass::BeyondGrid].add(a);
        }
    }
    if (k < points.count) {
        report.stopPoint = k;
        report.stopPointHz = points.frequency[k];
        for (; k < points.count; ++k) account[PointClass::AfterStop].add(points.amplitude[k]);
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

namespace {

// The points that the summation put into bands, from the first point up to
// the stop: those neither below the first band nor beyond the grid.
long summedPoints(SpectrumPoints points, const RunReport& report) {
    const long summed = report.stopPoint >= 0 ? report.stopPoint : points.count;
    return summed - report.account[PointClass::BelowFirstBand].points - report.account[PointClass::BeyondGrid].points;
}

// Counting a band's points would cost every point a count; instead the few
// points that can be in a band that is not written are found again here.
// A point lies in a band past the report's end when its frequency is at or
// above that band's lower edge, the edges being in order; only falling
// frequencies put a point there, since the last point lies below the end.
void tallyPastReportEnd(SpectrumPoints points, const BandTable& bands, long end, RunReport& report) {
    const long summed = report.stopPoint >= 0 ? report.stopPoint : points.count;
    const double from = bands.lowerEdge[end];
    const double to = bands.upperEdge[bands.lastBand];
    ClassTally& tally = report.account[PointClass::PastReportEnd];
    for (long k = 0; k < summed; ++k) {
        const double f = points.frequency[k];
        if (f >= from && f < to) [[unlikely]] tally.add(points.amplitude[k]);
    }
}

// A band holds at least the energy of each of its points, sums of squares
// only growing as they are added, so a band below the floor holds only
// points that are below it alone: those are looked for, and their bands.
void tallyBelowFloor(SpectrumPoints points, const BandTable& bands, long end, RunReport& report) {
    const long summed = report.stopPoint >= 0 ? report.stopPoint : points.count;
    ClassTally& tally = report.account[PointClass::BelowFloor];
    for (long k = 0; k < summed; ++k) {
        const double a = points.amplitude[k];
        if (aboveFloor(std::sqrt(a * a))) continue;
        const long b = findBand(bands, points.frequency[k]);
        if (b != 0 && b < end && !aboveFloor(bands.sum[b])) tally.add(a);
    }
}

}  // namespace

long finishBandAmplitudes(SpectrumPoints points, BandTable& bands, RunReport& report) {
    const long end = reportEnd(points, bands);
    if (points.count > 0) report.lastPointHz = points.frequency[points.count - 1];
    double writtenEnergy = 0.0;
    bool belowFloor = false;
    for (long b = 1; b < end; ++b) {
        const double energy = bands.sum[b];
        bands.sum[b] = std::sqrt(energy);
        if (aboveFloor(bands.sum[b])) [[likely]] {
            writtenEnergy += energy;
        } else {
            belowFloor = true;
        }
    }
    if (end <= bands.lastBand && bands.bandsHaveWidth) tallyPastReportEnd(points, bands, end, report);
    if (belowFloor) tallyBelowFloor(points, bands, end, report);
    ClassTally& written = report.account[PointClass::Reported];
    written.points = summedPoints(points, report) - report.account[PointClass::PastReportEnd].points -
                     report.account[PointClass::BelowFloor].points;
    written.energy = writtenEnergy;
    return end;
}

void writeBandReport(const InputSpectrum& spectrum, BandTable& bands, ByteSink& outputFile, RunReport& report) {
    // Each record is formatted in the file's buffer; a buffer too small for
    // the longest record has it formatted here instead.
    char spare[kMaxBandRecordLength];
    const long end = finishBandAmplitudes(pointsOf(spectrum), bands, report);
    report.records = forEachReportedBand(bands, end, [&](long b) {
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
