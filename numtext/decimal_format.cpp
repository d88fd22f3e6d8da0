// Formats "%.2lf" and "%.4e" text: a double's printed digits, then their layout.
//
// Rounding rule, used at both steps: half-up, i.e. ties away from zero on the
// magnitude. Step one rounds the double's exact value to 17 digits
// (decimal17.h), step two rounds those 17 digits to the printed ones; at step
// two the decision is simply "first dropped digit >= 5", made on a 64-bit
// integer.
//
// Each format is two functions: its digits, as integers, and its layout.
// Most values never need the 17 digits: away from a tie at the last printed
// digit, one double product with the printed scale, rounded half-up, gives
// the same digits (see the shortcut below), and only values near a tie, or
// outside the shortcut's range, take the two exact steps. The layout writes
// straight into the caller's buffer from the right, two digits at a time
// (decimal_digits.h). Nothing allocates.
#include "numtext/decimal_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "numtext/binary_double.h"
#include "numtext/decimal17.h"
#include "numtext/decimal_digits.h"
#include "numtext/double_rounding.h"
#include "numtext/reciprocal.h"

namespace corvalen {
namespace {

// The 17 digits rounded half-up to their first `kept`, for kept <= 17: the
// first dropped digit >= 5 carries one into the kept ones, which may then
// gain a digit. Keeping none still rounds: 5xxxx... becomes 1 unit of the
// place above; below that there is not even half a unit.
std::uint64_t roundToLeadingDigits(std::uint64_t digits, int kept) {
    if (kept < 0) return 0;
    const std::uint64_t unit = kPlaceValues[17 - kept];
    return digits / unit + (2 * (digits % unit) >= unit ? 1 : 0);
}

// "%.4e" digits that rounded up to 100000 (9.99995 -> 10.0000) are 1.0000 of
// the next decade.
void carryIntoNextDecade(std::uint64_t& fiveDigits, int& exponent) {
    if (fiveDigits == 100'000) {
        fiveDigits = 10'000;
        ++exponent;
    }
}

// ---- the shortcut

// Far from a tie at the last printed digit, rounding half-up the double
// product of the magnitude and the printed scale gives the same digits as
// the two exact steps: the product lies within half a unit in its last
// place of the exact one (double_rounding.h), and the 17-digit step moves
// the value by at most 5e-17 of itself. Within the limits below both
// together stay under 2^-16 of a printed unit, far inside kTieMargin;
// values nearer a tie take the exact path.
constexpr double kTieMargin = 1.0 / 1024;
// |x| * 100 < 1e11 < 2^37, whose unit in the last place is 2^-16.
constexpr double kFixedShortcutLimit = 1e9;

// A non-negative scaled magnitude rounded half-up to a whole number, unless
// it lies within the margin of a tie, where only the exact path can tell.
// Both callers keep it below 2^37, so the signed conversions serve, which
// processors do in one instruction where unsigned 64-bit ones take several.
bool roundClearOfTie(double scaled, std::uint64_t& rounded) {
    const auto whole = static_cast<std::int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) < kTieMargin) return false;
    rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

// |x| * 10^(4 - e) in [10^4, 10^5) for e = floor(log10 |x|), by one exact
// scale (up to 10^22); false where the scale is not exact.
bool scaleToFiveDigits(double magnitude, int exponent, double& scaled) {
    const int scale = 4 - exponent;
    const auto index = static_cast<std::size_t>(scale < 0 ? -scale : scale);
    if (index >= kShortcutScales.size()) return false;
    scaled = scale >= 0 ? magnitude * kShortcutScales[index] : magnitude / kShortcutScales[index];
    return true;
}

}  // namespace

bool detail::fixed2ByProduct(double magnitude, std::uint64_t& hundredths) {
    return magnitude < kFixedShortcutLimit && roundClearOfTie(magnitude * 100.0, hundredths);
}

