// Converts any scanned number to the nearest double, for those the inline shortcut (number_scan.h) does not take.
//
// The number is written out as "0.DDDD[1]e<P>" and read back with
// std::from_chars, which rounds correctly and, unlike strtod, never
// consults the locale: a program that sets a locale with a decimal comma
// cannot change a value.
//
// At the ends of the range from_chars does not return an infinity or a zero
// but result_out_of_range, leaving the value untouched. Only the decimal
// exponent is then needed to tell which end was passed, and the sign is
// applied afterwards, so the result is an infinity or a zero of the number's
// sign, as a correctly rounding strtod gives. Subnormals come back as values.
#include "numtext/number_scan.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "numtext/decimal_digits.h"

namespace corvalen {
namespace {

// "0.", every kept digit, the sticky '1' that stands for dropped non-zero
// digits, then 'e' and a signed 64-bit exponent of at most 20 characters.
constexpr std::size_t kDigitTextCapacity = 2 + kMaxSignificantDigits + 1 + 1 + 20;

}  // namespace

// The magnitude's digits, point position and sticky digit as "0.DDDD1e<P>",
// read back to the nearest double.
double detail::toDoubleExactly(const ScannedNumber& number) {
    char text[kDigitTextCapacity];
    char* cursor = text;
    *cursor++ = '0';
    *cursor++ = '.';
    const auto keptCount = std::min<std::int64_t>(number.significantCount, kMaxSignificantDigits);
    const auto leadingCount = static_cast<int>(std::min<std::int64_t>(keptCount, kLeadingDigits));
    cursor += leadingCount;
    writeDigitsBackward(cursor, number.leadingValue, leadingCount);
    if (keptCount > kLeadingDigits) {
        const auto laterCount = static_cast<std::size_t>(keptCount - kLeadingDigits);
        std::memcpy(cursor, number.digits + kLeadingDigits, laterCount);
        cursor += laterCount;
    }
    if (number.truncated) *cursor++ = '1';
    *cursor++ = 'e';
    cursor = std::to_chars(cursor, text + kDigitTextCapacity, number.pointPosition).ptr;

    double magnitude = 0.0;
    // The text is always well formed, so being out of range is the only failure.
    if (std::from_chars(text, cursor, magnitude).ec == std::errc::result_out_of_range) {
        // 0.DDDD * 10^P lies in [10^(P-1), 10^P): beyond the largest double
        // only for P > 0, below half the smallest subnormal only for P <= 0.
        magnitude = number.pointPosition > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return number.negative ? -magnitude : magnitude;
}

}  // namespace corvalen
