// Tests the band summation and the report's records, floor and stop rule, and the energy balance on a generated spectrum.
#include "rebin/band_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rebin/band_grid.h"
#include "support/memory_file.h"

namespace corvalen {
namespace {

// Holds one run: the spectrum and band table it was made from, the report's tallies, and the text
// written to the file and to the console.
struct Rebinned {
    std::unique_ptr<InputSpectrum> spectrum = std::make_unique<InputSpectrum>();
    std::unique_ptr<BandTable> bands = std::make_unique<BandTable>();
    RunReport report;
    std::string file;
    std::string console;
};

// Fills the spectrum from the points in order, builds the grid, sums, then writes the report
// twice: once through a 64-byte buffer that also echoes to a console, and once through a buffer of
// four records. Both runs must give the same file text, and each console must match it; the
// returned run is the small-buffer one. The points must fit the spectrum, since they are stored at
// `count` with no check.
Rebinned rebin(const std::vector<std::pair<double, double>>& points, double df) {
    Rebinned run;
    for (const auto& [f, a] : points) {
        run.spectrum->frequency[run.spectrum->count] = f;
        run.spectrum->amplitude[run.spectrum->count] = a;
        ++run.spectrum->count;
    }
    buildBandGrid(df, *run.bands);
    sumBandEnergy(*run.spectrum, *run.bands, run.report);
    // The report is copied before the first write too, so that the second write starts from the
    // state the summation left, not from what the first write did to it.
    RunReport roomyReport = run.report;
    // The report turns sums into amplitudes, so a second report, into a
    // buffer that holds many records where the first holds less than one,
    // starts from a copy of the sums.
    auto roomyBands = std::make_unique<BandTable>(*run.bands);
    testing::MemoryFile file, console, roomyFile, roomyConsole;
    // This buffer is too small for one record, so any record has to reach the file in pieces, and
    // the comparisons below check that this changes no byte.
    char fileBuffer[64];
    ByteSink fileSink(file, fileBuffer, sizeof fileBuffer);
    fileSink.echoTo(console);
    writeBandReport(*run.spectrum, *run.bands, fileSink, run.report);
    EXPECT_TRUE(fileSink.flush());
    auto roomyBuffer = std::make_unique<char[]>(4 * kMaxBandRecordLength);
    ByteSink roomySink(roomyFile, roomyBuffer.get(), 4 * kMaxBandRecordLength);
    roomySink.echoTo(roomyConsole);
    writeBandReport(*run.spectrum, *roomyBands, roomySink, roomyReport);
    EXPECT_TRUE(roomySink.flush());
    EXPECT_EQ(roomyFile.contents(), file.contents());
    EXPECT_EQ(roomyConsole.contents(), file.contents());
    run.file = file.contents();
    run.console = console.contents();
    EXPECT_EQ(run.file, run.console);
    return run;
}

// The expected text of one record: newline, space, tab, space, centre, space, tab, space,
// amplitude. For example, record("    100.00", " 5.0000e+000") is "\n \t     100.00 \t
// 5.0000e+000".
std::string record(const char* centre, const char* amplitude) {
    return std::string("\n \t ") + centre + " \t " + amplitude;
}

// The centre is right-aligned in ten characters with two decimals, so 0.125 shows as 0.13. The
// amplitude takes twelve characters, with four decimals and a three-digit exponent, or "inf".
TEST(BandRecord, LayoutOfOneRecord) {
    char text[kMaxBandRecordLength];
    EXPECT_EQ(std::string(text, formatBandRecord(100.0, 5.0, text)),
              "\n \t     100.00 \t  5.0000e+000");
    EXPECT_EQ(std::string(text, formatBandRecord(0.125, 0.0012345678, text)),
              "\n \t       0.13 \t  1.2346e-003");
    EXPECT_EQ(std::string(text, formatBandRecord(1234567.5, HUGE_VAL, text)),
              "\n \t 1234567.50 \t          inf");
}

// At 100 Hz band 1 spans [50, 150): 50 and 149.99 fall in it, 25 and 0 lie below it, and 150
// starts band 2.
TEST(BandSummation, PointsGoToTheBandThatHoldsThem) {
    const Rebinned run = rebin({{25.0, 7.0}, {0.0, 7.0}, {50.0, 1.0}, {149.99, 2.0}, {150.0, 3.0}}, 100.0);
    EXPECT_EQ(run.bands->sum[1], std::sqrt(1.0 + 4.0));  // the report leaves amplitudes
    EXPECT_EQ(run.bands->sum[2], 3.0);
}

// At 100 Hz, 10,000 Hz falls in band 100, centred on 10,000, so that band is the only record.
// 10,100 Hz comes after the stop as well.
TEST(BandSummation, SummationStopsAtTheFirstPointAbove10000Hz) {
    const Rebinned run = rebin({{10000.0, 1.0}, {10000.5, 2.0}, {200.0, 3.0}, {10100.0, 1.0}}, 100.0);
    // 10,000 Hz itself is summed; 10,000.5 ends the summation, so 200 Hz is not.
    EXPECT_EQ(run.file, record("  10000.00", " 1.0000e+000"));
}

// Where each point goes, class by class: the counts of a small spectrum per
// case, in the order reported, below the floor, past the report's end,
// below the first band, beyond the grid, after the stop.
TEST(PointAccount, EachPointLandsInOneClass) {
    // The counts follow the class order given above. For "a grid that ends early", 0.01 Hz reaches
    // the band cap: the last band, centred on 1999.99, ends at 1999.995. So 1999.996, 5000 and
    // 10,000 lie beyond the grid, and 0.001 lies below the first band's edge at 0.005. For
    // "falling last point", the last point, 250, ends the report after band 3, so 500 (band 5) is
    // past the report's end.
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        double df;
        std::array<long, kPointClasses> counts;
    } cases[] = {
        {"all reported",                {{100, 1}, {150, 2}, {210, 3}},                 100,  {3, 0, 0, 0, 0, 0}},
        {"0 Hz and below half a band",  {{0, 1}, {25, 1}, {-3, 1}, {100, 1}},           100,  {1, 0, 0, 3, 0, 0}},
        {"zero amplitudes",             {{100, 0}, {200, 1e-21}, {300, 1}},             100,  {1, 2, 0, 0, 0, 0}},
        {"a zero in a reported band",   {{100, 0}, {110, 1}},                           100,  {2, 0, 0, 0, 0, 0}},
        {"falling last point",          {{100, 1}, {300, 1}, {500, 1}, {250, 1}},       100,  {3, 0, 1, 0, 0, 0}},
        {"stop and what follows",       {{100, 1}, {10000.5, 1}, {200, 1}, {9e9, 1}},   100,  {1, 0, 0, 0, 0, 3}},
        {"10 kHz itself is summed",     {{10000, 1}},                                   100,  {1, 0, 0, 0, 0, 0}},
        {"a grid that ends early",      {{0.001, 1}, {1999.99, 1}, {1999.996, 1}, {5000, 1}, {10000, 1}},
                                                                                        0.01, {1, 0, 0, 1, 3, 0}},
        {"no width",                    {{1, 1}, {15, 1}, {-1, 1}},                     0,    {0, 0, 0, 1, 2, 0}},
        {"no points",                   {},                                             100,  {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RunReport report = rebin(c.points, c.df).report;
        std::array<long, kPointClasses> counts{};
        for (int i = 0; i < kPointClasses; ++i) counts[static_cast<std::size_t>(i)] = report.account.classes[i].points;
        EXPECT_EQ(counts, c.counts) << c.name;
        // The account's point total must equal the number of points given, so a point counted
        // twice or lost fails here.
        EXPECT_EQ(report.account.points(), static_cast<long>(c.points.size())) << c.name;
    }
}

// The class of one point by the definitions alone, with the bands found by
// a search of their stored lower edges and the sums added up here.
std::vector<PointClass> referenceClasses(const std::vector<std::pair<double, double>>& points, const BandTable& grid) {
    const long last = grid.lastBand;
    const auto bandOf = [&](double f) -> long {
        // Written as negated comparisons, so a NaN frequency also gives band 0.
        if (!grid.bandsHaveWidth || !(grid.lowerEdge[1] <= f) || !(f < grid.upperEdge[last])) return 0;
        // The first lower edge above f, minus one, is the last band whose lower edge is at or
        // below f. At 100 Hz, f = 150 finds band 3's edge 250, which gives band 2. This relies on
        // each upper edge equalling the next band's lower edge.
        return static_cast<long>(std::upper_bound(&grid.lowerEdge[1], &grid.lowerEdge[last] + 1, f) - &grid.lowerEdge[0]) - 1;
    };
    // Indexed by band; slot 0 stays unused.
    std::vector<double> sums(static_cast<std::size_t>(last) + 1, 0.0);
    std::vector<long> bandOfPoint;
    bool stopped = false;
    for (const auto& [f, a] : points) {
        // The first point above the top frequency, and every point after it, count as after the
        // stop, even ones back below 10,000 Hz.
        stopped = stopped || f > kTopSummedFrequencyHz;
        const long b = stopped ? -1 : bandOf(f);
        bandOfPoint.push_back(b);
        if (b > 0) sums[static_cast<std::size_t>(b)] += a * a;
    }
    // `end` is the first band whose lower edge lies above the last point's frequency, even when
    // that point came after the stop. With no points it stays 1. For example, a last point of 250
    // at 100 Hz stops at band 4 (edge 350), so band 3 is still reported.
    long end = 1;
    if (!points.empty()) {
        while (end <= last && !(grid.lowerEdge[end] > points.back().first)) ++end;
    }
    std::vector<PointClass> classes;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const long b = bandOfPoint[k];
        const double f = points[k].first;
        if (b < 0) {
            classes.push_back(PointClass::AfterStop);
        } else if (b == 0) {
            // On a grid without width, every point from band 1's lower edge up counts as beyond
            // the grid.
            classes.push_back(!(f >= grid.lowerEdge[1]) ? PointClass::BelowFirstBand : PointClass::BeyondGrid);
        } else if (b >= end) {
            classes.push_back(PointClass::PastReportEnd);
        } else {
            // The floor tests the band's root sum square and is passed only when strictly above
            // it, so a zero amplitude in a band above the floor counts as reported.
            const bool written = std::sqrt(sums[static_cast<std::size_t>(b)]) > kAmplitudeFloor;
            classes.push_back(written ? PointClass::Reported : PointClass::BelowFloor);
        }
    }
    return classes;
}

// On random untidy spectra (falling and jumping frequencies, points past the
// stop and below the first band, zeros and tiny amplitudes) every class
// holds the points and the energy that the definitions give it, and the
// classes' energies add up to the energy read.
TEST(PointAccount, MatchesTheDefinitionsAndAddsUpToTheEnergyRead) {
    std::mt19937_64 random(4242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        // The trials cycle through seven resolutions, including 0, a grid without width.
        const double df = std::vector<double>{0.05, 0.5, 3.0, 25.0, 100.0, 1000.0, 0.0}[static_cast<std::size_t>(trial % 7)];
        std::vector<std::pair<double, double>> points;
        double f = 0.0;
        const long count = 1 + static_cast<long>(unit(random) * 3000);
        for (long k = 0; k < count; ++k) {
            const double step = unit(random);
            // 2% of steps jump to a random frequency below 12,000 Hz and 1% drop to 0. The rest
            // rise by up to 8 Hz, which gives falling points, points past the stop and points
            // below band 1.
            f = step < 0.02 ? unit(random) * 12000.0 : step < 0.03 ? 0.0 : f + step * 8.0;
            const double kind = unit(random);
            // 5% of points are zero and 5% are 1e-25, so both sides of the floor occur.
            const double a = kind < 0.05 ? 0.0 : kind < 0.1 ? 1e-25 : unit(random) * 3.0;
            points.emplace_back(f, a);
        }
        const Rebinned run = rebin(points, df);
        auto grid = std::make_unique<BandTable>();
        buildBandGrid(df, *grid);
        const std::vector<PointClass> expected = referenceClasses(points, *grid);
        PointAccount reference;
        double energyRead = 0.0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            reference[expected[k]].add(points[k].second);
            energyRead += points[k].second * points[k].second;
        }
        for (int i = 0; i < kPointClasses; ++i) {
            const ClassTally& got = run.report.account.classes[i];
            EXPECT_EQ(got.points, reference.classes[i].points) << "trial " << trial << ", class " << i;
            // The tolerance scales with the total energy read, since the code and this reference
            // add the energies in different orders.
            EXPECT_NEAR(got.energy, reference.classes[i].energy, 1e-12 * energyRead) << "trial " << trial << ", class " << i;
        }
        // Every point's energy must land in some class, so the total over classes must equal the
        // energy read.
        EXPECT_NEAR(run.report.account.energy(), energyRead, 1e-12 * energyRead) << "trial " << trial;
    }
}

TEST(BandReport, RecordsFloorAndStopRule) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        double df;
        std::string expected;
    } cases[] = {
        {"root sum square", {{100, 3}, {110, 4}, {120, 0}}, 100,
         record("    100.00", " 5.0000e+000")},
        {"floor excludes 1e-20 and zero", {{100, 1e-20}, {200, 0}, {300, 2e-20}}, 100,
         record("    300.00", " 2.0000e-020")},
        {"last point on a lower edge", {{100, 1}, {150, 1}}, 100,
         record("    100.00", " 1.0000e+000") + record("    200.00", " 1.0000e+000")},
        {"last point decides the end", {{100, 1}, {200, 1}, {300, 1}, {400, 1}, {500, 1}, {600, 1},
                                        {700, 1}, {800, 1}, {900, 1}, {20, 1}}, 100, ""},
        {"last point above 10 kHz", {{100, 1}, {20000, 1}}, 100,
         record("    100.00", " 1.0000e+000")},
        {"resolution zero", {{0, 1}, {100, 1}}, 0, ""},
        {"negative resolution", {{100, 1}}, -100, ""},
        {"infinite resolution", {{100, 1}}, HUGE_VAL, ""},
        {"centre 0.125", {{0.125, 1}}, 0.125, record("      0.13", " 1.0000e+000")},
        {"infinite amplitude", {{100, HUGE_VAL}, {200, 1e200}}, 100,
         record("    100.00", "         inf") + record("    200.00", "         inf")},
        {"no points", {}, 100, ""},
    };
    // In "last point decides the end", the last point, 20 Hz, lies below band 1's edge at 50, so
    // `end` stays at 1 and nine bands with energy are not written. In "last point on a lower
    // edge", 150 is band 2's lower edge, which is not above it, so band 2 is written.
    for (const Case& c : cases) EXPECT_EQ(rebin(c.points, c.df).file, c.expected) << c.name;
}