bool detail::exp4ByProduct(double magnitude, const BinaryDouble& decoded, std::uint32_t& mantissa, int& exponent) {
    exponent = decimalExponentEstimate(decoded);  // floor(log10 |x|), or one less
    double scaled = 0.0;
    bool clear = scaleToFiveDigits(magnitude, exponent, scaled);
    if (clear && scaled >= 1e5) clear = scaleToFiveDigits(magnitude, ++exponent, scaled);
    std::uint64_t rounded = 0;
    // Just below 10^4 only by the product's rounding: then it rounds up to it.
    if (!clear || !roundClearOfTie(scaled, rounded) || rounded < 10'000) return false;
    carryIntoNextDecade(rounded, exponent);
    mantissa = static_cast<std::uint32_t>(rounded);
    return true;
}

namespace {

// ---- digits

// "%.2lf" digits: the value counted in hundredths, then `zeros` more zeros.
// Up to 19 digits down to the hundredths fit in 64 bits; past that the 17
// rounded digits are followed by zeros, three or more.
struct Fixed2Digits {
    std::uint64_t hundredths;
    int zeros;
};

Fixed2Digits fixed2Digits(double magnitude) {
    std::uint64_t hundredths = 0;
    if (detail::fixed2ByProduct(magnitude, hundredths)) return {hundredths, 0};
    const Decimal17 rounded = roundTo17Digits(magnitude);
    if (rounded.digits == 0) return {0, 0};
    const int kept = rounded.exponent + 3;  // the digits down to the hundredths
    if (kept <= 17) return {roundToLeadingDigits(rounded.digits, kept), 0};
    if (kept <= 19) return {rounded.digits * kPlaceValues[kept - 17], 0};
    return {rounded.digits, kept - 17};
}

// "%.4e" digits: d.dddd as the integer 10000..99999 (0 for a zero value) and
// the decimal exponent.
struct Exp4Digits {
    std::uint32_t mantissa;
    int exponent;
};

Exp4Digits exp4Digits(double magnitude, const BinaryDouble& decoded) {
    if (decoded.kind == DoubleKind::Zero) return {0, 0};
    std::uint32_t mantissa = 0;
    int exponent = 0;
    if (detail::exp4ByProduct(magnitude, decoded, mantissa, exponent)) [[likely]] return {mantissa, exponent};
    const Decimal17 rounded = roundTo17Digits(magnitude);
    std::uint64_t rounded5 = roundToLeadingDigits(rounded.digits, 5);
    exponent = rounded.exponent;
    carryIntoNextDecade(rounded5, exponent);
    return {static_cast<std::uint32_t>(rounded5), exponent};
}

// ---- layout

// Right-aligns a body in the field, which widens to hold it; returns the
// field's end, where the body ends, and its length. bodyLength is the
// body's, or, for a body that fits, any length up to the field's. The
// spaces go under the whole field, the body then overwrites its part: for
// fields of 8 to 16 characters, as a record's are, that is two overlapping
// stores of eight, where a fill of the exact padding would be a call.
inline char* padTo(int width, std::size_t bodyLength, char* out, std::size_t& total) {
    total = std::max(fieldWidth(width), bodyLength);
    if (total >= 8 && total <= 16) {
        std::memcpy(out, "        ", 8);
        std::memcpy(out + total - 8, "        ", 8);
    } else {
        std::memset(out, ' ', total);
    }
    return out + total;
}

// Infinities and NaNs as the C library spells them, but NaN never signed.
std::size_t layOutNonFinite(const BinaryDouble& decoded, int width, char* out) {
    const char* text = decoded.kind == DoubleKind::NotANumber ? "nan" : (decoded.negative ? "-inf" : "inf");
    const std::size_t length = std::strlen(text);
    std::size_t total = 0;
    std::memcpy(padTo(width, length, out, total) - length, text, length);
    return total;
}

std::size_t layOutFixed2(bool negative, const Fixed2Digits& digits, int width, char* out) {
    // The digits, at least three, beside the sign and the point. Most fit the
    // room the field leaves them, which one comparison tells; only a longer
    // number is counted.
    const std::size_t beside = (negative ? 1U : 0U) + 1;
    const std::size_t room = std::max(fieldWidth(width), beside + 3) - beside;
    const bool fits = digits.zeros == 0 && room < std::size(kPlaceValues) && digits.hundredths < kPlaceValues[room];
    const auto digitCount =
        fits ? room : static_cast<std::size_t>(std::max(decimalLength(digits.hundredths) + digits.zeros, 3));
    std::size_t total = 0;
    char* cursor = padTo(width, beside + digitCount, out, total);
    std::uint64_t whole = digits.hundredths;
    if (digits.zeros == 0) {
        whole = writeLastPair(cursor, digits.hundredths);
        *--cursor = '.';
    } else [[unlikely]] {  // the decimals and the integer part's last digits are zeros
        cursor -= 3;
        std::memcpy(cursor, ".00", 3);
        cursor -= digits.zeros - 2;
        std::memset(cursor, '0', static_cast<std::size_t>(digits.zeros - 2));
    }
    cursor = writeWholeBackward(cursor, whole);
    if (negative) *--cursor = '-';
    return total;
}

// [-]d.dddde+XXX, the digits by pairs from kDigitPairs.
std::size_t layOutExp4(bool negative, const Exp4Digits& digits, int width, char* out) {
    std::size_t total = 0;
    char* cursor = padTo(width, (negative ? 1U : 0U) + 11, out, total) - 11;
    if (negative) cursor[-1] = '-';
    const std::uint32_t first = divide32By<10'000>(digits.mantissa);
    const std::uint32_t lastFour = digits.mantissa - first * 10'000;
    const std::uint32_t middlePair = divide32By<100>(lastFour);
    cursor[0] = static_cast<char>('0' + first);
    cursor[1] = '.';
    std::memcpy(cursor + 2, kDigitPairs + 2 * middlePair, 2);
    std::memcpy(cursor + 4, kDigitPairs + 2 * (lastFour - middlePair * 100), 2);
    cursor[6] = 'e';
    cursor[7] = digits.exponent < 0 ? '-' : '+';
    const auto magnitude = static_cast<std::uint32_t>(digits.exponent < 0 ? -digits.exponent : digits.exponent);
    const std::uint32_t hundreds = divide32By<100>(magnitude);
    cursor[8] = static_cast<char>('0' + hundreds);
    std::memcpy(cursor + 9, kDigitPairs + 2 * (magnitude - hundreds * 100), 2);
    return total;
}

}  // namespace

std::size_t formatFixed2(double value, int width, char* out) {
    const BinaryDouble decoded = decodeDouble(value);
    if (!isFinite(decoded.kind)) return layOutNonFinite(decoded, width, out);
    return layOutFixed2(decoded.negative, fixed2Digits(std::fabs(value)), width, out);
}

std::size_t formatExp4(double value, int width, char* out) {
    const BinaryDouble decoded = decodeDouble(value);
    if (!isFinite(decoded.kind)) return layOutNonFinite(decoded, width, out);
    return layOutExp4(decoded.negative, exp4Digits(std::fabs(value), decoded), width, out);
}

}  // namespace corvalen
