// Runs the real program where the system fails it: no memory, unreadable input, a file-size limit, names with a NUL, and the text after the last point that fits.
//
// Each failure must be told with its text and exit status 1, nothing that was
// computed may go unshown, and the files left behind must be what the
// console says they are.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/spectrum_text.h"

// The address sanitizer reserves terabytes of shadow memory at start, which
// no address-space limit that tests the program's own memory leaves room for.
#if defined(__SANITIZE_ADDRESS__)
#define CORVALEN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVALEN_ADDRESS_SANITIZER 1
#endif
#endif

namespace corvalen::testing {
namespace {

const std::string kClosing = closingText();

// The tables are got once, before the first question. Where the system cannot
// give them, the run ends there with its reason and status 1: not with a
// crash, and not with a run that looks complete.
TEST(Failures, NoMemoryForTheTablesIsToldAndFails) {
#ifdef CORVALEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit leaves the address sanitizer no room to start";
#endif
    const long long whole = addressSpaceAtFirstQuestion();
    if (whole < 0) GTEST_SKIP() << "the system does not tell a process's address space";
    // The tables take about 14 MiB of that: ten, in whole 2 MiB pages, and one
    // more page to align them. 6 MiB less leaves the program room to start
    // and the tables none.
    const long long limit = whole - (6LL << 20);
    TempDir dir;
    dir.write("in.txt", "100 1\n");
    const ProgramRun run = runProgram(dir.path(), "in.txt 0 2 100 out.txt\n", {.addressSpace = limit});
    EXPECT_EQ(run.console, "\n Not enough memory for the tables. \n") << "limit " << limit << " bytes";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_FALSE(dir.exists("out.txt"));
}

TEST(Failures, AnInputThatCannotBeReadIsToldWhereTheReadFails) {
    // This file opens, and its first read fails: the program's own memory at address 0.
    const std::string unreadable = "/proc/self/mem";
    struct Case {
        const char* name;
        const char* headerLines;
        std::string shownBeforeFailure;
    } cases[] = {
        {"while skipping the header", "1", "\n Reference 0 "},
        {"while reading points",      "0", "\n Reference 0 \n Reference 1 "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ProgramRun run =
            runProgram(dir.path(), unreadable + " " + c.headerLines + " 2 100 out.txt\n");
        EXPECT_EQ(run.console, openedDialogue(unreadable, "out.txt") + c.shownBeforeFailure +
                                   "\n\n Failed to read file: " + unreadable + " \n")
            << c.name;
        EXPECT_EQ(run.exitStatus, 1) << c.name;
        EXPECT_TRUE(dir.exists("out.txt")) << c.name;
        EXPECT_EQ(dir.read("out.txt"), "") << c.name;
    }
}

TEST(Failures, AFileSizeLimitIsAFailedWriteAndEveryRecordIsStillShown) {
    std::string records;
    std::string input = "header\n";
    for (int band = 1; band <= 200; ++band) {
        input += std::to_string(band * 10) + " 1\n";
        const std::string centre = std::to_string(band * 10) + ".00";
        records += "\n \t " + std::string(10 - centre.size(), ' ') + centre + " \t  1.0000e+000";
    }
    struct Case {
        const char* name;
        long long limit;  // bytes the output file may hold
    } cases[] = {
        {"no room at all",        0},
        {"room for part of it",   1000},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in.txt", input);
        const ProgramRun run = runProgram(dir.path(), "in.txt 1 2 10 out.txt\n", {.fileSize = c.limit});
        ASSERT_TRUE(run.exited) << c.name << ": the limit killed the program";
        EXPECT_EQ(run.console, openedDialogue("in.txt", "out.txt") + progressMarkers(200, 1201) + records +
                                   "\n\n Failed to write file: out.txt \n")
            << c.name;
        EXPECT_EQ(run.exitStatus, 1) << c.name;
        EXPECT_EQ(dir.read("out.txt"), records.substr(0, static_cast<std::size_t>(c.limit))) << c.name;
    }
}

TEST(Failures, ANameIsWhatStandsBeforeANul) {
    const std::string input = "header\n100 1\n";
    const std::string record = "\n \t     100.00 \t  1.0000e+000";
    struct Case {
        const char* name;
        std::string answers;
        std::string console;
        int exitStatus;
        const char* writtenFile;  // where the record must be; empty when nothing is written
    } cases[] = {
        {"input name", std::string("in.txt\0.bak 1 2 100 out.txt\n", 28),
         openedDialogue("in.txt", "out.txt") + progressMarkers(1, 121) + record + kClosing, 0, "out.txt"},
        {"output name", std::string("in.txt 1 2 100 result\0.txt\n", 27),
         openedDialogue("in.txt", "result") + progressMarkers(1, 121) + record + kClosing, 0, "result"},
        {"output naming the input", std::string("in.txt 1 2 100 in.txt\0copy\n", 27),
         dialogueBeforeOutputOpen("in.txt", "in.txt") + " Output file is the input file: in.txt \n", 1, ""},
        {"nothing before the nul", std::string("\0in.txt 1 2 100 out.txt\n", 24),
         dialogueBanner() + " Failed to open file:  \n", 1, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in.txt", input);
        const ProgramRun run = runProgram(dir.path(), c.answers);
        EXPECT_EQ(run.console, c.console) << c.name;
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name;
        EXPECT_EQ(dir.read("in.txt"), input) << c.name;
        if (*c.writtenFile != '\0') {
            EXPECT_EQ(dir.read(c.writtenFile), record) << c.name;
        }
    }
}

// After the 199,999th point, only another number means points are left out.
TEST(Failures, WhatFollowsTheLastPointThatFits) {
    const std::string points = "h\n" + numberedPairs(199999);
    const std::string notANumber = " holds text that is not a number; the rest of the file is not read. ";
    struct Case {
        const char* name;
        std::string after;
        std::string warnings;
    } cases[] = {
        {"a footer",               "End of data: 199999 lines\n", "\n Warning: line 200001" + notANumber},
        {"a number on a later line", "\n\n200000 1\n",
         "\n Warning: more than 199999 points; the rest of the file is not read. "},
        {"a sign and text",        "-x\n",                        "\n Warning: line 200001" + notANumber},
        {"an end-of-file mark",    "\x1a" "200000 1\n",           ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in.txt", points + c.after);
        const ProgramRun run = runProgram(dir.path(), "in.txt 1 2 1e6 out.txt\n");
        const std::string markers = progressMarkers(199999, 1);
        EXPECT_EQ(run.console, openedDialogue("in.txt", "out.txt") + "\n Reference 0 \n Reference 1 " +
                                   c.warnings + markers.substr(markers.find("\n Reference 2 ")) + kClosing)
            << c.name;
        EXPECT_EQ(run.exitStatus, 0) << c.name;
    }
}

}  // namespace
}  // namespace corvalen::testing
