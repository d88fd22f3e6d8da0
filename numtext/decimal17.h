// Rounds a double's exact value half-up to the 17 significant digits that the band records print from.
//
// Every finite double has an exact decimal value of up to 767 significant
// digits; the formatter's first rounding step keeps 17 of them, ties going
// away from zero, and its second step rounds those to the printed places.
// The result is an integer and a decimal exponent, so the second step is
// integer arithmetic. Nothing allocates.
#pragma once

#include <cstdint>

namespace corvalen {

// value = digits * 10^(exponent - 16); digits has exactly 17 decimal digits,
// or is 0 for a zero value (exponent 0 then).
struct Decimal17 {
    std::uint64_t digits;
    int exponent;
};

// |value| rounded half-up to 17 significant digits: the sign is ignored, and
// an infinity or NaN gives {0, 0} like a zero. A fast exact integer path
// decides almost every value; the rest go through the exact decimal
// expansion.
Decimal17 roundTo17Digits(double value);

namespace detail {

// The fast path alone: |value| rounded by one product with a power of five,
// or false where that product cannot decide, and for zeros, infinities,
// NaNs and values of 10^17 or more, which the exact expansion then takes
// (decimal17.cpp).
bool roundTo17DigitsByProduct(double value, Decimal17& out);

}  // namespace detail

}  // namespace corvalen
