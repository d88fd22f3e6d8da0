// Reads the input spectrum: skips the header lines, then takes frequency and amplitude pairs.
//
// The data section is free format: numbers separated by white space, taken two
// at a time, whatever the line structure. Reading ends at the end of the
// file, at an end-of-file mark byte (0x1A) where a number could start, at the
// first text that is not a number, after 199,999 points, or when a read of
// the file fails. Only the first two end quietly; the others, and frequencies
// that fall, are reported in the outcome, and the warnings are told on the
// console by writeReadingWarnings, so that the user never loses data without
// a word. Line numbers count from 1 and include the header lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"
#include "rebin/tables.h"

namespace corvalen {

// How the file's magnitudes are given; the table always holds RMS.
enum class AmplitudeFormat : std::int32_t {
    Peak = 1,
    Rms = 2,
};

constexpr int kEndOfFileMark = 0x1A;

enum class ReadEnd {
    EndOfFile,      // the file ended
    EndMark,        // an end-of-file mark byte ended the data
    NonNumericText, // text that is not a number; textLine says where
    TooManyPoints,  // another number after the 199,999th point
    ReadFailed,     // the system could not read the file: the data is incomplete
};

struct ReadOutcome {
    ReadEnd end = ReadEnd::EndOfFile;
    std::int64_t textLine = 0;     // with NonNumericText: the line of the first unreadable character
    std::int64_t fallingLine = 0;  // the line of the first frequency below its predecessor, or 0
};

// Starts the file: a UTF-8 byte-order mark at its very start is passed over,
// whatever the count, so that a file saved by an editor that writes one reads
// as the editor shows it. Then consumes `count` lines, each up to and
// including its line feed, however long. The mark holds no line feed, so
// line numbers are the same with it and without it.
void skipHeaderLines(ByteSource& in, std::int32_t count);

ReadOutcome readSpectrum(ByteSource& in, AmplitudeFormat format, InputSpectrum& spectrum);

// The console's warnings for an outcome: none when the data ended quietly,
// and none for a failed read, which is not a warning but the run's end.
// Each is this lead, its sentence and a space, so that a caller that shows
// warnings its own way (the Python package) can take the sentences apart.
constexpr std::string_view kWarningLead = "\n Warning: ";
void writeReadingWarnings(const ReadOutcome& outcome, ByteSink& console);

}  // namespace corvalen
