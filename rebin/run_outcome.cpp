// The program's words for the warnings and failures of a run.
#include "rebin/run_outcome.h"

#include <charconv>
#include <cstring>

#include "rebin/tables.h"

namespace corvalen {

// Each open failure shares its words, since the file's name that follows tells which file it was.
std::string_view failureWords(RunEnd end) {
    switch (end) {
        case RunEnd::Done: return "";
        case RunEnd::NoMemory: return "Not enough memory for the tables";
        case RunEnd::InputNotOpened:
        case RunEnd::OutputNotOpened: return "Failed to open file";
        case RunEnd::OutputIsInput: return "Output file is the input file";
        case RunEnd::ReadFailed: return "Failed to read file";
        case RunEnd::WriteFailed: return "Failed to write file";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

namespace {

// Appends to a sentence whose buffer holds the longest one.
class Sentence {
public:
    // Writes without checking room; callers give a buffer of kMaxWarningSentence bytes, which the
    // longest sentence fits.
    explicit Sentence(char* out) : start_(out), at_(out) {}
    Sentence& operator<<(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
        return *this;
    }
    Sentence& operator<<(std::int64_t number) {
        // Twenty bytes hold any 64-bit integer with its sign, since -9223372036854775808 is 20
        // characters.
        at_ = std::to_chars(at_, at_ + 20, number).ptr;
        return *this;
    }
    std::size_t length() const { return static_cast<std::size_t>(at_ - start_); }

private:
    char* start_;
    char* at_;
};

}  // namespace

// The returned count is the sentence's length, and no NUL is written after it.
std::size_t warningSentence(const RunWarning& warning, char (&out)[kMaxWarningSentence]) {
    Sentence sentence(out);
    switch (warning.kind) {
        case WarningKind::FrequenciesFall:
            // Points given as arrays have no lines: their index says where.
            if (warning.line > 0) {
                // Lines count from 1, so 0 here means the points came as arrays.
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

// Each warning is formatted into its own buffer on the stack. When the list is empty, nothing at
// all is written.
void writeWarnings(const RunOutcome& outcome, ByteSink& console) {
    for (const RunWarning& warning : outcome.warningList()) {
        char sentence[kMaxWarningSentence];
        console.write("\n Warning: ");
        console.write({sentence, warningSentence(warning, sentence)});
        console.write(" ");
    }
}

}  // namespace corvalen
