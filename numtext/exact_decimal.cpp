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
// below 2^64. Only the limbs in use are touched, so small values are cheap.
#include "numtext/exact_decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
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

// 5^(64 j) for j = 0..16, up to 5^1024, which the largest fraction, 5^1075,
// needs: a number's fraction digits are multiplied into it as 5^r, r < 64,
// in a few small steps while the number is short, and then as one of
// these, one long multiplication, instead of some eighty passes over a
// number that grows to 86 limbs.
constexpr int kFiveStride = 64;
constexpr auto kFivePowers = [] {
    std::array<BigDecimal, 17> powers{};
    BigDecimal power{{1}, 1};
    for (BigDecimal& entry : powers) {
        entry = power;
        multiplyByPower<5, 13>(power, kFiveStride);
    }
    return powers;
}();

// n * factor, limb by limb: each partial sum stays below 10^18 + 2 * 10^9.
void multiplyByLong(BigDecimal& n, const BigDecimal& factor) {
    BigDecimal product;
    product.size = n.size + factor.size;
    std::fill(product.limb, product.limb + product.size, 0U);
    for (std::size_t i = 0; i < n.size; ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < factor.size; ++j) {
            const std::uint64_t sum = std::uint64_t{n.limb[i]} * factor.limb[j] + product.limb[i + j] + carry;
            carry = divide64By<kLimbBase>(sum);
            product.limb[i + j] = static_cast<std::uint32_t>(sum - carry * kLimbBase);
        }
        product.limb[i + factor.size] = static_cast<std::uint32_t>(carry);
    }
    if (product.limb[product.size - 1] == 0) --product.size;
    n = product;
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

    // Trailing zero bits only make the power of five longer than it needs to be.
    const int trailingZeros = std::countr_zero(significand);
    significand >>= trailingZeros;
    binaryExponent += trailingZeros;

    BigDecimal n;
    n.size = 0;
    while (significand != 0) {
        n.limb[n.size++] = static_cast<std::uint32_t>(significand % kLimbBase);
        significand /= kLimbBase;
    }
    const int fractionDigits = binaryExponent < 0 ? -binaryExponent : 0;
    if (fractionDigits > 0) {
        multiplyByPower<5, 13>(n, fractionDigits % kFiveStride);
        if (fractionDigits >= kFiveStride) multiplyByLong(n, kFivePowers[static_cast<std::size_t>(fractionDigits / kFiveStride)]);
    } else {
        multiplyByPower<2, 30>(n, binaryExponent);
    }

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

}  // namespace corvalen
