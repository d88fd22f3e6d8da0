// The program's entry points in the browser page: the run itself, and the reading of its input points for the plot.
//
// The page runs this module once per conversion, with the chosen file in the
// module's in-memory file system and the answers on its standard input, and
// reads back the output file and the console text. Emscripten gives the
// module POSIX files, so the POSIX platform serves it unchanged; only the
// final key wait has no console behind it, and a page that waited would
// never show its result, so the wait ends at once, as it does on a system
// without a terminal.
//
// The plot shows the input points as the run read them, so they come from
// the program's own dialogue and reader, given the same answers again: the
// same header lines are skipped, peak amplitudes become RMS in the same
// arithmetic, and reading stops where the run's did.
#include "console/dialogue.h"
#include "console/platform.h"
#include "console/run_sequence.h"
#include "rebin/spectrum_reader.h"

namespace {

using corvalen::platform::File;

int noConsoleToWaitOn() { return -1; }

// The dialogue's file system for reading the input again: the output, which
// the run has written already, must not be opened and emptied a second time.
class InputOnly final : public corvalen::FileSystem {
public:
    File openForReading(const std::string& name) override { return corvalen::platform::openForReading(name); }
    bool isSameFile(const File&, const std::string&) override { return false; }
    File openForWriting(const std::string&) override { return corvalen::platform::openForWriting("/dev/null"); }
};

// The dialogue's texts were shown by the run; here they go nowhere.
class Discard final : public corvalen::ByteWriter {
public:
    bool writeAll(const char*, std::size_t) override { return true; }
};

corvalen::InputSpectrum* gPoints = nullptr;

}  // namespace

int main() {
    corvalen::platform::prepareProcess();
    return corvalen::runCorvalen(noConsoleToWaitOn);
}

// Reads the answers from standard input once more, and the input file with
// them; returns the number of points read, or -1 when the input does not
// open or there is no memory for the table.
extern "C" long corvalenReadPoints() {
    static char answerBuffer[1 << 12];
    static char consoleBuffer[1 << 12];
    static char inputBuffer[1 << 18];
    if (gPoints == nullptr) {
        gPoints = static_cast<corvalen::InputSpectrum*>(corvalen::platform::runMemory(sizeof(corvalen::InputSpectrum)));
        if (gPoints == nullptr) return -1;
    }
    Discard discard;
    InputOnly files;
    corvalen::ByteSource answers(corvalen::platform::standardInput(), answerBuffer, sizeof answerBuffer);
    corvalen::ByteSink console(discard, consoleBuffer, sizeof consoleBuffer);
    corvalen::DialogueResult dialogue = corvalen::askSettings(answers, console, files);
    if (!dialogue.filesOpen) return -1;
    corvalen::ByteSource input(dialogue.settings.input, inputBuffer, sizeof inputBuffer);
    corvalen::skipHeaderLines(input, dialogue.settings.headerLines);
    corvalen::readSpectrum(input, dialogue.settings.amplitudeFormat, *gPoints);
    return gPoints->count;
}

extern "C" const double* corvalenPointFrequencies() { return gPoints->frequency.data(); }
extern "C" const double* corvalenPointAmplitudes() { return gPoints->amplitude.data(); }
