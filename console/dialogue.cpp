// Asks the five questions and opens the input and output files.
#include "console/dialogue.h"

#include "console/transcript.h"
#include "numtext/number_scan.h"

namespace corvalen {
namespace {

class SystemFiles final : public FileSystem {
public:
    platform::File openForReading(const std::string& name) override { return platform::openForReading(name); }
    bool isSameFile(const platform::File& open, const std::string& name) override {
        return platform::isSameFile(open, name);
    }
    platform::File openForWriting(const std::string& name) override { return platform::openForWriting(name); }
};

// A file name is one word. The system ends a name at a NUL byte, so the name
// is what stands before the first one: the word's rest would otherwise be
// echoed and printed as part of a name that no file has.
void scanFileName(ByteSource& answers, std::string& name) {
    scanWord(answers, name);
    const std::size_t nul = name.find('\0');
    if (nul != std::string::npos) name.resize(nul);
}

// A file that does not open, or an output that would empty the input: the
// message, and no file left open.
void fail(DialogueResult& result, RunEnd end, const std::string& name, ByteSink& console) {
    sayDialogueFailure(console, end, name);
    console.flush();
    result.settings.input.close();
    result.end = end;
}

}  // namespace

FileSystem& systemFiles() {
    static SystemFiles files;
    return files;
}

DialogueResult askSettings(ByteSource& answers, ByteSink& console, FileSystem& files) {
    DialogueResult result{RunEnd::Done, {}};
    RunSettings& settings = result.settings;

    sayBanner(console);
    sayInputQuestion(console);
    console.flush();
    scanFileName(answers, settings.inputName);
    settings.input = files.openForReading(settings.inputName);
    if (!settings.input.isOpen()) {
        fail(result, RunEnd::InputNotOpened, settings.inputName, console);
        return result;
    }
    sayInputOpened(console, settings.inputName);

    sayHeaderQuestion(console);
    console.flush();
    const ScannedInteger headerLines = scanInteger(answers);
    if (headerLines.reason == ScanReason::Ok) settings.headerLines = headerLines.value;

    sayFormatQuestion(console);
    console.flush();
    const ScannedInteger format = scanInteger(answers);
    settings.amplitudeFormat = format.reason == ScanReason::Ok && format.value == 1
                                   ? AmplitudeFormat::Peak
                                   : AmplitudeFormat::Rms;

    sayResolutionQuestion(console);
    console.flush();
    ScannedNumber resolution;
    scanNumber(answers, resolution);
    if (resolution.reason == ScanReason::Ok) settings.resolution = toDouble(resolution);

    sayOutputQuestion(console);
    console.flush();
    scanFileName(answers, settings.outputName);
    sayOutputName(console, settings.outputName);

    // Checked before the output is opened, since opening truncates.
    if (files.isSameFile(settings.input, settings.outputName)) {
        fail(result, RunEnd::OutputIsInput, settings.outputName, console);
        return result;
    }
    settings.output = files.openForWriting(settings.outputName);
    if (!settings.output.isOpen()) {
        fail(result, RunEnd::OutputNotOpened, settings.outputName, console);
        return result;
    }
    sayOutputOpened(console, settings.outputName);
    console.flush();
    return result;
}

}  // namespace corvalen
