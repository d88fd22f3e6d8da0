// Times reading an export plainly against reading the same numbers written plainly, in one process, turn by turn.
//
// From the largest input (generate_largest.py) it makes, in memory, the
// same file as a spreadsheet saves it: semicolons between the columns and
// decimal commas; and that in UTF-16LE with a byte-order mark. Each turn
// reads four ways, as a front end reads a file:
//   - the plain file through the byte source alone, as the program does;
//   - the plain file as the page and the package read an export: a sample
//     read first, recognised, then handed back with the rest through the
//     plain text reader, which passes it straight through;
//   - the semicolons' file the same way, every data byte changed where it
//     stands;
//   - the UTF-16 file the same way, decoded first.
// All must read the same count of numbers and the same doubles. Each turn
// gives each way's ratio to the first, and the medians of those ratios are
// printed with each way's median time: what reading an export adds to the
// reading. The files are read from memory, each turn from a fresh copy
// made before its clock starts, through reads of 256 KiB as the program's.
//
// Usage: corvalen_read_exports TURNS FILE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "rebin/export_format.h"
#include "rebin/plain_text_reader.h"
#include "rebin/spectrum_reader.h"
#include "support/memory_file.h"
#include "support/utf16_text.h"

namespace {

using namespace corvalen;
using Clock = std::chrono::steady_clock;

constexpr int kHeaderLines = 2;
constexpr std::size_t kStorage = 1 << 18;

struct Buffers {
    InputSpectrum spectrum;
    char storage[kStorage];
    char sample[kExportSampleBytes];
    char scratch[kStorage];
};

struct Reading {
    double seconds;
    long points;
    double sum;
};

Reading tally(const InputSpectrum& spectrum, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double sum = 0.0;
    for (long i = 0; i < spectrum.count; ++i) sum += spectrum.frequency[i] + spectrum.amplitude[i];
    return {seconds, spectrum.count, sum};
}

[[gnu::noinline]] Reading readPlainly(const std::string& text, Buffers& buffers) {
    testing::MemoryFile file(text);
    file.limitReadsTo(kStorage);
    const Clock::time_point start = Clock::now();
    ByteSource in(file, buffers.storage, kStorage);
    skipHeaderLines(in, kHeaderLines);
    readSpectrum(in, AmplitudeFormat::Peak, buffers.spectrum);
    return tally(buffers.spectrum, start);
}

[[gnu::noinline]] Reading readAsAnExport(const std::string& text, Buffers& buffers) {
    testing::MemoryFile file(text);
    file.limitReadsTo(kStorage);
    const Clock::time_point start = Clock::now();
    const ExportSample sample = readExportSample(file, buffers.sample, kExportSampleBytes);
    const ExportFormat format = recogniseExport(sample.bytes, sample.wholeFile);
    PlainTextReader plain(file, format, buffers.scratch, kStorage, sample);
    ByteSource in(plain, buffers.storage, kStorage);
    skipHeaderLines(in, static_cast<std::int32_t>(format.firstDataLine));
    readSpectrum(in, AmplitudeFormat::Peak, buffers.spectrum);
    return tally(buffers.spectrum, start);
}

// The data lines with semicolons between the columns and decimal commas.
std::string asSpreadsheetSavesIt(const std::string& text) {
    std::string saved = text;
    std::size_t at = 0;
    for (int line = 0; line < kHeaderLines; ++line) at = saved.find('\n', at) + 1;
    for (; at < saved.size(); ++at) {
        if (saved[at] == '.') saved[at] = ',';
        if (saved[at] == '\t' || saved[at] == ' ') saved[at] = ';';
    }
    return saved;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int turns = argc != 3 ? 0 : std::atoi(argv[1]);
    if (turns < 1) {
        std::fputs("usage: corvalen_read_exports TURNS FILE (TURNS at least 1)\n", stderr);
        return 2;
    }
    std::ifstream stream(argv[2], std::ios::binary);
    const std::string plain{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (!stream.good() && !stream.eof()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string semicolons = asSpreadsheetSavesIt(plain);
    const std::string utf16 = testing::utf16(semicolons, testing::ByteOrder::Little, true);
    auto buffers = std::make_unique<Buffers>();

    const char* names[] = {"plain, byte source alone", "plain, as an export", "semicolons, decimal commas",
                           "the same in UTF-16"};
    std::vector<double> seconds[4], ratios[4];
    for (int turn = 0; turn <= turns; ++turn) {
        const Reading readings[] = {readPlainly(plain, *buffers), readAsAnExport(plain, *buffers),
                                    readAsAnExport(semicolons, *buffers), readAsAnExport(utf16, *buffers)};
        for (int way = 0; way < 4; ++way) {
            if (readings[way].points != readings[0].points || readings[way].sum != readings[0].sum) {
                std::fprintf(stderr, "%s: %ld points summing to %.17g, against %ld summing to %.17g\n", names[way],
                             readings[way].points, readings[way].sum, readings[0].points, readings[0].sum);
                return 1;
            }
            if (turn == 0) continue;  // the first turn warms the caches
            seconds[way].push_back(readings[way].seconds);
            ratios[way].push_back(readings[way].seconds / readings[0].seconds);
        }
    }
    std::printf("%-28s %10s %12s\n", "way", "median ms", "ratio");
    for (int way = 0; way < 4; ++way) {
        std::printf("%-28s %10.2f %12.3f\n", names[way], 1000 * median(seconds[way]), median(ratios[way]));
    }
    return 0;
}
