// Scans numbers, integers and words from a byte stream the way the dialogue and the spectrum reader read them.
//
// Scanning only finds a token's extent and returns a plain record; converting
// the digits to a double is a separate step (toDouble). The scanner works on
// any Source with `int peek()` (next byte 0..255, or -1 at the end),
// `void advance()` and `void countLineFeed()`, so the same code reads a
// memory buffer in the tests, the input file and standard input, and a token
// may span any buffer refill. A source that also shows its buffered bytes
// (`buffered()` and `consume()`, as ByteSource does) has numbers scanned
// where they stand.
//
// A number is: optional sign, digits with an optional full stop, then — only
// when at least one digit was taken — an optional exponent: e or E, an
// optional sign, digits. An exponent letter without digits is taken and
// ignored. Every character that fits belongs to the number, whatever its
// length. A failed scan consumes the sign and decimal point in front of the
// failing character and leaves that character unread. Examples (input ->
// value, characters consumed, reason):
//
//   "12.5x"   -> 12.5,  4, Ok              ".5"      -> 0.5,   2, Ok
//   "-7"      -> -7,    2, Ok              "5."      -> 5,     2, Ok
//   "1e5"     -> 1e5,   3, Ok              "2E-3"    -> 0.002, 4, Ok
//   "1e"      -> 1,     2, Ok              "1e-"     -> 1,     3, Ok
//   "1e+x"    -> 1,     3, Ok              "1d5"     -> 1,     1, Ok
//   "1,5"     -> 1,     1, Ok              "0x1A"    -> 0,     1, Ok
//   "1e400"   -> inf,   5, Ok              "-1e-400" -> -0.0,  7, Ok
//   "inf"     -> none,  0, NonNumericText  "-.x"     -> none,  2, NonNumericText
//   "+"       -> none,  1, NonNumericText  "."       -> none,  1, NonNumericText
//   ""        -> none,  0, EndOfInput
//
// Integers ("%ld"): optional sign and decimal digits, accumulated in 32 bits
// with wrap-around: "4294967297" -> 1, "2147483648" -> -2147483648; a failed
// integer scan consumes only the sign ("12.5" -> 12, leaving ".5").
// Words ("%s"): the run of characters up to the next white space.
// Every scan first skips white space: space, \t, \n, \v, \f, \r.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numtext/decimal_digits.h"
#include "numtext/double_rounding.h"

