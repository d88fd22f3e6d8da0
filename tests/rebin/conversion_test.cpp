// Tests the conversion's order of stages and its ways out: a failed read writes nothing, a failed write is told.
#include "rebin/conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/memory_file.h"

namespace corvalen {
namespace {

// Writes down each stage as it is told, with what it is shown.
class StageLog final : public ConversionStages {
public:
    void headerNext() override { log += "header "; }
    void pairsNext() override { log += "pairs "; }
    void pairsRead(const ReadOutcome& outcome) override {
        log += "read(fall " + std::to_string(outcome.fallingLine) + ") ";
    }
    void gridNext() override { log += "grid "; }
    void summationNext(const InputSpectrum& spectrum, const BandTable& bands) override {
        log += "sum(" + std::to_string(spectrum.count) + " " + std::to_string(bands.lastBand) + ") ";
    }
    void reportNext(ByteSink&) override { log += "report "; }
    std::string log;
};

struct Converted {
    ConversionOutcome outcome;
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
    const ConversionOutcome outcome = convertSpectrum(source, sink, {1, AmplitudeFormat::Rms, 100.0}, *spectrum,
                                                      *bands, stages);
    return {outcome, stages.log, output.contents()};
}

TEST(Conversion, RunsTheStagesInOrderAndWritesEveryRecord) {
    testing::MemoryFile input(kInput), output;
    const Converted run = convert(input, output);
    EXPECT_EQ(run.log, "header pairs read(fall 4) grid sum(4 121) report ");
    EXPECT_EQ(run.outcome.end, ConversionEnd::Written);
    EXPECT_EQ(run.outcome.reading.fallingLine, 4);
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
        EXPECT_EQ(run.outcome.end, ConversionEnd::ReadFailed) << c.name;
        EXPECT_EQ(run.log, c.log) << c.name;
        EXPECT_EQ(run.output, "") << c.name;
        EXPECT_EQ(output.writeCalls(), 0) << c.name;
    }
}

TEST(Conversion, AFailedWriteIsToldAfterTheReport) {
    testing::MemoryFile input(kInput), output;
    output.failWritesBeyond(10);
    const Converted run = convert(input, output);
    EXPECT_EQ(run.outcome.end, ConversionEnd::WriteFailed);
    EXPECT_EQ(run.outcome.records, 2);
    EXPECT_EQ(run.output.size(), 10u);
}

}  // namespace
}  // namespace corvalen
