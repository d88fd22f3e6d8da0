// The leading 128 bits of 5^s for every s that the conversions between decimals and doubles scale by, computed and proven by the compiler, and the one product with them.
//
// Both conversions multiply a 64-bit significand by a power of five and
// read the double or the decimal digits off the top of the product: the
// 17-digit rounding by 5^s for s = 0..341 (values down to the smallest
// subnormal), the number conversion by 5^q for q = -342..308 (a number of up
// to 19 leading digits anywhere in the range of a double). A table typed in
// by hand could hold a wrong digit that only one input in millions meets, so
// the compiler computes it with the exact integers of exact_integer.h and
// static_asserts prove every entry by multiplying it back. The positive half
// is the exact power, truncated; the negative half is floor(2^K / 5^t) for a
// K fixed in each piece of the table, divided by 5 once per entry, which is
// exact because floor(floor(a / b) / c) = floor(a / (b c)), and truncated.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "numtext/exact_integer.h"
#include "numtext/wide_uint.h"

namespace corvalen {

// 5^s in [leading, leading + 1) * 2^shift with leading = high * 2^64 + low
// in [2^127, 2^128); exactly leading * 2^shift for 0 <= s <= 55, where the
// power fits in 128 bits and shift <= 0.
struct TruncatedPower {
    std::uint64_t high;
    std::uint64_t low;
    int shift;
};

// significand * leading, 192 bits in three words.
struct Product192 {
    std::uint64_t high;
    std::uint64_t middle;
    std::uint64_t low;
};

// The product of a significand and a power's leading 128 bits, from two
// 64x64-bit products: the one multiplication of both conversions.
constexpr Product192 multiplyByLeadingBits(std::uint64_t significand, const TruncatedPower& power) {
    const Uint128 lowPart = multiply64(significand, power.low);
    const Uint128 highPart = multiply64(significand, power.high);
    const Uint128 middle = Uint128{low64(highPart)} + Uint128{high64(lowPart)};
    return {high64(highPart) + high64(middle), low64(middle), low64(lowPart)};
}

constexpr int kSmallestFivePower = -342;
constexpr int kLargestFivePower = 341;

namespace detail {

// The leading 128 bits of a non-zero n, with zeros below a shorter one. Its
// binary words come from the lowest, as the remainders of dividing by 2^32;
// the last five of them hold the leading 128 bits and up to 32 more.
constexpr TruncatedPower leading128Bits(const ExactInteger& value) {
    ExactInteger n = value;
    std::uint64_t words[5] = {};  // the highest last
    int count = 0;
    while (n.size > 0) {
        for (int i = 0; i < 4; ++i) words[i] = words[i + 1];
        words[4] = divideBy(n, std::uint64_t{1} << 32);
        ++count;
    }
    // The five words hold 128 + top bits; the leading 128 are them shifted by top.
    const int top = static_cast<int>(std::bit_width(words[4]));
    const std::uint64_t middle = (words[3] << 32) | words[2];
    const std::uint64_t low = (words[1] << 32) | words[0];
    return {(words[4] << (64 - top)) | (middle >> top), (middle << (64 - top)) | (low >> top),
            32 * (count - 1) + top - 128};
}

// The entries for 5^s, s = First..First + kPieceSize - 1, all of one sign:
// one piece of the table, within a compiler's step limit for one constant
// expression. A negative piece takes floor(2^K / 5^t) for t = -s, with K
// large enough that the smallest still has 128 bits: 5^t has fewer than
// 2.33 t bits.
constexpr int kPieceSize = 114;
template <int First>
constexpr std::array<TruncatedPower, kPieceSize> powersOfFiveFrom() {
    static_assert(First >= 0 || First + kPieceSize <= 0, "a piece of one sign");
    std::array<TruncatedPower, kPieceSize> piece{};
    ExactInteger n{{1}, 1};
    if constexpr (First >= 0) {
        multiplyByPowerOf<5, 13>(n, First);
        for (TruncatedPower& entry : piece) {
            entry = leading128Bits(n);
            multiplyBy(n, 5);
        }
    } else {
        constexpr int kExponent = 128 + (233 * -First + 99) / 100;
        multiplyByPowerOf<2, 30>(n, kExponent);
        for (int t = 1; t < -(First + kPieceSize - 1); ++t) divideBy(n, 5);
        for (std::size_t i = kPieceSize; i-- > 0;) {
            divideBy(n, 5);
            piece[i] = leading128Bits(n);
            piece[i].shift -= kExponent;
        }
    }
    return piece;
}

// Each piece is a constant expression of its own.
template <int First>
inline constexpr auto kPowersOfFiveFrom = powersOfFiveFrom<First>();

}  // namespace detail

// The factors of the products, of both conversions: the leading 128 bits of
// 5^s, s = kSmallestFivePower..kLargestFivePower, indexed from the smallest.
inline constexpr auto kProductPowersOfFive = [] {
    std::array<TruncatedPower, kLargestFivePower - kSmallestFivePower + 1> table{};
    std::size_t at = 0;
    for (const auto* piece : {&detail::kPowersOfFiveFrom<-342>, &detail::kPowersOfFiveFrom<-228>,
                              &detail::kPowersOfFiveFrom<-114>, &detail::kPowersOfFiveFrom<0>,
                              &detail::kPowersOfFiveFrom<114>, &detail::kPowersOfFiveFrom<228>}) {
        for (const TruncatedPower& entry : *piece) table[at++] = entry;
    }
    return table;
}();

constexpr const TruncatedPower& powerOfFive(int s) {
    return kProductPowersOfFive[static_cast<std::size_t>(s - kSmallestFivePower)];
}

// 5^t itself for 0 <= t <= 27, the powers of five within 64 bits, which the
// table holds exactly, shifted.
constexpr std::uint64_t powerOfFiveIn64Bits(int t) {
    const TruncatedPower& power = powerOfFive(t);
    return power.high >> (-power.shift - 64);
}

namespace detail {

// Whether value lies in [leading, leading + 1) * unit for the entry's leading
// bits, which must have their top bit set: by the exact product.
constexpr bool truncates(const TruncatedPower& entry, const ExactInteger& unit, const ExactInteger& value) {
    if ((entry.high >> 63) == 0) return false;
    ExactInteger leading{};
    assign(leading, entry.high);
    multiplyByPowerOf<2, 30>(leading, 64);
    ExactInteger low{};
    assign(low, entry.low);
    add(leading, low);
    ExactInteger bound{};
    multiply(leading, unit, bound);
    if (compare(bound, value) > 0) return false;
    add(bound, unit);
    return compare(bound, value) > 0;
}

// Whether the entries for 5^t and 5^-t hold, for t = first..last, by the
// exact product, which shares nothing with how the table was made but the
// integer arithmetic: with N = -shift, leading * 5^t <= 2^N <
// (leading + 1) * 5^t for the negative ones; for the positive ones
// leading * 2^shift <= 5^t < (leading + 1) * 2^shift, or where the shift is
// negative, leading = 5^t * 2^-shift.
constexpr bool powersOfFiveHold(int first, int last) {
    const ExactInteger one{{1}, 1};
    ExactInteger power{{1}, 1};
    ExactInteger positiveUnit{{1}, 1};  // 2^positiveShift
    int positiveShift = 0;
    ExactInteger negativeValue{{1}, 1};  // 2^negativeShift
    int negativeShift = 0;
    for (int t = 1; t <= last; ++t) {
        multiplyBy(power, 5);
        if (t < first) continue;
        if (t <= kLargestFivePower) {
            const TruncatedPower& entry = powerOfFive(t);
            if (entry.shift <= 0) {
                ExactInteger scaled = power;
                multiplyByPowerOf<2, 30>(scaled, -entry.shift);
                if (!truncates(entry, one, scaled)) return false;
            } else {
                if (entry.shift < positiveShift) return false;
                multiplyByPowerOf<2, 30>(positiveUnit, entry.shift - positiveShift);
                positiveShift = entry.shift;
                if (!truncates(entry, positiveUnit, power)) return false;
            }
        }
        const TruncatedPower& entry = powerOfFive(-t);
        if (-entry.shift < negativeShift) return false;
        multiplyByPowerOf<2, 30>(negativeValue, -entry.shift - negativeShift);
        negativeShift = -entry.shift;
        if (!truncates(entry, power, negativeValue)) return false;
    }
    return true;
}

}  // namespace detail

// In pieces, each within a compiler's step limit for one constant expression.
static_assert(powerOfFive(0).high == std::uint64_t{1} << 63 && powerOfFive(0).low == 0 && powerOfFive(0).shift == -127);
static_assert(detail::powersOfFiveHold(1, 120), "a wrong entry among 5^1 to 5^120 or their inverses");
static_assert(detail::powersOfFiveHold(121, 240), "a wrong entry among 5^121 to 5^240 or their inverses");
static_assert(detail::powersOfFiveHold(241, -kSmallestFivePower), "a wrong entry among 5^241 to 5^342 or their inverses");
static_assert(powerOfFiveIn64Bits(27) == 7'450'580'596'923'828'125ULL && powerOfFiveIn64Bits(0) == 1);

}  // namespace corvalen
