// What a reading, a rebinning or a whole conversion did, as data: the counts, how it ended, and each warning as a kind and a line.
//
// The console, the browser page and the Python package each show a run in
// their own way (sentences on the console, a status line, Python's warnings
// and exceptions), and none of them reads text back to learn what happened:
// they all take this record. The words that the program uses for its
// warnings and failures stand here too, so that the console and the package
// tell them alike; the page words its status line itself, from the kinds,
// the lines and the limits that it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "rebin/byte_sink.h"

namespace corvalen {

// How the reading of the pairs ended.
enum class ReadEnd {
    EndOfFile,      // the file ended
    EndMark,        // an end-of-file mark byte ended the data
    NonNumericText, // text that is not a number; a StoppedAtText warning says where
    TooManyPoints,  // another number after the 199,999th point
    ReadFailed,     // the system could not read the file: the data is incomplete
};

// Numbered for the front ends that are handed them as numbers (the page).
enum class WarningKind : std::uint8_t {
    StoppedAtText = 1,    // text that is not a number ended the reading early
    TooManyPoints = 2,    // the file holds more points than the reader takes
    FrequenciesFall = 3,  // a frequency lies below the one before it: bands may be left out
};

struct RunWarning {
    WarningKind kind;
    // The line of the file, counting from 1 with the header lines: where the
    // text stands, or the falling frequency. 0 for TooManyPoints, and for
    // points that came as arrays rather than from a file.
    std::int64_t line;
    // The point concerned, counting from 0: the falling one; for a stop,
    // the count of points taken before it.
    long point;
};

enum class RunEnd : std::uint8_t {
    Done,             // read to its end (or stopped as a warning says), every record written
    NoMemory,         // no memory for the tables
    InputNotOpened,   // the input file does not open
    OutputIsInput,    // the output names the input file, which opening it would empty
    OutputNotOpened,  // the output file does not open
    ReadFailed,       // the input could not be read to its end; nothing was written
    WriteFailed,      // the output refused some of the records, or its close failed
};

struct RunOutcome {
    static constexpr int kMaxWarnings = 2;  // a fall, then why the reading stopped

    RunEnd end = RunEnd::Done;
    ReadEnd reading = ReadEnd::EndOfFile;
    long points = 0;    // points read, or given
    long records = 0;   // band records written, or reported
    long lastBand = 0;  // the grid's last band; 0 before a grid was built
    // In the order the console tells them.
    RunWarning warnings[kMaxWarnings] = {};
    int warningCount = 0;

    void warn(const RunWarning& warning) {
        if (warningCount < kMaxWarnings) warnings[warningCount++] = warning;
    }
    std::span<const RunWarning> warningList() const { return {warnings, static_cast<std::size_t>(warningCount)}; }
    // The warning of that kind, or null.
    const RunWarning* find(WarningKind kind) const {
        for (const RunWarning& warning : warningList()) {
            if (warning.kind == kind) return &warning;
        }
        return nullptr;
    }
};

// The program's words for a failure, which the file's name follows after
// ": "; empty for Done. Each is a literal, NUL-terminated where it stands.
std::string_view failureWords(RunEnd end);

// The longest sentence of a warning, and a warning's sentence, as the
// console shows it after "Warning: " and the package as its message.
// Returns its length.
constexpr std::size_t kMaxWarningSentence = 96;
std::size_t warningSentence(const RunWarning& warning, char (&out)[kMaxWarningSentence]);

// The console's lines for the warnings: each "\n Warning: ", its sentence
// and a space, in the outcome's order; none when the reading ended quietly.
void writeWarnings(const RunOutcome& outcome, ByteSink& console);

}  // namespace corvalen
