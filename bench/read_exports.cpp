// Times reading an export plainly against reading the same numbers written plainly, in one process, turn by turn.
//
// From the largest input (generate_largest.py) it makes, in memory, the
// same file as a spreadsheet saves it: semicolons between the columns and
// decimal commas; that in UTF-16LE with a byte-order mark; and the same
// points as pandas' to_csv writes a frame of three channels, an index
// column first, the amplitudes the second channel. Each turn reads six
// ways, the first five as a front end reads a file:
//   - the plain file through the byte source alone, as the program does;
//   - the plain file as the page and the package read an export: a sample
//     read first, recognised, then handed back with the rest through the
//     plain text reader, which passes it straight through;
//   - the semicolons' file the same way, every data byte changed where it
//     stands;
//   - the UTF-16 file the same way, decoded first;
//   - the channels' file the same way, its second channel picked: the
//     frequency and that column kept, the rest left out;
//   - the channels' file with the rest already turned into spaces, through
//     the byte source alone: what the reading would cost at least if the
//     columns were turned into spaces, one byte for one, instead.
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

#include "rebin/export_columns.h"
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

// `column` picks a magnitude column by name, as a user does; empty, the first is read.
[[gnu::noinline]] Reading readAsAnExport(const std::string& text, Buffers& buffers, std::string_view column = {}) {
    testing::MemoryFile file(text);
    file.limitReadsTo(kStorage);
    const Clock::time_point start = Clock::now();
    const ExportSample sample = readExportSample(file, buffers.sample, kExportSampleBytes);
    ExportFormat format = recogniseExport(sample.bytes, sample.wholeFile);
    if (!column.empty()) {
        const ColumnPick pick = pickColumn(sample.bytes, format, column);
        if (pick.reason != ColumnPickReason::Picked) return {0.0, -1, 0.0};
        format.magnitudeColumn = pick.column;
    }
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

// The points as pandas' to_csv writes a frame of three channels: its
// index, the frequency, and the amplitudes between two other channels
// written alike.
std::string asChannels(const std::string& text) {
    std::string saved;
    std::size_t at = 0;
    for (int line = 0; line < kHeaderLines - 1; ++line) {
        const std::size_t end = text.find('\n', at) + 1;
        saved += text.substr(at, end - at);
        at = end;
    }
    at = text.find('\n', at) + 1;
    saved += ",Frequency (Hz),Ch1,Ch2,Ch3\n";
    for (long index = 0; at < text.size(); ++index) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t blank = line.find_first_of(" \t");
        const std::string amplitude = line.substr(line.find_first_not_of(" \t", blank));
        const double value = std::strtod(amplitude.c_str(), nullptr);
        char others[2][32];
        std::snprintf(others[0], sizeof others[0], "%.6e", value * 0.5);
        std::snprintf(others[1], sizeof others[1], "%.6e", value * 2.0);
        saved += std::to_string(index) + "," + line.substr(0, blank) + "," + others[0] + "," + amplitude + "," +
                 others[1] + "\n";
    }
    return saved;
}

// The channels' data lines with every byte but the frequency's, the second
// channel's and the line feeds turned into a space.
std::string asSpaces(const std::string& channels) {
    std::string spaced = channels;
    std::size_t at = 0;
    for (int line = 0; line < kHeaderLines; ++line) at = spaced.find('\n', at) + 1;
    int column = 0;
    for (; at < spaced.size(); ++at) {
        char& c = spaced[at];
        if (c == '\n') {
            column = 0;
        } else if (c == ',') {
            ++column;
            c = ' ';
        } else if (column != 1 && column != 3) {
            c = ' ';
        }
    }
    return spaced;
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
    const std::string channels = asChannels(plain);
    const std::string spaced = asSpaces(channels);
    auto buffers = std::make_unique<Buffers>();

    constexpr int kWays = 6;
    const char* names[kWays] = {"plain, byte source alone", "plain, as an export", "semicolons, decimal commas",
                                "the same in UTF-16", "index, 3 channels, Ch2", "the rest as spaces, alone"};
    std::vector<double> seconds[kWays], ratios[kWays];
    for (int turn = 0; turn <= turns; ++turn) {
        const Reading readings[kWays] = {readPlainly(plain, *buffers), readAsAnExport(plain, *buffers),
                                         readAsAnExport(semicolons, *buffers), readAsAnExport(utf16, *buffers),
                                         readAsAnExport(channels, *buffers, "Ch2"), readPlainly(spaced, *buffers)};
        for (int way = 0; way < kWays; ++way) {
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
    for (int way = 0; way < kWays; ++way) {
        std::printf("%-28s %10.2f %12.3f\n", names[way], 1000 * median(seconds[way]), median(ratios[way]));
    }
    return 0;
}
