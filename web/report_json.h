// Writes what the engine hands the page as JSON text: a run's whole report, a file's recognised format, the check of a form's answers, every kind by its name.
//
// Why it is shaped so:
// - The page learns what a run did from the core's own record, never from
//   the console text and never from numbered codes: each kind goes out by
//   its name from rebin/kind_names.h, so no table of codes stays in
//   JavaScript and a kind renumbered or added in the core reaches the page
//   as it is.
// - JSON is the one form that both sides read without code of their own:
//   the page takes it with JSON.parse. Text that the core quotes from the
//   user's file (the line where reading stopped) may be any bytes; it is
//   written as valid UTF-8, each byte that is not part of a whole UTF-8
//   character as U+FFFD, as the page's own decoding shows such bytes.
// - Doubles are written with 17 significant digits (numtext/decimal17.h),
//   which JSON.parse reads back to the same double; an infinity as 1e999,
//   which it reads as one (an energy can overflow), and a NaN as null.
// - Pure: no I/O, so it is tested natively (tests/web/engine/).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/transcript.h"
#include "rebin/export_format.h"
#include "rebin/request.h"
#include "rebin/run_report.h"

namespace corvalen {

// JSON text, built value by value: a key, then its value; commas where they belong.
class JsonText {
public:
    JsonText& beginObject();
    JsonText& endObject();
    JsonText& beginArray();
    JsonText& endArray();
    JsonText& key(std::string_view name);
    JsonText& string(std::string_view bytes);
    JsonText& number(double value);
    JsonText& integer(std::int64_t value);
    JsonText& boolean(bool value);
    JsonText& null();

    void clear() {
        text_.clear();
        needsComma_ = false;
    }
    const std::string& text() const { return text_; }

private:
    void beforeValue();

    std::string text_;
    bool needsComma_ = false;
};

// {"encoding", "byteOrderMark", "separator", "decimalMark", "firstDataLine",
// "dataLines", "columns", "indexColumn", "frequencyColumn", "magnitudeColumn"}
void writeFormat(JsonText& json, const ExportFormat& format);

// The whole report: how it ended (with the program's words for a failure),
// the counts, how the input was read (the column asked for and its pick, a
// file of more than two columns read in pairs), the grid, the account of every point
// by its class, each warning with its kind, line, point and the program's
// sentence, the line where reading stopped, and the verdict.
void writeReport(JsonText& json, const RunReport& report);

// The core's limits that the page's sentences quote.
void writeLimits(JsonText& json);

// The problems of a form's answers, each with the field it is about and the
// core's words: [{"problem", "field", "words"}].
struct AnswerProblems {
    RequestProblem headerLines = RequestProblem::None;
    RequestProblem resolution = RequestProblem::None;
    RequestProblem request = RequestProblem::None;  // of the whole request, once both fields are read
};
void writeProblems(JsonText& json, const AnswerProblems& problems);

// What the engine hands the page after a conversion:
// {"problems": [], "report", "recordsAt", "limits"}.
void writeConversion(JsonText& json, const TranscribedRun& run);

}  // namespace corvalen
