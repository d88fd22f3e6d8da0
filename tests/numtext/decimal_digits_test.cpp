// Tests counting and writing the decimal digits of unsigned integers.
//
// Lengths change at every power of ten, and the writer takes two digits at a
// time, so odd and even counts, leading zeros and the full 20 digits of the
// largest integer are the cases that can go wrong.
#include "numtext/decimal_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace corvalen {
namespace {

TEST(DecimalDigits, LengthChangesAtEachPowerOfTen) {
    EXPECT_EQ(decimalLength(0), 1);
    for (int digits = 1; digits < 20; ++digits) {
        const std::uint64_t power = kPlaceValues[digits];
        EXPECT_EQ(decimalLength(power - 1), digits) << power;
        EXPECT_EQ(decimalLength(power), digits + 1) << power;
    }
    EXPECT_EQ(decimalLength(std::numeric_limits<std::uint64_t>::max()), 20);
}

TEST(DecimalDigits, WritesExactlyTheRequestedCountEndingAtTheEnd) {
    struct Case {
        std::uint64_t value;
        int count;
        const char* written;
    };
    const Case cases[] = {
        // value                     count  written
        {0,                          1,     "0"},
        {7,                          3,     "007"},
        {42,                         2,     "42"},
        {12345,                      5,     "12345"},
        {123456,                     6,     "123456"},
        {123456,                     4,     "3456"},  // only the last digits
        {1000000000,                 9,     "000000000"},
        {999999999,                  9,     "999999999"},
        {18446744073709551615ULL,    20,    "18446744073709551615"},
        {5,                          0,     ""},
    };
    for (const Case& c : cases) {
        std::string field(24, '#');
        const auto end = static_cast<std::size_t>(c.count) + 2;
        writeDigitsBackward(field.data() + end, c.value, c.count);
        EXPECT_EQ(field.substr(2, static_cast<std::size_t>(c.count)), c.written) << c.value;
        // Nothing before the first digit or after the last is touched.
        EXPECT_EQ(field.substr(0, 2), "##") << c.value;
        EXPECT_EQ(field.substr(end), std::string(24 - end, '#')) << c.value;
    }
}

TEST(DecimalDigits, WritesAWholeNumberWithAsManyDigitsAsItHas) {
    struct Case {
        std::uint64_t value;
        const char* written;
    };
    const Case cases[] = {
        {0,                          "0"},
        {9,                          "9"},
        {10,                         "10"},
        {100,                        "100"},
        {12345,                      "12345"},
        {4294967295ULL,              "4294967295"},  // the last below 2^32
        {4294967296ULL,              "4294967296"},
        {18446744073709551615ULL,    "18446744073709551615"},
    };
    for (const Case& c : cases) {
        std::string field(24, '#');
        char* const first = writeWholeBackward(field.data() + 22, c.value);
        EXPECT_EQ(std::string(first, field.data() + 22), c.written) << c.value;
        EXPECT_EQ(field.substr(0, static_cast<std::size_t>(first - field.data())),
                  std::string(static_cast<std::size_t>(first - field.data()), '#'));
        EXPECT_EQ(field.substr(22), "##");
    }
}

}  // namespace
}  // namespace corvalen
