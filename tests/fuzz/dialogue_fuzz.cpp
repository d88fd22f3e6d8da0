// Fuzzes the dialogue on arbitrary standard input, with a fake file system, against a plain retelling of its rules.
//
// Input layout: the low three bits of the first byte say whether the input
// file opens (1), whether the output file opens (2) and whether the output
// name names the input file (4); the rest is standard input. Seeds start
// with a digit, so that '3' means both files open.
//
// A stand-in file system answers every name with /dev/null, so random names
// never reach the real file system, and records what it was asked. After
// each input the process must hold exactly the descriptors it held before:
// an open file left behind on a failure path shows up at once. The expected
// answers come from the reference scanners of tests/support, and the whole
// console text is compared, so the order and wording of every question and
// message are checked along with the settings and what is left unread.
// Built with clang's libFuzzer: cmake -DCORVALEN_FUZZ=ON with clang++.
#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/dialogue.h"
#include "fuzz/fuzz_check.h"
#include "support/dialogue_texts.h"
#include "support/memory_file.h"
#include "support/reference_scan.h"

namespace {

using namespace corvalen;
using fuzz::fail;

class StandInFiles final : public FileSystem {
public:
    explicit StandInFiles(unsigned behaviour) : behaviour_(behaviour) {}

    platform::File openForReading(const std::string&) override {
        ++inputOpens;
        return (behaviour_ & 1u) != 0 ? platform::openForReading("/dev/null") : platform::File();
    }
    bool isSameFile(const platform::File& open, const std::string&) override {
        ++sameFileChecks;
        if (!open.isOpen()) fail("same-file check on a file that is not open");
        return (behaviour_ & 4u) != 0;
    }
    platform::File openForWriting(const std::string&) override {
        ++outputOpens;
        return (behaviour_ & 2u) != 0 ? platform::openForWriting("/dev/null") : platform::File();
    }

    int inputOpens = 0;
    int outputOpens = 0;
    int sameFileChecks = 0;

private:
    unsigned behaviour_;
};

int openDescriptors() {
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) fail("cannot list /proc/self/fd");
    int count = 0;
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
    return count;
}

// A file name is the word up to its first NUL byte, as the system reads names.
std::string beforeNul(const std::string& word) { return word.substr(0, word.find('\0')); }

// What the dialogue must do with these answers and this fake.
struct Expected {
    bool filesOpen = false;
    RunSettings settings;
    std::string console;
    std::size_t consumed = 0;
    int outputOpens = 0;
    int sameFileChecks = 0;
};

Expected expectedDialogue(std::string_view answers, unsigned behaviour) {
    Expected e;
    RunSettings& s = e.settings;
    const reference::Word input = reference::scanWord(answers, 0);
    s.inputName = beforeNul(input.word);
    e.consumed = input.end;
    if ((behaviour & 1u) == 0) {
        e.console = testing::dialogueBanner() + " Failed to open file: " + s.inputName + " \n";
        return e;
    }
    const reference::Integer header = reference::scanInteger(answers, input.end);
    s.headerLines = header.reason == ScanReason::Ok ? header.value : 0;
    const reference::Integer format = reference::scanInteger(answers, header.end);
    s.amplitudeFormat = format.reason == ScanReason::Ok && format.value == 1 ? AmplitudeFormat::Peak
                                                                              : AmplitudeFormat::Rms;
    const reference::Number resolution = reference::scanNumber(answers, format.end);
    s.resolution = resolution.reason == ScanReason::Ok ? resolution.value : 0.0;
    const reference::Word output = reference::scanWord(answers, resolution.end);
    s.outputName = beforeNul(output.word);
    e.consumed = output.end;

    e.console = testing::dialogueBeforeOutputOpen(s.inputName, s.outputName);
    e.sameFileChecks = 1;
    if ((behaviour & 4u) != 0) {
        e.console += " Output file is the input file: " + s.outputName + " \n";
        return e;
    }
    e.outputOpens = 1;
    if ((behaviour & 2u) == 0) {
        e.console += " Failed to open file: " + s.outputName + " \n";
        return e;
    }
    e.console += " File: " + s.outputName + " opened. \n";
    e.filesOpen = true;
    return e;
}

std::string leftUnread(ByteSource& in) {
    std::string rest;
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        rest += static_cast<char>(c);
        in.advance();
    }
    return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned behaviour = data[0] & 7u;
    const std::string_view answers(reinterpret_cast<const char*>(data + 1), size - 1);
    const int descriptorsBefore = openDescriptors();

    StandInFiles files(behaviour);
    testing::MemoryFile consoleFile;
    static char consoleBuffer[1 << 12];
    ByteSink console(consoleFile, consoleBuffer, sizeof consoleBuffer);
    testing::MemoryInput in(answers);
    const Expected want = expectedDialogue(answers, behaviour);
    {
        const DialogueResult got = askSettings(in.source(), console, files);
        console.flush();

        if (consoleFile.contents() != want.console) fail("console text", consoleFile.contents());
        if (got.filesOpen() != want.filesOpen) fail("files open");
        const RunSettings& g = got.settings;
        const RunSettings& w = want.settings;
        if (g.inputName != w.inputName) fail("input name", g.inputName);
        if (files.inputOpens != 1) fail("input opened other than once");
        if (files.outputOpens != want.outputOpens) fail("output opens");
        if (files.sameFileChecks != want.sameFileChecks) fail("same-file checks");
        // Either both files are open and handed over, or none is left open.
        if (g.input.isOpen() != want.filesOpen || g.output.isOpen() != want.filesOpen) fail("file left open");
        if (leftUnread(in.source()) != answers.substr(want.consumed)) fail("what stays unread");
        if ((behaviour & 1u) != 0) {
            if (g.headerLines != w.headerLines) fail("header line count");
            if (g.amplitudeFormat != w.amplitudeFormat) fail("amplitude format");
            if (std::memcmp(&g.resolution, &w.resolution, sizeof g.resolution) != 0) fail("resolution");
            if (g.outputName != w.outputName) fail("output name", g.outputName);
        }
    }
    if (openDescriptors() != descriptorsBefore) fail("a descriptor outlived the settings that held it");
    return 0;
}
