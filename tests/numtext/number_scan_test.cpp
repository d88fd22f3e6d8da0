// Tests the number, integer and word scanners: the header's examples, the ends of the range, and strtod as an oracle.
//
// The scanners read from a string in memory, so that what a scan consumed
// is simply how far the source's position moved. Every number converted
// here is converted twice, by toDouble and by the exact step alone, started
// from the product's double below the number, which must agree: most of them
// the shortcut or the product takes, and the exact step must be right for
// them too.
#include "numtext/number_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "numtext/binary_double.h"
#include "numtext/exact_decimal.h"
#include "rounding_reference.h"
#include "support/memory_source.h"

namespace corvalen {
namespace {

using testing::MemorySource;
using testing::ShownMemorySource;

// The exact step alone, started where the product leaves the number, and
// checking the product where it decides: its double is the result when the
// halfway points on both of its sides say so. Where it does not decide, its
// double below the number is the result or the one just below it, or the
// exact step could not decide with one comparison.
double exactly(const ScannedNumber& number) {
    if (number.digitCount == 0) return toDouble(number);
    const std::uint64_t product = detail::roundByProduct(number);
    std::uint64_t bits = 0;
    if ((product & detail::kProductUndecided) != 0) {
        const std::uint64_t below = product & ~detail::kProductUndecided;
        bits = detail::nearestByHalfwayPoint(number, below);
        EXPECT_TRUE(bits == below || bits == below + 1) << bits << " from " << below;
    } else {
        bits = detail::nearestByHalfwayPoint(number, product);
        if (product > 0) {
            EXPECT_EQ(detail::nearestByHalfwayPoint(number, product - 1), product) << "the product rounded up too far";
        }
    }
    const double magnitude = std::bit_cast<double>(bits);
    return number.negative ? -magnitude : magnitude;
}

// A value only when the scan succeeded.
struct NumberResult {
    ScanReason reason;
    std::optional<double> value;
    std::size_t consumed;
};

// The bit pattern, so that -0.0 differs from 0.0 and NaNs would compare.
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// The two records say the same: every field the conversion reads.
void expectSameRecord(const ScannedNumber& a, const ScannedNumber& b, std::string_view text) {
    EXPECT_EQ(a.reason, b.reason) << text.substr(0, 60);
    if (a.reason != ScanReason::Ok) return;
    EXPECT_EQ(a.negative, b.negative) << text.substr(0, 60);
    EXPECT_EQ(a.truncated, b.truncated) << text.substr(0, 60);
    EXPECT_EQ(a.digitCount, b.digitCount) << text.substr(0, 60);
    EXPECT_EQ(a.mantissa, b.mantissa) << text.substr(0, 60);
    EXPECT_EQ(a.exponent, b.exponent) << text.substr(0, 60);
    const auto kept = static_cast<std::size_t>(std::clamp<std::int64_t>(a.digitCount, kLeadingDigits, kMaxSignificantDigits));
    EXPECT_EQ(std::string_view(a.digits + kLeadingDigits, kept - kLeadingDigits),
              std::string_view(b.digits + kLeadingDigits, kept - kLeadingDigits))
        << text.substr(0, 60);
}

// Scanned byte by byte, then where it stands as the reader scans its buffer,
// both with and without eight digits at a time (which a record takes up
// after a number with a long run): all three must take the same record and
// the same characters. The space after the text ends it as the end of the
// text does, without sending the scan back to the byte-by-byte path.
NumberResult scanText(std::string_view text) {
    MemorySource in{text};
    ScannedNumber number;
    scanNumber(in, number);
    const std::string spaced = std::string(text) + ' ';
    for (const bool longRuns : {false, true}) {
        ShownMemorySource shown{{spaced}};
        ScannedNumber inPlace;
        inPlace.longRuns = longRuns;
        scanNumber(shown, inPlace);
        expectSameRecord(number, inPlace, text);
        if (number.reason != ScanReason::EndOfInput) {
            EXPECT_EQ(shown.position, in.position) << text.substr(0, 60);
        }
    }
    std::optional<double> value;
    if (number.reason == ScanReason::Ok) {
        value = toDouble(number);
        EXPECT_EQ(bitsOf(*value), bitsOf(exactly(number))) << text.substr(0, 60);
    }
    return {number.reason, value, in.position};
}

// The whole text as one number, converted, and the C library's strtod of it.
void expectAsStrtod(const std::string& text) {
    const NumberResult r = scanText(text);
    ASSERT_EQ(r.reason, ScanReason::Ok) << text;
    ASSERT_EQ(r.consumed, text.size()) << text;
    ASSERT_EQ(bitsOf(*r.value), bitsOf(std::strtod(text.c_str(), nullptr))) << text;
}

const double kInf = HUGE_VAL;
constexpr std::optional<double> kNone = std::nullopt;

// Where a case is constructed to round one way, glibc's strtod, which rounds
// correctly, confirms it; MinGW-w64's, in the Windows build, rounds some
// subnormal ties the wrong way (1.5 * 2^-1074 to 2^-1074), so there the
// construction alone decides.
#if defined(__GLIBC__)
constexpr bool kStrtodRoundsCorrectly = true;
#else
constexpr bool kStrtodRoundsCorrectly = false;
#endif

// Exactly the example lines of the scanner's header comment.
TEST(NumberScan, HeaderExamples) {
    struct Case {
        const char* text;
        std::optional<double> value;
        std::size_t consumed;
        ScanReason reason;
    };
    const Case cases[] = {
        // text      value   consumed  reason
        {"12.5x",    12.5,   4,        ScanReason::Ok},
        {".5",       0.5,    2,        ScanReason::Ok},
        {"-7",       -7,     2,        ScanReason::Ok},
        {"5.",       5,      2,        ScanReason::Ok},
        {"1e5",      1e5,    3,        ScanReason::Ok},
        {"2E-3",     0.002,  4,        ScanReason::Ok},
        {"1e",       1,      2,        ScanReason::Ok},
        {"1e-",      1,      3,        ScanReason::Ok},
        {"1e+x",     1,      3,        ScanReason::Ok},
        {"1d5",      1,      1,        ScanReason::Ok},
        {"1,5",      1,      1,        ScanReason::Ok},
        {"0x1A",     0,      1,        ScanReason::Ok},
        {"1e400",    kInf,   5,        ScanReason::Ok},
        {"-1e-400",  -0.0,   7,        ScanReason::Ok},
        {"inf",      kNone,  0,        ScanReason::NonNumericText},
        {"-.x",      kNone,  2,        ScanReason::NonNumericText},
        {"+",        kNone,  1,        ScanReason::NonNumericText},
        {".",        kNone,  1,        ScanReason::NonNumericText},
        {"",         kNone,  0,        ScanReason::EndOfInput},
    };
    for (const Case& c : cases) {
        const NumberResult r = scanText(c.text);
        EXPECT_EQ(r.reason, c.reason) << c.text;
        EXPECT_EQ(r.consumed, c.consumed) << c.text;
        ASSERT_EQ(r.value.has_value(), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_EQ(bitsOf(*r.value), bitsOf(*c.value)) << c.text;
        }
    }
}

TEST(NumberScan, WordsTheCLibraryWouldTakeAreNotNumbers) {
    for (const char* text : {"nan", "NAN", "infinity", "INF", "-inf", "+nan", ",5", "e5", "D5"}) {
        const NumberResult r = scanText(text);
        EXPECT_EQ(r.reason, ScanReason::NonNumericText) << text;
        EXPECT_LE(r.consumed, 1u) << text;
    }
    const NumberResult hexadecimal = scanText("0x10");
    EXPECT_EQ(hexadecimal.value, 0.0);
    EXPECT_EQ(hexadecimal.consumed, 1u);
}

// Line feeds are counted only where white space is skipped, which is the
// only place a scanner can consume one.
TEST(NumberScan, SkipsEveryWhiteSpaceCharacterAndCountsTheLineFeeds) {
    MemorySource in{" \t\n\v\f\r42 \n\r\n"};
    ScannedNumber number;
    scanNumber(in, number);
    EXPECT_EQ(number.reason, ScanReason::Ok);
    EXPECT_EQ(toDouble(number), 42.0);
    EXPECT_EQ(in.position, 8u);
    EXPECT_EQ(in.lineFeeds, 1);
    scanNumber(in, number);
    EXPECT_EQ(number.reason, ScanReason::EndOfInput);
    EXPECT_EQ(in.position, in.text.size());
    EXPECT_EQ(in.lineFeeds, 3);
}

// A number is every character that fits, however long: a fixed-size token
// buffer would split it in two and shift every later pair.
TEST(NumberScan, LongNumbersAreOneNumber) {
    const std::string zeros(5000, '0');
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        // text                                  value
        {zeros + "1.5",                          1.5},
        {"0." + zeros + "1e5006",                1e5},
        {"1" + zeros + "e-5000",                 1.0},
        {"3." + zeros + "1",                     3.0},
        {"1" + std::string(400, '0'),            kInf},
        {"-1" + std::string(400, '0'),           -kInf},
        {"1e" + std::string(30, '9'),            kInf},
        {"1e-" + std::string(30, '9'),           0.0},
    };
    for (const Case& c : cases) {
        const NumberResult r = scanText(c.text + " 7");
        ASSERT_EQ(r.reason, ScanReason::Ok) << c.text.substr(0, 40);
        EXPECT_EQ(bitsOf(*r.value), bitsOf(c.value)) << c.text.substr(0, 40);
        EXPECT_EQ(r.consumed, c.text.size()) << c.text.substr(0, 40);
    }
}

TEST(NumberScan, RangeEndsGiveInfinitiesSubnormalsAndSignedZeros) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        // text                     value
        {"1.7976931348623157e308",  1.7976931348623157e308},
        {"1.7976931348623159e308",  kInf},  // rounds past the largest double
        {"-2e308",                  -kInf},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"2e-324",                  0.0},   // below half the smallest subnormal
        {"-2e-324",                 -0.0},
        {"3e-324",                  4.9406564584124654e-324},
        {"0e999999",                0.0},
        {"-0.000",                  -0.0},
    };
    for (const Case& c : cases) {
        const NumberResult r = scanText(c.text);
        ASSERT_EQ(r.reason, ScanReason::Ok) << c.text;
        EXPECT_EQ(bitsOf(*r.value), bitsOf(c.value)) << c.text;
    }
}

