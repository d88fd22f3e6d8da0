// Sums the energy of the input points per band and writes one record per band that holds energy.
//
// Each point's squared RMS amplitude goes to the band that holds its
// frequency, in file order, until the first point above 10,000 Hz. The report
// then turns each sum into an amplitude and writes
// "\n \t %10.2lf \t %12.4e" (centre, amplitude) for every band above the
// 1e-20 floor, stopping at the first band whose lower edge lies above the
// last point read. Records go to the output file, whose sink echoes them to
// the console: each is formatted once, in the file's buffer.
#pragma once

#include <cstddef>

#include "numtext/decimal_format.h"
#include "rebin/byte_sink.h"
#include "rebin/tables.h"

namespace corvalen {

constexpr double kTopSummedFrequencyHz = 10'000.0;
constexpr double kAmplitudeFloor = 1e-20;

void sumBandEnergy(const InputSpectrum& spectrum, BandTable& bands);

// A record's two fields, and its longest text: the two separators and the
// longest text of each number in its field.
constexpr int kCentreFieldWidth = 10;
constexpr int kAmplitudeFieldWidth = 12;
constexpr std::size_t kMaxBandRecordLength = sizeof "\n \t " - 1 + maxFixed2Length(kCentreFieldWidth) +
                                             sizeof " \t " - 1 + maxExp4Length(kAmplitudeFieldWidth);

// One record's text; `out` must hold kMaxBandRecordLength bytes. Returns its length.
std::size_t formatBandRecord(double centre, double amplitude, char* out);

// The bands that the report goes through: from band 1 up to, but not
// including, the returned band, which is the first whose lower edge lies
// above the last point read (lastBand + 1 when there is none; 1 when no
// point was read). Once writeBandReport has run, these bands hold amplitudes,
// and those that are records hold energy (holdsEnergy).
long reportEnd(const InputSpectrum& spectrum, const BandTable& bands);
inline bool holdsEnergy(double amplitude) { return amplitude > kAmplitudeFloor; }

// `outputFile` echoes to the console (ByteSink::echoTo).
void writeBandReport(const InputSpectrum& spectrum, BandTable& bands, ByteSink& outputFile);

}  // namespace corvalen
