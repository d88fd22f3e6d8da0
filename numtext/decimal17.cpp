// Rounds a double's exact value half-up to 17 significant digits, mostly in integer arithmetic.
//
// Half-up means ties away from zero on the magnitude. This is where
// formatting spends its time, so there are integer fast paths, exact by
// construction, for x = m * 2^q (m < 2^53) and e = floor(log10 x):
//   - 1e-16 <= x < 1e17: m * 5^s fits in 128 bits for s = 16 - e <= 32, and
//     x * 10^s = m * 5^s * 2^(q+s) is a shift of it; the dropped bits are the
//     exact remainder, so the half-up decision is exact.
//   - x < 1e-16: 5^s is too long, so it is replaced by its leading 128 bits P,
//     5^s in [P, P+1) * 2^j. That bounds x * 10^s to a narrow interval; when
//     both ends give the same 17 digits and the same decision, so does x (the
//     interval is ~2^-70 of a unit wide, so it almost never fails to decide).
//   - 1e17 <= x < ~1e44: x / 10^t = (m * 2^(q-t)) / 5^t, a 128-by-64-bit
//     division with an exact remainder.
// Each path only accepts a result with exactly 17 digits (the decade estimate
// from the binary exponent may be one too low, which is fixed here); anything
// else, including every value outside those ranges, falls back to the exact
// decimal expansion. The tests compare the fast paths with that expansion.
#include "numtext/decimal17.h"

#include <array>
#include <bit>

#include "numtext/binary_double.h"
#include "numtext/decimal_digits.h"
#include "numtext/exact_decimal.h"
#include "numtext/wide_uint.h"

