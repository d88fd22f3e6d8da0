// Tests the console text of a conversion whose answers came from a form, as the page shows it: the program's own text for the same answers, with the records where the console echoes them.
//
// The end-to-end tests hold the live console to the texts of
// support/dialogue_texts.h; here a transcribed run is held to the same
// texts, on each way a run can end, so that the two cannot drift apart.
#include "console/transcript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/dialogue_texts.h"
#include "support/memory_file.h"

namespace corvalen {
namespace {

struct Transcribed {
    TranscribedRun run;
    std::string console;  // with the output's bytes at recordsAt, as the page puts them
    std::string output;
};

Transcribed transcribe(testing::MemoryFile& input, testing::MemoryFile& output, const Request& request,
                       ConversionMemory& memory) {
    testing::MemoryFile console;
    char buffer[512];
    ByteSink consoleSink(console, buffer, sizeof buffer);
    Transcribed result{convertTranscribed(request, input, output, memory, consoleSink, "in file.txt", "out.txt"), {},
                       output.contents()};
    result.console = console.contents();
    if (result.run.recordsAt > 0) result.console.insert(result.run.recordsAt, output.contents());
    return result;
}

constexpr const char* kRecords = "\n \t      10.00 \t  1.0000e+000\n \t      20.00 \t  2.0000e+000";

TEST(Transcript, IsTheProgramsConsoleTextOnEveryWayARunEnds) {
    auto memory = std::make_unique<ConversionMemory>();
    const std::string dialogue = testing::openedDialogue("in file.txt", "out.txt");
    const std::string failedRead = "\n\n Failed to read file: in file.txt \n";
    const Request tenHertz{Reading{}, 1, AmplitudeFormat::Rms, 10.0};
    constexpr std::size_t kNever = SIZE_MAX;
    struct Case {
        const char* name;
        std::string file;
        Request request;
        std::size_t readLimit, readFailsAt, writeLimit;
        RunEnd end;
        std::string console;
    } cases[] = {
        {"done", "Hz EU\n10 1\n20 2\n", tenHertz, kNever, kNever, kNever, RunEnd::Done,
         dialogue + testing::progressMarkers(2, 1201) + kRecords + testing::closingText()},
        {"no point", "Hz EU\n", tenHertz, kNever, kNever, kNever, RunEnd::Done,
         dialogue + testing::progressMarkers(0, 1201) + testing::closingText()},
        {"a warning between markers 1 and 2", "Hz EU\n10 1\n20 2\nend\n", tenHertz, kNever, kNever, kNever,
         RunEnd::Done,
         dialogue + "\n Reference 0 \n Reference 1 " +
             "\n Warning: line 4 holds text that is not a number; the rest of the file is not read. " +
             "\n Reference 2 \n Reference 3 \n Reference 4 \n Reference 5  j=2  imax=1201\n\n Reference 6 " +
             kRecords + testing::closingText()},
        {"an export read plainly", "Hz;EU\n10;1\n20;2\n", Request{Reading{ReadAs::Recognised}, 1, AmplitudeFormat::Rms, 10.0},
         kNever, kNever, kNever, RunEnd::Done,
         dialogue + testing::progressMarkers(2, 1201) + kRecords + testing::closingText()},
        // The two failed reads leave the same report; the markers tell them apart.
        {"a read that fails in the header", "Hz EU\n10 1\n", tenHertz, kNever, 0, kNever, RunEnd::ReadFailed,
         dialogue + "\n Reference 0 " + failedRead},
        {"a read that fails among the pairs", "Hz EU\n10 1\n", tenHertz, 6, 6, kNever, RunEnd::ReadFailed,
         dialogue + "\n Reference 0 \n Reference 1 " + failedRead},
        // The console would echo every record; the page's are those its output took.
        {"a write that fails", "Hz EU\n10 1\n20 2\n", tenHertz, kNever, kNever, 10, RunEnd::WriteFailed,
         dialogue + testing::progressMarkers(2, 1201) + std::string(kRecords).substr(0, 10) +
             "\n\n Failed to write file: out.txt \n"},
    };
    for (const Case& c : cases) {
        testing::MemoryFile input(c.file);
        input.limitReadsTo(c.readLimit);
        input.failReadsAt(c.readFailsAt);
        testing::MemoryFile output;
        output.failWritesBeyond(c.writeLimit);
        const Transcribed result = transcribe(input, output, c.request, *memory);
        EXPECT_EQ(result.run.report.end, c.end) << c.name;
        EXPECT_EQ(result.console, c.console) << c.name;
    }
}

// The page keeps one ConversionMemory for every conversion: a run must give
// what it gives in fresh memory, whatever ran in that memory before it.
TEST(Transcript, OneMemoryServesRunAfterRunAsFreshMemoryDoes) {
    std::string many;
    for (int i = 1; i <= 3000; ++i) many += std::to_string(i * 2) + " " + std::to_string(i % 7) + "\n";
    many += "5 3\n7";  // a fall, then a lone frequency: its amplitude is 0
    const struct {
        std::string file;
        Request request;
    } runs[] = {
        {many, Request{Reading{}, 0, AmplitudeFormat::Peak, 0.05}},
        {"Hz EU\n10 1\n20 2\n25 0.5\n", Request{Reading{}, 1, AmplitudeFormat::Rms, 10.0}},
        {"Hz;EU\n1;2\n3;4\n", Request{Reading{ReadAs::Recognised}, 1, AmplitudeFormat::Rms, 1.0}},
        {"12 1\n", Request{Reading{}, 0, AmplitudeFormat::Rms, 100.0}},
        {many, Request{Reading{}, 0, AmplitudeFormat::Peak, 0.05}},
    };
    auto kept = std::make_unique<ConversionMemory>();
    for (const auto& run : runs) {
        testing::MemoryFile input(run.file), output;
        const Transcribed again = transcribe(input, output, run.request, *kept);
        auto fresh = std::make_unique<ConversionMemory>();
        testing::MemoryFile freshInput(run.file), freshOutput;
        const Transcribed first = transcribe(freshInput, freshOutput, run.request, *fresh);
        EXPECT_EQ(again.console, first.console) << run.file.substr(0, 20);
        EXPECT_EQ(again.output, first.output) << run.file.substr(0, 20);
        EXPECT_EQ(again.run.report.points, first.run.report.points);
        EXPECT_EQ(again.run.report.account.energy(), first.run.report.account.energy());
        for (int c = 0; c < kPointClasses; ++c) {
            EXPECT_EQ(again.run.report.account.classes[c].points, first.run.report.account.classes[c].points) << c;
        }
    }
}

TEST(Transcript, TheRecordsStandWhereTheConsoleEchoesThem) {
    auto memory = std::make_unique<ConversionMemory>();
    testing::MemoryFile input("10 1\n20 2\n");
    testing::MemoryFile output;
    const Transcribed result = transcribe(input, output, Request{Reading{}, 0, AmplitudeFormat::Rms, 10.0}, *memory);
    const std::string before = testing::openedDialogue("in file.txt", "out.txt") + testing::progressMarkers(2, 1201);
    EXPECT_EQ(result.run.recordsAt, before.size());
    EXPECT_EQ(result.output, kRecords);
}

}  // namespace
}  // namespace corvalen
