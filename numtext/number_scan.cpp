// Converts the scanned numbers that the inline shortcut (number_scan.h) leaves to the nearest double: by one product with a power of five, and where that cannot decide, by one exact halfway point.
//
// The product. A number's first digits, w < 10^19, give w * 10^q = w * 5^q * 2^q.
// Shifted to 64 bits and multiplied by the leading 128 bits of 5^q
// (powers_of_five.h), w * 5^q becomes a 192-bit product P with the number's
// binary digits at its top: the double's significand, the bit that says
// whether the number lies past the halfway point, and the bits below it.
// Where 5^q is exact (q = 0..55) P is exact and rounds as it stands, ties
// included. Elsewhere the truncated power puts the true value V in
// (P, P + 2^64): then V lies strictly between two points of P's half-unit
// grid, and P's half bit decides, unless the bits between the half bit and
// bit 64 are all ones, so that adding less than 2^64 could carry into it.
// That almost never happens but near an exact halfway point or double:
// binary fractions, which are such points, are decided by their exact
// quotient by 5^-q, and the exact step serves the rest. With more than 19
// digits the number lies in [w, w + 1) * 10^q, and since rounding keeps
// order, w decides when w and w + 1 round alike.
//
// The exact step. P truncated to the double grid gives a double at or below
// the number (with more than 19 digits, w's rounded double serves too), and
// the number lies less than 1.5 units in the last place above it (the
// power's error and the dropped digits stay below a hundredth of a unit),
// so one comparison with the point halfway to the next double decides. A
// halfway point, (2m + 1) * 2^(q - 1), is a decimal fraction of
// at most 768 significant digits, so comparing its exact expansion with the
// number's first 800 digits, and whether a later one was non-zero, decides
// exactly. No number costs more than that one expansion, whatever its
// exponent or length.
//
// Positive doubles are ordered as their bit patterns, so the next double up
// is the pattern one above, up to infinity's; the sign comes last, so the
// ends of the range give an infinity or a zero of the number's sign. Only
// integer and digit arithmetic of fixed size decides: the locale plays no
// part, nothing is allocated, and every platform gives the same double.
#include "numtext/number_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "numtext/binary_double.h"
#include "numtext/exact_decimal.h"
#include "numtext/powers_of_five.h"

