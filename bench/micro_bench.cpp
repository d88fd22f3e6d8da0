// Micro-benchmarks of the three hot paths of a large run: scanning numbers, formatting records, finding bands.
//
// The inputs mimic the largest run: 0.05 Hz spacing, amplitudes with seven
// significant digits, 199,999 bands.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "numtext/decimal_format.h"
#include "numtext/number_scan.h"
#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"
#include "rebin/spectrum_reader.h"
#include "support/memory_file.h"
#include "support/memory_source.h"

namespace corvalen {
namespace {

// Builds a tab-separated spectrum of `points` lines: frequency i × 0.05 with two decimals, then an
// amplitude in "%.6e", which has seven significant digits. For example, i = 3 gives a line
// beginning "0.15\t". The seed is fixed, so every run scans the same text.
std::string spectrumText(long points) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> amplitude(1e-6, 2.0);
    std::string text;
    char line[64];
    for (long i = 1; i <= points; ++i) {
        std::snprintf(line, sizeof line, "%.2f\t%.6e\n", static_cast<double>(i) * 0.05,
                      amplitude(random));
        text += line;
    }
    return text;
}

void scanAndConvert(benchmark::State& state) {
    // 20000 lines hold 40000 numbers, which is the per-iteration item count reported below.
    const std::string text = spectrumText(20000);
    ScannedNumber number;
    for (auto _ : state) {
        // A fresh file and byte source are built for each iteration because the previous one was
        // read to its end. Building them is left out of the time.
        state.PauseTiming();
        testing::MemoryFile file(text);
        char storage[1 << 16];
        ByteSource in(file, storage, sizeof storage);
        state.ResumeTiming();
        double total = 0.0;
        // The loop stops at the first scan whose reason is not Ok.
        for (;;) {
            scanNumber(in, number);
            if (number.reason != ScanReason::Ok) break;
            total += toDouble(number);
        }
        // Summing the converted values and passing the total here keeps the conversions from being
        // dropped as unused.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 40000);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(scanAndConvert);

// Numbers that the one-multiplication shortcut leaves: numpy's savetxt
// ("%.18e") and round-trip ("%.17g") texts have more digits than it takes,
// small amplitudes a larger exponent. The product with a power of five
// decides them (convertBeyondShortcut); the exact step alone, which numbers
// next to a halfway point take, expands that point, the longer the nearer
// the subnormals (compareWithHalfwayPoint).
std::vector<ScannedNumber> scannedNumbers(const char* format, double scale) {
    // A fixed seed makes the 1024 numbers the same in every run.
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> amplitude(1e-6, 2.0);
    std::vector<ScannedNumber> numbers(1024);
    char text[64];
    for (ScannedNumber& number : numbers) {
        // The scale moves the amplitudes' range. With 1e-25 it becomes 1e-31 to 2e-25. With 1e-310
        // it becomes 1e-316 to 2e-310, inside the subnormal range of double.
        std::snprintf(text, sizeof text, format, amplitude(random) * scale);
        // Each text is scanned from its own memory source, and only the scanned number is kept.
        testing::MemorySource in{text};
        scanNumber(in, number);
    }
    return numbers;
}

void convertBeyondShortcut(benchmark::State& state, const char* format, double scale) {
    const std::vector<ScannedNumber> numbers = scannedNumbers(format, scale);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detail::toDoubleBeyondShortcut(numbers[i]));
        // The vector holds 1024 entries, so masking with 1023 cycles i through 0..1023, and 1023
        // is followed by 0.
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(convertBeyondShortcut, savetxt, "%.18e", 1.0);
BENCHMARK_CAPTURE(convertBeyondShortcut, roundTrip, "%.17g", 1.0);
BENCHMARK_CAPTURE(convertBeyondShortcut, small, "%.6e", 1e-25);
BENCHMARK_CAPTURE(convertBeyondShortcut, subnormal, "%.17g", 1e-310);

void compareWithHalfwayPoint(benchmark::State& state, const char* format, double scale) {
    const std::vector<ScannedNumber> numbers = scannedNumbers(format, scale);
    std::vector<std::uint64_t> below;
    // The product step's result, with the kProductUndecided flag cleared, is computed once before
    // the timing. Only the halfway comparison that takes it is measured.
    for (const ScannedNumber& number : numbers) below.push_back(detail::roundByProduct(number) & ~detail::kProductUndecided);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detail::nearestByHalfwayPoint(numbers[i], below[i]));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(compareWithHalfwayPoint, savetxt, "%.18e", 1.0);
BENCHMARK_CAPTURE(compareWithHalfwayPoint, subnormal, "%.17g", 1e-310);

void formatCentres(benchmark::State& state) {
    // The buffer is sized by maxFixed2Length for the same 10 that is passed to formatFixed2.
    char out[maxFixed2Length(10)];
    long i = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatFixed2(static_cast<double>(i) * 0.05, 10, out));
        // i runs from 1 to 199999 and then wraps, so the formatted values go from 0.05 to 9999.95.
        i = i == 199999 ? 1 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(formatCentres);

void formatAmplitudes(benchmark::State& state) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> amplitude(1e-6, 2.0);
    // The values are drawn before the timing, so only the formatting is measured. The index is
    // masked with 4095 to cycle through them.
    std::vector<double> values(4096);
    for (double& v : values) v = amplitude(random);
    char out[maxExp4Length(12)];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatExp4(values[i], 12, out));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(formatAmplitudes);

void findBands(benchmark::State& state) {
    auto bands = std::make_unique<BandTable>();
    buildBandGrid(0.05, *bands);
    for (auto _ : state) {
        long total = 0;
        // The found bands are summed so the lookups are not optimised away. Each iteration looks
        // up all 199,999 frequencies.
        for (long i = 1; i <= 199999; ++i) total += findBand(*bands, static_cast<double>(i) * 0.05);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 199999);
}
BENCHMARK(findBands);

// The two stages of the largest run that work on every point and every band:
// reading the 199,999 pairs from memory, and writing their 199,999 records.
void readLargestSpectrum(benchmark::State& state) {
    const std::string text = spectrumText(kMaxPoints);
    auto spectrum = std::make_unique<InputSpectrum>();
    for (auto _ : state) {
        state.PauseTiming();
        testing::MemoryFile file(text);
        // Each iteration gets its own 1 << 18 = 262144-byte buffer, allocated while the clock is
        // paused.
        auto storage = std::make_unique<char[]>(1 << 18);
        ByteSource in(file, storage.get(), 1 << 18);
        state.ResumeTiming();
        benchmark::DoNotOptimize(readSpectrum(in, AmplitudeFormat::Peak, *spectrum));
    }
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}
BENCHMARK(readLargestSpectrum)->Unit(benchmark::kMillisecond);

// Takes the records and keeps none, as a console on /dev/null does.
class DiscardingWriter final : public ByteWriter {
public:
    // Counts the bytes and always reports success, so the sink never sees a failed write.
    bool writeAll(const char* data, std::size_t size) override {
        benchmark::DoNotOptimize(data);
        bytes_ += size;
        return true;
    }

private:
    std::size_t bytes_ = 0;
};

void writeLargestReport(benchmark::State& state) {
    const std::string text = spectrumText(kMaxPoints);
    auto spectrum = std::make_unique<InputSpectrum>();
    auto bands = std::make_unique<BandTable>();
    testing::MemoryFile file(text);
    auto storage = std::make_unique<char[]>(1 << 18);
    ByteSource in(file, storage.get(), 1 << 18);
    // The spectrum is read once, outside the loop, so its reading is never part of the time.
    readSpectrum(in, AmplitudeFormat::Peak, *spectrum);
    auto outputStorage = std::make_unique<char[]>(1 << 18);
    for (auto _ : state) {
        state.PauseTiming();
        // The grid and the band sums are rebuilt in paused time, so each timed write starts from a
        // fresh report.
        buildBandGrid(0.05, *bands);
        RunReport report;
        sumBandEnergy(*spectrum, *bands, report);
        DiscardingWriter output;
        DiscardingWriter console;
        ByteSink outputSink(output, outputStorage.get(), 1 << 18);
        // Every record goes to both writers, as the program writes the output file and echoes it
        // on the console.
        outputSink.echoTo(console);
        state.ResumeTiming();
        writeBandReport(*spectrum, *bands, outputSink, report);
        // The flush is timed too, so the bytes still held in the buffer after the last record are
        // counted.
        outputSink.flush();
    }
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}
BENCHMARK(writeLargestReport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalen
