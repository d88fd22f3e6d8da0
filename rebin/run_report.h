// What a reading, a rebinning or a whole conversion did and left out, as data: the counts, how it ended, each warning as a kind and a line, where every point went with its energy, and why a result is empty or short.
//
// The console, the browser page and the Python package each show a run in
// their own way (sentences on the console, a status line, Python's warnings
// and exceptions), and none of them reads text back or works out again what
// the run knows: they all take this record.
//
// Why it is shaped so:
// - Every point read is accounted for: it lands in exactly one class of
//   the account (summed into a reported band, or left out and why), with
//   its energy, the sum of its RMS amplitudes squared. The classes' energies
//   add up to the energy read, to rounding, so a front end can say what
//   share of the energy a result holds.
// - Why a result is empty or short is judged once, here, into kinds (the
//   verdict); each front end puts them into its own words. The console keeps
//   its own texts, which tell the warnings and nothing of the verdict.
// - The words that the program uses for its warnings and failures stand
//   here too, so that the console and the package tell them alike.
// - The kinds have names as well as numbers (kind_names.h), which the page
//   and the package take instead of lists of their own.
// - The record is plain: it is copied, and the page is handed its fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "rebin/byte_sink.h"
#include "rebin/export_columns.h"
#include "rebin/export_format.h"

namespace corvalen {

// How the reading of the pairs ended.
enum class ReadEnd : std::uint8_t {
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
    // text stands, the number that is one point too many, or the falling
    // frequency. 0 only for points that came as arrays rather than from a
    // file, which have no lines.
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
    ColumnNotPicked,  // the column asked for is none of the export's magnitude columns; nothing was read
};

// Where a point read went. Each point is in exactly one class.
enum class PointClass : std::uint8_t {
    Reported,        // summed into a band that the report wrote
    BelowFloor,      // summed into a band whose amplitude is not above the floor, which is not written
    PastReportEnd,   // summed into a band above the last point's frequency, where the report stops
    BelowFirstBand,  // below the first band's lower edge, half a resolution (0 Hz always)
    BeyondGrid,      // at or above the grid's end: the grid ended early, or its bands have no width
    AfterStop,       // the first point above the top summed frequency, and every point after it
};
constexpr int kPointClasses = 6;

// The points of one class and their energy, the sum of their RMS amplitudes squared.
struct ClassTally {
    long points = 0;
    double energy = 0.0;

    void add(double amplitude) {
        ++points;
        energy += amplitude * amplitude;
    }
};

struct PointAccount {
    ClassTally classes[kPointClasses] = {};

    ClassTally& operator[](PointClass c) { return classes[static_cast<int>(c)]; }
    const ClassTally& operator[](PointClass c) const { return classes[static_cast<int>(c)]; }
    long points() const;
    double energy() const;
};

// Why a result is empty or short. In the order a front end tells them.
enum class Shortfall : std::uint8_t {
    NoPointRead = 1,           // no pair of numbers was read (a StoppedAtText warning says where, if it stopped)
    NoBandReported = 2,        // points were read, but no band was written; the findings below say why
    NoBandWidth = 3,           // the resolution is not a finite number above 0: no band holds any frequency
    GridEndsEarly = 4,         // the grid's last band ends below points that are summed, in no band
    EnergyAfterStop = 5,       // points from the first one above the top summed frequency on are not summed
    EnergyBelowFirstBand = 6,  // points below the first band are in no band
    EnergyPastReportEnd = 7,   // points in bands above the last point's frequency are not written
    NoEnergyAboveFloor = 8,    // no band was written, and the bands that hold points hold no energy above the floor
    ColumnsPairedAcross = 9,   // read as the program reads, a file of more than two columns gives pairs across them
    OtherColumnsUnread = 10,   // an export of several magnitude columns: the first was read, none was picked
};

// The line where reading stopped at text, as the reader read it (the bytes
// of that line that were at hand, cut to fit), and how it is written: a
// line of numbers in another layout (separators, decimal commas) shows a
// reading that a front end can change.
struct StopLine {
    static constexpr std::size_t kMaxBytes = 80;
    char bytes[kMaxBytes] = {};
    std::uint8_t length = 0;
    // Recognition of that line alone: its data lines are OneWay when it holds
    // a pair of numbers in some layout, with that layout's separator and mark.
    ExportFormat holds{};