namespace corvalen {
namespace {

constexpr std::uint64_t kInfinityBits = 0x7FF0'0000'0000'0000;
// The unit in the last place of the subnormals, and zero's place among the doubles.
constexpr int kSubnormalExponent = -1074;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// ---- the product

// The bits of the double of units * 2^unitExponent, where units counts units
// in the last place of that double's binade: above 2^53 - 1 it carries into
// the next binade, and beyond the largest double it is infinity's.
std::uint64_t doubleBits(std::uint64_t units, int unitExponent) {
    // The biased exponent field less one, for the hidden bit that a normal's
    // units hold: adding them carries it. Subnormals have the field 0.
    const int field = unitExponent - kSubnormalExponent;
    const std::uint64_t bits = (static_cast<std::uint64_t>(field) << 52) + units;
    return std::min(bits, kInfinityBits);
}

// w * 5^fives * 2^twos for 1 <= w < 2^64 and fives within the table, as
// roundByProduct gives it. Inline in the common case's one call.
inline std::uint64_t roundProduct(std::uint64_t w, int fives, int twos) {
    const int normalisation = std::countl_zero(w);
    const TruncatedPower& power = powerOfFive(fives);
    const Product192 p = multiplyByLeadingBits(w << normalisation, power);
    // The number is V * 2^scale, and P has 191 or 192 bits, as V has unless
    // the bits that the exact step looks at carry.
    const int scale = power.shift + twos - normalisation;
    const int exponent = 190 + static_cast<int>(p.high >> 63) + scale;  // floor(log2) of the number
    if (exponent > 1023) return kInfinityBits;
    const int unitExponent = std::max(exponent - 52, kSubnormalExponent);
    // Bits of P below the half bit: 137 or 138 for normals, up to 193 for
    // the smallest numbers, whose half bit may stand above P. So the half
    // bit and the units are in the high word, below which `rest` bits of it
    // are dropped.
    const int rest = unitExponent - scale - 1 - 128;
    const std::uint64_t restMask = rest >= 64 ? kAllOnes : (std::uint64_t{1} << rest) - 1;
    const std::uint64_t halfUnits = rest >= 64 ? 0 : p.high >> rest;
    const std::uint64_t units = halfUnits >> 1;
    const bool pastHalf = (halfUnits & 1) != 0;
    if (fives >= 0 && power.shift <= 0) {
        // P is the number: on the halfway point itself, ties go to even.
        const bool onHalf = (p.high & restMask) == 0 && p.middle == 0 && p.low == 0;
        return doubleBits(units + (pastHalf && (!onHalf || (units & 1) != 0) ? 1 : 0), unitExponent);
    }
    if ((p.high & restMask) == restMask && p.middle == kAllOnes) {
        return detail::kProductUndecided | doubleBits(units, unitExponent);
    }
    return doubleBits(units + (pastHalf ? 1 : 0), unitExponent);
}

// 5^27 is the largest power of five that can divide a 64-bit w. Where one
// divides w, w * 10^-t = (w / 5^t) * 2^-t is a binary fraction, which may
// be a double or a halfway point itself: the truncated 5^-t, a little
// below the true one, then leaves P just below a point of the grid, and
// only the exact quotient decides. Decimals such as 1.25 and 100 written
// with 19 digits, as numpy writes them, are such fractions.
constexpr int kLargestDividingFive = 27;

// ---- the exact step

// The product's second looks, which few numbers need: a binary fraction
// decided by its exact quotient, and a number of more than 19 digits, which
// rounds to w's double or the next one up, decided where w + 1 rounds alike.
// Never inlined: with its two further products in the common path, that
// path keeps more registers and saves them on every call.
[[gnu::noinline]] std::uint64_t reconsiderProduct(const ScannedNumber& number, int q, std::uint64_t bits) {
    const std::uint64_t w = number.mantissa;
    if ((bits & detail::kProductUndecided) != 0 && q < 0 && q >= -kLargestDividingFive) {
        const std::uint64_t power = powerOfFiveIn64Bits(-q);
        if (w % power == 0) bits = roundProduct(w / power, 0, q);
    }
    if (number.digitCount > kLeadingDigits && (bits & detail::kProductUndecided) == 0) {
        if (roundProduct(w + 1, q, q) != bits) bits |= detail::kProductUndecided;
    }
    return bits;
}

}  // namespace

std::uint64_t detail::roundByProduct(const ScannedNumber& number) {
    // w * 10^q with 1 <= w < 10^19, or below w + 1: at least 10^309, above
    // the largest double, for q > 308; below 10^-324, less than half the
    // smallest subnormal, for q < -342.
    if (number.exponent > 308) return kInfinityBits;
    if (number.exponent < kSmallestFivePower) return 0;
    const auto q = static_cast<int>(number.exponent);
    const std::uint64_t bits = roundProduct(number.mantissa, q, q);
    if ((bits & kProductUndecided) != 0 || number.digitCount > kLeadingDigits) [[unlikely]] {
        return reconsiderProduct(number, q, bits);
    }
    return bits;
}

// Never inlined, like the product's second looks: the reader inlines the
// conversion into its loop (spectrum_reader.cpp), where this step's digits
// and expansion would take the registers of every number.
[[gnu::noinline]] std::uint64_t detail::nearestByHalfwayPoint(const ScannedNumber& number, std::uint64_t below) {
    if (below >= kInfinityBits) return kInfinityBits;
    // The halfway point to the next double up, (2m + 1) * 2^(q - 1); it rounds
    // up past it, and on it when this double's significand is odd.
    const BinaryDouble decoded = decodeDouble(bit_cast<double>(below));
    const int exponent = decoded.kind == DoubleKind::Zero ? kSubnormalExponent : decoded.exponent;
    const int order = compareWithExpansion(number, 2 * decoded.significand + 1, exponent - 1);
    return order > 0 || (order == 0 && (below & 1) != 0) ? below + 1 : below;
}

double detail::toDoubleBeyondShortcut(const ScannedNumber& number) {
    std::uint64_t bits = roundByProduct(number);
    if ((bits & kProductUndecided) != 0) [[unlikely]] {
        bits = nearestByHalfwayPoint(number, bits & ~kProductUndecided);
    }
    const double magnitude = bit_cast<double>(bits);
    return number.negative ? -magnitude : magnitude;
}

}  // namespace corvalen
