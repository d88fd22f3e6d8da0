// Sums the energy of the input points per band and writes one record per band that holds energy.
//
// Each point's squared RMS amplitude goes to the band that holds its
// frequency, in file order, until the first point above 10,000 Hz. The report
// then turns each sum into an amplitude and writes
// "\n \t %10.2lf \t %12.4e" (centre, amplitude) for every band above the
// 1e-20 floor, stopping at the first band whose lower edge lies above the
// last point read. Records go to the output file, whose sink echoes them to
// the console: each is formatted once, in the file's buffer.
//
// The summation and the report's rule also serve points that are not in the
// run's table (the Python package's arrays, of any length), so they take the
// points as plain columns, and the walk over the reported bands stands apart
// from the records' text.
#pragma once

#include <cstddef>

#include "numtext/decimal_format.h"
#include "rebin/byte_sink.h"
#include "rebin/run_report.h"
#include "rebin/tables.h"

namespace corvalen {

constexpr double kTopSummedFrequencyHz = 10'000.0;
constexpr double kAmplitudeFloor = 1e-20;

// The floor's rule, which the report and every account of it share.
inline bool aboveFloor(double amplitude) { return amplitude > kAmplitudeFloor; }

// Sums each point's energy into its band, counting the band's points, and
// tallies in the report's account the points that no band takes: below the
// first band, at or beyond the grid's end (199,999 bands of a fine
// resolution end below 10,000 Hz; the program leaves that to its manual,
// the page and the package tell it), and from the stop on. The report also
// gets where the summation stopped and the grid's edges.
void sumBandEnergy(SpectrumPoints points, BandTable& bands, RunReport& report);
inline void sumBandEnergy(const InputSpectrum& spectrum, BandTable& bands, RunReport& report) {
    sumBandEnergy(pointsOf(spectrum), bands, report);
}

// The report's rule without its text. The report goes through the bands
// from 1 up to, but not including, reportEnd: the first band whose lower
// edge lies above the last point, or one past the grid (1 with no point,
// which has no last point: every sum is zero). finishBandAmplitudes turns
// those bands' sums into amplitudes, tallies in the report's account the
// summed points by whether their band is written, and returns the same end.
// A caller that reads a finished table (the browser page) asks reportEnd
// again.
long reportEnd(SpectrumPoints points, const BandTable& bands);
long finishBandAmplitudes(SpectrumPoints points, BandTable& bands, RunReport& report);

// The one walk over the bands that the report writes, after
// finishBandAmplitudes: visit(b) for each band before `end` whose amplitude
// is above the floor, in order. Returns how many were visited. The report,
// the page's table and plot, and the package's arrays all take their bands
// from here.
template <class Visit>
long forEachReportedBand(const BandTable& bands, long end, Visit&& visit) {
    long visited = 0;
    for (long b = 1; b < end; ++b) {
        if (!aboveFloor(bands.sum[b])) continue;
        visit(b);
        ++visited;
    }
    return visited;
}

// A record's two fields, and its longest text: the two separators and the
// longest text of each number in its field.
constexpr int kCentreFieldWidth = 10;
constexpr int kAmplitudeFieldWidth = 12;
constexpr std::size_t kMaxBandRecordLength = sizeof "\n \t " - 1 + maxFixed2Length(kCentreFieldWidth) +
                                             sizeof " \t " - 1 + maxExp4Length(kAmplitudeFieldWidth);

// One record's text; `out` must hold kMaxBandRecordLength bytes. Returns its length.
std::size_t formatBandRecord(double centre, double amplitude, char* out);

// `outputFile` echoes to the console (ByteSink::echoTo). Sets the report's
// records and tallies its account as finishBandAmplitudes does.
void writeBandReport(const InputSpectrum& spectrum, BandTable& bands, ByteSink& outputFile, RunReport& report);

}  // namespace corvalen
