// Drives the stages of one run and prints the texts between them.
#include "console/run_sequence.h"

#include <string_view>

#include "console/console_text.h"
#include "console/dialogue.h"
#include "platform/platform.h"
#include "rebin/conversion.h"

namespace corvalen {
namespace {

LastRun last;

// Everything the run works in: the buffers of the four streams and the
// conversion's tables, which exist for the whole run and are never resized.
// It is got once, before the dialogue, and nothing is allocated later. The
// memory comes in huge pages, whose last one the tables leave largely
// unused, so the buffers cost no faults of their own; the conversion's
// memory for exports, which the program never reads, lies beyond them all
// and is never touched.
struct RunMemory {
    char answerBuffer[1 << 16];
    char consoleBuffer[kStreamBufferBytes];
    ConversionMemory conversion;
};

// Every failure ends here, after its message, with status 1. Where the
// console window closes with the program (a double-click on Windows), the
// message would be gone before it could be read: it waits for a key there,
// as a completed run does.
RunReport endFailed(RunReport report, ByteSink& console, KeyWait waitKey) {
    if (platform::failureNeedsKeyWait()) {
        say(console, " Press any key to exit.");
        console.flush();
        waitKey();
    }
    return report;
}

// Without the run's memory there is no console buffer either: the text
// has a small one of its own.
RunReport noMemory(KeyWait waitKey) {
    char text[64];
    ByteSink console(platform::standardOutput(), text, sizeof text);
    const RunReport report{.end = RunEnd::NoMemory};
    sayWithName(console, "\n ", failureWords(report.end), ". \n");
    console.flush();
    return endFailed(report, console, waitKey);
}

// A failure of the file `name` during or after the conversion: a read
// failure leaves the output empty, a write failure leaves what it took.
RunReport failedOnFile(const RunReport& report, std::string_view name, RunSettings& settings, ByteSink& console,
                       KeyWait waitKey) {
    sayFailure(console, "\n\n ", failureWords(report.end), name);
    console.flush();
    settings.input.close();
    settings.output.close();
    return endFailed(report, console, waitKey);
}

// The progress texts between the conversion's stages, each shown before the
// next stage's work starts.
class ConsoleProgress final : public ConversionStages {
public:
    explicit ConsoleProgress(ByteSink& console) : console_(console) {}

    void headerNext() override {
        say(console_, "\n Reference 0 ");
        console_.flush();
    }
    void pairsNext() override {
        say(console_, "\n Reference 1 ");
        console_.flush();
    }
    void pairsRead(const RunReport& report) override { writeWarnings(report, console_); }
    void gridNext() override {
        say(console_, "\n Reference 2 ");
        say(console_, "\n Reference 3 ");
        console_.flush();
    }
    void summationNext(const InputSpectrum& spectrum, const BandTable& bands) override {
        say(console_, "\n Reference 4 ");
        say(console_, "\n Reference 5 ");
        say(console_, " j=");
        sayNumber(console_, spectrum.count);
        say(console_, "  imax=");
        sayNumber(console_, bands.lastBand);
        say(console_, "\n");
        console_.flush();
    }
    // The records reach the console as the file's sink passes them on, after
    // the marker; everything computed is shown, even when the file turns out
    // not to hold it.
    void reportNext(ByteSink& output) override {
        say(console_, "\n Reference 6 ");
        console_.flush();
        last.consoleRecordsAt = console_.handedOn();
        output.echoTo(platform::standardOutput());
    }

private:
    ByteSink& console_;
};

}  // namespace

// Each way out on a failure is marked unlikely, which also keeps the
// conversion's stages, inlined here, compiled for speed (the top
// CMakeLists.txt says why).
RunReport runCorvalen(KeyWait waitKey) {
    // Zero-filled memory holds zero-filled tables: the table types are plain
    // arrays of doubles and counts, whose objects the memory provides.
    auto* memory = static_cast<RunMemory*>(platform::runMemory(sizeof(RunMemory)));
    last = {};
    if (memory == nullptr) [[unlikely]] return noMemory(waitKey);
    last.spectrum = &memory->conversion.spectrum;
    last.bands = &memory->conversion.bands;
    ByteSink console(platform::standardOutput(), memory->consoleBuffer, sizeof memory->consoleBuffer);
    ByteSource answers(platform::standardInput(), memory->answerBuffer, sizeof memory->answerBuffer);

    DialogueResult dialogue = askSettings(answers, console);
    if (!dialogue.filesOpen()) [[unlikely]] return endFailed(RunReport{.end = dialogue.end}, console, waitKey);
    RunSettings& settings = dialogue.settings;
    ConversionMemory& work = memory->conversion;
    ByteSource input(settings.input, work.inputBuffer, sizeof work.inputBuffer);
    ByteSink output(settings.output, work.outputBuffer, sizeof work.outputBuffer);

    ConsoleProgress progress(console);
    RunReport report = convertSpectrum(input, output, requestOf(settings), settings.headerLines, work.spectrum,
                                       work.bands, progress);
    if (report.end == RunEnd::ReadFailed) [[unlikely]]
        return failedOnFile(report, settings.inputName, settings, console, waitKey);

    settings.input.close();
    if (!settings.output.close()) [[unlikely]] {
        report.end = RunEnd::WriteFailed;
        judge(report);
    }
    if (report.end != RunEnd::Done) [[unlikely]]
        return failedOnFile(report, settings.outputName, settings, console, waitKey);
    say(console, "\n\n Note that output file format is: \n\n  freq (Hz)  amplitude (EU RMS) \n");
    say(console, "\n\n Calculation complete. \n Press any key to exit.");
    console.flush();
    waitKey();
    return report;
}

LastRun lastRun() { return last; }

}  // namespace corvalen
