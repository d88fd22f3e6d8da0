// Runs the real binary with arguments: --help and --version answer and end without a dialogue, anything else still runs the dialogue.
//
// Scripts that started the program with some argument, when every argument
// was ignored, must see exactly the run they saw before; so the ignored cases
// compare the whole console and the output file with a run without
// arguments. The version expected here is passed in by the build from the
// project() line, not written again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace corvalen::testing {
namespace {

// Answers that would run a whole conversion if the dialogue started.
const std::string kAnswers = "in.txt 1 1 10 out.txt\n";
const std::string kRecord = "\n \t      10.00 \t  3.5355e-001";

TEST(Arguments, HelpAndVersionAnswerWithoutTheDialogue) {
    struct Case {
        const char* argument;
        std::string begins;  // what the console starts with
    } cases[] = {
        {"--help", "Usage: corvalen [--help | --version]\n"},
        {"--version", std::string("corvalen ") + CORVALEN_PROJECT_VERSION + "\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in.txt", "Hz EU\n12.3 0.5\n");
        const ProgramRun run = runProgram(dir.path(), kAnswers, kNoFileSizeLimit, {c.argument});
        EXPECT_TRUE(run.exited) << c.argument;
        EXPECT_EQ(run.exitStatus, 0) << c.argument;
        EXPECT_EQ(run.console.rfind(c.begins, 0), 0u) << c.argument << ":\n" << run.console;
        EXPECT_EQ(run.console.find("Please enter the input filename"), std::string::npos) << c.argument;
        EXPECT_EQ(run.console.find("Corvalen - version"), std::string::npos) << c.argument;
        // The answers waiting on standard input were not taken up.
        EXPECT_FALSE(dir.exists("out.txt")) << c.argument;
    }
}

TEST(Arguments, TheVersionIsOneLine) {
    TempDir dir;
    const ProgramRun run = runProgram(dir.path(), "", kNoFileSizeLimit, {"--version"});
    EXPECT_EQ(run.console, std::string("corvalen ") + CORVALEN_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Arguments, AnythingElseStillRunsTheDialogue) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"foo"},
        {"spectrum.txt", "out.txt"},
        {"foo", "--help"},
        {"-h"},
        {"--version=2"},
        {""},
    };
    const std::string whole = openedDialogue("in.txt", "out.txt") + progressMarkers(1, 1201) + kRecord +
                              closingText();
    for (const std::vector<std::string>& arguments : commandLines) {
        std::string line;
        for (const std::string& argument : arguments) line += "[" + argument + "]";
        TempDir dir;
        dir.write("in.txt", "Hz EU\n12.3 0.5\n");
        const ProgramRun run = runProgram(dir.path(), kAnswers, kNoFileSizeLimit, arguments);
        EXPECT_EQ(run.console, whole) << line;
        EXPECT_EQ(dir.read("out.txt"), kRecord) << line;
        EXPECT_EQ(run.exitStatus, 0) << line;
    }
}

}  // namespace
}  // namespace corvalen::testing
