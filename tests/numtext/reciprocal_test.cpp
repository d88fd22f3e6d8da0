// Tests division by a constant through a reciprocal against the division itself.
//
// The reciprocals are proven at compile time for every input of their
// width; these check the proof's premise by dividing, at the ends of the
// range, around the multiples where a quotient steps, and at random.
#include "numtext/reciprocal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace corvalen {
namespace {

TEST(Reciprocal, ThirtyTwoBitQuotientsMatchDivision) {
    std::vector<std::uint32_t> values = {0, 1, 9, 10, 99, 100, 101, 9'999, 10'000, 99'999, 100'000,
                                         0x7FFF'FFFF, 0x8000'0000, 0xFFFF'FFFE, 0xFFFF'FFFF};
    for (std::uint32_t q : {1U, 7U, 42'949'672U, 429'496U, 429'496'729U}) {
        for (std::uint32_t d : {10U, 100U, 10'000U}) {
            if (q <= 0xFFFF'FFFF / d) values.insert(values.end(), {q * d - 1, q * d, q * d + 1});
        }
    }
    std::mt19937 random(1212);
    for (int i = 0; i < 1'000'000; ++i) values.push_back(static_cast<std::uint32_t>(random()));
    for (const std::uint32_t n : values) {
        ASSERT_EQ(divide32By<10>(n), n / 10) << n;
        ASSERT_EQ(divide32By<100>(n), n / 100) << n;
        ASSERT_EQ(divide32By<10'000>(n), n / 10'000) << n;
        ASSERT_EQ(divide32By<1'000'000'000>(n), n / 1'000'000'000) << n;
    }
}

// The divisors the program uses, a small one, and a power of ten with
// many factors of two, on values of every length.
TEST(Reciprocal, SixtyFourBitQuotientsMatchDivision) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> values = {0, 1, 99, 100, 999'999'999, 1'000'000'000, 0xFFFF'FFFF, 0x1'0000'0000,
                                         0x1'0000'0063, kLargest - 1, kLargest};
    for (std::uint64_t d : {std::uint64_t{100}, std::uint64_t{1'000'000'000}}) {
        for (std::uint64_t q : {std::uint64_t{1}, std::uint64_t{0xFFFF'FFFF}, kLargest / d}) {
            values.insert(values.end(), {q * d - 1, q * d, q * d + 1});
        }
    }
    std::mt19937_64 random(1213);
    for (int i = 0; i < 1'000'000; ++i) values.push_back(random() >> (random() % 64));
    for (const std::uint64_t n : values) {
        ASSERT_EQ(divide64By<100>(n), n / 100) << n;
        ASSERT_EQ(divide64By<1'000'000'000>(n), n / 1'000'000'000) << n;
        ASSERT_EQ(divide64By<10>(n), n / 10) << n;
        ASSERT_EQ(divide64By<10'000'000'000'000'000'000ULL>(n), n / 10'000'000'000'000'000'000ULL) << n;
    }
}

}  // namespace
}  // namespace corvalen
