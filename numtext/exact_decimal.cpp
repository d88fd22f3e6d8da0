// Expands a double, or a point halfway between two, into every one of its decimal digits with schoolbook big-integer arithmetic.
//
// A finite double is m * 2^q with m < 2^53, and a point halfway between two
// doubles is of the same form with an odd m < 2^54. For q >= 0 it is the
// integer m * 2^q; for q < 0 it is m * 5^-q / 10^-q, that is the integer
// m * 5^-q with the decimal point moved -q places to the left. Either way one
// big integer multiplied up from m by small factors is all that is needed.
//
// The big integer is held in base 10^9 limbs so that turning it into text
// needs no big division: each limb is exactly nine digits, and the carry
// out of each is a division by a reciprocal (reciprocal.h). The factors are
// taken in chunks (5^13, 2^30) small enough that limb * factor + carry stays
// below 2^64. Only the limbs in use are touched, so small values are cheap,
// and a comparison with a number's digits writes out only the limbs that it
// reaches.
#include "numtext/exact_decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "numtext/binary_double.h"
#include "numtext/decimal_digits.h"
#include "numtext/reciprocal.h"

namespace corvalen {
namespace {

constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr int kLimbDigits = 9;
// 768 significant digits at most, and the big integer has no others: its
// leading limb is non-zero and the point is placed by counting, not stored.
constexpr std::size_t kMaxLimbs = (kMaxExactDigits + kLimbDigits - 1) / kLimbDigits;

// Little-endian limbs: limb[0] holds the lowest nine digits.
struct BigDecimal {
    std::uint32_t limb[kMaxLimbs];
    std::size_t size;
};

// At compile time (the table of powers below) with plain divisions, which
// cost nothing at run time and keep the compilers' count of evaluation
// steps low.
constexpr void multiplyBy(BigDecimal& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n.size; ++i) {
        const std::uint64_t product = std::uint64_t{n.limb[i]} * factor + carry;
        carry = std::is_constant_evaluated() ? product / kLimbBase : divide64By<kLimbBase>(product);
        n.limb[i] = static_cast<std::uint32_t>(product - carry * kLimbBase);
    }
    // The carry is below 2^31, so it may still need two limbs.
    while (carry != 0) {
        n.limb[n.size++] = static_cast<std::uint32_t>(carry % kLimbBase);
        carry /= kLimbBase;
    }
}

// Base^exponent by squaring, for the powers that fit in 32 bits.
template <std::uint32_t Base>
constexpr std::uint32_t powerOf(int exponent) {
    std::uint32_t power = 1;
    for (std::uint32_t square = Base; exponent > 0; exponent >>= 1, square *= square) {
        if ((exponent & 1) != 0) power *= square;
    }
    return power;
}

// n * Base^exponent, Base^PerStep at a time: below 2^31, a limb's product
// and carry stay below 2^64, and the carry below 2^31.
template <std::uint32_t Base, int PerStep>
constexpr void multiplyByPower(BigDecimal& n, int exponent) {
    constexpr std::uint32_t kStep = powerOf<Base>(PerStep);
    static_assert(std::uint64_t{powerOf<Base>(PerStep - 1)} * Base < (std::uint64_t{1} << 31), "a step too large");
    for (; exponent >= PerStep; exponent -= PerStep) multiplyBy(n, kStep);
    if (exponent > 0) multiplyBy(n, powerOf<Base>(exponent));
}

// The long factors of the expansion of a fraction: 5^(64 j) for j = 0..16,
// up to 5^1024, which the largest fraction, 5^1075, needs. A number's
// fraction digits are multiplied into it as 5^r, r < 64, in a few small
// steps while the number is short, and then as one of these, one long
// multiplication, instead of some eighty passes over a number that grows
// to 86 limbs.
constexpr int kFiveStride = 64;
constexpr auto kFiveStrides = [] {
    std::array<BigDecimal, 17> powers{};
    BigDecimal power{{1}, 1};
    for (BigDecimal& entry : powers) {
        entry = power;
        multiplyByPower<5, 13>(power, kFiveStride);
    }
    return powers;
}();

// n * factor, a column of the product at a time: column k adds up every
// n[i] * factor[k - i] and the carry, and only then divides by the base, so
// the divisions make one chain through the columns instead of one through
// every pair of limbs. n has at most eight limbs here (a 64-bit significand
// times 5^63 is below 10^64), and eighteen products of limbs below 10^9,
// with their carry, would still fit in 64 bits.
void multiplyByLong(BigDecimal& n, const BigDecimal& factor) {
    BigDecimal product;
    product.size = n.size + factor.size;
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < product.size; ++k) {
        std::uint64_t sum = carry;
        const std::size_t first = k < factor.size ? 0 : k - factor.size + 1;
        const std::size_t end = std::min(k + 1, n.size);
        for (std::size_t i = first; i < end; ++i) sum += std::uint64_t{n.limb[i]} * factor.limb[k - i];
        carry = divide64By<kLimbBase>(sum);
        product.limb[k] = static_cast<std::uint32_t>(sum - carry * kLimbBase);
    }
    if (product.limb[product.size - 1] == 0) --product.size;
    n = product;
}

