// Header skipping and pair reading for the input spectrum.
#include "rebin/spectrum_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "numtext/number_scan.h"
#include "rebin/export_format.h"
#include "rebin/frequency_order.h"

namespace corvalen {

void skipHeaderLines(ByteSource& in, std::int32_t count) {
    in.passOverByteOrderMark();
    for (std::int32_t i = 0; i < count; ++i) {
        if (!in.skipLine()) return;
    }
}

namespace {

// What stands where the next number is due, after white space.
enum class Ahead { FileEnd, EndMark, Token };

Ahead lookAhead(ByteSource& in) {
    skipSpace(in);
    const int c = in.peek();
    if (c < 0) return Ahead::FileEnd;
    if (c == kEndOfFileMark) return Ahead::EndMark;
    return Ahead::Token;
}

// How the reading ended, kept apart from the outcome while the loop runs:
// a fall found at the last point is told before the stop, as it came first.
struct ReadingEnd {
    ReadEnd end = ReadEnd::EndOfFile;
    // With NonNumericText: the line of the first unreadable character; with
    // TooManyPoints: the line of the number that is one too many.
    std::int64_t line = 0;

    // Text where a number is due ends the data; the warning names its line.
    void atText(const ByteSource& in) {
        end = ReadEnd::NonNumericText;
        line = in.line();
    }
};

// The line where reading stopped at text, quoted from the buffer where the
// reader left it, and what recognition makes of that line alone. Never
// inlined: the reader's loop is flattened, and recognition inside it would
// cost the loop its layout.
[[gnu::noinline]] void quoteStopLine(const ByteSource& in, StopLine& quoted) {
    constexpr std::size_t kRecognisedBytes = 4096;
    std::string_view line = in.lineAtHand(kRecognisedBytes);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    quoted.holds = recogniseExport(line, true);
    quoted.length = static_cast<std::uint8_t>(std::min(line.size(), StopLine::kMaxBytes));
    std::memcpy(quoted.bytes, line.data(), quoted.length);
}

}  // namespace

// Everything the loop calls is inlined into it: the two scans of a pair,
// the white space between them and the conversion's product then share
// registers instead of saving them at every call. The conversion's rare
// steps are kept out (number_scan.cpp). It starts on a cache line of its
// own, so that where its loops fall in the lines, which moves its speed
// measurably, does not shift whenever code placed before it changes size.
[[gnu::flatten, gnu::aligned(64)]] RunReport readSpectrum(ByteSource& in, AmplitudeFormat format, InputSpectrum& spectrum) {
    const double toRms = format == AmplitudeFormat::Peak ? std::sqrt(2.0) / 2.0 : 1.0;
    ReadingEnd reading;
    RunWarning fall{WarningKind::FrequenciesFall, 0, 0};
    ScannedNumber number;
    long n = 0;
    for (;;) {
        if (n == kMaxPoints) {
            // What follows the last point that fits: only another number
            // means points are dropped; text is told as text, as before the cap.
            if (lookAhead(in) == Ahead::Token) {
                const std::int64_t line = in.line();
                scanNumberHere(in, number);
                if (number.reason == ScanReason::Ok) {
                    reading.end = ReadEnd::TooManyPoints;
                    reading.line = line;
                } else {
                    reading.atText(in);
                }
            }
            break;
        }

        const Ahead frequencyAhead = lookAhead(in);
        if (frequencyAhead == Ahead::FileEnd) break;
        if (frequencyAhead == Ahead::EndMark) {
            reading.end = ReadEnd::EndMark;
            break;
        }
        const std::int64_t frequencyLine = in.line();
        scanNumberHere(in, number);
        if (number.reason != ScanReason::Ok) {
            reading.atText(in);
            break;
        }
        const double frequency = toDouble(number);

        // A lone frequency at the end of the data still counts, with amplitude 0.
        double amplitude = 0.0;
        bool lastPoint = true;
        switch (lookAhead(in)) {
            case Ahead::FileEnd: break;
            case Ahead::EndMark: reading.end = ReadEnd::EndMark; break;
            case Ahead::Token:
                scanNumberHere(in, number);
                if (number.reason == ScanReason::Ok) {
                    amplitude = toDouble(number);
                    lastPoint = false;
                } else {
                    reading.atText(in);
                }
                break;
        }

        spectrum.frequency[n] = frequency;
        spectrum.amplitude[n] = format == AmplitudeFormat::Peak ? amplitude * toRms : amplitude;
        if (fall.point == 0 && fallsBelowPrevious(frequency, spectrum.frequency.data(), n)) [[unlikely]] {
            fall = {WarningKind::FrequenciesFall, frequencyLine, n};
        }
        ++n;
        if (lastPoint) break;
    }
    spectrum.count = n;

    RunReport report;
    report.points = n;
    report.reading = reading.end;
    if (fall.point > 0) report.warn(fall);  // point 0 never falls
    // A failed read looks like the end of the file to everything above.
    if (in.failed()) {
        report.reading = ReadEnd::ReadFailed;
        report.end = RunEnd::ReadFailed;
    } else if (reading.end == ReadEnd::NonNumericText) {
        report.warn({WarningKind::StoppedAtText, reading.line, n});
        quoteStopLine(in, report.stopLine);
    } else if (reading.end == ReadEnd::TooManyPoints) {
        report.warn({WarningKind::TooManyPoints, reading.line, n});
    }
    return report;
}

}  // namespace corvalen
