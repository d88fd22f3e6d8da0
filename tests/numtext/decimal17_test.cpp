// Tests the 17-digit rounding: known values, then the integer path against the exact expansion where it is most fragile.
//
// Random sweeps over the integer path's range are backed by values chosen
// where a half-up decision or a decade estimate is hardest: near-ties at the
// 17th digit in every decade, exact ties and their neighbours, and the
// values around every power of two and of ten.
#include "numtext/decimal17.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <random>

#include "numtext/exact_decimal.h"
#include "rounding_reference.h"
#include "rounding_samples.h"

namespace corvalen {
namespace {

using testing::constructedTie;
using testing::randomEveryday;
using testing::randomFastRange;
using testing::randomFinite;
using testing::randomNearCarry;
using testing::randomTie;
using testing::Reference17;
using testing::reference17;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMaxDouble = std::numeric_limits<double>::max();

TEST(RoundTo17Digits, KnownValues) {
    struct Rounded {
        double value;
        std::uint64_t digits;
        int exponent;
    };
    const Rounded cases[] = {
        // value                        digits              exponent
        {0.0,                           0,                  0},
        {1.0,                           10000000000000000,  0},
        {0.1,                           10000000000000001, -1},  // 0.1000000000000000055
        {std::nextafter(1.0, 0.0),      99999999999999989, -1},  // 0.99999999999999988898
        {1e-14,                         10000000000000000, -14}, // 9.999999999999999988e-15 carries
        {1e98,                          10000000000000000,  98}, // 9.99999999999999997690e97 carries
        {1e-79,                         10000000000000000, -79}, // the same below 1e-16
        {1000000000000000.25,           10000000000000003,  15}, // a tie
        {kMinSubnormal,                 49406564584124654, -324},
        {kMaxDouble,                    17976931348623157,  308},
        {123456789012345678.0,          12345678901234568,  17},
        {-2.5,                          25000000000000000,  0},   // the sign is ignored
        {-kInf,                         0,                  0},   // no digits, like a zero
    };
    for (const Rounded& c : cases) {
        const Decimal17 r = roundTo17Digits(c.value);
        EXPECT_EQ(r.digits, c.digits) << std::hexfloat << c.value;
        EXPECT_EQ(r.exponent, c.exponent) << std::hexfloat << c.value;
    }
}

TEST(ConstructedTies, AreExactTies) {
    // The generator must make what it says, or the tie comparisons test nothing.
    std::mt19937_64 random(5);
    for (int i = 0; i < 3000; ++i) {
        const int digits = 6 + static_cast<int>(random() % 13);
        const int fractionDigits = std::max(2, digits - 16) + static_cast<int>(random() % 4);
        const double value = constructedTie(random, digits, fractionDigits);
        ExactDecimal exact;
        exactDecimal(value, exact);
        ASSERT_EQ(exact.count, static_cast<std::size_t>(digits)) << std::hexfloat << value;
        ASSERT_EQ(exact.digits[exact.count - 1], '5') << std::hexfloat << value;
    }
}

void expectSame17(double value) {
    const Decimal17 fast = roundTo17Digits(value);
    const Reference17 slow = reference17(value);
    if (slow.digits.empty()) {
        ASSERT_EQ(fast.digits, 0u) << std::hexfloat << value;
        ASSERT_EQ(fast.exponent, 0) << std::hexfloat << value;
        return;
    }
    ASSERT_EQ(fast.digits, std::stoull(slow.digits)) << std::hexfloat << value;
    ASSERT_EQ(fast.exponent, slow.pointPosition - 1) << std::hexfloat << value;
}

// Random values: bit patterns over the whole range, the range where the
// power of five is exact (up to the edge where the integer path gives up),
// and the values the program prints every day.
TEST(RoundTo17Digits, MatchesTheExactExpansionOnRandomValues) {
    std::mt19937_64 random(4);
    for (int i = 0; i < 60000; ++i) expectSame17(std::fabs(randomFinite(random)));
    for (int i = 0; i < 120000; ++i) expectSame17(std::fabs(randomFastRange(random)));
    for (int i = 0; i < 30000; ++i) expectSame17(std::fabs(randomEveryday(random)));
}

// The double nearest to each 18-digit decimal that ends in 5, a tie at the
// 17th digit, and its neighbours a few units in the last place either side,
// in every decade of the range: the half-up decision is closest to wrong
// there. The all-nines tie carries into the next decade.
TEST(RoundTo17Digits, MatchesAtNearTiesInEveryDecade) {
    std::mt19937_64 random(6);
    for (int exponent = -324; exponent <= 308; ++exponent) {
        std::uint64_t heads[] = {99999999999999999, 10000000000000000, 0, 0, 0, 0};
        for (std::size_t i = 2; i < std::size(heads); ++i) {
            heads[i] = 10000000000000000 + random() % 90000000000000000;
        }
        for (const std::uint64_t head : heads) {
            char text[48];
            std::snprintf(text, sizeof text, "%llu5e%d", static_cast<unsigned long long>(head),
                          exponent - 17);
            const double nearest = std::strtod(text, nullptr);
            if (!std::isfinite(nearest)) continue;  // past the largest double
            double below = nearest;
            double above = nearest;
            expectSame17(nearest);
            for (int step = 0; step < 2; ++step) {
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, kInf);
                expectSame17(below);
                if (std::isfinite(above)) expectSame17(above);
            }
        }
    }
}

// Doubles that are exactly an 18-digit tie exist only between 10^15 and
// 10^17, with a short binary fraction; there the exact remainder must say
// "half" and round up. Their neighbours sit just either side of the tie.
TEST(RoundTo17Digits, MatchesAtExactTiesAndTheirNeighbours) {
    std::mt19937_64 random(8);
    for (int fractionDigits = 2; fractionDigits <= 17; ++fractionDigits) {
        for (int i = 0; i < 400; ++i) {
            const double tie = constructedTie(random, 18, fractionDigits);
            expectSame17(tie);
            expectSame17(std::nextafter(tie, 0.0));
            expectSame17(std::nextafter(tie, kInf));
        }
    }
    for (int i = 0; i < 20000; ++i) {
        expectSame17(randomTie(random));
        expectSame17(randomNearCarry(random));
    }
}

TEST(RoundTo17Digits, MatchesAroundEveryPowerOfTwoAndTen) {
    // Where the decade estimate from the binary exponent is most fragile.
    for (int k = -1074; k <= 1023; ++k) {
        double value = std::ldexp(1.0, k);
        expectSame17(value);
        expectSame17(std::nextafter(value, 0.0));
        expectSame17(std::nextafter(value, kInf));
    }
    for (int k = -323; k <= 308; ++k) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", k);
        double value = std::strtod(text, nullptr);
        for (int step = 0; step < 4; ++step) value = std::nextafter(value, 0.0);
        for (int step = 0; step < 8; ++step) {
            expectSame17(value);
            value = std::nextafter(value, kInf);
        }
    }
}