// The energy balance: the squared output amplitudes add up to the squared
// input amplitudes of every point that falls into the grid below 10,000 Hz.
TEST(BandReport, EnergyIsConserved) {
    std::mt19937_64 random(77);
    std::uniform_real_distribution<double> amplitude(0.0, 2.0);
    for (double df : {0.05, 0.3, 1.0 / 3.0, 7.0, 100.0}) {
        std::vector<std::pair<double, double>> points;
        double inputEnergy = 0.0;
        for (long i = 1; i <= 150000; ++i) {
            // Multiples of 1/16 are exact in binary. At 0.05 Hz the band cap still puts the grid's
            // top near 10,000 Hz, above 9,375, so every point at or above band 1 lands in a band.
            const double f = static_cast<double>(i) * 0.0625;  // rising, up to 9,375 Hz
            const double a = amplitude(random);
            points.emplace_back(f, a);
            // df / 2 is band 1's lower edge; points below it carry no energy into the bands.
            if (f >= df / 2) inputEnergy += a * a;
        }
        const Rebinned run = rebin(points, df);
        double outputEnergy = 0.0;
        // After the report the sums hold amplitudes, so they are squared back into energy.
        for (long b = 1; b <= run.bands->lastBand; ++b) outputEnergy += run.bands->sum[b] * run.bands->sum[b];
        EXPECT_NEAR(outputEnergy, inputEnergy, inputEnergy * 1e-12) << df;
    }
}

}  // namespace
}  // namespace corvalen
