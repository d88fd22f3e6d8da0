// Tests that this build rounds every double operation to double, once: no excess precision, no fused multiply-add.
//
// The band edges, the peak-to-RMS factor, the sums of squares and their
// square roots give the same bytes on every processor only under that rule,
// which the build asks the compiler for (contraction off, SSE2 arithmetic on
// 32-bit x86). Each operand is volatile, so the compiler cannot work the
// result out itself and the processor's own arithmetic is what is tested; each
// result is stored to a volatile double, as the tables store theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <limits>

namespace corvalen {
namespace {

// 1 + 2^-30: its square is 1 + 2^-29 + 2^-60, which needs 61 bits.
volatile double nearOne = 1.0 + std::ldexp(1.0, -30);
volatile double minusOne = -1.0;

TEST(DoubleArithmetic, ProductsAreRoundedBeforeTheyAreAdded) {
    // Rounded, the square drops 2^-60; fused into the addition, it keeps it.
    volatile double fused = nearOne * nearOne + minusOne;
    EXPECT_EQ(fused, std::ldexp(1.0, -29)) << std::hexfloat << fused;

    // The summation's own form: sum += a * a.
    double sum = minusOne;
    sum += nearOne * nearOne;
    volatile double stored = sum;
    EXPECT_EQ(stored, std::ldexp(1.0, -29)) << std::hexfloat << stored;

    // A product less another: (1 - 2^-60) rounds to 1 before the subtraction.
    volatile double below = 1.0 - std::ldexp(1.0, -30);
    volatile double difference = nearOne * below - 1.0;
    EXPECT_EQ(difference, 0.0) << std::hexfloat << difference;
}

TEST(DoubleArithmetic, NoIntermediateIsWiderThanDouble) {
    // 2^53 + 1 is not a double: the sum rounds to 2^53 (ties to even), so
    // the difference is 0; a wider register keeps the 1.
    volatile double twoTo53 = std::ldexp(1.0, 53);
    volatile double one = 1.0;
    volatile double kept = (twoTo53 + one) - twoTo53;
    EXPECT_EQ(kept, 0.0) << std::hexfloat << kept;

    // The exponent range too: past the largest double is infinity at once,
    // even when the next operation would bring the value back.
    volatile double large = std::numeric_limits<double>::max();
    volatile double ten = 10.0;
    volatile double overflowed = large * ten / ten;
    EXPECT_EQ(overflowed, std::numeric_limits<double>::infinity()) << std::hexfloat << overflowed;
    // And below the smallest subnormal is zero at once.
    volatile double tiny = std::numeric_limits<double>::denorm_min();
    volatile double underflowed = tiny / ten * ten;
    EXPECT_EQ(underflowed, 0.0) << std::hexfloat << underflowed;
}

}  // namespace
}  // namespace corvalen
