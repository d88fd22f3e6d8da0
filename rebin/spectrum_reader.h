// Reads the input spectrum: skips the header lines, then takes frequency and amplitude pairs.
//
// The data section is free format: numbers separated by white space, taken two
// at a time, whatever the line structure. Reading ends at the end of the
// file, at an end-of-file mark byte (0x1A) where a number could start, at the
// first text that is not a number, after 199,999 points, or when a read of
// the file fails. Only the first two end quietly; the others, and frequencies
// that fall, are reported in the run's report (run_report.h), so that the user
// never loses data without a word. Line numbers count from 1 and include the
// header lines.
#pragma once

#include <cstdint>

#include "rebin/byte_source.h"
#include "rebin/run_report.h"
#include "rebin/tables.h"

namespace corvalen {

// How the file's magnitudes are given; the table always holds RMS.
enum class AmplitudeFormat : std::int32_t {
    Peak = 1,
    Rms = 2,
};

constexpr int kEndOfFileMark = 0x1A;

// Starts the file: a UTF-8 byte-order mark at its very start is passed over,
// whatever the count, so that a file saved by an editor that writes one reads
// as the editor shows it. Then consumes `count` lines, each up to and
// including its line feed, however long. The mark holds no line feed, so
// line numbers are the same with it and without it.
void skipHeaderLines(ByteSource& in, std::int32_t count);

// Fills the table; the report has the points read, how the reading ended
// and its warnings.
RunReport readSpectrum(ByteSource& in, AmplitudeFormat format, InputSpectrum& spectrum);

}  // namespace corvalen
