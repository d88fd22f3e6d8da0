// Converts a scanned number's digits to the nearest double.
//
// Most numbers in a spectrum file have few digits and a small exponent; they
// are converted exactly by one multiplication or division of two exactly
// representable doubles, which IEEE arithmetic rounds correctly. That holds
// only where each operation rounds straight to double: with wider
// intermediates (FLT_EVAL_METHOD other than 0, as on the x87 unit) the result
// is rounded twice and can be one unit off, so there every number takes the
// exact path, which gives the same value. That path writes the number out as
// "0.DDDD[1]e<P>" and reads it back with std::from_chars, which rounds
// correctly and, unlike strtod, never consults the locale: a program that
// sets a locale with a decimal comma cannot change a value.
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
#include "numtext/double_rounding.h"

namespace corvalen {
namespace {

constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;

// "0.", every kept digit, the sticky '1' that stands for dropped non-zero
// digits, then 'e' and a signed 64-bit exponent of at most 20 characters.
constexpr std::size_t kDigitTextCapacity = 2 + kMaxSignificantDigits + 1 + 1 + 20;

// The magnitude's digits, point position and sticky digit as "0.DDDD1e<P>",
// read back to the nearest double.
double convertDigitText(const ScannedNumber& number) {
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

}  // namespace

double toDouble(const ScannedNumber& number) {
    if (number.significantCount == 0) return number.negative ? -0.0 : 0.0;
    if (kDoubleOperationsRoundToDouble && number.significantCount <= kLeadingDigits) {
        const std::uint64_t mantissa = number.leadingValue;
        const std::int64_t power = number.pointPosition - number.significantCount;
        if (mantissa <= kExactIntegerLimit && power >= -22 && power <= 22) {
            double value = static_cast<double>(mantissa);
            value = power < 0 ? value / kExactPowersOfTen[-power] : value * kExactPowersOfTen[power];
            return number.negative ? -value : value;
        }
    }
    return convertDigitText(number);
}

}  // namespace corvalen
