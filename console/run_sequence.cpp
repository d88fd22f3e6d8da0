// Drives the stages of one run and prints the texts between them.
#include "console/run_sequence.h"

#include <string_view>

#include "console/dialogue.h"
#include "console/transcript.h"
#include "platform/platform.h"
#include "rebin/conversion.h"

namespace corvalen {
namespace {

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
        sayPressAnyKey(console);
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
    sayNoMemory(console);
    console.flush();
    return endFailed(RunReport{.end = RunEnd::NoMemory}, console, waitKey);
}

// The progress texts, each shown before the next stage's work starts. The
// records reach the console as the file's sink passes them on; everything
// computed is shown, even when the file turns out not to hold it.
class ConsoleProgress final : public ProgressTexts {
public:
    using ProgressTexts::ProgressTexts;

private:
    void recordsNext(ByteSink& output) override { output.echoTo(platform::standardOutput()); }
};

}  // namespace

// Each way out on a failure is marked unlikely, which also keeps the
// conversion's stages, inlined here, compiled for speed (the top
// CMakeLists.txt says why).
RunReport runCorvalen(KeyWait waitKey) {
    // Zero-filled memory holds zero-filled tables: the table types are plain
    // arrays of doubles and counts, whose objects the memory provides.
    auto* memory = static_cast<RunMemory*>(platform::runMemory(sizeof(RunMemory)));
    if (memory == nullptr) [[unlikely]] return noMemory(waitKey);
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
    // A failed read leaves the output empty, a failed write what it took.
    if (report.end != RunEnd::ReadFailed) [[likely]] {
        settings.input.close();
        if (!settings.output.close()) [[unlikely]] {
            report.end = RunEnd::WriteFailed;
            judge(report);
        }
    }
    sayRunEnd(console, report, settings.inputName, settings.outputName);
    console.flush();
    if (report.end != RunEnd::Done) [[unlikely]] {
        settings.input.close();
        settings.output.close();
        return endFailed(report, console, waitKey);
    }
    waitKey();
    return report;
}

}  // namespace corvalen
