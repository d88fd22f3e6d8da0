// Times the spectrum reader against a bare std::from_chars loop on the same files, in one process, turn by turn.
//
// The reader is what the program runs on its input: header lines skipped,
// then every pair scanned, converted and stored, from a byte source over the
// file's bytes in memory. The loop is the least a reader of such a file
// could do with the standard library: skip white space, std::from_chars a
// double, add it up. The two take turns on each file, so that a machine whose
// speed drifts slows both alike; each turn gives a ratio, and the median of
// those ratios is printed with each side's median time. Both sides must read
// the same count of numbers, and the reader the same doubles, or the file is
// not what the comparison is about.
//
// Usage: corvalen_read_formats TURNS FILE...
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rebin/spectrum_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHeaderLines = 2;
constexpr std::size_t kStorage = 1 << 18;

struct Reading {
    double seconds;
    long numbers;
    double sum;
};

// The file's bytes as a file's reads hand them out, copied into the reader's
// buffer; read from the same memory as the loop reads, without a fresh copy
// of the whole file for every turn.
class TextReader final : public corvalen::ByteReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}
    Result readSome(char* into, std::size_t capacity) override {
        const std::size_t count = std::min(capacity, text_.size() - at_);
        std::memcpy(into, text_.data() + at_, count);
        at_ += count;
        return {count, false};
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Neither side is inlined into the other's loop, so that each is compiled
// as it would be alone, and a profile shows the two apart.
[[gnu::noinline]] Reading readWithReader(const std::string& text, corvalen::InputSpectrum& spectrum, char* storage) {
    TextReader file(text);
    const Clock::time_point start = Clock::now();
    corvalen::ByteSource in(file, storage, kStorage);
    corvalen::skipHeaderLines(in, kHeaderLines);
    corvalen::readSpectrum(in, corvalen::AmplitudeFormat::Rms, spectrum);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double sum = 0.0;
    for (long i = 0; i < spectrum.count; ++i) {
        sum += spectrum.frequency[i];
        sum += spectrum.amplitude[i];
    }
    return {seconds, 2 * spectrum.count, sum};
}

[[gnu::noinline]] Reading readWithFromChars(const std::string& text) {
    const Clock::time_point start = Clock::now();
    const char* at = text.data();
    const char* const end = at + text.size();
    for (int line = 0; line < kHeaderLines && at != end; ++line) {
        const void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        at = lineFeed == nullptr ? end : static_cast<const char*>(lineFeed) + 1;
    }
    long numbers = 0;
    double sum = 0.0;
    for (;;) {
        while (at != end && isSpace(*at)) ++at;
        if (at == end) break;
        double value = 0.0;
        const std::from_chars_result result = std::from_chars(at, end, value);
        if (result.ec != std::errc()) break;
        sum += value;
        ++numbers;
        at = result.ptr;
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(), numbers, sum};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int turns = argc < 3 ? 0 : std::atoi(argv[1]);
    if (turns < 1) {
        std::fputs("usage: corvalen_read_formats TURNS FILE... (TURNS at least 1)\n", stderr);
        return 2;
    }
    auto spectrum = std::make_unique<corvalen::InputSpectrum>();
    auto storage = std::make_unique<char[]>(kStorage);
    std::printf("%-28s %12s %12s %16s\n", "file", "reader ms", "loop ms", "reader / loop");
    for (int f = 2; f < argc; ++f) {
        std::ifstream stream(argv[f], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        if (!stream.good() && !stream.eof()) {
            std::fprintf(stderr, "cannot read %s\n", argv[f]);
            return 1;
        }
        std::vector<double> reader, loop, ratio;
        for (int turn = 0; turn <= turns; ++turn) {
            const Reading a = readWithReader(text, *spectrum, storage.get());
            const Reading b = readWithFromChars(text);
            if (a.numbers != b.numbers || a.sum != b.sum) {
                std::fprintf(stderr, "%s: the reader took %ld numbers summing to %.17g, the loop %ld summing to %.17g\n",
                             argv[f], a.numbers, a.sum, b.numbers, b.sum);
                return 1;
            }
            if (turn == 0) continue;  // the first turn warms the caches
            reader.push_back(a.seconds);
            loop.push_back(b.seconds);
            ratio.push_back(a.seconds / b.seconds);
        }
        const char* name = std::strrchr(argv[f], '/');
        std::printf("%-28s %12.2f %12.2f %16.2f\n", name == nullptr ? argv[f] : name + 1, 1000 * median(reader),
                    1000 * median(loop), median(ratio));
    }
    return 0;
}
