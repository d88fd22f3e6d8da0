// The verdict on a run's result, and the program's words for the warnings and failures of a run.
#include "rebin/run_report.h"

#include <charconv>
#include <cstring>

#include "rebin/tables.h"

namespace corvalen {

// Sums the points of every class of the account; the classes' totals are not kept separately.
long PointAccount::points() const {
    long sum = 0;
    for (const ClassTally& tally : classes) sum += tally.points;
    return sum;
}

double PointAccount::energy() const {
    double sum = 0.0;
    for (const ClassTally& tally : classes) sum += tally.energy;
    return sum;
}

// The count is reset first, so a report can be judged again. Only a run that ended Done gets a
// verdict, and shortfalls are appended in the order told here.
void judge(RunReport& report) {
    report.shortfallCount = 0;
    if (report.end != RunEnd::Done) return;
    const auto tell = [&](Shortfall kind) { report.verdict[report.shortfallCount++] = kind; };
    const auto holds = [&](PointClass c) { return report.account[c].points > 0; };
    if (report.pairedAcross.columns > 0) tell(Shortfall::ColumnsPairedAcross);
    const ExportFormat& format = report.format;
    // Columns after the frequency column are magnitude columns. Four columns with the frequency at
    // 0 give 3, and with an index column before the frequency (frequency at 1) they give 2.
    const std::int32_t magnitudeColumns = format.columns - frequencyColumn(format) - 1;
    // This is told only for an export read without an asked column, where more than one magnitude
    // column was passed over.
    if (report.readAs != ReadAs::Program && !report.columnAsked && magnitudeColumns > 1) {
        tell(Shortfall::OtherColumnsUnread);
    }
    // With no point read, none of the band checks below can apply, so the verdict stops here.
    if (report.points == 0) {
        tell(Shortfall::NoPointRead);
        return;
    }
    // A lastBand of 0 means the file was only read and no grid was built, so no band shortfall can
    // be judged.
    if (report.lastBand == 0) return;  // read only: no grid was built
    if (report.records == 0) tell(Shortfall::NoBandReported);
    // Bands without width hold nothing, whatever else is true of the points.
    if (!report.bandsHaveWidth) {
        tell(Shortfall::NoBandWidth);
    } else if (holds(PointClass::BeyondGrid)) {
        tell(Shortfall::GridEndsEarly);
    }
    if (holds(PointClass::AfterStop)) tell(Shortfall::EnergyAfterStop);
    // As above, energy below the first band matters only when bands have width.
    if (report.bandsHaveWidth && holds(PointClass::BelowFirstBand)) tell(Shortfall::EnergyBelowFirstBand);
    if (holds(PointClass::PastReportEnd)) tell(Shortfall::EnergyPastReportEnd);
    // Points under the floor are a shortfall only when they left the run with no record at all.
    if (report.records == 0 && holds(PointClass::BelowFloor)) tell(Shortfall::NoEnergyAboveFloor);
}

// Same words as the console's, with one more for a magnitude column that could not be picked.
std::string_view failureWords(RunEnd end) {
    switch (end) {
        case RunEnd::Done: return "";
        case RunEnd::NoMemory: return "Not enough memory for the tables";
        case RunEnd::InputNotOpened:
        case RunEnd::OutputNotOpened: return "Failed to open file";
        case RunEnd::OutputIsInput: return "Output file is the input file";
        case RunEnd::ReadFailed: return "Failed to read file";
        case RunEnd::WriteFailed: return "Failed to write file";
        case RunEnd::ColumnNotPicked: return "Failed to pick the column";
    }
    return "";
}

namespace {

// Appends to a sentence whose buffer holds the longest one.
class Sentence {
public:
    explicit Sentence(char* out) : start_(out), at_(out) {}
    Sentence& operator<<(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
        return *this;
    }
    Sentence& operator<<(std::int64_t number) {
        at_ = std::to_chars(at_, at_ + 20, number).ptr;
        return *this;
    }
    std::size_t length() const { return static_cast<std::size_t>(at_ - start_); }

private:
    char* start_;
    char* at_;
};

}  // namespace

// The line number is shown for file points, and the 0-based index for points given as arrays. The
// length is returned without a terminating NUL.
std::size_t warningSentence(const RunWarning& warning, char (&out)[kMaxWarningSentence]) {
    Sentence sentence(out);
    switch (warning.kind) {
        case WarningKind::FrequenciesFall:
            // Points given as arrays have no lines: their index says where.
            if (warning.line > 0) {
                sentence << "frequencies fall at line " << warning.line;
            } else {
                sentence << "frequencies fall at index " << std::int64_t{warning.point};
            }
            sentence << "; some bands may be left out.";
            break;
        case WarningKind::StoppedAtText:
            sentence << "line " << warning.line << " holds text that is not a number; the rest of the file is not read.";
            break;
        case WarningKind::TooManyPoints:
            sentence << "more than " << std::int64_t{kMaxPoints} << " points; the rest of the file is not read.";
            break;
    }
    return sentence.length();
}

// Prints "\n Warning: ", the sentence and a trailing space for each warning in the report's order.
void writeWarnings(const RunReport& report, ByteSink& console) {
    for (const RunWarning& warning : report.warningList()) {
        char sentence[kMaxWarningSentence];
        console.write("\n Warning: ");
        console.write({sentence, warningSentence(warning, sentence)});
        console.write(" ");
    }
}

}  // namespace corvalen