namespace corvalen {
namespace {

constexpr std::uint64_t kSmallest17Digits = kPowersOfTen[16];
constexpr std::uint64_t kSmallest18Digits = kPowersOfTen[17];
constexpr std::uint64_t kSmallest19Digits = kPowersOfTen[18];

// m < 2^53 and 5^32 < 2^74.4, so m * 5^s fits in 128 bits up to here.
constexpr int kLastExactScale = 32;
// 5^27 is the largest power of five below 2^64: a 64-bit divisor.
constexpr int kLastNarrowDivisor = 27;
// The smallest subnormal has e = -324; one more for a low decade estimate.
constexpr int kLastWideScale = 16 + 324 + 1;

constexpr auto kPowersOfFive = [] {
    std::array<Uint128, kLastExactScale + 1> powers{};
    // 5^s = 5^min(s, 27) * 5^(s - 27): two 64-bit factors.
    std::uint64_t narrow = 1;
    std::uint64_t rest = 1;
    for (int s = 0; s <= kLastExactScale; ++s) {
        powers[static_cast<std::size_t>(s)] = multiply64(narrow, rest);
        (s < kLastNarrowDivisor ? narrow : rest) *= 5;
    }
    return powers;
}();
static_assert(kLastNarrowDivisor <= kLastExactScale, "64-bit divisors come from kPowersOfFive");

// 5^s in [leading, leading + 1) * 2^shift, leading in [2^127, 2^128).
struct TruncatedPower {
    Uint128 leading;
    int shift;
};

// Computed by the compiler from an exact base-2^32 big integer, so the table
// cannot hold a mistyped constant.
constexpr auto kWidePowersOfFive = [] {
    std::array<TruncatedPower, kLastWideScale - kLastExactScale> table{};
    std::uint32_t word[28] = {1};
    int size = 1;
    for (int s = 1; s <= kLastWideScale; ++s) {
        std::uint64_t carry = 0;
        for (int i = 0; i < size; ++i) {
            const std::uint64_t product = std::uint64_t{word[i]} * 5 + carry;
            word[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) word[size++] = static_cast<std::uint32_t>(carry);
        if (s <= kLastExactScale) continue;

        const int bitLength = 32 * (size - 1) + static_cast<int>(std::bit_width(word[size - 1]));
        const int shift = bitLength - 128;
        Uint128 leading = 0;
        for (int bit = bitLength - 1; bit >= 0 && bit >= shift; --bit) {
            leading = (leading << 1) | Uint128{(word[bit / 32] >> (bit % 32)) & 1U};
        }
        if (shift < 0) leading <<= -shift;
        table[static_cast<std::size_t>(s - kLastExactScale - 1)] = {leading, shift};
    }
    return table;
}();

// floor(k * log10(2)), checked exactly for |k| <= 1200, which covers doubles.
constexpr int floorLog10OfPowerOfTwo(int k) { return (k * 78913) >> 18; }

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
    if (roundUp) ++digits;
    if (digits == kSmallest18Digits) {  // 99999999999999999.5 -> 10^17
        digits = kSmallest17Digits;
        ++exponent;
    }
    out = {digits, exponent};
    return true;
}

bool roundExactScale(std::uint64_t significand, int binaryExponent, int scale, int exponent,
                     Decimal17& out) {
    const Uint128 scaled = times64(kPowersOfFive[static_cast<std::size_t>(scale)], significand);
    const int shift = binaryExponent + scale;
    if (shift >= 0) {  // an integer: nothing to round
        if (shift > 64) return false;
        const Uint128 value = scaled << shift;
        if ((value >> shift) != scaled) return false;
        return settle(value, false, exponent, out);
    }
    const int dropped = -shift;
    if (dropped >= 128) return false;
    const bool roundUp = (low64(scaled >> (dropped - 1)) & 1) != 0;
    return settle(scaled >> dropped, roundUp, exponent, out);
}

bool roundWideScale(std::uint64_t significand, int binaryExponent, int scale, int exponent,
                    Decimal17& out) {
    if (scale > kLastWideScale) return false;
    const TruncatedPower& power =
        kWidePowersOfFive[static_cast<std::size_t>(scale - kLastExactScale - 1)];
    // significand * leading = high * 2^64 + lowBits, below 2^181.
    const Uint128 lowPart = multiply64(significand, low64(power.leading));
    const Uint128 high = multiply64(significand, high64(power.leading)) + Uint128{high64(lowPart)};
    const std::uint64_t lowBits = low64(lowPart);
    // x * 10^s lies in [P, P + significand) * 2^-dropped, P = high * 2^64 + lowBits.
    const int dropped = -(binaryExponent + scale + power.shift);
    // Count half units: bit 0 of floor(2 * x * 10^s) is the half-up decision,
    // and both ends of the interval must agree on that count.
    const int cut = dropped - 1;
    if (cut < 64 || cut >= 192) return false;
    const std::uint64_t upperLowBits = lowBits + (significand - 1);
    const Uint128 upperHigh = high + Uint128{upperLowBits < lowBits ? 1U : 0U};
    const Uint128 halfUnits = high >> (cut - 64);
    if ((upperHigh >> (cut - 64)) != halfUnits) return false;
    return settle(halfUnits >> 1, (low64(halfUnits) & 1) != 0, exponent, out);
}

bool roundLargeInteger(std::uint64_t significand, int binaryExponent, int tens, int exponent,
                       Decimal17& out) {
    // x / 10^t = m * 2^(q - t) / 5^t; the shifted m must stay below 2^128.
    const int shift = binaryExponent - tens;
    if (tens > kLastNarrowDivisor || shift < 0 || shift > 74) return false;
    const Uint128 numerator = Uint128{significand} << shift;
    const std::uint64_t divisor = low64(kPowersOfFive[static_cast<std::size_t>(tens)]);
    const WideQuotient<Uint128> division = divide64(numerator, divisor);
    return settle(division.quotient, division.remainder >= divisor - division.remainder, exponent,
                  out);
}

bool roundFast(std::uint64_t significand, int binaryExponent, Decimal17& out) {
    const int log2Floor = static_cast<int>(std::bit_width(significand)) - 1 + binaryExponent;
    // x in [2^k, 2^(k+1)) spans at most one power of ten, so e is this or one more.
    const int exponent = floorLog10OfPowerOfTwo(log2Floor);
    const int scale = 16 - exponent;
    if (scale < 0) return roundLargeInteger(significand, binaryExponent, -scale, exponent, out);
    if (scale <= kLastExactScale) return roundExactScale(significand, binaryExponent, scale, exponent, out);
    return roundWideScale(significand, binaryExponent, scale, exponent, out);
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
    int exponent = expansion.pointPosition - 1;
    if (expansion.count > 17 && expansion.digits[17] >= '5') ++digits;
    if (digits == kSmallest18Digits) {
        digits = kSmallest17Digits;
        ++exponent;
    }
    return {digits, exponent};
}

}  // namespace

Decimal17 roundTo17Digits(double value) {
    const BinaryDouble decoded = decodeDouble(value);
    if (decoded.kind == DoubleKind::Zero || !isFinite(decoded.kind)) return {0, 0};
    Decimal17 result;
    if (roundFast(decoded.significand, decoded.exponent, result)) return result;
    return roundFromExpansion(value);
}

}  // namespace corvalen
