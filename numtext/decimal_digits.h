// Counts, writes and reads the decimal digits of unsigned integers.
//
// The formatter writes every number of a record through here, and the exact
// expansion writes its nine-digit limbs; both fill a buffer from the right,
// so the writer takes the end of the field and an exact digit count, leading
// zeros included. Two digits per division, looked up in a table, halve the
// divisions, and each division is a product with a reciprocal
// (reciprocal.h).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "numtext/reciprocal.h"

namespace corvalen {

// The place values of a 64-bit integer's decimal digits, 10^0 to 10^19:
// for counting an integer's digits and cutting it at a digit, here and in
// the formatter.
inline constexpr std::uint64_t kPlaceValues[] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000,
    10'000'000'000, 100'000'000'000, 1'000'000'000'000, 10'000'000'000'000, 100'000'000'000'000,
    1'000'000'000'000'000, 10'000'000'000'000'000, 100'000'000'000'000'000, 1'000'000'000'000'000'000,
    10'000'000'000'000'000'000ULL,
};

// Whether eight readable bytes are all digits, and if so their value. The
// eight are read as one word, the first byte the most significant whatever
// the machine's byte order, and converted in three steps: where numbers
// have many digits, this is most of their scanning.
inline bool readEightDigits(const char* bytes, std::uint64_t& value) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i, word >>= 8) reversed = (reversed << 8) | (word & 0xFF);
        word = reversed;
    }
    // A byte's top bit is set where it is below '0' (borrowing) or above '9' (carrying).
    if ((((word + 0x4646'4646'4646'4646) | (word - 0x3030'3030'3030'3030)) & 0x8080'8080'8080'8080) != 0) return false;
    // The digits' values, combined in place: pairs, fours, the eight.
    word -= 0x3030'3030'3030'3030;
    word = word * 10 + (word >> 8);
    constexpr std::uint64_t kPairs = 0x0000'00FF'0000'00FF;
    value = ((word & kPairs) * 0x000F'4240'0000'0064 + ((word >> 16) & kPairs) * 0x0000'2710'0000'0001) >> 32;
    return true;
}

// The number of decimal digits of value; 0 has one. The bit length times
// log10(2) (1233 / 4096, a little below it) is the length or one short of it.
constexpr int decimalLength(std::uint64_t value) {
    const int estimate = (static_cast<int>(std::bit_width(value | 1)) * 1233) >> 12;
    return estimate + ((value | 1) >= kPlaceValues[estimate] ? 1 : 0);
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

// Writes value's last two digits just before `end`, moves `end` onto the
// first of them, and returns what is left of value: value / 100. Nearly
// every value fits in 32 bits, whose reciprocal needs the narrower product.
inline std::uint64_t writeLastPair(char*& end, std::uint64_t value) {
    const std::uint64_t quotient =
        value <= 0xFFFF'FFFF ? divide32By<100>(static_cast<std::uint32_t>(value)) : divide64By<100>(value);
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
