// Formats band records' numbers: "%10.2lf" and "%12.4e" with this program's own rounding.
//
// Why not printf: the report's bytes are compared across machines and runs, and
// its rounding is fixed as two half-up steps on the double's exact value:
//   1. round the exact value half-up to 17 significant decimal digits,
//   2. round that digit string half-up to the printed digits.
// The exponent form always writes the exponent's sign and exactly three digits.
// The C library rounds the exact value once, half-to-even, and writes two
// exponent digits, so it disagrees on ties (0.125 -> "0.12" there, "0.13" here).
//
// Shape: each format has a digits step, which rounds twice (the 17 digits
// from roundTo17Digits in decimal17.h, then the printed ones) or, away from
// a tie, takes a shortcut to the same digits, and a layout step, which lays
// out sign, padding, point and exponent.
// Neither allocates. A negative value keeps its '-' even when it rounds to
// zero (and -0.0 has one), as printf does; NaN is always plain "nan".
// A field narrower than the text widens; a width beyond kMaxFieldWidth counts
// as kMaxFieldWidth, so that maxFixed2Length and maxExp4Length bound every
// text and a caller can size its buffer at compile time.
//
// Examples, with the exact value and its 17 digits where they matter:
//
//   formatFixed2(0.125, 10)                -> "      0.13"   a tie goes up
//   formatFixed2(21 * 0.005, 10)           -> "      0.11"   0.104999999999999996... -> 0.10500000000000000
//   formatFixed2(999999.995, 10)           -> "1000000.00"   999999.994999999995... -> 999999.99500000000
//   formatFixed2(1000000000000000.25, 10)  -> "1000000000000000.30"   a tie at the 17th digit
//   formatFixed2(9.9999, 10)               -> "     10.00"   the carry adds a digit
//   formatFixed2(0.004, 10)                -> "      0.00"
//   formatFixed2(-0.001, 10)               -> "     -0.00"
//   formatFixed2(1e20, 10)                 -> "100000000000000000000.00"
//   formatExp4(0.0012345678, 12)           -> " 1.2346e-003"
//   formatExp4(4.0, 12)                    -> " 4.0000e+000"
//   formatExp4(1.03125, 12)                -> " 1.0313e+000"   a tie goes up
//   formatExp4(9.99995, 12)                -> " 1.0000e+001"   9.99995000000000011... -> 9.9999500000000001
//   formatExp4(0.0, 12)                    -> " 0.0000e+000"
//   formatExp4(-2.5e-300, 12)              -> "-2.5000e-300"
//   formatExp4(inf, 12)                    -> "         inf"
//   formatExp4(nan, 12)                    -> "         nan"
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "numtext/binary_double.h"

namespace corvalen {

// The widest field honoured; a wider one counts as this wide.
constexpr std::size_t kMaxFieldWidth = 340;

// The field a width asks for, once negative widths count as none and wide
// ones as kMaxFieldWidth.
constexpr std::size_t fieldWidth(int width) {
    return width > 0 ? std::min(static_cast<std::size_t>(width), kMaxFieldWidth) : 0;
}

// The longest text formatFixed2 writes for any double in a field of `width`:
// the sign and the 309 integer digits of -DBL_MAX, then ".00"; or the field,
// when that is wider. Infinities and NaN are shorter.
constexpr std::size_t maxFixed2Length(int width) {
    constexpr std::size_t integerDigits = std::numeric_limits<double>::max_exponent10 + 1;
    return std::max(1 + integerDigits + 3, fieldWidth(width));
}

// The longest text formatExp4 writes for any double in a field of `width`:
// "-d.dddde-ddd", 12 characters, the exponent always three digits; or the
// field, when that is wider.
constexpr std::size_t maxExp4Length(int width) {
    return std::max(std::size_t{12}, fieldWidth(width));
}

// "%<width>.2lf": writes into out, which holds maxFixed2Length(width) bytes
// (no terminating NUL), and returns the length.
std::size_t formatFixed2(double value, int width, char* out);

// "%<width>.4e" with a three-digit exponent: writes into out, which holds
// maxExp4Length(width) bytes, and returns the length.
std::size_t formatExp4(double value, int width, char* out);

namespace detail {

// The formats' shortcut alone, for the tests that hold it to deciding
// nearly every value a record holds: the printed digits of a magnitude by
// one double product, or false where only the two exact steps can tell.
// "%.2lf": the value in hundredths. "%.4e": d.dddd as 10000..99999 and the
// decimal exponent.
bool fixed2ByProduct(double magnitude, std::uint64_t& hundredths);
// `decoded` is the magnitude's decodeDouble, which the formats have at hand.
bool exp4ByProduct(double magnitude, const BinaryDouble& decoded, std::uint32_t& mantissa, int& exponent);

}  // namespace detail

}  // namespace corvalen
