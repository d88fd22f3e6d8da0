// Times the spectrum reader against a bare std::from_chars loop on the same files, in one process, turn by turn.
//
// The reader is what the program runs on its input: header lines skipped,
// then every pair scanned, converted and stored, from a byte source that
// copies the file's bytes into its buffer as the program's reads do. The
// loop is the least a reader of such a file could do with the standard
// library: skip white space, std::from_chars a double, add it up. It runs
// twice: over the file's bytes where they stand in memory, and fed as the
// reader is, through reads of the same size into a buffer of its own, so
// that the second comparison is of two readers of a file and the first also
// charges the reader for the copy that its reads make. The three take turns
// on each file, so that a machine whose speed drifts slows all alike; each
// turn gives the reader's two ratios, and the medians of those ratios are
// printed with each side's median time. All must read the same count of
// numbers, and the same doubles, or the file is not what the comparison is
// about.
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

struct Tally {
    long numbers = 0;
    double sum = 0.0;
};

// Passes over up to `lines` lines, counting down those passed.
const char* skipLines(const char* at, const char* end, int& lines) {
    for (; lines > 0 && at != end; --lines) {
        const void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        at = lineFeed == nullptr ? end : static_cast<const char*>(lineFeed) + 1;
    }
    return at;
}

// The loop itself: skip white space, convert, add up. Returns where it
// stopped, at `end` or on text that is not a number.
const char* convertNumbers(const char* at, const char* end, Tally& tally) {
    for (;;) {
        while (at != end && isSpace(*at)) ++at;
        if (at == end) return at;
        double value = 0.0;
        const std::from_chars_result result = std::from_chars(at, end, value);
        if (result.ec != std::errc()) return at;
        tally.sum += value;
        ++tally.numbers;
        at = result.ptr;
    }
}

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
    const char* const end = text.data() + text.size();
    int headerLines = kHeaderLines;
    Tally tally;
    convertNumbers(skipLines(text.data(), end, headerLines), end, tally);
    return {std::chrono::duration<double>(Clock::now() - start).count(), tally.numbers, tally.sum};
}

// The same loop fed through the reads a file's reader makes: a number that
// a read cuts at the buffer's end is moved to its front and finished by the
// next read, so each read converts up to its last white space.
[[gnu::noinline]] Reading readWithFromCharsThroughReads(const std::string& text, char* storage) {
    TextReader file(text);
    const Clock::time_point start = Clock::now();
    std::size_t held = 0;
    bool ended = false;
    int headerLines = kHeaderLines;
    Tally tally;
    while (!ended) {
        const std::size_t count = file.readSome(storage + held, kStorage - held).count;
        ended = count == 0;
        held += count;
        const char* const end = storage + held;
        const char* limit = end;
        if (!ended) {
            while (limit != storage && !isSpace(limit[-1])) --limit;
            if (limit == storage) break;  // a token longer than the buffer: not a file of numbers
        }
        const char* const at = convertNumbers(skipLines(storage, limit, headerLines), limit, tally);
        if (at != limit) ended = true;  // text that is not a number
        held = static_cast<std::size_t>(end - at);
        std::memmove(storage, at, held);
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(), tally.numbers, tally.sum};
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
    auto loopStorage = std::make_unique<char[]>(kStorage);
    std::printf("%-20s %10s %10s %10s %14s %14s\n", "file", "reader ms", "loop ms", "reads ms", "reader / loop",
                "reader / reads");
    for (int f = 2; f < argc; ++f) {
        std::ifstream stream(argv[f], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        if (!stream.good() && !stream.eof()) {
            std::fprintf(stderr, "cannot read %s\n", argv[f]);
            return 1;
        }
        std::vector<double> reader, loop, reads, ratio, readsRatio;
        for (int turn = 0; turn <= turns; ++turn) {
            const Reading a = readWithReader(text, *spectrum, storage.get());
            const Reading b = readWithFromChars(text);
            const Reading c = readWithFromCharsThroughReads(text, loopStorage.get());
            if (a.numbers != b.numbers || a.sum != b.sum || c.numbers != b.numbers || c.sum != b.sum) {
                std::fprintf(stderr,
                             "%s: the reader took %ld numbers summing to %.17g, the loop %ld summing to %.17g, "
                             "the loop through reads %ld summing to %.17g\n",
                             argv[f], a.numbers, a.sum, b.numbers, b.sum, c.numbers, c.sum);
                return 1;
            }
            if (turn == 0) continue;  // the first turn warms the caches
            reader.push_back(a.seconds);
            loop.push_back(b.seconds);
            reads.push_back(c.seconds);
            ratio.push_back(a.seconds / b.seconds);
            readsRatio.push_back(a.seconds / c.seconds);
        }
        const char* name = std::strrchr(argv[f], '/');
        std::printf("%-20s %10.2f %10.2f %10.2f %14.2f %14.2f\n", name == nullptr ? argv[f] : name + 1,
                    1000 * median(reader), 1000 * median(loop), 1000 * median(reads), median(ratio),
                    median(readsRatio));
    }
    return 0;
}
