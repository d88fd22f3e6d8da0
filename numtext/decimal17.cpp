// Rounds a double's exact value half-up to 17 significant digits, mostly in integer arithmetic.
//
// Half-up means ties away from zero on the magnitude. For x = m * 2^q
// (m < 2^53) and e = floor(log10 x), the 17 digits are x * 10^s for
// s = 16 - e, truncated, and the half-up decision is the next binary digit:
// x * 10^s = m * 5^s * 2^(q+s). One integer path takes every x below about
// 10^17, subnormals included, with 5^s as its leading 128 bits L
// (powers_of_five.h):
//   - up to 5^55, which fits in 128 bits, L is 5^s itself, shifted, and
//     m * L is x * 10^s shifted: the dropped bits are the exact remainder,
//     so the half-up decision is exact, ties included;
//   - beyond, 5^s lies in [L, L+1) * 2^j, which bounds x * 10^s to an
//     interval m units of L wide; when both ends give the same 17 digits and
//     the same decision, so does x (the interval is at most 2^-66 of a unit
//     wide, so it almost never fails to decide).
// The path only accepts a result with exactly 17 digits (the decade estimate
// from the binary exponent may be one too low, which is fixed here);
// anything else, and every value of 10^17 or more, which no band record
// comes near, falls back to the exact decimal expansion. The tests compare
// the path with that expansion.
#include "numtext/decimal17.h"

#include "numtext/binary_double.h"
#include "numtext/decimal_digits.h"
#include "numtext/exact_decimal.h"
#include "numtext/powers_of_five.h"
#include "numtext/wide_uint.h"

namespace corvalen {
namespace {

constexpr std::uint64_t kSmallest17Digits = kPlaceValues[16];
constexpr std::uint64_t kSmallest18Digits = kPlaceValues[17];
constexpr std::uint64_t kSmallest19Digits = kPlaceValues[18];

// The smallest subnormal has e = -324; one more for a low decade estimate.
constexpr int kLargestScale = 16 + 324 + 1;
static_assert(kLargestScale <= kLargestFivePower);

// The 17 kept digits, one more when rounding up; a carry out of
// 99999999999999999 makes 10^17, the first 17 digits of the next decade.
Decimal17 roundUpIf(bool roundUp, std::uint64_t digits, int exponent) {
    if (roundUp && ++digits == kSmallest18Digits) return {kSmallest17Digits, exponent + 1};
    return {digits, exponent};
}

// Accepts a truncated x * 10^(16 - e) and its half-up decision only when it
// has 17 digits, or 18 when e was one too low. Then the 18th digit alone
// decides: the dropped fraction below it is less than one unit of that
// digit, so digit + fraction >= 5 exactly when digit >= 5.
bool settle(Uint128 truncated, bool roundUp, int exponent, Decimal17& out) {
    if (truncated < kSmallest17Digits || truncated >= kSmallest19Digits) return false;
    std::uint64_t digits = low64(truncated);
    if (digits >= kSmallest18Digits) {
        roundUp = digits % 10 >= 5;
        digits /= 10;
        ++exponent;
    }
    out = roundUpIf(roundUp, digits, exponent);
    return true;
}

bool roundScaled(std::uint64_t significand, int binaryExponent, int exponent, Decimal17& out) {
    const int scale = 16 - exponent;
    if (scale < 0 || scale > kLargestScale) return false;
    const TruncatedPower& power = powerOfFive(scale);
    // significand * leading = high * 2^64 + lowBits, below 2^181.
    const Product192 product = multiplyByLeadingBits(significand, power);
    const Uint128 high = (Uint128{product.high} << 64) + Uint128{product.middle};
    const std::uint64_t lowBits = product.low;
    // x * 10^s = P * 2^-dropped, P = high * 2^64 + lowBits, where the power
    // is exact; beyond, x * 10^s lies in [P, P + significand) * 2^-dropped.
    const int dropped = -(binaryExponent + scale + power.shift);
    // Count half units: bit 0 of floor(2 * x * 10^s) is the half-up decision.
    const int cut = dropped - 1;
    if (cut < 64 || cut >= 192) return false;
    const Uint128 halfUnits = high >> (cut - 64);
    if (power.shift > 0) {  // both ends of the interval must agree on the count
        const std::uint64_t upperLowBits = lowBits + (significand - 1);
        const Uint128 upperHigh = high + Uint128{upperLowBits < lowBits ? 1U : 0U};
        if ((upperHigh >> (cut - 64)) != halfUnits) return false;
    }
    return settle(halfUnits >> 1, (low64(halfUnits) & 1) != 0, exponent, out);
}

// The path that is always right: the 18th exact digit of |value| decides.
Decimal17 roundFromExpansion(double value) {
    ExactDecimal expansion;
    exactDecimal(value, expansion);
    std::uint64_t digits = 0;
    for (std::size_t i = 0; i < 17; ++i) {
        const int digit = i < expansion.count ? expansion.digits[i] - '0' : 0;
        digits = digits * 10 + static_cast<std::uint64_t>(digit);
    }
    return roundUpIf(expansion.count > 17 && expansion.digits[17] >= '5', digits, expansion.pointPosition - 1);
}

bool roundDecodedByProduct(const BinaryDouble& decoded, Decimal17& out) {
    return roundScaled(decoded.significand, decoded.exponent, decimalExponentEstimate(decoded), out);
}

}  // namespace

bool detail::roundTo17DigitsByProduct(double value, Decimal17& out) {
    // A zero or non-finite value decodes to a zero significand, whose product
    // has no 17 digits.
    return roundDecodedByProduct(decodeDouble(value), out);
}

Decimal17 roundTo17Digits(double value) {
    const BinaryDouble decoded = decodeDouble(value);
    if (decoded.kind == DoubleKind::Zero || !isFinite(decoded.kind)) return {0, 0};
    Decimal17 result;
    if (roundDecodedByProduct(decoded, result)) return result;
    return roundFromExpansion(value);
}

}  // namespace corvalen
