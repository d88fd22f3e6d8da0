// The leading 128 bits of 5^s for every s that the conversions between decimals and doubles scale by, computed by the compiler, and the one product with them.
//
// Both conversions multiply a 64-bit significand by a power of five and
// read the double or the decimal digits off the top of the product: the
// 17-digit rounding by 5^s for s = 0..341 (values down to the smallest
// subnormal), the number conversion by 5^q for q = -342..308 (a number of up
// to 19 leading digits anywhere in the range of a double). A table typed in
// by hand could hold a wrong digit that only one input in millions meets, so
// the compiler computes it from exact big integers of 32-bit words, and
// static_asserts prove the negative half by multiplying each entry back.
// The positive half is the exact power, truncated; the negative half is
// floor(2^K / 5^t) for a fixed K, divided by 5 once per entry, which is
// exact because floor(floor(a / b) / c) = floor(a / (b c)), and truncated.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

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

// A non-negative integer of 32-bit words, lowest first, large enough for
// 2^927, the start of the negative half.
struct ExactInteger {
    std::uint32_t word[30] = {};
    int size = 1;

    constexpr int bitLength() const {
        return 32 * (size - 1) + static_cast<int>(std::bit_width(word[size - 1]));
    }
    constexpr std::uint32_t bit(int index) const {
        return index < 0 ? 0U : (word[index / 32] >> (index % 32)) & 1U;
    }
};

// The leading 128 bits, with zeros below a shorter integer.
constexpr TruncatedPower leading128Bits(const ExactInteger& n) {
    const int length = n.bitLength();
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (int index = length - 1; index >= length - 128; --index) {
        high = (high << 1) | (low >> 63);
        low = (low << 1) | n.bit(index);
    }
    return {high, low, length - 128};
}

constexpr void multiplyBy(ExactInteger& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < n.size; ++i) {
        const std::uint64_t product = std::uint64_t{n.word[i]} * factor + carry;
        n.word[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) n.word[n.size++] = static_cast<std::uint32_t>(carry);
}

constexpr void divideBy5(ExactInteger& n) {
    std::uint64_t remainder = 0;
    for (int i = n.size; i-- > 0;) {
        const std::uint64_t current = (remainder << 32) | n.word[i];
        n.word[i] = static_cast<std::uint32_t>(current / 5);
        remainder = current % 5;
    }
    while (n.size > 1 && n.word[n.size - 1] == 0) --n.size;
}

// 2^K for the negative half: floor(2^K / 5^342) must still have 128 bits,
// and 5^342 has 795.
constexpr int kNegativeHalfExponent = 927;

}  // namespace detail

// The factors of the products, of both conversions: the leading 128 bits of
// 5^s, s = kSmallestFivePower..kLargestFivePower, indexed from the smallest.
inline constexpr auto kProductPowersOfFive = [] {
    std::array<TruncatedPower, kLargestFivePower - kSmallestFivePower + 1> table{};
    constexpr auto zero = static_cast<std::size_t>(-kSmallestFivePower);
    detail::ExactInteger power;
    power.word[0] = 1;
    for (std::size_t s = 0; s <= kLargestFivePower; ++s) {
        table[zero + s] = detail::leading128Bits(power);
        detail::multiplyBy(power, 5);
    }
    detail::ExactInteger quotient;
    quotient.size = detail::kNegativeHalfExponent / 32 + 1;
    quotient.word[quotient.size - 1] = 1U << (detail::kNegativeHalfExponent % 32);
    for (std::size_t t = 1; t <= -kSmallestFivePower; ++t) {
        detail::divideBy5(quotient);
        TruncatedPower entry = detail::leading128Bits(quotient);
        entry.shift -= detail::kNegativeHalfExponent;
        table[zero - t] = entry;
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

// Whether the entries for 5^t and 5^-t hold, for t = first..last. The
// negative ones by the exact product: with N = -shift,
// leading * 5^t <= 2^N < (leading + 1) * 5^t, that is, leading * 5^t has at
// most N bits and leading * 5^t + 5^t more. That proves the bit extraction
// too, which the positive ones are then compared with, from 5^t made anew.
constexpr bool powersOfFiveHold(int first, int last) {
    ExactInteger power;
    power.word[0] = 1;
    for (int t = 1; t <= last; ++t) {
        multiplyBy(power, 5);
        if (t < first) continue;
        if (t <= kLargestFivePower) {
            const TruncatedPower expected = leading128Bits(power);
            const TruncatedPower& entry = powerOfFive(t);
            if (entry.high != expected.high || entry.low != expected.low || entry.shift != expected.shift) return false;
        }
        const TruncatedPower& entry = powerOfFive(-t);
        const std::uint32_t leading[4] = {static_cast<std::uint32_t>(entry.low), static_cast<std::uint32_t>(entry.low >> 32),
                                          static_cast<std::uint32_t>(entry.high),
                                          static_cast<std::uint32_t>(entry.high >> 32)};
        ExactInteger product;
        product.size = power.size + 4;
        for (int i = 0; i < 4; ++i) {
            std::uint64_t carry = 0;
            for (int j = 0; j < power.size; ++j) {
                const std::uint64_t sum =
                    std::uint64_t{leading[i]} * power.word[j] + product.word[i + j] + carry;
                product.word[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            product.word[i + power.size] = static_cast<std::uint32_t>(carry);
        }
        while (product.size > 1 && product.word[product.size - 1] == 0) --product.size;
        if (product.bitLength() > -entry.shift) return false;
        std::uint64_t carry = 0;
        for (int j = 0; j < product.size; ++j) {
            const std::uint64_t sum = std::uint64_t{product.word[j]} + (j < power.size ? power.word[j] : 0U) + carry;
            product.word[j] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
        if (carry != 0) product.word[product.size++] = static_cast<std::uint32_t>(carry);
        if (product.bitLength() <= -entry.shift) return false;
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
