// Writes the console's fixed texts and their "%s" and "%ld" fields.
#include "console/transcript.h"

#include <charconv>

namespace corvalen {
namespace {

// Every fixed text passes through here unchanged, so the console and the browser page get the same
// bytes, trailing spaces included.
void say(ByteSink& console, std::string_view text) { console.write(text); }

// before + name + after, as "before%safter" prints it.
void sayWithName(ByteSink& console, std::string_view before, std::string_view name, std::string_view after) {
    // The name is written as it was read, with no quoting or escaping, so its bytes stand between
    // the two fixed pieces exactly as a "%s" field would put them.
    console.write(before);
    console.write(name);
    console.write(after);
}

// before + words + ": " + name + " \n", the shape of every failure's text.
void sayFailure(ByteSink& console, std::string_view before, RunEnd end, std::string_view name) {
    console.write(before);
    console.write(failureWords(end));
    sayWithName(console, ": ", name, " \n");
}

void sayNumber(ByteSink& console, std::int64_t value) {
    // An int64 has at most 19 digits plus a sign, so 24 bytes always hold it and to_chars cannot
    // run out of room; ptr - digits is the length, for example 4 for 1234.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    console.write({digits, static_cast<std::size_t>(result.ptr - digits)});
}

}  // namespace

void sayBanner(ByteSink& console) {
    say(console, "\n  Corvalen - version 1.1, September 14, 2003 ");
    say(console, "\n This program converts a Fourier transform magnitude with constant bandwidth");
    say(console, "\n to a wider resolution.\n");
    say(console, "\n The input file must be frequency(Hz) and magnitude ");
    say(console, "\n The format is free. \n");
}

void sayInputQuestion(ByteSink& console) { say(console, "\n Please enter the input filename. \n"); }

void sayInputOpened(ByteSink& console, std::string_view inputName) {
    sayWithName(console, "\n\n File: ", inputName, " opened. \n");
}

void sayHeaderQuestion(ByteSink& console) {
    say(console, "\n\n Enter the number of input file header lines to skip. \n");
}

void sayFormatQuestion(ByteSink& console) { say(console, "\n\n Enter input amplitude format:  1=peak  2= RMS \n"); }

void sayResolutionQuestion(ByteSink& console) { say(console, "\n\n Enter output resolution (Hz) \n"); }

void sayOutputQuestion(ByteSink& console) { say(console, "\n\n Enter output filename\n"); }

void sayOutputName(ByteSink& console, std::string_view outputName) {
    sayWithName(console, "\n\n ", outputName, " \n\n");
}

void sayOutputOpened(ByteSink& console, std::string_view outputName) {
    sayWithName(console, " File: ", outputName, " opened. \n");
}

void sayDialogueFailure(ByteSink& console, RunEnd end, std::string_view name) { sayFailure(console, " ", end, name); }

// The same calls in the same order as askSettings makes them, so that the text equals the
// console's output for the same answers; the typed answers belong to the terminal's echo and are
// not part of this text.
void sayOpenedDialogue(ByteSink& console, std::string_view inputName, std::string_view outputName) {
    sayBanner(console);
    sayInputQuestion(console);
    sayInputOpened(console, inputName);
    sayHeaderQuestion(console);
    sayFormatQuestion(console);
    sayResolutionQuestion(console);
    sayOutputQuestion(console);
    sayOutputName(console, outputName);
    sayOutputOpened(console, outputName);
}

// No file name goes with this failure, so it ends with ". \n" instead of sayFailure's ": name \n".
void sayNoMemory(ByteSink& console) { sayWithName(console, "\n ", failureWords(RunEnd::NoMemory), ". \n"); }

void sayPressAnyKey(ByteSink& console) { say(console, " Press any key to exit."); }

// The flush puts the marker on the console before the header is skipped, so a read that fails
// there shows marker 0 alone.
void ProgressTexts::headerNext() {
    say(console_, "\n Reference 0 ");
    console_.flush();
}

void ProgressTexts::pairsNext() {
    say(console_, "\n Reference 1 ");
    console_.flush();
}

void ProgressTexts::pairsRead(const RunReport& report) { writeWarnings(report, console_); }

// Markers 2 and 3 both come before the grid's work, with one flush for the pair.
void ProgressTexts::gridNext() {
    say(console_, "\n Reference 2 ");
    say(console_, "\n Reference 3 ");
    console_.flush();
}

// With 1000 pairs read and a last band of 49, this prints " j=1000  imax=49" and a newline.
void ProgressTexts::summationNext(const InputSpectrum& spectrum, const BandTable& bands) {
    say(console_, "\n Reference 4 ");
    say(console_, "\n Reference 5 ");
    say(console_, " j=");
    sayNumber(console_, spectrum.count);
    say(console_, "  imax=");
    sayNumber(console_, bands.lastBand);
    say(console_, "\n");
    console_.flush();
}

// The records reach the console as the output file's sink passes them on,
// after the marker.
void ProgressTexts::reportNext(ByteSink& output) {
    // The flush comes before the count is taken, so recordsAt covers every console byte up to and
    // including this marker, and no buffered text can follow the records that recordsNext hands
    // on.
    say(console_, "\n Reference 6 ");
    console_.flush();
    recordsAt_ = console_.handedOn();
    recordsNext(output);
}

void sayRunEnd(ByteSink& console, const RunReport& report, std::string_view inputName, std::string_view outputName) {
    // Every RunEnd has its own case and there is no default, so a compiler can warn when a new end
    // is added without a text here.
    switch (report.end) {
        case RunEnd::Done:
            say(console, "\n\n Note that output file format is: \n\n  freq (Hz)  amplitude (EU RMS) \n");
            say(console, "\n\n Calculation complete. \n Press any key to exit.");
            return;
        // A failed read names the input file and a failed write names the output file.
        case RunEnd::ReadFailed: sayFailure(console, "\n\n ", report.end, inputName); return;
        case RunEnd::WriteFailed: sayFailure(console, "\n\n ", report.end, outputName); return;
        case RunEnd::NoMemory:
        case RunEnd::InputNotOpened:
        case RunEnd::OutputIsInput:
        case RunEnd::OutputNotOpened: return;  // the dialogue's, told there
        case RunEnd::ColumnNotPicked: return;  // a pick of a column, which the console's answers cannot make
    }
}

TranscribedRun convertTranscribed(const Request& request, ByteReader& input, ByteWriter& output,
                                  ConversionMemory& memory, ByteSink& console, std::string_view inputName,
                                  std::string_view outputName) {
    ProgressTexts progress(console);
    sayOpenedDialogue(console, inputName, outputName);
    // The progress texts are said from inside convertRequest through this ProgressTexts; recordsAt
    // stays 0 when the run ends before marker 6.
    TranscribedRun run{convertRequest(request, input, output, memory, progress), 0};
    run.recordsAt = progress.recordsAt();
    sayRunEnd(console, run.report, inputName, outputName);
    console.flush();
    return run;
}

}  // namespace corvalen