// Numbers whose correct rounding needs digits far beyond the 17th: halfway
// cases between two doubles, decided by a digit hundreds of places later.
TEST(NumberScan, HalfwayCasesNeedEveryDigit) {
    // 2^53 + 1 is halfway between 2^53 and 2^53 + 2; any later non-zero digit rounds up.
    EXPECT_EQ(scanText("9007199254740993").value, 9007199254740992.0);
    EXPECT_EQ(scanText("9007199254740993." + std::string(900, '0') + "1").value, 9007199254740994.0);
    EXPECT_EQ(scanText("9007199254740993" + std::string(900, '0') + "1e-901").value,
              9007199254740994.0);
}

struct IntegerCase {
    const char* text;
    ScanReason reason;
    std::int32_t value;
    std::size_t consumed;
};

TEST(IntegerScan, SignDigitsAndWrapAround) {
    const IntegerCase cases[] = {
        // text         reason                  value        consumed
        {"12",          ScanReason::Ok,         12,          2},
        {"  -3 ",       ScanReason::Ok,         -3,          4},
        {"+8",          ScanReason::Ok,         8,           2},
        {"12.5",        ScanReason::Ok,         12,          2},
        {"2147483647",  ScanReason::Ok,         2147483647,  10},
        {"2147483648",  ScanReason::Ok,         INT32_MIN,   10},
        {"4294967297",  ScanReason::Ok,         1,           10},
        {"-2147483649", ScanReason::Ok,         2147483647,  11},
        {"99999999999", ScanReason::Ok,         1215752191,  11},
        {".5",          ScanReason::NonNumericText, 0,           0},
        {"-x",          ScanReason::NonNumericText, 0,           1},
        {" word",       ScanReason::NonNumericText, 0,           1},
        {"   ",         ScanReason::EndOfInput, 0,           3},
    };
    for (const IntegerCase& c : cases) {
        MemorySource in{c.text};
        const ScannedInteger r = scanInteger(in);
        EXPECT_EQ(r.reason, c.reason) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(in.position, c.consumed) << c.text;
    }
}

