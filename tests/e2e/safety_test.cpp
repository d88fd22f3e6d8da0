// Runs the real program on inputs that could destroy or silently lose data: the same file twice, unwritable output, text the reader stops at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/run_program.h"

namespace corvalen::testing {
namespace {

const std::string kInputBytes = "header\n100 1\n200 2\n";
const std::string kClosing = closingText();

TEST(Safety, AnOutputNameThatNamesTheInputIsRefused) {
    struct Case {
        const char* name;
        const char* outputName;
    } cases[] = {
        {"same name", "in.txt"},
        {"relative path", "./in.txt"},
        {"through a folder", "sub/../in.txt"},
        {"symbolic link", "link.txt"},
        {"hard link", "hard.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in.txt", kInputBytes);
        mkdir(dir.file("sub").c_str(), 0755);
        ASSERT_EQ(symlink("in.txt", dir.file("link.txt").c_str()), 0);
        ASSERT_EQ(link(dir.file("in.txt").c_str(), dir.file("hard.txt").c_str()), 0);
        const ProgramRun run =
            runProgram(dir.path(), std::string("in.txt 1 2 100 ") + c.outputName + "\n");
        EXPECT_EQ(run.console, dialogueBeforeOutputOpen("in.txt", c.outputName) +
                                   " Output file is the input file: " + c.outputName + " \n")
            << c.name;
        EXPECT_EQ(run.exitStatus, 1) << c.name;
        EXPECT_EQ(dir.read("in.txt"), kInputBytes) << c.name;
    }
}

TEST(Safety, ALostOutputIsReportedNotCalledComplete) {
    TempDir dir;
    dir.write("in.txt", kInputBytes);
    const ProgramRun run = runProgram(dir.path(), "in.txt 1 2 100 /dev/full\n");
    const std::string records = "\n \t     100.00 \t  1.0000e+000\n \t     200.00 \t  2.0000e+000";
    EXPECT_EQ(run.console, openedDialogue("in.txt", "/dev/full") + progressMarkers(2, 121) + records +
                               "\n\n Failed to write file: /dev/full \n");
    EXPECT_EQ(run.exitStatus, 1);
}

// What the reader tells about a file is tested from memory; here only that
// the warnings stand between markers 1 and 2 and the run still completes.
TEST(Safety, ReadingWarningsStandBetweenTheMarkersAndTheRunCompletes) {
    TempDir dir;
    dir.write("in.txt", "h\n300 1\n200 1\nEND\n");
    const ProgramRun run = runProgram(dir.path(), "in.txt 1 2 100 out.txt\n");
    // The last point, at 200 Hz, ends the report: the band at 300 Hz is left out, as the warning says.
    const std::string records = "\n \t     200.00 \t  1.0000e+000";
    const std::string markers = progressMarkers(2, 121);
    const std::string warnings =
        "\n Warning: frequencies fall at line 3; some bands may be left out. "
        "\n Warning: line 4 holds text that is not a number; the rest of the file is not read. ";
    EXPECT_EQ(run.console, openedDialogue("in.txt", "out.txt") + "\n Reference 0 \n Reference 1 " + warnings +
                               markers.substr(markers.find("\n Reference 2 ")) + records + kClosing);
    EXPECT_EQ(dir.read("out.txt"), records);
    EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
}  // namespace corvalen::testing