namespace corvalen {

enum class ScanReason {
    Ok,              // a token was taken
    NonNumericText,  // the next character cannot begin or continue the token
    EndOfInput,      // the input ended before a token began
};

// Enough significant digits to round any decimal correctly to a double: the
// digits beyond them only matter through whether any of them is non-zero.
constexpr int kMaxSignificantDigits = 800;

// Significant digits that fit in 64 bits, accumulated as an integer while
// scanning: most numbers have no more, and convert without a second pass.
constexpr int kLeadingDigits = 19;

// The one record of a scanned number, which every conversion step reads:
// value = (-1)^negative * mantissa * 10^exponent for a number of at most 19
// significant digits, digitCount of them (trailing zeros included, the
// first non-zero). A longer number goes on below that: mantissa holds its
// first 19 digits, so its value lies in [mantissa, mantissa + 1) *
// 10^exponent, digits 20 to 800 stand in digits[19..799] as characters, and
// `truncated` says a later digit was non-zero. Zero has no digits, and
// mantissa and exponent 0.
struct ScannedNumber {
    ScanReason reason;
    bool negative;
    bool truncated;
    std::int64_t digitCount;
    std::uint64_t mantissa;
    std::int64_t exponent;
    char digits[kMaxSignificantDigits];
    // Set once a number scanned into this record had eight or more digits
    // after its point. A file's numbers are written alike, so the next scans
    // then try eight digits at a time, and files of short numbers never pay
    // for trying.
    bool longRuns = false;
};

// Space, \t, \n, \v, \f and \r, as bits of a mask indexed by the byte.
constexpr std::uint64_t kScanSpaces = (1ULL << ' ') | (1ULL << '\t') | (1ULL << '\n') | (1ULL << '\v') |
                                      (1ULL << '\f') | (1ULL << '\r');
constexpr bool isScanSpace(int c) {
    return static_cast<unsigned>(c) <= ' ' && ((kScanSpaces >> c) & 1) != 0;
}
constexpr bool isDigit(int c) { return c >= '0' && c <= '9'; }

template <class Source>
void skipSpace(Source& in) {
    for (int c = in.peek(); isScanSpace(c); c = in.peek()) {
        if (c == '\n') in.countLineFeed();
        in.advance();
    }
}

namespace detail {

// Exponent digits beyond this bound cannot change the result, which is then
// zero or infinity anyway; saturating keeps the arithmetic in range.
constexpr std::int64_t kExponentBound = 100'000'000'000LL;

// One digit into the mantissa and the count of digits, which the digit loop
// keeps in locals: character stores may alias the source's own pointers, so
// the record's fields would be stored and loaded again at every digit. Only
// characters past the 19th digit are written to the record. Leading zeros
// leave the mantissa 0 and so are not counted: a test of the digit itself
// would be a branch that numbers such as 0.5 and 1.5, mixed in a column,
// send either way.
inline void takeMantissaDigit(std::uint64_t& mantissa, std::int64_t& count, ScannedNumber& out, int c) {
    if (count < kLeadingDigits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        count += mantissa != 0 ? 1 : 0;
        return;
    }
    if (count < kMaxSignificantDigits) {
        out.digits[count] = static_cast<char>(c);
    } else if (c != '0') {
        out.truncated = true;
    }
    ++count;
}

// Bytes already in memory, read through a source's peek and advance. Kept in
// locals, the position stays in a register, where a source's own position
// must be stored back at every byte: digit stores might alias it.
struct ByteWindow {
    const char* at;
    const char* end;
    int peek() const { return at == end ? -1 : static_cast<unsigned char>(*at); }
    void advance() { ++at; }
    // Eight digits at once, where eight bytes remain and all are digits.
    bool takeEightDigits(std::uint64_t& value) {
        if (end - at < 8 || !readEightDigits(at, value)) return false;
        at += 8;
        return true;
    }
};

// Where the source is a ByteWindow, eight significant digits at once while
// they fit in the first 19: the long runs after the point that numpy and
// round-trip formats write.
template <class Source>
bool takeEightDigits(Source& in, std::uint64_t& mantissa, std::int64_t& count) {
    if constexpr (requires(std::uint64_t value) { in.takeEightDigits(value); }) {
        if (count > kLeadingDigits - 8) return false;
        std::uint64_t value;
        if (!in.takeEightDigits(value)) return false;
        mantissa = mantissa * 100'000'000 + value;
        count += 8;
        return true;
    } else {
        return false;
    }
}

// Scans one number that begins at the source's next byte.
template <class Source>
void scanToken(Source& in, ScannedNumber& out) {
    out.negative = false;
    out.truncated = false;
    out.digitCount = 0;
    out.mantissa = 0;
    out.exponent = 0;

    int c = in.peek();
    if (c < 0) {
        out.reason = ScanReason::EndOfInput;
        return;
    }
    if (c == '+' || c == '-') {
        out.negative = (c == '-');
        in.advance();
        c = in.peek();
    }

    std::uint64_t mantissa = 0;
    std::int64_t count = 0;
    bool sawDigit = false;
    for (; isDigit(c); in.advance(), c = in.peek()) {
        sawDigit = true;
        takeMantissaDigit(mantissa, count, out, c);
    }
    // Digits before the point place it; zeros right after it move it left
    // until the first significant digit, from which a long run may follow.
    std::int64_t point = count;
    if (c == '.') {
        in.advance();
        c = in.peek();
        if (count == 0) {
            for (; c == '0'; in.advance(), c = in.peek()) {
                sawDigit = true;
                --point;
            }
        }
        const std::int64_t runStart = count;
        if (out.longRuns) {
            while (takeEightDigits(in, mantissa, count)) sawDigit = true;
            c = in.peek();
        }
        for (; isDigit(c); in.advance(), c = in.peek()) {
            sawDigit = true;
            takeMantissaDigit(mantissa, count, out, c);
        }
        if (count - runStart >= 8) out.longRuns = true;
    }
    if (!sawDigit) {
        out.reason = ScanReason::NonNumericText;
        return;
    }

    std::int64_t written = 0;  // the exponent as written
    if (c == 'e' || c == 'E') {
        in.advance();
        c = in.peek();
        bool negativeExponent = false;
        if (c == '+' || c == '-') {
            negativeExponent = (c == '-');
            in.advance();
            c = in.peek();
        }
        for (; isDigit(c); in.advance(), c = in.peek()) {
            if (written < detail::kExponentBound) written = written * 10 + (c - '0');
        }
        if (negativeExponent) written = -written;
    }

    // The place of the mantissa's last digit: the point's, less the digits
    // the mantissa holds (all but those past the 19th), moved by the
    // exponent as written.
    out.digitCount = count;
    out.mantissa = mantissa;
    std::int64_t exponent = point - count + written;
    if (count > kLeadingDigits) [[unlikely]] exponent += count - kLeadingDigits;
    out.exponent = count == 0 ? 0 : exponent;
    out.reason = ScanReason::Ok;
}

}  // namespace detail

// Scans one number that begins at the source's next byte, where white space
// has been skipped already (as the spectrum reader does to look ahead). The
// record is filled even on failure (reason says why); the source stands on
// the first character not taken.
//
// A source that shows its buffered bytes (ByteSource) has the number scanned
// where they stand. The scan decides on each byte as it comes, so where it
// stopped on a byte inside them, the bytes after it could not have changed
// the token; where it ran to their end, the token may go on past a refill,
// and it is scanned again from the source.
template <class Source>
void scanNumberHere(Source& in, ScannedNumber& out) {
    if constexpr (requires { in.buffered(); }) {
        const std::string_view buffered = in.buffered();
        detail::ByteWindow window{buffered.data(), buffered.data() + buffered.size()};
        detail::scanToken(window, out);
        if (window.at != window.end) {
            in.consume(static_cast<std::size_t>(window.at - buffered.data()));
            return;
        }
    }
    detail::scanToken(in, out);
}

// Scans one number after white space.
template <class Source>
void scanNumber(Source& in, ScannedNumber& out) {
    skipSpace(in);
    scanNumberHere(in, out);
}

namespace detail {

constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;

// The bits of the double nearest a non-zero number's magnitude, from its
// leading digits times a power of five; or, where that product cannot
// decide, kProductUndecided plus the bits of the double just below the
// number, which or whose next double up is the nearest. Beyond the largest
// double infinity's bits; below half the smallest subnormal zero's
// (number_scan.cpp).
constexpr std::uint64_t kProductUndecided = std::uint64_t{1} << 63;
std::uint64_t roundByProduct(const ScannedNumber& number);

// The bits of the double of `below` or of the next one up, whichever rounds
// the non-zero number, by comparing all its digits with the exact point
// halfway between the two (number_scan.cpp).
std::uint64_t nearestByHalfwayPoint(const ScannedNumber& number, std::uint64_t below);

// Every non-zero number the one-multiplication shortcut leaves: the product
// decides nearly all, the halfway point the rest (number_scan.cpp).
double toDoubleBeyondShortcut(const ScannedNumber& number);

}  // namespace detail

// The correctly rounded double of a scanned number (Ok reason only): beyond
// the range of a double an infinity of its sign, subnormals kept, below them
// a zero of its sign. Inline, because the reader converts every number: most
// numbers in a spectrum file have few digits and a small exponent, and they
// are converted exactly by one multiplication or division of two exactly
// representable doubles, which IEEE arithmetic rounds correctly where each
// operation rounds straight to double (double_rounding.h). A mantissa within
// 2^53 has at most 16 digits, so it is the whole number; zero is one too.
inline double toDouble(const ScannedNumber& number) {
    const std::int64_t power = number.exponent;
    if (number.mantissa <= detail::kExactIntegerLimit && power >= -22 && power <= 22) {
        double value = static_cast<double>(number.mantissa);
        value = power < 0 ? value / kShortcutScales[static_cast<std::size_t>(-power)]
                          : value * kShortcutScales[static_cast<std::size_t>(power)];
        return number.negative ? -value : value;
    }
    return detail::toDoubleBeyondShortcut(number);
}

struct ScannedInteger {
    ScanReason reason;
    std::int32_t value;
    // Whether the number written lies within 32 bits, so that value is it
    // rather than what it wrapped around to.
    bool fits = true;
};

// "%ld": sign and digits accumulated in 32 bits with wrap-around.
template <class Source>
ScannedInteger scanInteger(Source& in) {
    skipSpace(in);
    int c = in.peek();
    if (c < 0) return {ScanReason::EndOfInput, 0};
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = (c == '-');
        in.advance();
        c = in.peek();
    }
    if (!isDigit(c)) return {ScanReason::NonNumericText, 0};
    std::uint32_t magnitude = 0;
    // The magnitude beside it without wrapping, held once it passes 2^32.
    std::uint64_t whole = 0;
    for (; isDigit(c); in.advance(), c = in.peek()) {
        magnitude = magnitude * 10u + static_cast<std::uint32_t>(c - '0');
        if (whole <= (std::uint64_t{1} << 32)) whole = whole * 10u + static_cast<std::uint64_t>(c - '0');
    }
    const bool fits = whole <= (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1);
    if (negative) magnitude = 0u - magnitude;
    return {ScanReason::Ok, static_cast<std::int32_t>(magnitude), fits};
}

// An answer given whole as text (a field of the page) rather than typed on
// a stream, for the scanners above: the same rules read it, and a caller
// asks atEnd() after the token to know that nothing but white space follows.
struct AnswerText {
    std::string_view text;
    std::size_t position = 0;

    int peek() const { return position < text.size() ? static_cast<unsigned char>(text[position]) : -1; }
    void advance() { ++position; }
    void countLineFeed() {}
    bool atEnd() {
        skipSpace(*this);
        return position == text.size();
    }
};

// "%s": one word of any length into `word`; EndOfInput leaves it untouched.
template <class Source>
ScanReason scanWord(Source& in, std::string& word) {
    skipSpace(in);
    int c = in.peek();
    if (c < 0) return ScanReason::EndOfInput;
    word.clear();
    for (; c >= 0 && !isScanSpace(c); in.advance(), c = in.peek()) {
        word.push_back(static_cast<char>(c));
    }
    return ScanReason::Ok;
}

}  // namespace corvalen
