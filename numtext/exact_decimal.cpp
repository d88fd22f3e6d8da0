// Expands a double, or a point halfway between two, into every one of its decimal digits with schoolbook big-integer arithmetic.
//
// A finite double is m * 2^q with m < 2^53, and a point halfway between two
// doubles is of the same form with an odd m < 2^54. For q >= 0 it is the
// integer m * 2^q; for q < 0 it is m * 5^-q / 10^-q, that is the integer
// m * 5^-q with the decimal point moved -q places to the left. Either way one
// big integer multiplied up from m by small factors is all that is needed.
//
// The big integer is held in base 10^9 limbs so that turning it into text
// needs no big division: each limb is exactly nine digits. The factors are
// taken in chunks (5^13, 2^29) small enough that limb * factor + carry stays
// below 2^64. Only the limbs in use are touched, so small values are cheap.
#include "numtext/exact_decimal.h"

#include <bit>
#include <cstdint>

#include "numtext/binary_double.h"
#include "numtext/decimal_digits.h"
#include "numtext/wide_uint.h"

namespace corvalen {
namespace {

constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr int kLimbDigits = 9;
// 768 significant digits at most, and the big integer has no others: its
// leading limb is non-zero and the point is placed by counting, not stored.
constexpr std::size_t kMaxLimbs = (kMaxExactDigits + kLimbDigits - 1) / kLimbDigits;

constexpr std::uint32_t kFiveToThe13 = 1'220'703'125;
constexpr int kFivesPerStep = 13;
constexpr int kTwosPerStep = 29;

// Little-endian limbs: limb[0] holds the lowest nine digits.
struct BigDecimal {
    std::uint32_t limb[kMaxLimbs];
    std::size_t size;
};

// value / 10^9 for value < 2^64, as a multiplication by a reciprocal:
// 10^9 = 2^9 * 1953125, and 0x44B82FA09B5A53 is 2^75 / 1953125 rounded up,
// close enough that value >> 9 (below 2^55) times it, shifted down by 75,
// is the exact quotient. 64-bit compilers make this of `value / 10^9`
// themselves; 32-bit ones call a division routine for every limb instead,
// which makes the expansion several times slower there.
constexpr std::uint64_t divideByLimbBase(std::uint64_t value) {
    return high64(multiply64(value >> 9, 0x44B8'2FA0'9B5A'53)) >> 11;
}
static_assert(divideByLimbBase(~std::uint64_t{0}) == ~std::uint64_t{0} / kLimbBase);
static_assert(divideByLimbBase(18'446'744'073'000'000'000U) == 18'446'744'073);
static_assert(divideByLimbBase(18'446'744'072'999'999'999U) == 18'446'744'072);
static_assert(divideByLimbBase(999'999'999) == 0 && divideByLimbBase(1'000'000'000) == 1);

void multiplyBy(BigDecimal& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n.size; ++i) {
        const std::uint64_t product = std::uint64_t{n.limb[i]} * factor + carry;
        carry = divideByLimbBase(product);
        n.limb[i] = static_cast<std::uint32_t>(product - carry * kLimbBase);
    }
    // The carry is below 2^31, so it may still need two limbs.
    while (carry != 0) {
        n.limb[n.size++] = static_cast<std::uint32_t>(carry % kLimbBase);
        carry /= kLimbBase;
    }
}

void multiplyByPowerOfFive(BigDecimal& n, int exponent) {
    for (; exponent >= kFivesPerStep; exponent -= kFivesPerStep) multiplyBy(n, kFiveToThe13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 5;
    if (rest != 1) multiplyBy(n, rest);
}

void multiplyByPowerOfTwo(BigDecimal& n, int exponent) {
    for (; exponent >= kTwosPerStep; exponent -= kTwosPerStep) {
        multiplyBy(n, std::uint32_t{1} << kTwosPerStep);
    }
    if (exponent > 0) multiplyBy(n, std::uint32_t{1} << exponent);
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
    int fractionDigits = 0;
    if (binaryExponent >= 0) {
        multiplyByPowerOfTwo(n, binaryExponent);
    } else {
        fractionDigits = -binaryExponent;
        multiplyByPowerOfFive(n, fractionDigits);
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
