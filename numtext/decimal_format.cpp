// Lays out "%.2lf" and "%.4e" text from a double's 17 rounded digits.
//
// Rounding rule, used at both steps: half-up, i.e. ties away from zero on the
// magnitude. Step one rounds the double's exact value to 17 digits
// (decimal17.h), step two rounds those 17 digits to the printed ones; at step
// two the decision is simply "first dropped digit >= 5", made on a 64-bit
// integer.
//
// Layout writes straight into the caller's buffer from the right, two
// digits at a time (decimal_digits.h); divisions are by compile-time
// constants. Nothing allocates.
#include "numtext/decimal_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "numtext/binary_double.h"
#include "numtext/decimal17.h"
#include "numtext/decimal_digits.h"

namespace corvalen {
namespace {

// Half-up at the cut: drops the last Dropped of the 17 digits, and the first
// dropped digit >= 5 carries one into the kept ones (which may then gain a digit).
template <int Dropped>
std::uint64_t roundOffLast(std::uint64_t digits) {
    constexpr std::uint64_t unit = kPowersOfTen[Dropped];
    return digits / unit + (digits % unit >= unit / 2 ? 1 : 0);
}

// The 17 digits rounded half-up to their first `kept`, for kept <= 16.
// Keeping none still rounds: 5xxxx... becomes 1 unit of the place above.
std::uint64_t roundToLeadingDigits(std::uint64_t digits, int kept) {
    switch (kept) {
        case 16: return roundOffLast<1>(digits);
        case 15: return roundOffLast<2>(digits);
        case 14: return roundOffLast<3>(digits);
        case 13: return roundOffLast<4>(digits);
        case 12: return roundOffLast<5>(digits);
        case 11: return roundOffLast<6>(digits);
        case 10: return roundOffLast<7>(digits);
        case 9: return roundOffLast<8>(digits);
        case 8: return roundOffLast<9>(digits);
        case 7: return roundOffLast<10>(digits);
        case 6: return roundOffLast<11>(digits);
        case 5: return roundOffLast<12>(digits);
        case 4: return roundOffLast<13>(digits);
        case 3: return roundOffLast<14>(digits);
        case 2: return roundOffLast<15>(digits);
        case 1: return roundOffLast<16>(digits);
        case 0: return roundOffLast<17>(digits);
        default: return 0;  // below half a unit of the place above
    }
}

// Right-aligns a body of bodyLength characters; returns the start of the body.
char* padTo(int width, std::size_t bodyLength, char* out, std::size_t& total) {
    const std::size_t field = fieldWidth(width);
    const std::size_t padding = field > bodyLength ? field - bodyLength : 0;
    std::memset(out, ' ', padding);
    total = padding + bodyLength;
    return out + padding;
}

// Infinities and NaNs as the C library spells them, but NaN never signed.
std::size_t formatNonFinite(const BinaryDouble& decoded, int width, char* out) {
    const char* text = decoded.kind == DoubleKind::NotANumber ? "nan" : (decoded.negative ? "-inf" : "inf");
    const std::size_t length = std::strlen(text);
    std::size_t total = 0;
    std::memcpy(padTo(width, length, out, total), text, length);
    return total;
}

}  // namespace

std::size_t formatFixed2(double value, int width, char* out) {
    const BinaryDouble decoded = decodeDouble(value);
    if (!isFinite(decoded.kind)) return formatNonFinite(decoded, width, out);
    const bool negative = decoded.negative;
    const Decimal17 rounded = roundTo17Digits(value);

    // The result counted in hundredths: the digits down to the 10^-2 place.
    // Up to 19 of them fit in 64 bits; past that the 17 digits are followed
    // by zeros, and the two decimals are zeros too.
    const int kept = rounded.exponent + 3;
    std::uint64_t hundredths = 0;
    bool wide = false;
    if (rounded.digits != 0) {
        if (kept <= 16) {
            hundredths = roundToLeadingDigits(rounded.digits, kept);
        } else if (kept <= 19) {
            hundredths = rounded.digits * kPowersOfTen[kept - 17];
        } else {
            wide = true;
        }
    }
    const int digitCount = wide ? kept : std::max(decimalLength(hundredths), 3);

    const std::size_t bodyLength = (negative ? 1U : 0U) + static_cast<std::size_t>(digitCount) + 1;
    std::size_t total = 0;
    char* cursor = padTo(width, bodyLength, out, total);
    if (negative) *cursor++ = '-';
    if (wide) {
        writeDigitsBackward(cursor + 17, rounded.digits, 17);
        std::memset(cursor + 17, '0', static_cast<std::size_t>(kept - 19));
        cursor += kept - 2;
        std::memcpy(cursor, ".00", 3);
    } else {
        char* end = out + total;
        writeDigitsBackward(end, hundredths % 100, 2);
        end[-3] = '.';
        writeDigitsBackward(end - 3, hundredths / 100, digitCount - 2);
    }
    return total;
}

std::size_t formatExp4(double value, int width, char* out) {
    const BinaryDouble decoded = decodeDouble(value);
    if (!isFinite(decoded.kind)) return formatNonFinite(decoded, width, out);
    const bool negative = decoded.negative;
    const Decimal17 rounded = roundTo17Digits(value);

    std::uint64_t mantissa = 0;  // five digits: d.dddd
    int exponent = 0;
    if (rounded.digits != 0) {
        mantissa = roundOffLast<12>(rounded.digits);
        exponent = rounded.exponent;
        if (mantissa == 100'000) {  // 9.99995 -> 10.0000 -> 1.0000e+1
            mantissa = 10'000;
            ++exponent;
        }
    }

    // [-]d.dddde+XXX
    const std::size_t bodyLength = (negative ? 1U : 0U) + 11;
    std::size_t total = 0;
    char* cursor = padTo(width, bodyLength, out, total);
    if (negative) *cursor++ = '-';
    cursor[0] = static_cast<char>('0' + mantissa / 10'000);
    cursor[1] = '.';
    writeDigitsBackward(cursor + 6, mantissa % 10'000, 4);
    cursor[6] = 'e';
    cursor[7] = exponent < 0 ? '-' : '+';
    writeDigitsBackward(cursor + 11, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), 3);
    return total;
}

}  // namespace corvalen
