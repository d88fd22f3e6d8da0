// Doubles that exercise decimal rounding: random bit patterns, everyday values, constructed ties and values next to carries.
//
// Each source draws from a caller's generator, so a test that fails can be
// replayed from its seed.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace corvalen::testing {

// Any finite double: a random bit pattern, drawn again when it is an infinity or NaN.
inline double randomFinite(std::mt19937_64& random) {
    for (;;) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) return value;
    }
}

// Random sign and significand with a binary exponent between 2^-110 and 2^170:
// where the 17-digit rounding's power of five is exact, and beyond the edge
// at about 10^17 where its integer path gives up.
inline double randomFastRange(std::mt19937_64& random) {
    const std::uint64_t bits = random();
    const std::uint64_t biased = 1023 - 110 + (bits >> 11) % 281;
    return std::bit_cast<double>((bits & 0x800F'FFFF'FFFF'FFFF) | (biased << 52));
}

// What the program prints every day: band centres on regular grids and
// amplitudes spread over eighteen decades.
inline double randomEveryday(std::mt19937_64& random) {
    std::uniform_int_distribution<int> grid(0, 400000);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (random() % 6) {
        case 0: return grid(random) * 0.05;
        case 1: return grid(random) * 0.1;
        case 2: return grid(random) * 0.005;
        case 3: {  // 0..20000 with 0 to 4 decimals
            const double scale = std::pow(10.0, static_cast<double>(random() % 5));
            return std::round(unit(random) * 20000.0 * scale) / scale;
        }
        case 4: return std::pow(10.0, -12.0 + 18.0 * unit(random));
        default: return -std::pow(10.0, -6.0 + 12.0 * unit(random));
    }
}

// A double whose exact expansion has exactly `digits` significant digits and
// ends in 5, so that it is a tie when rounded to one digit fewer: n + k / 2^j
// with n of (digits - j) digits and k < 2^j odd, whose fraction has exactly
// j digits. n * 2^j + k must stay below 2^53 to be exact, which bounds n;
// the callers choose digits and j so that such an n exists.
inline double constructedTie(std::mt19937_64& random, int digits, int fractionDigits) {
    const int integerDigits = digits - fractionDigits;
    const auto low = static_cast<std::uint64_t>(std::pow(10.0, integerDigits - 1));
    const std::uint64_t high = std::min(10 * low, std::uint64_t{1} << (53 - fractionDigits));
    const std::uint64_t n = low + random() % (high - low);
    const std::uint64_t k = (random() % (std::uint64_t{1} << (fractionDigits - 1))) * 2 + 1;
    return std::ldexp(static_cast<double>((n << fractionDigits) + k), -fractionDigits);
}

// Ties at the 17th digit (18 digits), at the second decimal (x.xx5) and at
// the fifth significant digit (6 digits).
inline double randomTie(std::mt19937_64& random) {
    switch (random() % 3) {
        case 0: return constructedTie(random, 18, 2 + static_cast<int>(random() % 16));
        case 1: return constructedTie(random, 3 + 1 + static_cast<int>(random() % 12), 3);
        default: {
            const int fraction = 1 + static_cast<int>(random() % 5);
            return constructedTie(random, 6, fraction);
        }
    }
}

// Values a few units in the last place around decimal boundaries where
// carries happen: powers of ten, d.dddd5 * 10^k, and x.xx5.
inline double randomNearCarry(std::mt19937_64& random) {
    char text[64];
    const int exponent = static_cast<int>(random() % 630) - 322;
    switch (random() % 3) {
        case 0: std::snprintf(text, sizeof text, "1e%d", exponent); break;
        case 1: {  // 9.99993e.. to 9.99997e..
            const int fifth = 3 + static_cast<int>(random() % 5);
            std::snprintf(text, sizeof text, "9.9999%de%d", fifth, exponent);
            break;
        }
        default:
            std::snprintf(text, sizeof text, "%d.%02d5", static_cast<int>(random() % 100000),
                          static_cast<int>(random() % 100));
    }
    double value = std::strtod(text, nullptr);
    const int steps = static_cast<int>(random() % 9) - 4;
    for (int i = 0; i < std::abs(steps); ++i) value = std::nextafter(value, steps < 0 ? 0.0 : std::numeric_limits<double>::infinity());
    return value;
}

}  // namespace corvalen::testing