// significand * 2^binaryExponent as the big integer n with the decimal point
// the returned count of places from its right end. n's leading limb is
// non-zero; significand must be.
int expand(std::uint64_t significand, int binaryExponent, BigDecimal& n) {
    // Trailing zero bits only make the power of five longer than it needs to be.
    const int trailingZeros = std::countr_zero(significand);
    significand >>= trailingZeros;
    binaryExponent += trailingZeros;

    n.size = 0;
    while (significand != 0) {
        n.limb[n.size++] = static_cast<std::uint32_t>(significand % kLimbBase);
        significand /= kLimbBase;
    }
    const int fractionDigits = binaryExponent < 0 ? -binaryExponent : 0;
    if (fractionDigits > 0) {
        multiplyByPower<5, 13>(n, fractionDigits % kFiveStride);
        if (fractionDigits >= kFiveStride) multiplyByLong(n, kFiveStrides[static_cast<std::size_t>(fractionDigits / kFiveStride)]);
    } else {
        multiplyByPower<2, 30>(n, binaryExponent);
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
    BigDecimal n;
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

int compareWithExpansion(const DecimalDigits& number, std::uint64_t significand, int binaryExponent) {
    BigDecimal n;
    const int fractionDigits = expand(significand, binaryExponent, n);
    const std::uint32_t top = n.limb[n.size - 1];
    const int topDigits = decimalLength(top);
    const std::int64_t pointPosition = topDigits + kLimbDigits * static_cast<std::int64_t>(n.size - 1) - fractionDigits;
    if (number.pointPosition != pointPosition) return number.pointPosition < pointPosition ? -1 : 1;

    // Limb by limb from the top, each written out only when the ones above
    // it were equal: a number and a halfway point seldom agree for long.
    const auto isNonZero = [](char digit) { return digit != '0'; };
    std::size_t compared = 0;
    for (std::size_t i = n.size; i-- > 0;) {
        const int width = i + 1 == n.size ? topDigits : kLimbDigits;
        char text[kLimbDigits];
        writeDigitsBackward(text + width, n.limb[i], width);
        const std::size_t common = std::min(static_cast<std::size_t>(width), number.count - compared);
        const int order = std::memcmp(number.digits + compared, text, common);
        if (order != 0) return order < 0 ? -1 : 1;
        compared += common;
        if (compared == number.count) {
            const bool expansionGoesOn = std::any_of(text + common, text + width, isNonZero) ||
                                         std::any_of(n.limb, n.limb + i, [](std::uint32_t limb) { return limb != 0; });
            if (expansionGoesOn) return -1;
            return number.truncated ? 1 : 0;
        }
    }
    // The expansion ended first; the number's further digits may all be zeros.
    return number.truncated || std::any_of(number.digits + compared, number.digits + number.count, isNonZero) ? 1 : 0;
}

}  // namespace corvalen
