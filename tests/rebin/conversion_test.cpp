// Tests the conversion's order of stages and its ways out: a failed read writes nothing, a failed write is told.
#include "rebin/conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/memory_file.h"

namespace corvalen {
namespace {

std::int64_t fallingLine(const RunOutcome& outcome) {
    const RunWarning* fall = outcome.find(WarningKind::FrequenciesFall);
    return fall != nullptr ? fall->line : 0;
}

// Writes down each stage as it is told, with what it is shown.
class StageLog final : public ConversionStages {
public:
    void headerNext() override { log += "header "; }
    void pairsNext() override { log += "pairs "; }
    void pairsRead(const RunOutcome& outcome) override {
        log += "read(fall " + std::to_string(fallingLine(outcome)) + ") ";
    }
    void gridNext() override { log += "grid "; }
    void summationNext(const InputSpectrum& spectrum, const BandTable& bands) override {
        log += "sum(" + std::to_string(spectrum.count) + " " + std::to_string(bands.lastBand) + ") ";
    }
    void reportNext(ByteSink&) override { log += "report "; }
    std::string log;
};

struct Converted {
    RunOutcome outcome;
    std::string log;
    std::string output;
};

const std::string kInput = "f a\n100 3\n120 4\n40 1\n310 2\n";

Converted convert(testing::MemoryFile& input, testing::MemoryFile& output) {
    auto spectrum = std::make_unique<InputSpectrum>();
    auto bands = std::make_unique<BandTable>();
    char inBuffer[16], outBuffer[16];
    ByteSource source(input, inBuffer, sizeof inBuffer);
    ByteSink sink(output, outBuffer, sizeof outBuffer);
    StageLog stages;
    const RunOutcome outcome = convertSpectrum(source, sink, {1, AmplitudeFormat::Rms, 100.0}, *spectrum,
                                                      *bands, stages);
    return {outcome, stages.log, output.contents()};
}

TEST(Conversion, RunsTheStagesInOrderAndWritesEveryRecord) {
    testing::MemoryFile input(kInput), output;
    const Converted run = convert(input, output);
    EXPECT_EQ(run.log, "header pairs read(fall 4) grid sum(4 121) report ");
    EXPECT_EQ(run.outcome.end, RunEnd::Done);
    EXPECT_EQ(fallingLine(run.outcome), 4);
    EXPECT_EQ(run.outcome.records, 2);
    EXPECT_EQ(run.output, "\n \t     100.00 \t  5.0000e+000\n \t     300.00 \t  2.0000e+000");
}

TEST(Conversion, AFailedReadEndsItBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::size_t failsAt;
        const char* log;
    };
    for (const Case& c : {Case{"in the header", 2, "header "},
                          Case{"among the pairs", 8, "header pairs read(fall 0) "}}) {
        testing::MemoryFile input(kInput), output;
        input.failReadsAt(c.failsAt);
        const Converted run = convert(input, output);
        EXPECT_EQ(run.outcome.end, RunEnd::ReadFailed) << c.name;
        EXPECT_EQ(run.log, c.log) << c.name;
        EXPECT_EQ(run.output, "") << c.name;
        EXPECT_EQ(output.writeCalls(), 0) << c.name;
    }
}

TEST(Conversion, AFailedWriteIsToldAfterTheReport) {
    testing::MemoryFile input(kInput), output;
    output.failWritesBeyond(10);
    const Converted run = convert(input, output);
    EXPECT_EQ(run.outcome.end, RunEnd::WriteFailed);
    EXPECT_EQ(run.outcome.records, 2);
    EXPECT_EQ(run.output.size(), 10u);
}

// Points given as columns (the package's arrays) go through the report's
// own rule and walk, and falling frequencies are warned of as the reader
// does, by their index since arrays have no lines.
TEST(Rebinning, GivesTheReportsBandsAndWarnsOfFallingFrequencies) {
    const double frequency[] = {100, 120, 40, 310};
    const double amplitude[] = {3, 4, 1, 2};
    auto bands = std::make_unique<BandTable>();
    std::string visited;
    const RunOutcome outcome = rebinPoints({frequency, amplitude, 4}, 100.0, *bands, [&](long b) {
        visited += std::to_string(b) + ":" + std::to_string(bands->sum[b]) + " ";
    });
    EXPECT_EQ(visited, "1:5.000000 3:2.000000 ");
    EXPECT_EQ(outcome.end, RunEnd::Done);
    EXPECT_EQ(outcome.points, 4);
    EXPECT_EQ(outcome.records, 2);
    EXPECT_EQ(outcome.lastBand, 121);
    ASSERT_EQ(outcome.warningCount, 1);
    EXPECT_EQ(outcome.warnings[0].kind, WarningKind::FrequenciesFall);
    EXPECT_EQ(outcome.warnings[0].line, 0);
    EXPECT_EQ(outcome.warnings[0].point, 2);
    char sentence[kMaxWarningSentence];
    EXPECT_EQ(std::string(sentence, warningSentence(outcome.warnings[0], sentence)),
              "frequencies fall at index 2; some bands may be left out.");

    const double rising[] = {100, 120, 310};
    EXPECT_EQ(rebinPoints({rising, amplitude, 3}, 100.0, *bands, [](long) {}).warningCount, 0);
    // Equal frequencies do not fall.
    const double equal[] = {100, 100, 100};
    EXPECT_EQ(rebinPoints({equal, amplitude, 3}, 100.0, *bands, [](long) {}).warningCount, 0);
}

}  // namespace
}  // namespace corvalen
