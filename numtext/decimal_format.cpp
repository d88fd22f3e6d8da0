// Lays out "%.2lf" and "%.4e" text from a double's 17 rounded digits.
//
// Rounding rule, used at both steps: half-up, i.e. ties away from zero on the
// magnitude. Step one rounds the double's exact value to 17 digits
// (decimal17.h), step two rounds those 17 digits to the printed ones; at step
// two the decision is simply "first dropped digit >= 5", made on a 64-bit
// integer.
//
// Most values never need the 17 digits: away from a tie at the last printed
// digit, one double product with the printed scale, rounded half-up, gives
// the same digits (see the shortcut below), and only values near a tie, or
// outside the shortcut's range, take the two exact steps.
//
// Layout writes straight into the caller's buffer from the right, two
// digits at a time (decimal_digits.h), dividing by reciprocals. Nothing
// allocates.
#include "numtext/decimal_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "numtext/binary_double.h"
#include "numtext/decimal17.h"
#include "numtext/decimal_digits.h"
#include "numtext/double_rounding.h"

namespace corvalen {
namespace {

// Half-up at the cut: drops the last Dropped of the 17 digits, and the first
// dropped digit >= 5 carries one into the kept ones (which may then gain a digit).
template <int Dropped>
std::uint64_t roundOffLast(std::uint64_t digits) {
    constexpr std::uint64_t unit = kPowersOfTen[Dropped];
    return digits / unit + (digits % unit >= unit / 2 ? 1 : 0);
}

// The 17 digits rounded half-up to their first `kept`, for kept <= 16.
// Keeping none still rounds: 5xxxx... becomes 1 unit of the place above.
std::uint64_t roundToLeadingDigits(std::uint64_t digits, int kept) {
    switch (kept) {
        case 16: return roundOffLast<1>(digits);
        case 15: return roundOffLast<2>(digits);
        case 14: return roundOffLast<3>(digits);
        case 13: return roundOffLast<4>(digits);
        case 12: return roundOffLast<5>(digits);
        case 11: return roundOffLast<6>(digits);
        case 10: return roundOffLast<7>(digits);
        case 9: return roundOffLast<8>(digits);
        case 8: return roundOffLast<9>(digits);
        case 7: return roundOffLast<10>(digits);
        case 6: return roundOffLast<11>(digits);
        case 5: return roundOffLast<12>(digits);
        case 4: return roundOffLast<13>(digits);
        case 3: return roundOffLast<14>(digits);
        case 2: return roundOffLast<15>(digits);
        case 1: return roundOffLast<16>(digits);
        case 0: return roundOffLast<17>(digits);
        default: return 0;  // below half a unit of the place above
    }
}

// Spaces over out[0, count): two overlapping stores where they cover it, as
// for a record's fields, which are 10 and 12 wide.
void fillSpaces(char* out, std::size_t count) {
    if (count >= 8 && count <= 16) {
        std::memcpy(out, "        ", 8);
        std::memcpy(out + count - 8, "        ", 8);
    } else {
        std::memset(out, ' ', count);
    }
}

// Right-aligns a body of bodyLength characters; returns the start of the body.
char* padTo(int width, std::size_t bodyLength, char* out, std::size_t& total) {
    const std::size_t field = fieldWidth(width);
    const std::size_t padding = field > bodyLength ? field - bodyLength : 0;
    total = padding + bodyLength;
    // The whole field at once; the body then overwrites the spaces under it.
    if (padding > 0) fillSpaces(out, total);
    return out + padding;
}

// Infinities and NaNs as the C library spells them, but NaN never signed.
std::size_t formatNonFinite(const BinaryDouble& decoded, int width, char* out) {
    const char* text = decoded.kind == DoubleKind::NotANumber ? "nan" : (decoded.negative ? "-inf" : "inf");
    const std::size_t length = std::strlen(text);
    std::size_t total = 0;
    std::memcpy(padTo(width, length, out, total), text, length);
    return total;
}

// The shortcut. Far from a tie at the last printed digit, rounding half-up
// the double product of the magnitude and the printed scale gives the same
// digits as the two exact steps: the product lies within half a unit in its
// last place of the exact one, and the 17-digit step moves the value by at
// most 5e-17 of itself. Within the limits below both together stay under
// 2^-16 of a printed unit, far inside kTieMargin; values nearer a tie take
// the exact path. Only where every operation rounds to double.
constexpr double kTieMargin = 1.0 / 1024;
// |x| * 100 < 1e11 < 2^37, whose unit in the last place is 2^-15.
constexpr double kFixedShortcutLimit = kDoubleOperationsRoundToDouble ? 1e9 : 0.0;
// The scale 10^(4 - e) for e-notation is an exact double up to 10^19.
constexpr int kLargestExactScale = 19;

constexpr auto kExactScales = [] {
    std::array<double, kLargestExactScale + 1> scales{};
    for (std::size_t i = 0; i < scales.size(); ++i) scales[i] = static_cast<double>(kPowersOfTen[i]);
    return scales;
}();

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
// scale; false where the scale is not exact.
bool scaleToFiveDigits(double magnitude, int exponent, double& scaled) {
    const int scale = 4 - exponent;
    if (scale > kLargestExactScale || scale < -kLargestExactScale) return false;
    scaled = scale >= 0 ? magnitude * kExactScales[static_cast<std::size_t>(scale)]
                        : magnitude / kExactScales[static_cast<std::size_t>(-scale)];
    return true;
}

// The five mantissa digits and the exponent of "%.4e" by the shortcut, for a
// non-zero finite value; false where the exact path must decide.
bool roundExp4ClearOfTie(double magnitude, const BinaryDouble& decoded, std::uint64_t& mantissa,
                         int& exponent) {
    if (!kDoubleOperationsRoundToDouble) return false;
    // x in [2^k, 2^(k+1)) spans at most one power of ten: e is this or one more.
    const int log2Floor = static_cast<int>(std::bit_width(decoded.significand)) - 1 + decoded.exponent;
    exponent = (log2Floor * 78913) >> 18;  // floor(k * log10(2)) for |k| < 1200
    double scaled = 0.0;
    if (!scaleToFiveDigits(magnitude, exponent, scaled)) return false;
    if (scaled >= 1e5) {
        ++exponent;
        if (!scaleToFiveDigits(magnitude, exponent, scaled)) return false;
    }
    // Just below 10^4 only by the product's rounding: then it rounds up to it.
    return roundClearOfTie(scaled, mantissa) && mantissa >= 10'000;
}

}  // namespace

std::size_t formatFixed2(double value, int width, char* out) {
    const BinaryDouble decoded = decodeDouble(value);
    if (!isFinite(decoded.kind)) return formatNonFinite(decoded, width, out);
    const bool negative = decoded.negative;

    // The result counted in hundredths: the digits down to the 10^-2 place.
    // Up to 19 of them fit in 64 bits; past that the 17 digits are followed
    // by zeros, and the two decimals are zeros too.
    std::uint64_t hundredths = 0;
    bool wide = false;
    Decimal17 rounded{0, 0};
    const double magnitude = std::fabs(value);
    if (!(magnitude < kFixedShortcutLimit && roundClearOfTie(magnitude * 100.0, hundredths))) [[unlikely]] {
        rounded = roundTo17Digits(value);
        const int kept = rounded.exponent + 3;
        if (rounded.digits != 0) {
            if (kept <= 16) {
                hundredths = roundToLeadingDigits(rounded.digits, kept);
            } else if (kept <= 19) {
                hundredths = rounded.digits * kPowersOfTen[kept - 17];
            } else {
                wide = true;
            }
        }
    }
    if (!wide) {
        // Most values fit their field: the text then ends where the field
        // ends, and is written from there with no need to count its digits;
        // a wider one is just as long as its digits.
        const std::size_t field = fieldWidth(width);
        const std::size_t sign = negative ? 1U : 0U;
        const std::size_t room = field > 1 + sign ? field - 1 - sign : 0;  // beside '.' and '-'
        const bool fits = room >= 3 && (room >= std::size(kPowersOfTen) || hundredths < kPowersOfTen[room]);
        const std::size_t total =
            fits ? field : sign + static_cast<std::size_t>(std::max(decimalLength(hundredths), 3)) + 1;
        if (fits) fillSpaces(out, total);
        char* cursor = out + total;
        const std::uint64_t whole = writeLastPair(cursor, hundredths);
        *--cursor = '.';
        cursor = writeWholeBackward(cursor, whole);
        if (negative) *--cursor = '-';
        return total;
    }

    // Past 19 digits: the 17 rounded ones, zeros, and ".00".
    const int digitCount = rounded.exponent + 3;
    const std::size_t bodyLength = (negative ? 1U : 0U) + static_cast<std::size_t>(digitCount) + 1;
    std::size_t total = 0;
    char* cursor = padTo(width, bodyLength, out, total);
    if (negative) *cursor++ = '-';
    writeDigitsBackward(cursor + 17, rounded.digits, 17);
    std::memset(cursor + 17, '0', static_cast<std::size_t>(digitCount - 19));
    std::memcpy(cursor + digitCount - 2, ".00", 3);
    return total;
}

std::size_t formatExp4(double value, int width, char* out) {
    const BinaryDouble decoded = decodeDouble(value);
    if (!isFinite(decoded.kind)) return formatNonFinite(decoded, width, out);
    const bool negative = decoded.negative;

    std::uint64_t mantissa = 0;  // five digits: d.dddd
    int exponent = 0;
    if (decoded.kind != DoubleKind::Zero && !roundExp4ClearOfTie(std::fabs(value), decoded, mantissa, exponent))
        [[unlikely]] {
        const Decimal17 rounded = roundTo17Digits(value);
        mantissa = roundOffLast<12>(rounded.digits);
        exponent = rounded.exponent;
    }
    if (mantissa == 100'000) [[unlikely]] {  // 9.99995 -> 10.0000 -> 1.0000e+1
        mantissa = 10'000;
        ++exponent;
    }

    // [-]d.dddde+XXX, the digits by pairs from kDigitPairs, written out here:
    // writeDigitsBackward's general loop makes every record 1.3 ns slower.
    std::size_t total = 0;
    char* cursor = padTo(width, (negative ? 1U : 0U) + 11, out, total);
    if (negative) *cursor++ = '-';
    const auto digits = static_cast<std::uint32_t>(mantissa);
    const std::uint32_t first = divideBy<10'000>(digits);
    const std::uint32_t lastFour = digits - first * 10'000;
    const std::uint32_t middlePair = divideBy<100>(lastFour);
    cursor[0] = static_cast<char>('0' + first);
    cursor[1] = '.';
    std::memcpy(cursor + 2, kDigitPairs + 2 * middlePair, 2);
    std::memcpy(cursor + 4, kDigitPairs + 2 * (lastFour - middlePair * 100), 2);
    cursor[6] = 'e';
    // The exponent's sign is as likely one way as the other in a report, so
    // it is chosen by arithmetic, which has no branch to mispredict.
    const int negativeExponent = exponent < 0 ? 1 : 0;
    cursor[7] = static_cast<char>('+' + negativeExponent * ('-' - '+'));
    const auto magnitude = static_cast<std::uint32_t>((exponent ^ -negativeExponent) + negativeExponent);
    const std::uint32_t hundreds = divideBy<100>(magnitude);
    cursor[8] = static_cast<char>('0' + hundreds);
    std::memcpy(cursor + 9, kDigitPairs + 2 * (magnitude - hundreds * 100), 2);
    return total;
}

}  // namespace corvalen
