// The exact decimal expansion of a double or of a point halfway between two: the slow step that is always right.
//
// Every finite double is m * 2^q, a finite decimal fraction with at most 767
// significant digits. Producing them with schoolbook big-integer arithmetic
// is slow but cannot be wrong, so both conversions fall back to it where
// their products with a power of five cannot decide: the 17-digit rounding
// expands the double, the number conversion compares a number's digits with
// the halfway point's, writing out only as many as the comparison reaches.
// The tests use it as their oracle. Fixed-size storage: nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvalen {

// 1074 fractional binary digits give at most 1074 fractional decimal digits and
// 309 integer digits; the significant ones never exceed 767, and 768 for the
// points halfway between two doubles, which have one fractional digit more.
constexpr std::size_t kMaxExactDigits = 800;

// The magnitude's significant digits as ASCII ('1'..'9' first, no trailing
// zeros), with value = 0.d1d2d3... * 10^pointPosition. Zero has count 0.
struct ExactDecimal {
    char digits[kMaxExactDigits];
    std::size_t count;
    int pointPosition;
};

// Exact expansion of |value|. Zeros have no digits, and so, having no
// expansion, do infinities and NaNs.
void exactDecimal(double value, ExactDecimal& out);

// Exact expansion of significand * 2^binaryExponent, for a double's
// (significand, exponent) pair or a halfway point's (2m + 1, q - 1).
void exactDecimal(std::uint64_t significand, int binaryExponent, ExactDecimal& out);

struct ScannedNumber;

// The sign of |number| - significand * 2^binaryExponent, for a non-zero
// scanned number (number_scan.h) and a non-zero significand, as comparing
// the number's digits with that value's exact expansion gives it: the
// number conversion's exact step.
int compareWithExpansion(const ScannedNumber& number, std::uint64_t significand, int binaryExponent);

}  // namespace corvalen
