// Counts and writes the decimal digits of unsigned integers.
//
// The formatter writes every number of a record through here, and the exact
// expansion writes its nine-digit limbs; both fill a buffer from the right,
// so the writer takes the end of the field and an exact digit count, leading
// zeros included. Two digits per division, looked up in a table, halve the
// divisions. A 32-bit division by a constant is done here as a product with
// a reciprocal found and proven at compile time (divideBy), not left to the
// compiler: compilers make that trade only where they guess the code is hot,
// and g++ guesses the report's loop, which runs in the once-called run
// sequence, cold, and there divides (tens of cycles each, three per record).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvalen {

inline constexpr std::uint64_t kPowersOfTen[] = {
    1ULL,
    10ULL,
    100ULL,
    1'000ULL,
    10'000ULL,
    100'000ULL,
    1'000'000ULL,
    10'000'000ULL,
    100'000'000ULL,
    1'000'000'000ULL,
    10'000'000'000ULL,
    100'000'000'000ULL,
    1'000'000'000'000ULL,
    10'000'000'000'000ULL,
    100'000'000'000'000ULL,
    1'000'000'000'000'000ULL,
    10'000'000'000'000'000ULL,
    100'000'000'000'000'000ULL,
    1'000'000'000'000'000'000ULL,
    10'000'000'000'000'000'000ULL,
};

// The number of decimal digits of value; 0 has one. The bit length times
// log10(2) (1233 / 4096, a little below it) is the length or one short of it.
constexpr int decimalLength(std::uint64_t value) {
    const int estimate = (static_cast<int>(std::bit_width(value | 1)) * 1233) >> 12;
    return estimate + ((value | 1) >= kPowersOfTen[estimate] ? 1 : 0);
}

inline constexpr char kDigitPairs[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

namespace detail {

// n / divisor = floor(n * multiplier / 2^shift) for every 32-bit n.
struct Reciprocal {
    std::uint64_t multiplier;
    int shift;
};

// With m = ceil(2^s / d) = (2^s + e) / d, 0 <= e < d, the product is
// n / d + n * e / (d * 2^s); its fraction stays below 1, so its floor is the
// quotient, when n * e < 2^s for the largest n. The smallest such s whose m
// keeps the product within 64 bits is taken; a multiplier of 0 says none does.
constexpr Reciprocal findReciprocal(std::uint32_t divisor) {
    constexpr std::uint64_t kLargest = 0xFFFF'FFFF;
    for (int shift = 32; shift < 64; ++shift) {
        const std::uint64_t power = std::uint64_t{1} << shift;
        const std::uint64_t multiplier = power / divisor + (power % divisor != 0 ? 1 : 0);
        const std::uint64_t excess = multiplier * divisor - power;
        if (multiplier > kLargest) break;
        if (excess == 0 || kLargest <= (power - 1) / excess) return {multiplier, shift};
    }
    return {0, 0};
}

}  // namespace detail

// n / Divisor for any 32-bit n, by one multiplication and a shift.
template <std::uint32_t Divisor>
constexpr std::uint32_t divideBy(std::uint32_t n) {
    constexpr detail::Reciprocal reciprocal = detail::findReciprocal(Divisor);
    static_assert(reciprocal.multiplier != 0, "no reciprocal within 64 bits");
    return static_cast<std::uint32_t>((std::uint64_t{n} * reciprocal.multiplier) >> reciprocal.shift);
}

// value / 100 for any 64-bit value; by the reciprocal where it fits 32 bits,
// as every number of a record and every limb of the exact expansion does.
inline std::uint64_t divideBy100(std::uint64_t value) {
    return value <= 0xFFFF'FFFF ? divideBy<100>(static_cast<std::uint32_t>(value)) : value / 100;
}

// Writes value's last two digits just before `end`, moves `end` onto the
// first of them, and returns what is left of value: value / 100.
inline std::uint64_t writeLastPair(char*& end, std::uint64_t value) {
    const std::uint64_t quotient = divideBy100(value);
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (value - quotient * 100), 2);
    return quotient;
}

// Writes the last `count` digits of value, leading zeros included, so that
// the last one stands just before `end`.
inline void writeDigitsBackward(char* end, std::uint64_t value, int count) {
    for (; count >= 2; count -= 2) value = writeLastPair(end, value);
    if (count == 1) *--end = static_cast<char>('0' + value % 10);
}

// Writes value's digits, as many as it has (one for 0), so that the last one
// stands just before `end`; returns where the first one stands.
inline char* writeWholeBackward(char* end, std::uint64_t value) {
    while (value >= 100) value = writeLastPair(end, value);
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * value, 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

}  // namespace corvalen