    std::string_view text() const { return {bytes, length}; }
};

// How a call read its input: as the program reads it, as an export whose
// separator and decimal mark the caller states, or as the export that
// recognition finds.
enum class ReadAs : std::uint8_t { Program = 0, Stated = 1, Recognised = 2 };

struct RunReport {
    static constexpr int kMaxWarnings = 2;  // a fall, then why the reading stopped
    static constexpr int kMaxShortfalls = 10;  // one of each kind at most

    RunEnd end = RunEnd::Done;
    ReadEnd reading = ReadEnd::EndOfFile;
    long points = 0;    // points read, or given
    long records = 0;   // band records written, or reported
    long lastBand = 0;  // the grid's last band; 0 before a grid was built

    // How the input was read, and the header lines skipped.
    ReadAs readAs = ReadAs::Program;
    ExportFormat format{};
    std::int64_t headerLines = 0;
    // The column asked for (none: the first magnitude column), and why it
    // was not read, with ColumnNotPicked.
    bool columnAsked = false;
    ColumnPick columnPick{};
    // Read as the program reads it, a file whose data lines hold more than
    // two columns, whose numbers are then paired across them (the console
    // does not look for this; the page and the package do).
    ColumnsBeyondPair pairedAcross{};

    // The grid as the core stores it: where its first band starts and its
    // last band ends (0 before a grid was built); whether its bands have any
    // width; the frequency of the last point, above whose band the report
    // stops; and the finest resolution, in hundredths of a hertz, whose
    // grid reaches the top summed frequency.
    double firstBandStartHz = 0.0;
    double gridEndHz = 0.0;
    bool bandsHaveWidth = false;
    double lastPointHz = 0.0;
    double reachingResolutionHz = 0.0;
    // The lowest frequency above 0 Hz among the points below the first
    // band, 0 when there is none: a resolution of twice it takes them in.
    double lowestBelowFirstBandHz = 0.0;
    // The first point above the top summed frequency, where the summation
    // stopped: its index and frequency; -1 when it did not stop.
    long stopPoint = -1;
    double stopPointHz = 0.0;

    PointAccount account{};

    // In the order the console tells them.
    RunWarning warnings[kMaxWarnings] = {};
    int warningCount = 0;
    StopLine stopLine{};  // with a StoppedAtText warning

    Shortfall verdict[kMaxShortfalls] = {};
    int shortfallCount = 0;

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
    std::span<const Shortfall> shortfalls() const { return {verdict, static_cast<std::size_t>(shortfallCount)}; }
    bool found(Shortfall kind) const {
        for (const Shortfall shortfall : shortfalls()) {
            if (shortfall == kind) return true;
        }
        return false;
    }
};

// Judges why the result of a run that was done is empty or short, from its
// counts and its account, into report.verdict; of a reading alone (no grid
// built), only whether it read any point.
void judge(RunReport& report);

// The program's words for a failure, which the file's name follows after
// ": "; empty for Done. Each is a literal, NUL-terminated where it stands.
std::string_view failureWords(RunEnd end);

// The longest sentence of a warning, and a warning's sentence, as the
// console shows it after "Warning: " and the package as its message.
// Returns its length.
constexpr std::size_t kMaxWarningSentence = 96;
std::size_t warningSentence(const RunWarning& warning, char (&out)[kMaxWarningSentence]);

// The console's lines for the warnings: each "\n Warning: ", its sentence
// and a space, in the report's order; none when the reading ended quietly.
void writeWarnings(const RunReport& report, ByteSink& console);

}  // namespace corvalen
