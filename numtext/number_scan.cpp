// Converts any scanned number to the nearest double, for those the inline shortcut (number_scan.h) does not take.
//
// A double rounds the number when the number lies between the points
// halfway to the double's neighbours, with ties to the even significand. A
// halfway point, (2m + 1) * 2^(q - 1), is a decimal fraction of at most 768
// significant digits, which the exact expansion writes out; so comparing it
// with the number's first 800 digits, and whether a later one was non-zero,
// decides exactly. A candidate from plain double arithmetic, a few units in
// the last place off at worst, moves one double at a time until the halfway
// points on both sides agree with it. Positive doubles are ordered as their
// bit patterns, which makes the neighbours the patterns one above and one
// below, up to infinity's; the sign comes last, so the ends of the range
// give an infinity or a zero of the number's sign.
//
// Only integer and digit arithmetic of fixed size decides: the locale plays
// no part, nothing is allocated, and every platform gives the same double.
#include "numtext/number_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "numtext/binary_double.h"
#include "numtext/decimal_digits.h"
#include "numtext/exact_decimal.h"

namespace corvalen {
namespace {

constexpr std::uint64_t kInfinityBits = 0x7FF0'0000'0000'0000;
// Zero's place among the doubles: the subnormals' exponent, significand 0.
constexpr int kSubnormalExponent = -1074;

// The number's kept digits in one run, as the expansion writes its own.
struct NumberDigits {
    char digits[kMaxSignificantDigits];
    std::size_t count;
    bool truncated;
    std::int64_t pointPosition;
};

// The sign of |number| - expansion, both non-zero and 0.d1d2... * 10^P with d1 != 0.
int compare(const NumberDigits& number, const ExactDecimal& expansion) {
    if (number.pointPosition != expansion.pointPosition) {
        return number.pointPosition < expansion.pointPosition ? -1 : 1;
    }
    const std::size_t common = std::min(number.count, expansion.count);
    const int order = std::memcmp(number.digits, expansion.digits, common);
    if (order != 0) return order < 0 ? -1 : 1;
    // An expansion ends in a non-zero digit; the number's further digits may all be zeros.
    if (expansion.count > common) return -1;
    const auto isNonZero = [](char digit) { return digit != '0'; };
    return number.truncated || std::any_of(number.digits + common, number.digits + number.count, isNonZero);
}

// Whether the number rounds above the non-negative finite double of these
// bits: it lies beyond the point halfway to the next double up, or on it
// while this double's significand is odd.
bool roundsAbove(const NumberDigits& number, std::uint64_t bits) {
    const BinaryDouble below = decodeDouble(bit_cast<double>(bits));
    const int exponent = below.kind == DoubleKind::Zero ? kSubnormalExponent : below.exponent;
    ExactDecimal halfway;
    exactDecimal(2 * below.significand + 1, exponent - 1, halfway);
    const int order = compare(number, halfway);
    return order > 0 || (order == 0 && (bits & 1) != 0);
}

// The first digits times a power of ten, in steps by powers that doubles
// hold exactly: a rounding a step, seventeen at most for |P| <= 324, and an
// infinity where the number is near the largest double.
double approximate(const ScannedNumber& number, int leadingCount) {
    double value = static_cast<double>(number.leadingValue);
    std::int64_t power = number.pointPosition - leadingCount;
    for (; power > 22; power -= 22) value *= 1e22;
    for (; power < -22; power += 22) value /= 1e22;
    return power < 0 ? value / detail::kExactPowersOfTen[-power] : value * detail::kExactPowersOfTen[power];
}

}  // namespace

double detail::toDoubleExactly(const ScannedNumber& number) {
    // 0.d1d2... * 10^P lies in [10^(P-1), 10^P): above the largest double
    // for P > 309, below half the smallest subnormal for P < -323.
    double magnitude = std::numeric_limits<double>::infinity();
    if (number.significantCount == 0 || number.pointPosition < -323) {
        magnitude = 0.0;
    } else if (number.pointPosition <= 309) {
        NumberDigits digits;
        const auto keptCount = std::min<std::int64_t>(number.significantCount, kMaxSignificantDigits);
        digits.count = static_cast<std::size_t>(keptCount);
        const auto leadingCount = static_cast<int>(std::min<std::int64_t>(keptCount, kLeadingDigits));
        writeDigitsBackward(digits.digits + leadingCount, number.leadingValue, leadingCount);
        std::copy(number.digits + leadingCount, number.digits + digits.count, digits.digits + leadingCount);
        digits.truncated = number.truncated;
        digits.pointPosition = number.pointPosition;

        auto bits = bit_cast<std::uint64_t>(approximate(number, leadingCount));
        while (bits < kInfinityBits && roundsAbove(digits, bits)) ++bits;
        while (bits > 0 && !roundsAbove(digits, bits - 1)) --bits;
        magnitude = bit_cast<double>(bits);
    }
    return number.negative ? -magnitude : magnitude;
}

}  // namespace corvalen