TEST(WordScan, TakesOneWordOfAnyLengthAndKeepsTheStartValueAtTheEnd) {
    const std::string longName(10000, 'n');
    const std::string text = "\n  first second\t" + longName + " ";
    MemorySource in{text};
    std::string word = "start";
    EXPECT_EQ(scanWord(in, word), ScanReason::Ok);
    EXPECT_EQ(word, "first");
    EXPECT_EQ(scanWord(in, word), ScanReason::Ok);
    EXPECT_EQ(word, "second");
    EXPECT_EQ(scanWord(in, word), ScanReason::Ok);
    EXPECT_EQ(word, longName);
    EXPECT_EQ(scanWord(in, word), ScanReason::EndOfInput);
    EXPECT_EQ(word, longName);
}

// Random decimal texts against the C library's strtod on the same text:
// the scanner must find the same extent and the conversion the same double.
TEST(NumberScan, AgreesWithStrtodOnRandomTexts) {
    std::mt19937_64 random(20261211);
    const char* fractions[] = {"", "."};
    for (int i = 0; i < 1000000; ++i) {
        std::string text;
        if (random() % 4 == 0) text += (random() % 2) ? "-" : "+";
        const int intDigits = static_cast<int>(random() % 22);
        for (int d = 0; d < intDigits; ++d) text += static_cast<char>('0' + random() % 10);
        text += fractions[random() % 2];
        const int fracDigits = static_cast<int>(random() % 22);
        for (int d = 0; d < fracDigits; ++d) text += static_cast<char>('0' + random() % 10);
        if (intDigits + fracDigits == 0) text += "0";
        if (random() % 2) {
            text += (random() % 2) ? "e" : "E";
            if (random() % 2) text += (random() % 2) ? "-" : "+";
            text += std::to_string(random() % 340);
        }
        const NumberResult r = scanText(text);
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        ASSERT_EQ(r.reason, ScanReason::Ok) << text;
        ASSERT_EQ(r.consumed, static_cast<std::size_t>(end - text.c_str())) << text;
        ASSERT_EQ(bitsOf(*r.value), bitsOf(expected)) << text;
    }
}

