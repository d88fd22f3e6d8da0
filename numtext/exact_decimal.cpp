// Expands a double, or a point halfway between two, into every one of its decimal digits with schoolbook big-integer arithmetic.
//
// A finite double is m * 2^q with m < 2^53, and a point halfway between two
// doubles is of the same form with an odd m < 2^54. For q >= 0 it is the
// integer m * 2^q; for q < 0 it is m * 5^-q / 10^-q, that is the integer
// m * 5^-q with the decimal point moved -q places to the left. Either way one
// big integer multiplied up from m by small factors is all that is needed.
//
// The big integer (exact_integer.h) is held in base 10^9 limbs so that
// turning it into text needs no big division: each limb is exactly nine
// digits, and the carry out of each is a division by a reciprocal
// (reciprocal.h). The factors are taken in chunks (5^13, 2^30) small enough
// that limb * factor + carry stays below 2^64. Only the limbs in use are
// touched, so small values are cheap, and a comparison with a number's
// digits writes out only the limbs that it reaches.
#include "numtext/exact_decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "numtext/binary_double.h"
#include "numtext/decimal_digits.h"
#include "numtext/exact_integer.h"
#include "numtext/number_scan.h"

namespace corvalen {
namespace {

// 768 significant digits at most, and the big integer has no others: its
// leading limb is non-zero and the point is placed by counting, not stored.
static_assert(kMaxLimbs * kLimbDigits >= kMaxExactDigits, "an expansion must fit in an exact integer");
static_assert(kMaxSignificantDigits >= kMaxExactDigits, "a truncated number must keep more digits than any expansion has");

// The long factors of the expansion of a fraction: 5^(64 j) for j = 0..16,
// up to 5^1024, which the largest fraction, 5^1075, needs. A number's
// fraction digits are multiplied into it as 5^r, r < 64, in a few small
// steps while the number is short, and then as one of these, one long
// multiplication, instead of some eighty passes over a number that grows
// to 86 limbs.
constexpr int kFiveStride = 64;
constexpr auto kFiveStrides = [] {
    std::array<ExactInteger, 17> powers{};
    ExactInteger power{{1}, 1};
    for (ExactInteger& entry : powers) {
        entry = power;
        multiplyByPowerOf<5, 13>(power, kFiveStride);
    }
    return powers;
}();

// significand * 2^binaryExponent as the big integer n with the decimal point
// the returned count of places from its right end. n's leading limb is
// non-zero; significand must be. The number that a stride multiplies has at
// most eight limbs (a 64-bit significand times 5^63 is below 10^64).
int expand(std::uint64_t significand, int binaryExponent, ExactInteger& n) {
    // Trailing zero bits only make the power of five longer than it needs to be.
    const int trailingZeros = std::countr_zero(significand);
    significand >>= trailingZeros;
    binaryExponent += trailingZeros;

    const int fractionDigits = binaryExponent < 0 ? -binaryExponent : 0;
    if (fractionDigits >= kFiveStride) {
        ExactInteger head;
        assign(head, significand);
        multiplyByPowerOf<5, 13>(head, fractionDigits % kFiveStride);
        multiply(head, kFiveStrides[static_cast<std::size_t>(fractionDigits / kFiveStride)], n);
    } else if (fractionDigits > 0) {
        assign(n, significand);
        multiplyByPowerOf<5, 13>(n, fractionDigits);
    } else {
        assign(n, significand);
        multiplyByPowerOf<2, 30>(n, binaryExponent);
    }
    return fractionDigits;
}

}  // namespace

void exactDecimal(double value, ExactDecimal& out) {
    // Zeros, infinities and NaNs decode to a zero significand, so they get no
    // digits: a misuse stays harmless instead of reading past the limbs.
    const BinaryDouble decoded = decodeDouble(value);
    exactDecimal(decoded.significand, decoded.exponent, out);
}

void exactDecimal(std::uint64_t significand, int binaryExponent, ExactDecimal& out) {
    out.count = 0;
    out.pointPosition = 0;
    if (significand == 0) return;
    ExactInteger n;
    const int fractionDigits = expand(significand, binaryExponent, n);

    const std::uint32_t top = n.limb[n.size - 1];
    const int topDigits = decimalLength(top);
    char* cursor = out.digits + topDigits;
    writeDigitsBackward(cursor, top, topDigits);
    for (std::size_t i = n.size - 1; i-- > 0;) {
        cursor += kLimbDigits;
        writeDigitsBackward(cursor, n.limb[i], kLimbDigits);
    }
    std::size_t count = static_cast<std::size_t>(cursor - out.digits);
    out.pointPosition = static_cast<int>(count) - fractionDigits;
    while (out.digits[count - 1] == '0') --count;
    out.count = count;
}

int compareWithExpansion(const ScannedNumber& number, std::uint64_t significand, int binaryExponent) {
    // The number's kept digits in one run: the leading ones were accumulated
    // as the mantissa, whose digits end at 10^exponent.
    char digits[kMaxSignificantDigits];
    const auto keptCount = std::min<std::int64_t>(number.digitCount, kMaxSignificantDigits);
    const auto count = static_cast<std::size_t>(keptCount);
    const auto leadingCount = static_cast<int>(std::min<std::int64_t>(keptCount, kLeadingDigits));
    writeDigitsBackward(digits + leadingCount, number.mantissa, leadingCount);
    std::copy(number.digits + leadingCount, number.digits + count, digits + leadingCount);
    // Each lies in [10^(decade - 1), 10^decade): unequal decades decide.
    const std::int64_t numberDecade = number.exponent + leadingCount;

    ExactInteger n;
    const int fractionDigits = expand(significand, binaryExponent, n);
    const std::uint32_t top = n.limb[n.size - 1];
    const int topDigits = decimalLength(top);
    const std::int64_t expansionDecade = topDigits + kLimbDigits * static_cast<std::int64_t>(n.size - 1) - fractionDigits;
    if (numberDecade != expansionDecade) return numberDecade < expansionDecade ? -1 : 1;

    // Limb by limb from the top, each written out only when the ones above
    // it were equal: a number and a halfway point seldom agree for long.
    const auto isNonZero = [](char digit) { return digit != '0'; };
    std::size_t compared = 0;
    for (std::size_t i = n.size; i-- > 0;) {
        const int width = i + 1 == n.size ? topDigits : kLimbDigits;
        char text[kLimbDigits];
        writeDigitsBackward(text + width, n.limb[i], width);
        const std::size_t common = std::min(static_cast<std::size_t>(width), count - compared);
        const int order = std::memcmp(digits + compared, text, common);
        if (order != 0) return order < 0 ? -1 : 1;
        compared += common;
        if (compared == count) {
            const bool expansionGoesOn = std::any_of(text + common, text + width, isNonZero) ||
                                         std::any_of(n.limb, n.limb + i, [](std::uint32_t limb) { return limb != 0; });
            if (expansionGoesOn) return -1;
            return number.truncated ? 1 : 0;
        }
    }
    // The expansion ended first; the number's further digits may all be zeros.
    return number.truncated || std::any_of(digits + compared, digits + count, isNonZero) ? 1 : 0;
}

}  // namespace corvalen