// The product decides the values that band records hold, and sends only a
// rare few on to the exact expansion. A fault that sent them all there would
// give the same digits, only slower, so the tests above could not see it.
// Each group: centres on the grids of several resolutions, amplitudes over
// the decades of every band record, and subnormals, which take the largest
// powers of five.
TEST(RoundTo17Digits, TheProductDecidesNearlyEveryValueAsRecordsHoldThem) {
    std::mt19937_64 random(1717);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double resolutions[] = {0.05, 0.1, 0.125, 0.2, 0.25, 1.0 / 3.0, 0.5, 1.0, 2.5, 10.0, 0.0030517578125};
    std::uniform_int_distribution<int> grid(1, 400000);
    const auto centre = [&] { return resolutions[random() % std::size(resolutions)] * grid(random); };
    const auto amplitude = [&] { return std::pow(10.0, -310.0 + 326.0 * unit(random)); };
    const auto subnormal = [&] { return std::bit_cast<double>((random() & 0x000F'FFFF'FFFF'FFFF) | 1); };
    struct Group {
        const char* name;
        std::function<double()> value;
    };
    const Group groups[] = {{"centres", centre}, {"amplitudes", amplitude}, {"subnormals", subnormal}};
    for (const Group& group : groups) {
        int undecided = 0;
        constexpr int kValues = 20000;
        for (int i = 0; i < kValues; ++i) {
            const double value = group.value();
            Decimal17 byProduct{};
            if (!detail::roundTo17DigitsByProduct(value, byProduct)) {
                ++undecided;
                continue;
            }
            const Reference17 exact = reference17(value);
            ASSERT_EQ(byProduct.digits, std::stoull(exact.digits)) << std::hexfloat << value;
            ASSERT_EQ(byProduct.exponent, exact.pointPosition - 1) << std::hexfloat << value;
        }
        EXPECT_LE(undecided, kValues / 10000) << group.name;
    }
}

}  // namespace
}  // namespace corvalen