// Numbers of up to 19 digits with a decimal point, m * 10^-k, convert
// without a division; the conversion must still round exactly as strtod
// does at every k, also where m * 10^-k lies exactly halfway between two
// doubles (m = j * 5^k with j odd and 54 bits long) or is a double itself.
TEST(NumberScan, ShortDecimalsRoundCorrectlyAtEveryScale) {
    std::mt19937_64 random(5040);
    constexpr std::uint64_t kNineteenDigits = 10'000'000'000'000'000'000ULL;
    for (int k = 1; k <= 30; ++k) {
        std::uint64_t powerOfFive = 1;
        for (int i = 0; i < k && powerOfFive <= kNineteenDigits; ++i) powerOfFive *= 5;
        for (int i = 0; i < 20000; ++i) {
            std::uint64_t mantissa = 0;
            switch (i % 3) {
                case 0: {  // any length up to 19 digits
                    std::uint64_t limit = 10;
                    for (int digits = 1 + static_cast<int>(random() % 19); digits > 1; --digits) limit *= 10;
                    mantissa = random() % limit;
                    break;
                }
                case 1: {  // a tie, where it fits in 19 digits; a double otherwise
                    const std::uint64_t odd54 = (random() >> 10) | (std::uint64_t{1} << 53) | 1;
                    const std::uint64_t j = odd54 < kNineteenDigits / powerOfFive ? odd54 : (random() >> 40) | 1;
                    mantissa = j < kNineteenDigits / powerOfFive ? j * powerOfFive : random() % kNineteenDigits;
                    break;
                }
                default: mantissa = kNineteenDigits - 1 - random() % 1000;  // the longest mantissas
            }
            if (mantissa == 0) mantissa = 1;
            const std::string text = std::to_string(mantissa) + "e-" + std::to_string(k);
            const NumberResult r = scanText(text);
            ASSERT_EQ(r.reason, ScanReason::Ok) << text;
            ASSERT_EQ(bitsOf(*r.value), bitsOf(std::strtod(text.c_str(), nullptr))) << text;
        }
    }
}

// Significands of every length, up to far beyond the 800 digits that are
// kept, with the decimal point anywhere from beyond the largest double to
// below the smallest subnormal.
TEST(NumberScan, AgreesWithStrtodAtEveryScaleAndLength) {
    std::mt19937_64 random(1074);
    for (int point = -345; point <= 312; ++point) {
        for (int i = 0; i < 60; ++i) {
            int length = 1 + static_cast<int>(random() % 25);
            if (i % 10 == 0) length = 1 + static_cast<int>(random() % 1000);
            std::string digits(static_cast<std::size_t>(length), '0');
            for (char& digit : digits) digit = static_cast<char>('0' + random() % 10);
            digits[0] = static_cast<char>('1' + random() % 9);
            // Runs of zeros or nines make the digits lie close to a double or a halfway point.
            if (i % 3 == 0) {
                const char fill = i % 2 == 0 ? '0' : '9';
                const auto from = std::min(digits.size(), static_cast<std::size_t>(1 + random() % 17));
                std::fill(digits.begin() + static_cast<long>(from), digits.end(), fill);
                if (random() % 2) digits.back() = '1';
            }
            const std::string sign = i % 4 == 1 ? "-" : "";
            expectAsStrtod(sign + "0." + digits + "e" + std::to_string(point));
            expectAsStrtod(sign + digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(point - 1));
        }
    }
}

