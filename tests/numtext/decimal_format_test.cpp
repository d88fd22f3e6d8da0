// Tests the band-record number formatter: fixed cases by behaviour, then a slow reference formatter on many doubles.
//
// The fixed cases pin down what a reader of the report sees: carries, ties
// going up, the effect of rounding twice, zeros, signs, widths, the ends of
// the range. Each expected string was worked out by hand from the value's
// exact expansion.
//
// The reference formatter below knows nothing of the formatter's integer
// paths: it takes the digit string of exactDecimal and rounds it as text,
// first to 17 digits (rounding_reference.h), then to the printed ones.
// Comparing the two on random bit patterns, on the values the program prints
// every day, on constructed ties and on values next to carries shows the
// layout and its second rounding exact.
#include "numtext/decimal_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "rounding_reference.h"
#include "rounding_samples.h"

namespace corvalen {
namespace {

using testing::randomEveryday;
using testing::randomFinite;
using testing::randomNearCarry;
using testing::randomTie;
using testing::Reference17;
using testing::reference17;
using testing::roundDigitString;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// Buffers of exactly the advertised size, so that a text longer than its
// bound overruns them (and the sanitizer build says so).
std::string fixed(double value, int width = 10) {
    std::string out(maxFixed2Length(width), '#');
    out.resize(formatFixed2(value, width, out.data()));
    return out;
}

std::string exp4(double value, int width = 12) {
    std::string out(maxExp4Length(width), '#');
    out.resize(formatExp4(value, width, out.data()));
    return out;
}

struct Case {
    double value;
    const char* printed;
};

template <std::size_t N>
void expectFixed(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(fixed(c.value), c.printed) << std::hexfloat << c.value;
}

template <std::size_t N>
void expectExp(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(exp4(c.value), c.printed) << std::hexfloat << c.value;
}

// ---------------------------------------------------------------- the header's examples

TEST(DecimalFormat, HeaderExamplesHold) {
    EXPECT_EQ(fixed(0.125, 10),               "      0.13");
    EXPECT_EQ(fixed(21 * 0.005, 10),          "      0.11");
    EXPECT_EQ(fixed(999999.995, 10),          "1000000.00");
    EXPECT_EQ(fixed(1000000000000000.25, 10), "1000000000000000.30");
    EXPECT_EQ(fixed(9.9999, 10),              "     10.00");
    EXPECT_EQ(fixed(0.004, 10),               "      0.00");
    EXPECT_EQ(fixed(-0.001, 10),              "     -0.00");
    EXPECT_EQ(fixed(1e20, 10),                "100000000000000000000.00");
    EXPECT_EQ(exp4(0.0012345678, 12),         " 1.2346e-003");
    EXPECT_EQ(exp4(4.0, 12),                  " 4.0000e+000");
    EXPECT_EQ(exp4(1.03125, 12),              " 1.0313e+000");
    EXPECT_EQ(exp4(9.99995, 12),              " 1.0000e+001");
    EXPECT_EQ(exp4(0.0, 12),                  " 0.0000e+000");
    EXPECT_EQ(exp4(-2.5e-300, 12),            "-2.5000e-300");
    EXPECT_EQ(exp4(kInf, 12),                 "         inf");
    EXPECT_EQ(exp4(kNaN, 12),                 "         nan");
}

// ---------------------------------------------------------------- fixed, "%10.2lf"

TEST(FormatFixed2, CarriesRunThroughEveryDigit) {
    const Case cases[] = {
        // value     printed
        {9.9999,     "     10.00"},
        {99.995,     "    100.00"},  // 99.995000000000004547
        {0.995,      "      1.00"},  // 0.99499999999999999556 -> 0.99500000000000000
        {19.999,     "     20.00"},
        {999.9951,   "   1000.00"},
        {99999.999,  " 100000.00"},
        {0.0999,     "      0.10"},
        {9.995,      "      9.99"},  // 9.9949999999999992184 -> 9.9949999999999992: no carry
    };
    expectFixed(cases);
}

TEST(FormatFixed2, TiesGoUp) {
    const Case cases[] = {
        // value              printed
        {0.125,               "      0.13"},  // exact ties: printf would give 0.12
        {0.375,               "      0.38"},
        {0.625,               "      0.63"},
        {2.675,               "      2.67"},  // 2.6749999999999998224: not a tie
        {1000000000000000.25, "1000000000000000.30"},  // 18 digits: a tie at the 17th
        {1000000000000000.75, "1000000000000000.80"},
        {123456789012345.125, "123456789012345.13"},   // 18 digits ending in 5
    };
    expectFixed(cases);
}

TEST(FormatFixed2, RoundsTwiceFirstTo17Digits) {
    const Case cases[] = {
        // value     printed
        {21 * 0.005, "      0.11"},  // 0.10499999999999999611 -> 0.10500000000000000
        {999999.995, "1000000.00"},  // 999999.99499999999534 -> 999999.99500000000
        {0.005,      "      0.01"},  // 0.0050000000000000001041
        {0.015,      "      0.01"},  // 0.014999999999999999445 -> 0.014999999999999999
        {0.045,      "      0.04"},  // 0.044999999999999998335 -> 0.044999999999999998
        {1.005,      "      1.00"},  // 1.00499999999999989342 -> 1.0049999999999999
    };
    expectFixed(cases);
}

TEST(FormatFixed2, SmallValuesRoundToZero) {
    const Case cases[] = {
        // value        printed
        {0.0,           "      0.00"},
        {0.001,         "      0.00"},
        {0.004,         "      0.00"},
        {0.0049999,     "      0.00"},
        {1e-14,         "      0.00"},  // its 17 digits carry to 1.0000000000000000e-14
        {1e-300,        "      0.00"},
        {kMinSubnormal, "      0.00"},
    };
    expectFixed(cases);
}

TEST(FormatFixed2, NegativesKeepTheirSign) {
    const Case cases[] = {
        // value    printed
        {-0.0,      "     -0.00"},
        {-0.001,    "     -0.00"},
        {-0.125,    "     -0.13"},  // ties go away from zero
        {-9.9999,   "    -10.00"},
        {-12000.05, " -12000.05"},
        {-1e-300,   "     -0.00"},
    };
    expectFixed(cases);
}

TEST(FormatFixed2, WidthRightAlignsAndWidens) {
    EXPECT_EQ(fixed(3.14159, 0),    "3.14");
    EXPECT_EQ(fixed(3.14159, -5),   "3.14");
    EXPECT_EQ(fixed(3.14159, 4),    "3.14");
    EXPECT_EQ(fixed(3.14159, 5),    " 3.14");
    EXPECT_EQ(fixed(-3.14159, 5),   "-3.14");
    EXPECT_EQ(fixed(-3.14159, 6),   " -3.14");
    EXPECT_EQ(fixed(1234567.891),   "1234567.89");
    EXPECT_EQ(fixed(12345678.912),  "12345678.91");
    EXPECT_EQ(fixed(-12345678.912), "-12345678.91");
    EXPECT_EQ(fixed(kInf, 2),       "inf");
    EXPECT_EQ(fixed(-kInf, 3),      "-inf");
}

TEST(FormatFixed2, LargeValuesPrintZerosAfterThe17thDigit) {
    const Case cases[] = {
        // value               printed
        {1e20,                 "100000000000000000000.00"},
        {123456789012345678.0, "123456789012345680.00"},  // exactly 123456789012345680
        {9007199254740993.0,   "9007199254740992.00"},    // 2^53 + 1 rounds to 2^53
        {1e17,                 "100000000000000000.00"},
        {12345678901234567.0,  "12345678901234568.00"},   // the double is ...568
        {1e23,                 "99999999999999992000000.00"},  // 99999999999999991611392
    };
    expectFixed(cases);
}

// ---------------------------------------------------------------- exponent, "%12.4e"

TEST(FormatExp4, MantissaCarriesIntoTheExponent) {
    const Case cases[] = {
        // value         printed
        {9.99995,        " 1.0000e+001"},  // 9.9999500000000001165
        {9.99994,        " 9.9999e+000"},
        {0.000999995,    " 1.0000e-003"},  // 9.99995000000000000505e-4 -> 9.9999500000000000e-4
        {999.995e10,     " 1.0000e+013"},
        {1e-14,          " 1.0000e-014"},  // 9.999999999999999988e-15 carries at the 17th digit
        {99999.4,        " 9.9999e+004"},
        {99999.5,        " 1.0000e+005"},  // a tie
    };
    expectExp(cases);
}

TEST(FormatExp4, TiesGoUp) {
    const Case cases[] = {
        // value    printed
        {1.03125,   " 1.0313e+000"},  // exact; printf would give 1.0312
        {12345.5,   " 1.2346e+004"},
        {12344.5,   " 1.2345e+004"},  // printf would give 1.2344
        {0.0001220703125, " 1.2207e-004"},  // 2^-13 = 1.220703125e-4: not a tie at 5 digits
        {1.00005,   " 1.0001e+000"},  // 1.0000500000000001055
        {2.00005,   " 2.0000e+000"},  // 2.0000499999999998835 -> 2.0000499999999999
    };
    expectExp(cases);
}

TEST(FormatExp4, ExponentHasSignAndThreeDigits) {
    const Case cases[] = {
        // value   printed
        {1.0,      " 1.0000e+000"},
        {0.5,      " 5.0000e-001"},
        {12000.0,  " 1.2000e+004"},
        {1e-12,    " 1.0000e-012"},
        {1e100,    " 1.0000e+100"},
        {1e-100,   " 1.0000e-100"},
        {0.0,      " 0.0000e+000"},
        {-0.0,     "-0.0000e+000"},
        {-1.5e-7,  "-1.5000e-007"},
        {123456.0, " 1.2346e+005"},
    };
    expectExp(cases);
}

TEST(FormatExp4, WidthRightAlignsAndWidens) {
    EXPECT_EQ(exp4(1.0, 0),    "1.0000e+000");
    EXPECT_EQ(exp4(-1.0, 11),  "-1.0000e+000");
    EXPECT_EQ(exp4(-1.0, 13),  " -1.0000e+000");
    EXPECT_EQ(exp4(1.0, 15),   "    1.0000e+000");
}

// ---------------------------------------------------------------- both formats

TEST(DecimalFormat, NonFiniteValuesAreWordsInTheField) {
    EXPECT_EQ(fixed(kInf),   "       inf");
    EXPECT_EQ(fixed(-kInf),  "      -inf");
    EXPECT_EQ(fixed(kNaN),   "       nan");
    EXPECT_EQ(fixed(-kNaN),  "       nan");
    EXPECT_EQ(exp4(kInf),    "         inf");
    EXPECT_EQ(exp4(-kInf),   "        -inf");
    EXPECT_EQ(exp4(kNaN),    "         nan");
    EXPECT_EQ(exp4(-kNaN),   "         nan");
}

TEST(DecimalFormat, EndsOfTheRange) {
    EXPECT_EQ(exp4(kMinSubnormal),                         " 4.9407e-324");
    EXPECT_EQ(exp4(-kMinSubnormal),                        "-4.9407e-324");
    EXPECT_EQ(exp4(kMaxDouble),                            " 1.7977e+308");
    EXPECT_EQ(exp4(std::numeric_limits<double>::min()),    " 2.2251e-308");
    EXPECT_EQ(exp4(std::bit_cast<double>(std::uint64_t{0x000F'FFFF'FFFF'FFFF})), " 2.2251e-308");

    // 309 integer digits: the 17 rounded ones, then zeros.
    const std::string maxFixed = "17976931348623157" + std::string(292, '0') + ".00";
    EXPECT_EQ(fixed(kMaxDouble), maxFixed);
    EXPECT_EQ(fixed(-kMaxDouble), "-" + maxFixed);
}

// The bounds a caller sizes its buffer by, for the record's widths, for
// fields wider than the longest text and for widths past the widest field.
TEST(DecimalFormat, LengthBoundsFollowTheFormatsAndTheField) {
    struct Bounds {
        int width;
        std::size_t fixed2;
        std::size_t exp4;
    };
    const Bounds cases[] = {
        // width  fixed2  exp4
        {-5,      313,    12},   // "-" + 309 digits of DBL_MAX + ".00"; "-d.dddde-ddd"
        {0,       313,    12},
        {10,      313,    12},   // the record's centre field
        {12,      313,    12},   // the record's amplitude field
        {40,      313,    40},
        {320,     320,    320},
        {400,     340,    340},  // the widest field honoured
    };
    for (const Bounds& c : cases) {
        EXPECT_EQ(maxFixed2Length(c.width), c.fixed2) << c.width;
        EXPECT_EQ(maxExp4Length(c.width), c.exp4) << c.width;
    }
}

// No double writes past its bound, and the longest texts reach it: -DBL_MAX
// in fixed form, any negative value in exponent form, a wide field.
TEST(DecimalFormat, TextsStayWithinTheirBoundsAndTheLongestReachThem) {
    const double values[] = {-kMaxDouble, kMaxDouble,  -kMinSubnormal, -1.0, -0.0,
                             0.0,         -kInf,       kInf,           kNaN};
    constexpr std::size_t kGuard = 16;
    for (int width : {0, 10, 12, 320, 400}) {
        std::size_t longestFixed2 = 0;
        std::size_t longestExp4 = 0;
        for (double value : values) {
            std::string out(maxFixed2Length(width) + kGuard, '#');
            const std::size_t fixed2Length = formatFixed2(value, width, out.data());
            ASSERT_LE(fixed2Length, maxFixed2Length(width)) << value << " " << width;
            EXPECT_EQ(out.find_first_not_of('#', fixed2Length), std::string::npos) << value << " " << width;
            longestFixed2 = std::max(longestFixed2, fixed2Length);

            out.assign(maxExp4Length(width) + kGuard, '#');
            const std::size_t exp4Length = formatExp4(value, width, out.data());
            ASSERT_LE(exp4Length, maxExp4Length(width)) << value << " " << width;
            EXPECT_EQ(out.find_first_not_of('#', exp4Length), std::string::npos) << value << " " << width;
            longestExp4 = std::max(longestExp4, exp4Length);
        }
        EXPECT_EQ(longestFixed2, maxFixed2Length(width)) << width;
        EXPECT_EQ(longestExp4, maxExp4Length(width)) << width;
    }
}

// ---------------------------------------------------------------- the slow reference

std::string padLeft(std::string text, int width) {
    const auto field = static_cast<std::size_t>(std::max(width, 0));
    if (field > text.size()) text.insert(0, field - text.size(), ' ');
    return text;
}

std::string referenceNonFinite(double value, int width) {
    return padLeft(std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"), width);
}

std::string referenceFixed2(double value, int width) {
    if (!std::isfinite(value)) return referenceNonFinite(value, width);
    const Reference17 r = reference17(value);
    std::string hundredths;  // every digit down to the 10^-2 place
    if (!r.digits.empty()) {
        const int kept = r.pointPosition + 2;
        hundredths = kept >= 17 ? r.digits + std::string(static_cast<std::size_t>(kept - 17), '0')
                                : roundDigitString(r.digits, kept);
    }
    if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
    hundredths.insert(hundredths.size() - 2, ".");
    if (std::signbit(value)) hundredths.insert(0, "-");
    return padLeft(hundredths, width);
}

std::string referenceExp4(double value, int width) {
    if (!std::isfinite(value)) return referenceNonFinite(value, width);
    const Reference17 r = reference17(value);
    std::string mantissa = "00000";
    int exponent = 0;
    if (!r.digits.empty()) {
        mantissa = roundDigitString(r.digits, 5);
        exponent = r.pointPosition - 1;
        if (mantissa.size() > 5) {
            mantissa.pop_back();
            ++exponent;
        }
    }
    std::string exponentDigits = std::to_string(std::abs(exponent));
    exponentDigits.insert(0, 3 - exponentDigits.size(), '0');
    std::string text = std::string(std::signbit(value) ? "-" : "") + mantissa[0] + "." + mantissa.substr(1) +
                       "e" + (exponent < 0 ? "-" : "+") + exponentDigits;
    return padLeft(text, width);
}

TEST(ReferenceFormatter, AgreesWithTheHandWorkedCases) {
    // The oracle is only as good as itself: check it on cases worked out by hand.
    EXPECT_EQ(referenceFixed2(21 * 0.005, 10), "      0.11");
    EXPECT_EQ(referenceFixed2(0.125, 10),      "      0.13");
    EXPECT_EQ(referenceFixed2(-0.0, 10),       "     -0.00");
    EXPECT_EQ(referenceFixed2(9.9999, 10),     "     10.00");
    EXPECT_EQ(referenceFixed2(1e20, 10),       "100000000000000000000.00");
    EXPECT_EQ(referenceExp4(9.99995, 12),      " 1.0000e+001");
    EXPECT_EQ(referenceExp4(kMinSubnormal, 12), " 4.9407e-324");
    EXPECT_EQ(referenceExp4(0.0, 12),          " 0.0000e+000");
    EXPECT_EQ(referenceExp4(1e-14, 12),        " 1.0000e-014");
}

// ---------------------------------------------------------------- against the reference

void expectSameAsReference(double value) {
    ASSERT_EQ(fixed(value), referenceFixed2(value, 10)) << std::hexfloat << value;
    ASSERT_EQ(exp4(value), referenceExp4(value, 12)) << std::hexfloat << value;
}

TEST(DecimalFormat, MatchesTheReferenceOnRandomBitPatterns) {
    std::mt19937_64 random(1);
    for (int i = 0; i < 300000; ++i) expectSameAsReference(randomFinite(random));
}

TEST(DecimalFormat, MatchesTheReferenceOnEverydayValues) {
    std::mt19937_64 random(2);
    for (int i = 0; i < 400000; ++i) expectSameAsReference(randomEveryday(random));
}

TEST(DecimalFormat, MatchesTheReferenceOnTiesAndCarries) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 100000; ++i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;  // ties go away from zero either way
        expectSameAsReference(sign * randomTie(random));
        expectSameAsReference(sign * randomNearCarry(random));
    }
}

// The formatter takes a shortcut where the value lies clearly away from a tie
// at the last printed digit and the exact path within a margin around it.
// Values a relative distance of 2^-60 to 2^-6 from such ties fall on both
// sides of that margin, at every scale the shortcut covers and beyond.
TEST(DecimalFormat, MatchesTheReferenceNearTiesAtEveryScale) {
    std::mt19937_64 random(9);
    for (int i = 0; i < 100000; ++i) {
        char text[64];
        const int decade = static_cast<int>(random() % 50) - 22;
        if (i % 2 == 0) {  // d.dddd5e<decade>: a tie at the fifth significant digit
            std::snprintf(text, sizeof text, "%d.%04d5e%d", 1 + static_cast<int>(random() % 9),
                          static_cast<int>(random() % 10000), decade);
        } else {  // n.nn5: a tie at the second decimal
            std::snprintf(text, sizeof text, "%llu.%02d5",
                          static_cast<unsigned long long>(random() % 10'000'000'000ULL),
                          static_cast<int>(random() % 100));
        }
        const double tie = std::strtod(text, nullptr);
        const double distance = std::ldexp(1.0, -6 - static_cast<int>(random() % 55));
        expectSameAsReference(tie * (1.0 + distance));
        expectSameAsReference(tie * (1.0 - distance));
    }
}

// The two exact steps cost a 17-digit rounding each, so the one-product
// shortcut must decide all but values within a hair of a tie: centres on
// the grids a user chooses (not eighths of a hertz, whose centres are real
// ties at the hundredths, which only the exact steps decide) and amplitudes
// over the decades a spectrum holds. What it decides must be the exact
// steps' text. A shortcut that quietly sent every value to the exact steps
// would pass every other test.
TEST(DecimalFormat, TheShortcutDecidesNearlyEveryValueAsRecordsHoldThem) {
    std::mt19937_64 random(2003);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double resolutions[] = {0.05, 0.1, 0.2, 0.25, 1.0 / 3.0, 0.5, 1.0, 2.5, 10.0, 100.0};
    constexpr int kValues = 20000;
    int undecidedCentres = 0;
    int undecidedAmplitudes = 0;
    for (int i = 0; i < kValues; ++i) {
        const double centre = resolutions[random() % std::size(resolutions)] * static_cast<double>(1 + random() % 240000);
        std::uint64_t hundredths = 0;
        if (detail::fixed2ByProduct(centre, hundredths)) {
            char text[32];
            std::snprintf(text, sizeof text, "%10llu", static_cast<unsigned long long>(hundredths));
            std::string expected = referenceFixed2(centre, 10);
            expected.erase(std::remove(expected.begin(), expected.end(), '.'), expected.end());
            ASSERT_EQ(std::stoull(expected), hundredths) << std::hexfloat << centre;
        } else {
            ++undecidedCentres;
        }
        const double amplitude = std::pow(10.0, -15.0 + 20.0 * unit(random));
        std::uint32_t mantissa = 0;
        int exponent = 0;
        if (detail::exp4ByProduct(amplitude, decodeDouble(amplitude), mantissa, exponent)) {
            char text[32];
            std::snprintf(text, sizeof text, "%u.%04ue%c%03d", mantissa / 10000, mantissa % 10000,
                          exponent < 0 ? '-' : '+', std::abs(exponent));
            ASSERT_EQ(" " + std::string(text), referenceExp4(amplitude, 12)) << std::hexfloat << amplitude;
        } else {
            ++undecidedAmplitudes;
        }
    }
    // The margin around a tie is 1/1024 of a printed unit each way: about
    // one value in 500 falls inside it by chance.
    EXPECT_LE(undecidedCentres, kValues / 100);
    EXPECT_LE(undecidedAmplitudes, kValues / 100);
}

}  // namespace
}  // namespace corvalen
