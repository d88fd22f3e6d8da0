// Tests the decoding of a double into sign, kind, significand and binary exponent.
//
// The ends of each kind are where a wrong bias or a missed hidden bit shows:
// zeros, the smallest and largest subnormals, the smallest and largest
// normals, infinities and NaNs. Random bit patterns then check that the
// fields always put the value back together.
#include "numtext/binary_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace corvalen {
namespace {

constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;

TEST(DecodeDouble, EndsOfEachKind) {
    using Limits = std::numeric_limits<double>;
    struct Case {
        double value;
        bool negative;
        DoubleKind kind;
        std::uint64_t significand;
        int exponent;
    };
    const Case cases[] = {
        // value                               negative  kind                     significand         exponent
        {0.0,                                  false,    DoubleKind::Zero,        0,                  0},
        {-0.0,                                 true,     DoubleKind::Zero,        0,                  0},
        {Limits::denorm_min(),                 false,    DoubleKind::Subnormal,   1,                  -1074},
        {std::nextafter(Limits::min(), 0.0),   false,    DoubleKind::Subnormal,   kHiddenBit - 1,     -1074},
        {-Limits::min(),                       true,     DoubleKind::Normal,      kHiddenBit,         -1074},
        {1.0,                                  false,    DoubleKind::Normal,      kHiddenBit,         -52},
        {-2.5,                                 true,     DoubleKind::Normal,      5 * (kHiddenBit / 4), -51},
        {Limits::max(),                        false,    DoubleKind::Normal,      2 * kHiddenBit - 1, 971},
        {Limits::infinity(),                   false,    DoubleKind::Infinity,    0,                  0},
        {-Limits::infinity(),                  true,     DoubleKind::Infinity,    0,                  0},
        {Limits::quiet_NaN(),                  false,    DoubleKind::NotANumber,  0,                  0},
        {-Limits::quiet_NaN(),                 true,     DoubleKind::NotANumber,  0,                  0},
    };
    for (const Case& c : cases) {
        const BinaryDouble decoded = decodeDouble(c.value);
        EXPECT_EQ(decoded.negative, c.negative) << std::hexfloat << c.value;
        EXPECT_EQ(decoded.kind, c.kind) << std::hexfloat << c.value;
        EXPECT_EQ(decoded.significand, c.significand) << std::hexfloat << c.value;
        EXPECT_EQ(decoded.exponent, c.exponent) << std::hexfloat << c.value;
    }
}

TEST(DecodeDouble, FieldsRebuildEveryFiniteValue) {
    std::mt19937_64 random(12);
    for (int i = 0; i < 100000; ++i) {
        // Every fourth pattern is subnormal, which random bits would almost never give.
        std::uint64_t bits = random();
        if (i % 4 == 0) bits &= 0x800F'FFFF'FFFF'FFFF;
        const double value = std::bit_cast<double>(bits);
        if (!std::isfinite(value)) continue;
        const BinaryDouble decoded = decodeDouble(value);
        ASSERT_LT(decoded.significand, 2 * kHiddenBit) << std::hexfloat << value;
        const double magnitude = std::ldexp(static_cast<double>(decoded.significand), decoded.exponent);
        ASSERT_EQ(decoded.negative ? -magnitude : magnitude, value) << std::hexfloat << value;
        ASSERT_EQ(decoded.negative, std::signbit(value)) << std::hexfloat << value;
    }
}

}  // namespace
}  // namespace corvalen
