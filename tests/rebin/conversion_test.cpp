// Tests the conversion's order of stages and its ways out: a failed read writes nothing, a failed write is told.
#include "rebin/conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/memory_file.h"

namespace corvalen {
namespace {

std::int64_t fallingLine(const RunReport& outcome) {
    const RunWarning* fall = outcome.find(WarningKind::FrequenciesFall);
    return fall != nullptr ? fall->line : 0;
}

// Writes down each stage as it is told, with what it is shown.
class StageLog final : public ConversionStages {
public:
    void headerNext() override { log += "header "; }
    void pairsNext() override { log += "pairs "; }
    void pairsRead(const RunReport& outcome) override {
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
    RunReport outcome;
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
    const RunReport outcome = convertSpectrum(source, sink, {Reading{}, 1, AmplitudeFormat::Rms, 100.0}, 1,
                                              *spectrum, *bands, stages);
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
    const RunReport outcome = rebinPoints({frequency, amplitude, 4}, 100.0, *bands, [&](long b) {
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

// A request reads an export's column by its name or its position, refuses
// one that is no magnitude column before reading anything, and, reading as
// the program reads, tells a file of more than two columns.
TEST(Conversion, ARequestPicksTheColumnOfAnExport) {
    const std::string frame = ",Frequency,Ch1,Ch2\n0,100,3,30\n1,200,4,40\n2,300,5,50\n";
    // A stated layout skips the header lines given; a recognised one those above its data.
    const auto run = [&](ReadAs as, std::string_view column) {
        testing::MemoryFile input(frame), output;
        auto memory = std::make_unique<ConversionMemory>();
        const Request request{Reading{as, ColumnSeparator::Comma, DecimalMark::Point, column},
                              as == ReadAs::Stated ? 1 : kHeaderLinesAboveData, AmplitudeFormat::Rms, 100.0};
        QuietStages quiet;
        const RunReport report = convertRequest(request, input, output, *memory, quiet);
        return std::pair(report, output.contents());
    };
    struct Case {
        const char* name;
        ReadAs as;
        std::string_view column;
        RunEnd end;
        ColumnPickReason pick;
        std::string firstRecord;
    } cases[] = {
        {"the first channel",     ReadAs::Recognised, "",          RunEnd::Done, ColumnPickReason::Picked,
         "\n \t     100.00 \t  3.0000e+000"},
        {"by name",               ReadAs::Recognised, "Ch2",       RunEnd::Done, ColumnPickReason::Picked,
         "\n \t     100.00 \t  3.0000e+001"},
        {"by name in any case",   ReadAs::Stated,     "ch2",       RunEnd::Done, ColumnPickReason::Picked,
         "\n \t     100.00 \t  3.0000e+001"},
        {"by position",           ReadAs::Recognised, "3",         RunEnd::Done, ColumnPickReason::Picked,
         "\n \t     100.00 \t  3.0000e+001"},
        {"no such name",          ReadAs::Recognised, "Ch9",       RunEnd::ColumnNotPicked, ColumnPickReason::NoSuchName, ""},
        {"the frequency",         ReadAs::Recognised, "Frequency", RunEnd::ColumnNotPicked,
         ColumnPickReason::FrequencyColumn, ""},
        {"beyond the last",       ReadAs::Recognised, "4",         RunEnd::ColumnNotPicked, ColumnPickReason::OutOfRange, ""},
    };
    for (const Case& c : cases) {
        const auto [report, output] = run(c.as, c.column);
        EXPECT_EQ(report.end, c.end) << c.name;
        EXPECT_EQ(report.columnPick.reason, c.pick) << c.name;
        EXPECT_EQ(output.substr(0, c.firstRecord.size()), c.firstRecord) << c.name;
        EXPECT_EQ(pickWords(report.columnPick.reason).empty(), c.pick == ColumnPickReason::Picked) << c.name;
        if (c.end == RunEnd::Done) {
            EXPECT_EQ(report.points, 3) << c.name;
            EXPECT_EQ(report.headerLines, 1) << c.name;
            // The first channel read by default leaves the other unread, which is told.
            EXPECT_EQ(report.found(Shortfall::OtherColumnsUnread), c.column.empty()) << c.name;
        }
    }
    // Read as the program reads, four columns between blanks are paired
    // across, and that is told.
    testing::MemoryFile input("f a b c\n1 2 3 4\n5 6 7 8\n9 10 11 12\n"), output;
    auto memory = std::make_unique<ConversionMemory>();
    QuietStages quiet;
    const RunReport program =
        convertRequest(Request{Reading{}, 1, AmplitudeFormat::Rms, 100.0}, input, output, *memory, quiet);
    EXPECT_EQ(program.points, 6);
    EXPECT_EQ(program.pairedAcross.columns, 4);
    EXPECT_EQ(program.pairedAcross.dataLine, 2);
    EXPECT_TRUE(program.found(Shortfall::ColumnsPairedAcross));
}

// Why a result is empty or short, judged from the counts and the account
// alone, in the order a front end tells it; and the values its words quote.
TEST(Verdict, NamesWhyAResultIsEmptyOrShort) {
    using S = Shortfall;
    struct Case {
        const char* name;
        std::vector<double> frequencies;
        double df;
        std::vector<Shortfall> verdict;
    } cases[] = {
        {"all in bands",               {100, 200, 300},               100,  {}},
        {"no point",                   {},                            100,  {S::NoPointRead}},
        {"all above the stop",         {20000, 30000},                100,  {S::NoBandReported, S::EnergyAfterStop}},
        {"half above the stop",        {9000, 11000, 12000},          100,  {S::EnergyAfterStop}},
        {"below half a resolution",    {0, 100, 400, 600},           1000,  {S::EnergyBelowFirstBand}},
        {"all below the first band",   {0, 100, 400},                1000,  {S::NoBandReported, S::EnergyBelowFirstBand}},
        {"a fall before the last",     {100, 500, 900, 250},          100,  {S::EnergyPastReportEnd}},
        {"the grid ends early",        {100, 3000, 9000},            0.01,  {S::GridEndsEarly}},
        {"no width",                   {100, 200},                      0,  {S::NoBandReported, S::NoBandWidth}},
        {"every way at once",          {0, 1999, 3000, 500, 10001},  0.01,
         {S::GridEndsEarly, S::EnergyAfterStop, S::EnergyBelowFirstBand}},
    };
    for (const Case& c : cases) {
        const std::vector<double> amplitudes(c.frequencies.size(), 1.0);
        auto bands = std::make_unique<BandTable>();
        const RunReport report = rebinPoints({c.frequencies.data(), amplitudes.data(), static_cast<long>(c.frequencies.size())},
                                             c.df, *bands, [](long) {});
        const auto told = report.shortfalls();
        EXPECT_EQ(std::vector<Shortfall>(told.begin(), told.end()), c.verdict) << c.name;
    }
    // Nothing above the floor is its own reason, once no band is written.
    const double f[] = {100, 200};
    const double zero[] = {0, 1e-30};
    auto bands = std::make_unique<BandTable>();
    const RunReport silent = rebinPoints({f, zero, 2}, 100.0, *bands, [](long) {});
    const auto told = silent.shortfalls();
    EXPECT_EQ(std::vector<Shortfall>(told.begin(), told.end()),
              (std::vector<Shortfall>{S::NoBandReported, S::NoEnergyAboveFloor}));
}

TEST(Verdict, TheReportQuotesTheGridAndWhereTheSummationStopped) {
    const double f[] = {0, 2.5, 100, 12000, 50};
    const double a[] = {1, 1, 1, 1, 1};
    auto bands = std::make_unique<BandTable>();
    const RunReport report = rebinPoints({f, a, 5}, 10.0, *bands, [](long) {});
    EXPECT_EQ(report.firstBandStartHz, 5.0);
    EXPECT_EQ(report.gridEndHz, bands->upperEdge[bands->lastBand]);
    EXPECT_EQ(report.lastPointHz, 50.0);
    EXPECT_EQ(report.stopPoint, 3);
    EXPECT_EQ(report.stopPointHz, 12000.0);
    EXPECT_EQ(report.lowestBelowFirstBandHz, 2.5);  // 0 Hz is in no band at any resolution
    // 0.05 Hz ends its 199,999 bands at 9,999.975 Hz; 0.06 Hz reaches past 10,000 Hz.
    EXPECT_EQ(report.reachingResolutionHz, 0.06);
    EXPECT_EQ(finestResolutionReaching(kTopSummedFrequencyHz), 0.06);
    EXPECT_EQ(finestResolutionReaching(1000.0), 0.01);
}

}  // namespace
}  // namespace corvalen
