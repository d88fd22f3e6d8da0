// Tests the exact decimal expansion of doubles against known values and against the C library.
//
// The expansion is the oracle for the formatter's tests, so it is checked on
// its own here: known expansions written out in full where they are short,
// digit counts and both ends where they are long (the longest expansions
// are what the fixed storage is sized for), and glibc's "%.800e", which
// prints a double's exact value, for a spread of random doubles; and the
// comparison of a number's digits with an expansion, cut anywhere.
#include "numtext/exact_decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "numtext/number_scan.h"

namespace corvalen {
namespace {

struct Expansion {
    std::string digits;
    int pointPosition;
};

Expansion expand(double value) {
    ExactDecimal out;
    exactDecimal(value, out);
    return {std::string(out.digits, out.count), out.pointPosition};
}

Expansion expand(std::uint64_t significand, int binaryExponent) {
    ExactDecimal out;
    exactDecimal(significand, binaryExponent, out);
    return {std::string(out.digits, out.count), out.pointPosition};
}

// An expansion too long to write out: its digit count, both ends and its point.
struct LongExpansion {
    std::size_t count;
    const char* first;
    const char* last;
    int pointPosition;
};

void expectLongExpansion(const Expansion& e, const LongExpansion& expected) {
    EXPECT_EQ(e.digits.size(), expected.count);
    EXPECT_EQ(e.digits.substr(0, std::strlen(expected.first)), expected.first);
    ASSERT_GE(e.digits.size(), std::strlen(expected.last));
    EXPECT_EQ(e.digits.substr(e.digits.size() - std::strlen(expected.last)), expected.last);
    EXPECT_EQ(e.pointPosition, expected.pointPosition);
}

TEST(ExactDecimal, ShortExpansionsInFull) {
    struct Case {
        double value;
        const char* digits;
        int pointPosition;
    };
    const Case cases[] = {
        // value               digits                                                      pointPosition
        {0.1,                  "1000000000000000055511151231257827021181583404541015625",   0},
        {0.5,                  "5",                                                         0},
        {1.0,                  "1",                                                         1},
        {123.0,                "123",                                                       3},
        {0.375,                "375",                                                       0},
        {1024.0,               "1024",                                                      4},
        {0x1p-10,              "9765625",                                                  -3},
        {0x1p64,               "18446744073709551616",                                     20},
        {1e22,                 "1",                                                        23},
        {1e23,                 "99999999999999991611392",                                  23},
        {1000000000000000.25,  "100000000000000025",                                       16},
        {-2.5,                 "25",                                                        1},
        // 2^53 + 1 is not a double: the literal is 2^53
        {9007199254740993.0,   "9007199254740992",                                         16},
    };
    for (const Case& c : cases) {
        const Expansion e = expand(c.value);
        EXPECT_EQ(e.digits, c.digits) << c.value;
        EXPECT_EQ(e.pointPosition, c.pointPosition) << c.value;
    }
}

TEST(ExactDecimal, ZerosAndNonFiniteValuesHaveNoDigits) {
    using Limits = std::numeric_limits<double>;
    for (double value : {0.0, -0.0, Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN()}) {
        const Expansion e = expand(value);
        EXPECT_EQ(e.digits, "") << value;
        EXPECT_EQ(e.pointPosition, 0) << value;
    }
}

TEST(ExactDecimal, PowersOfTwoAcrossTheRange) {
    // 2^k is 5^-k * 10^k for k < 0, so its digits are those of 5^-k; for
    // k >= 0 the last digit is even. Either way the digits never end in 0.
    for (int k = -1074; k <= 1023; ++k) {
        const Expansion e = expand(std::ldexp(1.0, k));
        ASSERT_FALSE(e.digits.empty()) << k;
        EXPECT_NE(e.digits.front(), '0') << k;
        EXPECT_NE(e.digits.back(), '0') << k;
        if (k < 0) {
            EXPECT_EQ(e.digits.back(), '5') << k;
        }
        // 2^k lies in [10^(p-1), 10^p).
        EXPECT_EQ(e.pointPosition, static_cast<int>(std::floor(k * std::log10(2.0))) + 1) << k;
    }
    EXPECT_EQ(expand(0x1p-3).digits, "125");
    EXPECT_EQ(expand(0x1p-3).pointPosition, 0);
    EXPECT_EQ(expand(0x1p20).digits, "1048576");
}

TEST(ExactDecimal, LongestExpansionsFitAndAreComplete) {
    struct Case {
        double value;
        LongExpansion expected;
    };
    const Case cases[] = {
        // value, {count, first digits, last digits, pointPosition}
        // the smallest subnormal, 2^-1074
        {std::numeric_limits<double>::denorm_min(),
         {751, "4940656458412465441765687928682213723650", "2506419718265533447265625", -323}},
        // the largest double: an integer of 309 digits
        {std::numeric_limits<double>::max(),
         {309, "1797693134862315708145274237317043567980", "9881250404026184124858368", 309}},
        // (2^53 - 1) * 2^-1074, the longest expansion of all
        {std::bit_cast<double>(std::uint64_t{0x001F'FFFF'FFFF'FFFF}),
         {767, "4450147717014402272114819593418263951869", "7493580281734466552734375", -307}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        expectLongExpansion(expand(c.value), c.expected);
    }
}

// The points halfway between neighbouring doubles, (2m + 1) * 2^(q - 1),
// which no double holds: the number conversion compares digits with them.
TEST(ExactDecimal, HalfwayPointsFromASignificandAndExponent) {
    struct Case {
        std::uint64_t significand;
        int exponent;
        LongExpansion expected;
    };
    const Case cases[] = {
        // significand, exponent, {count, first digits, last digits, pointPosition}
        // halfway from zero to the smallest subnormal, 2^-1075
        {1, -1075, {752, "2470328229206232720882843964341106861825", "2532098591327667236328125", -323}},
        // halfway between the longest expansions' double and the next: the longest of all
        {(std::uint64_t{1} << 54) - 1, -1075,
         {768, "4450147717014402519147642514041536040154", "7467901408672332763671875", -307}},
        // halfway from the largest double to 2^1024, where rounding reaches infinity
        {(std::uint64_t{1} << 54) - 1, 970,
         {309, "1797693134862315807937289714053034150799", "8093042880177904174497792", 309}},
        // 2^53 + 1, and trailing zero bits that only move the point
        {(std::uint64_t{1} << 53) + 1, 0, {16, "9007199254740993", "9007199254740993", 16}},
        {std::uint64_t{3} << 20, -21, {2, "15", "15", 1}},
        {~std::uint64_t{0}, 0, {20, "18446744073709551615", "18446744073709551615", 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.significand << " * 2^" << c.exponent);
        expectLongExpansion(expand(c.significand, c.exponent), c.expected);
    }
    EXPECT_EQ(expand(0, 12).digits, "");
}

// The comparison writes the expansion out a limb of nine digits at a time
// and stops at the first that differs, so a number may end, or differ,
// anywhere within a limb or on its edge: every cut of a few expansions, short
// and long, is compared, as it stands, with its last digit one up or down,
// and with further digits after the whole expansion.
TEST(ExactDecimal, ComparesANumberWithTheExpansionWhereverTheyDiffer) {
    const std::pair<std::uint64_t, int> values[] = {
        {1, -1075},                                    // 752 digits
        {(std::uint64_t{1} << 54) - 1, -1075},         // 768, the longest
        {(std::uint64_t{1} << 54) - 1, 970},           // 309 integer digits
        {(std::uint64_t{1} << 53) + 1, 0},             // 16
        {std::uint64_t{3} << 20, -21},                 // 15 * 10^-1
        {0x1234'5678'9ABC'DEF1, -100},
    };
    // The digits as the scanner records 0.DDDD * 10^point.
    const auto compare = [](const std::string& digits, bool truncated, std::int64_t point, std::uint64_t m, int q) {
        ScannedNumber number{};
        const std::size_t leading = std::min<std::size_t>(digits.size(), kLeadingDigits);
        number.digitCount = static_cast<std::int64_t>(digits.size());
        number.mantissa = std::stoull(digits.substr(0, leading));
        number.exponent = point - static_cast<std::int64_t>(leading);
        number.truncated = truncated;
        std::copy(digits.begin() + static_cast<std::ptrdiff_t>(leading), digits.end(), number.digits + leading);
        return compareWithExpansion(number, m, q);
    };
    for (const auto& [m, q] : values) {
        const Expansion e = expand(m, q);
        SCOPED_TRACE(testing::Message() << m << " * 2^" << q << ", " << e.digits.size() << " digits");
        for (std::size_t k = 1; k <= e.digits.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "cut after digit " << k);
            std::string cut = e.digits.substr(0, k);
            // An expansion's last digit is non-zero, so any shorter cut lies below it.
            EXPECT_EQ(compare(cut, false, e.pointPosition, m, q), k == e.digits.size() ? 0 : -1);
            if (cut.back() != '9') {
                ++cut.back();
                EXPECT_EQ(compare(cut, false, e.pointPosition, m, q), 1);
                --cut.back();
            }
            if (cut.back() != (k == 1 ? '1' : '0')) {
                --cut.back();
                EXPECT_EQ(compare(cut, false, e.pointPosition, m, q), -1);
            }
        }
        EXPECT_EQ(compare(e.digits + "000", false, e.pointPosition, m, q), 0);
        EXPECT_EQ(compare(e.digits + "0001", false, e.pointPosition, m, q), 1);
        const std::string padded = e.digits + std::string(kMaxExactDigits - e.digits.size(), '0');
        EXPECT_EQ(compare(padded, false, e.pointPosition, m, q), 0);
        EXPECT_EQ(compare(padded, true, e.pointPosition, m, q), 1);
        // The point decides before any digit does.
        EXPECT_EQ(compare("9", false, e.pointPosition - 1, m, q), -1);
        EXPECT_EQ(compare("1", false, e.pointPosition + 1, m, q), 1);
    }
}

// glibc prints the exact value under "%.*e" when asked for enough digits;
// 800 is more than the 767 any double can have.
Expansion expandWithLibrary(double value) {
    char text[900];
    std::snprintf(text, sizeof text, "%.*e", 800, std::fabs(value));
    std::string digits;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits.push_back(*p);
    }
    const int exponent = std::atoi(p + 1);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return {digits, exponent + 1};
}

TEST(ExactDecimal, AgreesWithTheCLibraryOnRandomDoubles) {
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> decades(-30.0, 30.0);
    for (int i = 0; i < 40000; ++i) {
        // Half random bit patterns over the whole range, half in everyday magnitudes.
        const double value = i % 2 == 0 ? std::bit_cast<double>(random())
                                         : std::pow(10.0, decades(random));
        if (!std::isfinite(value) || value == 0.0) continue;
        const Expansion ours = expand(value);
        const Expansion library = expandWithLibrary(value);
        ASSERT_EQ(ours.digits, library.digits) << std::hexfloat << value;
        ASSERT_EQ(ours.pointPosition, library.pointPosition) << std::hexfloat << value;
    }
}

TEST(ExactDecimal, SubnormalsAgreeWithTheCLibrary) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const double value = std::bit_cast<double>(random() & 0x000F'FFFF'FFFF'FFFF);
        if (value == 0.0) continue;
        const Expansion ours = expand(value);
        const Expansion library = expandWithLibrary(value);
        ASSERT_EQ(ours.digits, library.digits) << std::hexfloat << value;
        ASSERT_EQ(ours.pointPosition, library.pointPosition) << std::hexfloat << value;
    }
}

}  // namespace
}  // namespace corvalen
