// Runs the real binary with arguments, which it ignores: whatever is given, the run is the one without them.
//
// The program is driven by its dialogue alone, and scripts that pass some
// argument rely on that; so each case compares the whole console and the
// output file with a run without arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace corvalen::testing {
namespace {

// Answers that would run a whole conversion if the dialogue started.
const std::string kAnswers = "in.txt 1 1 10 out.txt\n";
const std::string kRecord = "\n \t      10.00 \t  3.5355e-001";

TEST(Arguments, AreIgnored) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"foo"},
        {"spectrum.txt", "out.txt"},
        {"--help"},
        {"--version"},
        {"-h"},
        {""},
    };
    const std::string whole = openedDialogue("in.txt", "out.txt") + progressMarkers(1, 1201) + kRecord +
                              closingText();
    for (const std::vector<std::string>& arguments : commandLines) {
        std::string line;
        for (const std::string& argument : arguments) line += "[" + argument + "]";
        TempDir dir;
        dir.write("in.txt", "Hz EU\n12.3 0.5\n");
        const ProgramRun run = runProgram(dir.path(), kAnswers, {}, arguments);
        EXPECT_EQ(run.console, whole) << line;
        EXPECT_EQ(dir.read("out.txt"), kRecord) << line;
        EXPECT_EQ(run.exitStatus, 0) << line;
    }
}

}  // namespace
}  // namespace corvalen::testing