// The text of the point halfway between the double of these bits and the
// next double up, (2m + 1) * 2^(q - 1), as "0.DDDD" + tail + "e<P>".
std::string halfwayText(std::uint64_t bits, const std::string& tail) {
    const BinaryDouble d = decodeDouble(std::bit_cast<double>(bits));
    ExactDecimal halfway;
    exactDecimal(2 * d.significand + 1, (bits == 0 ? -1074 : d.exponent) - 1, halfway);
    return "0." + std::string(halfway.digits, halfway.count) + tail + "e" + std::to_string(halfway.pointPosition);
}

// A halfway point goes to the double with the even significand; the least
// digit more goes up, also when it stands beyond the 800th digit, where
// only the scanner's note that a dropped digit was non-zero carries it, and
// the least digit less goes down. The pairs are both ends of the range
// (zero and the smallest subnormal, the largest double and infinity), the
// step from subnormals to normals, and random doubles at every binary
// exponent.
TEST(NumberScan, HalfwayPointsAndTheirNeighboursRoundAsStrtod) {
    std::vector<std::uint64_t> lowerBits = {0, 1, 2, 0x000F'FFFF'FFFF'FFFF, 0x0010'0000'0000'0000,
                                            0x3FF0'0000'0000'0000, 0x4340'0000'0000'0000, 0x7FEF'FFFF'FFFF'FFFE,
                                            0x7FEF'FFFF'FFFF'FFFF};
    std::mt19937_64 random(2053);
    for (std::uint64_t biased = 0; biased < 0x7FF; ++biased) {
        lowerBits.push_back((biased << 52) | (random() & 0x000F'FFFF'FFFF'FFFF));
    }
    const std::string pastTheKeptDigits(800, '0');
    for (const std::uint64_t bits : lowerBits) {
        const double lower = std::bit_cast<double>(bits);
        const double upper = std::nextafter(lower, HUGE_VAL);
        const double even = (bits & 1) == 0 ? lower : upper;
        std::string below = halfwayText(bits, "");
        below.insert(below.find('e'), std::string(900, '9'));
        --below[below.find('e') - 901];  // the expansion's last digit is never 0

        const struct {
            std::string text;
            double value;
        } cases[] = {
            {halfwayText(bits, ""),                              even},
            {halfwayText(bits, pastTheKeptDigits),               even},
            {halfwayText(bits, "1"),                             upper},
            {halfwayText(bits, pastTheKeptDigits + "1"),         upper},
            {below,                                              lower},
        };
        for (const auto& c : cases) {
            for (const bool negative : {false, true}) {
                const std::string text = (negative ? "-" : "") + c.text;
                const NumberResult r = scanText(text);
                ASSERT_EQ(r.reason, ScanReason::Ok) << text;
                ASSERT_EQ(bitsOf(*r.value), bitsOf(negative ? -c.value : c.value)) << text;
                if (kStrtodRoundsCorrectly) {
                    ASSERT_EQ(bitsOf(*r.value), bitsOf(std::strtod(text.c_str(), nullptr))) << text;
                }
            }
        }
    }
}

// Texts a few units of their last digit from a halfway point between two
// doubles, with 18 to 30 digits, and the nearest doubles themselves written
// with 17 and 19: what the product finds hardest, since it keeps 19 digits
// and decides by the bits next to the half bit. Random doubles of the whole
// range, subnormals included; the first and last bits of the range too.
TEST(NumberScan, AgreesWithStrtodNextToHalfwayPointsAndDoubles) {
    std::mt19937_64 random(1075);
    std::vector<std::uint64_t> lowerBits = {0, 1, 0x000F'FFFF'FFFF'FFFF, 0x0010'0000'0000'0000, 0x7FEF'FFFF'FFFF'FFFE};
    for (int i = 0; i < 25000; ++i) {
        const std::uint64_t bits = random() & 0x7FFF'FFFF'FFFF'FFFF;
        if (bits < 0x7FEF'FFFF'FFFF'FFFF) lowerBits.push_back(bits);
    }
    for (const std::uint64_t bits : lowerBits) {
        const double lower = std::bit_cast<double>(bits);
        const double upper = std::nextafter(lower, HUGE_VAL);
        const BinaryDouble d = decodeDouble(lower);
        ExactDecimal halfway;
        exactDecimal(2 * d.significand + 1, (bits == 0 ? -1074 : d.exponent) - 1, halfway);
        const std::string digits(halfway.digits, halfway.count);
        const std::string exponent = "e" + std::to_string(halfway.pointPosition);
        struct Case {
            std::string text;
            double value;
        };
        std::vector<Case> cases;
        for (const std::size_t kept : {18u, 19u, 20u, 23u, 30u}) {
            if (kept >= digits.size()) continue;
            std::string head = digits.substr(0, kept);
            cases.push_back({"0." + head + exponent, lower});  // the halfway point cut short
            std::string raised = head;
            const bool grew = testing::incrementDigits(raised);
            const std::string raisedExponent = "e" + std::to_string(halfway.pointPosition + (grew ? 1 : 0));
            cases.push_back({"0." + raised + raisedExponent, upper});
        }
        char text[40];
        for (const int precision : {16, 18}) {
            std::snprintf(text, sizeof text, "%.*e", precision, upper);
            cases.push_back({text, upper});
        }
        for (const Case& c : cases) {
            const NumberResult r = scanText(c.text);
            ASSERT_EQ(r.reason, ScanReason::Ok) << c.text;
            ASSERT_EQ(bitsOf(*r.value), bitsOf(c.value)) << c.text;
            if (kStrtodRoundsCorrectly) {
                ASSERT_EQ(bitsOf(*r.value), bitsOf(std::strtod(c.text.c_str(), nullptr))) << c.text;
            }
        }
    }
}

// The exact step costs one expansion of up to 768 digits, a hundred times
// the product, so it must stay for the numbers whose product cannot decide:
// those within a hair of a halfway point or, with more than 19 digits, those
// whose 19th digit is one unit from one. Numbers as measuring tools, numpy,
// Python, MATLAB and C programs write them, at every magnitude a spectrum
// may have, frequencies on a grid of quarter hertz (binary fractions, which
// numpy writes with 19 digits), and doubles written out to 26 and 41 digits:
// printed doubles lie near doubles, not near halfway points, so the product
// must decide all but a rare few.
TEST(NumberConversion, TheProductDecidesNearlyEveryNumberAsToolsWriteThem) {
    struct Format {
        const char* format;
        double scale;  // of a random amplitude from 1e-6 to 2; 0 for the frequency grid
    };
    const Format formats[] = {
        {"%.5f", 1e3},    {"%.6e", 1.0},    {"%.18e", 1.0},     {"%.17g", 1.0},    {"%.15g", 1.0},
        {"%.9g", 1.0},    {"%.6e", 1e-23},  {"%.3e", 1e-303},   {"%.17g", 1e-310}, {"%.6e", 1e300},
        {"%.18e", 0.0},   {"%.2f", 0.0},    {"%.25e", 1.0},     {"%.25e", 1e-200}, {"%.40e", 1e200},
    };
    std::mt19937_64 random(2019);
    std::uniform_real_distribution<double> amplitude(1e-6, 2.0);
    for (const Format& f : formats) {
        int undecided = 0;
        constexpr int kNumbers = 20000;
        for (int i = 0; i < kNumbers; ++i) {
            const double value = f.scale == 0.0 ? static_cast<double>(random() % 40000) * 0.25 : amplitude(random) * f.scale;
            char text[80];
            std::snprintf(text, sizeof text, f.format, value);
            MemorySource in{text};
            ScannedNumber number;
            scanNumber(in, number);
            ASSERT_EQ(number.reason, ScanReason::Ok) << text;
            if (number.digitCount != 0 && (detail::roundByProduct(number) & detail::kProductUndecided) != 0) {
                ++undecided;
            }
        }
        EXPECT_LE(undecided, kNumbers / 10000) << f.format << " at " << f.scale;
    }
}

}  // namespace
}  // namespace corvalen
