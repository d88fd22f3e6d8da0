// Tests the dialogue's file handling through a stand-in file system: which files it opens, and that no failure leaves one open.
//
// The end-to-end tests see only the console and the files on disk; an open
// file left behind on a failure path, or an output opened after the input
// failed, shows only here.
#include "console/dialogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/dialogue_texts.h"
#include "support/memory_file.h"

namespace corvalen {
namespace {

// Hands out real open files (scratch files of the test's own) for whatever
// names are asked, as the case says, and records every request. Input and
// output are two files: a system may refuse to open for writing a file that
// is open for reading, which is the very thing the dialogue guards against.
class StandInFiles final : public FileSystem {
public:
    StandInFiles(bool inputOpens, bool sameFile, bool outputOpens)
        : inputOpens_(inputOpens), sameFile_(sameFile), outputOpens_(outputOpens) {}
    ~StandInFiles() {
        std::remove(kInputScratch);
        std::remove(kOutputScratch);
    }

    platform::File openForReading(const std::string& name) override {
        calls.push_back("open input " + name);
        if (!inputOpens_) return {};
        platform::openForWriting(kInputScratch).close();
        return platform::openForReading(kInputScratch);
    }
    bool isSameFile(const platform::File& open, const std::string& name) override {
        calls.push_back("same " + name + (open.isOpen() ? " as the open input" : " as a closed file"));
        return sameFile_;
    }
    platform::File openForWriting(const std::string& name) override {
        calls.push_back("open output " + name);
        return outputOpens_ ? platform::openForWriting(kOutputScratch) : platform::File();
    }

    std::vector<std::string> calls;

private:
    static constexpr const char* kInputScratch = "dialogue_test_input.txt";
    static constexpr const char* kOutputScratch = "dialogue_test_output.txt";
    bool inputOpens_, sameFile_, outputOpens_;
};

TEST(Dialogue, OpensTheFilesItNamesAndLeavesNoneOpenOnFailure) {
    const std::string before = testing::dialogueBeforeOutputOpen("in.txt", "out.txt");
    struct Case {
        const char* name;
        bool inputOpens, sameFile, outputOpens;
        bool filesOpen;
        std::vector<std::string> calls;
        std::string console;
    } cases[] = {
        {"input fails", false, false, true, false,
         {"open input in.txt"},
         testing::dialogueBanner() + " Failed to open file: in.txt \n"},
        {"output names the input", true, true, true, false,
         {"open input in.txt", "same out.txt as the open input"},
         before + " Output file is the input file: out.txt \n"},
        {"output fails", true, false, false, false,
         {"open input in.txt", "same out.txt as the open input", "open output out.txt"},
         before + " Failed to open file: out.txt \n"},
        {"both open", true, false, true, true,
         {"open input in.txt", "same out.txt as the open input", "open output out.txt"},
         testing::openedDialogue("in.txt", "out.txt")},
    };
    for (const Case& c : cases) {
        StandInFiles files(c.inputOpens, c.sameFile, c.outputOpens);
        testing::MemoryInput answers("in.txt 2 1 0.5 out.txt\n");
        testing::MemoryFile console;
        char buffer[256];
        ByteSink consoleSink(console, buffer, sizeof buffer);

        const DialogueResult result = askSettings(answers.source(), consoleSink, files);
        consoleSink.flush();

        EXPECT_EQ(result.filesOpen(), c.filesOpen) << c.name;
        EXPECT_EQ(files.calls, c.calls) << c.name;
        EXPECT_EQ(result.settings.input.isOpen(), c.filesOpen) << c.name;
        EXPECT_EQ(result.settings.output.isOpen(), c.filesOpen) << c.name;
        EXPECT_EQ(console.contents(), c.console) << c.name;
        if (c.filesOpen) {
            EXPECT_EQ(result.settings.inputName, "in.txt");
            EXPECT_EQ(result.settings.outputName, "out.txt");
            EXPECT_EQ(result.settings.headerLines, 2);
            EXPECT_EQ(result.settings.amplitudeFormat, AmplitudeFormat::Peak);
            EXPECT_EQ(result.settings.resolution, 0.5);
        }
    }
}

}  // namespace
}  // namespace corvalen
