// Drives the stages of one run and prints the texts between them.
#include "console/run_sequence.h"

#include "console/console_text.h"
#include "console/dialogue.h"
#include "console/platform.h"
#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/spectrum_reader.h"

namespace corvalen {
namespace {

constexpr std::size_t kBufferBytes = 1 << 18;

RunTables lastRun;

// Everything the run works in: the tables, which exist for the whole run and
// are never resized, and the buffers of the four streams. It is got once,
// before the dialogue, and nothing is allocated later. The memory comes in
// huge pages, whose last one the tables leave largely unused, so the
// buffers cost no faults of their own.
struct RunMemory {
    InputSpectrum spectrum;
    BandTable bands;
    char answerBuffer[1 << 16];
    char consoleBuffer[kBufferBytes];
    char inputBuffer[kBufferBytes];
    char outputBuffer[kBufferBytes];
};

// Every failure ends here, after its message, with status 1. Where the
// console window closes with the program (a double-click on Windows), the
// message would be gone before it could be read: it waits for a key there,
// as a completed run does.
int endFailed(ByteSink& console, KeyWait waitKey) {
    if (platform::failureNeedsKeyWait()) {
        say(console, " Press any key to exit.");
        console.flush();
        waitKey();
    }
    return 1;
}

// Without the run's memory there is no console buffer either: the text
// has a small one of its own.
int noMemory(KeyWait waitKey) {
    char text[64];
    ByteSink console(platform::standardOutput(), text, sizeof text);
    say(console, "\n Not enough memory for the tables. \n");
    console.flush();
    return endFailed(console, waitKey);
}

// A file that cannot be read to its end would give a result that looks
// complete but is not: the run ends there, and the output file stays empty.
int failedToRead(RunSettings& settings, ByteSink& console, KeyWait waitKey) {
    sayWithName(console, "\n\n Failed to read file: ", settings.inputName, " \n");
    console.flush();
    settings.input.close();
    settings.output.close();
    return endFailed(console, waitKey);
}

}  // namespace

// Each way out on a failure is marked unlikely, which also keeps the
// stages' loops, inlined here, compiled for speed (the top CMakeLists.txt
// says why).
int runCorvalen(KeyWait waitKey) {
    // Zero-filled memory holds zero-filled tables: the table types are plain
    // arrays of doubles and counts, whose objects the memory provides.
    auto* memory = static_cast<RunMemory*>(platform::runMemory(sizeof(RunMemory)));
    if (memory == nullptr) [[unlikely]] return noMemory(waitKey);
    lastRun = {&memory->spectrum, &memory->bands};
    ByteSink console(platform::standardOutput(), memory->consoleBuffer, sizeof memory->consoleBuffer);
    ByteSource answers(platform::standardInput(), memory->answerBuffer, sizeof memory->answerBuffer);

    DialogueResult dialogue = askSettings(answers, console);
    if (!dialogue.filesOpen) [[unlikely]] return endFailed(console, waitKey);
    RunSettings& settings = dialogue.settings;
    ByteSource input(settings.input, memory->inputBuffer, sizeof memory->inputBuffer);
    ByteSink output(settings.output, memory->outputBuffer, sizeof memory->outputBuffer);

    say(console, "\n Reference 0 ");
    console.flush();
    skipHeaderLines(input, settings.headerLines);
    if (input.failed()) [[unlikely]] return failedToRead(settings, console, waitKey);
    say(console, "\n Reference 1 ");
    console.flush();
    const ReadOutcome outcome = readSpectrum(input, settings.amplitudeFormat, memory->spectrum);
    writeReadingWarnings(outcome, console);
    if (outcome.end == ReadEnd::ReadFailed) [[unlikely]] return failedToRead(settings, console, waitKey);
    say(console, "\n Reference 2 ");
    say(console, "\n Reference 3 ");
    console.flush();
    buildBandGrid(settings.resolution, memory->bands);
    say(console, "\n Reference 4 ");
    say(console, "\n Reference 5 ");
    say(console, " j=");
    sayNumber(console, memory->spectrum.count);
    say(console, "  imax=");
    sayNumber(console, memory->bands.lastBand);
    say(console, "\n");
    console.flush();
    sumBandEnergy(memory->spectrum, memory->bands);
    say(console, "\n Reference 6 ");
    console.flush();
    // The records reach the console as the file's sink passes them on, after
    // the marker above; everything computed is shown, even when the file
    // turns out not to hold it.
    output.echoTo(platform::standardOutput());
    writeBandReport(memory->spectrum, memory->bands, output);
    const bool flushed = output.flush();

    settings.input.close();
    const bool written = flushed && settings.output.close();
    if (!written) [[unlikely]] {
        sayWithName(console, "\n\n Failed to write file: ", settings.outputName, " \n");
        console.flush();
        return endFailed(console, waitKey);
    }
    say(console, "\n\n Note that output file format is: \n\n  freq (Hz)  amplitude (EU RMS) \n");
    say(console, "\n\n Calculation complete. \n Press any key to exit.");
    console.flush();
    waitKey();
    return 0;
}

RunTables lastRunTables() { return lastRun; }

}  // namespace corvalen
