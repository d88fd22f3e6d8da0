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

// The tables exist for the whole run and are never resized; they are got
// once, before the dialogue, and nothing is allocated later. The two file
// buffers, which every large run fills, share that memory: it comes in huge
// pages, whose last one the tables leave largely unused, and elsewhere the
// buffers would come in 128 separate 4 KiB faults.
struct RunTables {
    InputSpectrum spectrum;
    BandTable bands;
    char inputBuffer[kBufferBytes];
    char outputBuffer[kBufferBytes];
};

char gAnswerBuffer[1 << 16];
char gConsoleBuffer[kBufferBytes];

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

// Each way out on a failure is marked unlikely. Besides saying so, that
// tells the compiler where the work is: g++ guesses from the branches how
// often code runs, and without the marks it judged the stages' loops, all
// inlined here after five failure checks, too cold to compile for speed (it
// divided instead of multiplying, called the library's sqrt, and did not
// inline the number conversion).
int runCorvalen(KeyWait waitKey) {
    ByteSink console(platform::standardOutput(), gConsoleBuffer, sizeof gConsoleBuffer);
    // Zero-filled memory holds zero-filled tables: the table types are plain
    // arrays of doubles and counts, whose objects the memory provides.
    auto* tables = static_cast<RunTables*>(platform::tableMemory(sizeof(RunTables)));
    if (tables == nullptr) [[unlikely]] {
        say(console, "\n Not enough memory for the tables. \n");
        console.flush();
        return endFailed(console, waitKey);
    }
    ByteSource answers(platform::standardInput(), gAnswerBuffer, sizeof gAnswerBuffer);

    DialogueResult dialogue = askSettings(answers, console);
    if (!dialogue.filesOpen) [[unlikely]] return endFailed(console, waitKey);
    RunSettings& settings = dialogue.settings;
    ByteSource input(settings.input, tables->inputBuffer, sizeof tables->inputBuffer);
    ByteSink output(settings.output, tables->outputBuffer, sizeof tables->outputBuffer);

    say(console, "\n Reference 0 ");
    console.flush();
    skipHeaderLines(input, settings.headerLines);
    if (input.failed()) [[unlikely]] return failedToRead(settings, console, waitKey);
    say(console, "\n Reference 1 ");
    console.flush();
    const ReadOutcome outcome = readSpectrum(input, settings.amplitudeFormat, tables->spectrum);
    writeReadingWarnings(outcome, console);
    if (outcome.end == ReadEnd::ReadFailed) [[unlikely]] return failedToRead(settings, console, waitKey);
    say(console, "\n Reference 2 ");
    say(console, "\n Reference 3 ");
    console.flush();
    buildBandGrid(settings.resolution, tables->bands);
    say(console, "\n Reference 4 ");
    say(console, "\n Reference 5 ");
    say(console, " j=");
    sayNumber(console, tables->spectrum.count);
    say(console, "  imax=");
    sayNumber(console, tables->bands.lastBand);
    say(console, "\n");
    console.flush();
    sumBandEnergy(tables->spectrum, tables->bands);
    say(console, "\n Reference 6 ");
    console.flush();
    // The records reach the console as the file's sink passes them on, after
    // the marker above; everything computed is shown, even when the file
    // turns out not to hold it.
    output.echoTo(platform::standardOutput());
    writeBandReport(tables->spectrum, tables->bands, output);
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

}  // namespace corvalen
