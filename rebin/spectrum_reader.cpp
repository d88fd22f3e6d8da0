// Header skipping, pair reading and the reading warnings for the input spectrum.
#include "rebin/spectrum_reader.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "numtext/number_scan.h"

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

// Text where a number is due ends the data; the warning names its line.
void endAtText(ReadOutcome& outcome, const ByteSource& in) {
    outcome.end = ReadEnd::NonNumericText;
    outcome.textLine = in.line();
}

}  // namespace

// Everything the loop calls is inlined into it: the two scans of a pair,
// the white space between them and the conversion's product then share
// registers instead of saving them at every call. The conversion's rare
// steps are kept out (number_scan.cpp). It starts on a cache line of its
// own, so that where its loops fall in the lines, which moves its speed
// measurably, does not shift whenever code placed before it changes size.
[[gnu::flatten, gnu::aligned(64)]] ReadOutcome readSpectrum(ByteSource& in, AmplitudeFormat format, InputSpectrum& spectrum) {
    const double toRms = format == AmplitudeFormat::Peak ? std::sqrt(2.0) / 2.0 : 1.0;
    ReadOutcome outcome;
    ScannedNumber number;
    long n = 0;
    for (;;) {
        if (n == kMaxPoints) {
            // What follows the last point that fits: only another number
            // means points are dropped; text is told as text, as before the cap.
            if (lookAhead(in) == Ahead::Token) {
                scanNumberHere(in, number);
                if (number.reason == ScanReason::Ok) {
                    outcome.end = ReadEnd::TooManyPoints;
                } else {
                    endAtText(outcome, in);
                }
            }
            break;
        }

        const Ahead frequencyAhead = lookAhead(in);
        if (frequencyAhead == Ahead::FileEnd) break;
        if (frequencyAhead == Ahead::EndMark) {
            outcome.end = ReadEnd::EndMark;
            break;
        }
        const std::int64_t frequencyLine = in.line();
        scanNumberHere(in, number);
        if (number.reason != ScanReason::Ok) {
            endAtText(outcome, in);
            break;
        }
        const double frequency = toDouble(number);

        // A lone frequency at the end of the data still counts, with amplitude 0.
        double amplitude = 0.0;
        bool lastPoint = true;
        switch (lookAhead(in)) {
            case Ahead::FileEnd: break;
            case Ahead::EndMark: outcome.end = ReadEnd::EndMark; break;
            case Ahead::Token:
                scanNumberHere(in, number);
                if (number.reason == ScanReason::Ok) {
                    amplitude = toDouble(number);
                    lastPoint = false;
                } else {
                    endAtText(outcome, in);
                }
                break;
        }

        if (n > 0 && outcome.fallingLine == 0 && frequency < spectrum.frequency[n - 1]) {
            outcome.fallingLine = frequencyLine;
        }
        spectrum.frequency[n] = frequency;
        spectrum.amplitude[n] = format == AmplitudeFormat::Peak ? amplitude * toRms : amplitude;
        ++n;
        if (lastPoint) break;
    }
    spectrum.count = n;
    // A failed read looks like the end of the file to everything above.
    if (in.failed()) outcome.end = ReadEnd::ReadFailed;
    return outcome;
}

namespace {

void writeLineNumber(ByteSink& console, std::int64_t line) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, line);
    console.write({digits, static_cast<std::size_t>(written.ptr - digits)});
}

}  // namespace

void writeReadingWarnings(const ReadOutcome& outcome, ByteSink& console) {
    if (outcome.fallingLine != 0) {
        console.write(kWarningLead);
        console.write("frequencies fall at line ");
        writeLineNumber(console, outcome.fallingLine);
        console.write("; some bands may be left out. ");
    }
    switch (outcome.end) {
        case ReadEnd::NonNumericText:
            console.write(kWarningLead);
            console.write("line ");
            writeLineNumber(console, outcome.textLine);
            console.write(" holds text that is not a number; the rest of the file is not read. ");
            break;
        case ReadEnd::TooManyPoints:
            console.write(kWarningLead);
            console.write("more than 199999 points; the rest of the file is not read. ");
            break;
        case ReadEnd::EndOfFile:
        case ReadEnd::EndMark:
        case ReadEnd::ReadFailed: break;
    }
}

}  // namespace corvalen
