// Tests the two-halves 128-bit arithmetic on every build: against the native type where there is one, and against exact identities everywhere.
//
// 32-bit targets round to 17 digits with PortableUint128 alone, and most
// builds never run it, so it is checked here on random operands from fixed
// seeds, weighted towards the edges where carries and the division's
// correction steps happen: all-ones halves, powers of two and their
// neighbours, divisors with few significant bits.
#include "numtext/wide_uint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>

namespace corvalen {

// Failures show the two halves instead of raw bytes.
void PrintTo(const PortableUint128& value, std::ostream* out) {
    *out << std::hex << "0x" << value.high << ":" << value.low << std::dec;
}

namespace {

using Portable = PortableUint128;

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// A 64-bit operand, often one that sits on an edge of carry or borrow.
std::uint64_t randomHalf(std::mt19937_64& random) {
    const std::uint64_t bits = random();
    const int shift = static_cast<int>(random() % 64);
    switch (random() % 6) {
        case 0: return bits;
        case 1: return bits >> shift;  // few significant bits
        case 2: return std::uint64_t{1} << shift;
        case 3: return (std::uint64_t{1} << shift) - 1;
        case 4: return kAllOnes - (bits >> shift);
        default: return (bits >> shift) | (std::uint64_t{1} << 63);
    }
}

Portable randomPortable(std::mt19937_64& random) {
    const std::uint64_t high = randomHalf(random);
    return {random() % 4 == 0 ? 0 : high, randomHalf(random)};
}

// Values worked out by hand (and checked with a big-integer calculator).
TEST(PortableUint128, IdentitiesOnKnownValues) {
    EXPECT_EQ(portableMultiply64(kAllOnes, kAllOnes), Portable(kAllOnes - 1, 1));  // (2^64-1)^2
    EXPECT_EQ(portableMultiply64(std::uint64_t{1} << 32, std::uint64_t{1} << 32), Portable(1, 0));
    EXPECT_EQ(portableMultiply64(0xFFFF'FFFF, 0xFFFF'FFFF), Portable(0xFFFF'FFFE'0000'0001));
    EXPECT_EQ(Portable(0, kAllOnes) + Portable(1), Portable(1, 0));
    EXPECT_EQ(Portable(kAllOnes, kAllOnes) + Portable(1), Portable(0));  // wraps like unsigned
    EXPECT_EQ(Portable(1) << 64, Portable(1, 0));
    EXPECT_EQ(Portable(1) << 127, Portable(std::uint64_t{1} << 63, 0));
    EXPECT_EQ(Portable(std::uint64_t{1} << 63, 0) >> 127, Portable(1));
    EXPECT_EQ(Portable(0x1234, 0x5678) >> 0, Portable(0x1234, 0x5678));
    EXPECT_EQ(Portable(0x1234, 0x5678) << 0, Portable(0x1234, 0x5678));
    EXPECT_EQ(Portable(1, 0) >> 1, Portable(std::uint64_t{1} << 63));
    EXPECT_LT(Portable(0, kAllOnes), Portable(1, 0));
    EXPECT_LT(Portable(5), 6U);
    EXPECT_GE(Portable(1, 0), kAllOnes);
    EXPECT_EQ(times64(Portable(3, 5), 7), Portable(21, 35));

    struct Division {
        Portable dividend;
        std::uint64_t divisor;
        Portable quotient;
        std::uint64_t remainder;
    };
    const Division divisions[] = {
        {Portable(kAllOnes, kAllOnes), kAllOnes, Portable(1, 1), 0},  // (2^128-1) / (2^64-1)
        {Portable(kAllOnes, kAllOnes), 1, Portable(kAllOnes, kAllOnes), 0},
        {Portable(kAllOnes, kAllOnes), 2, Portable(kAllOnes >> 1, kAllOnes), 1},
        {Portable(1, 0), 3, Portable(0x5555'5555'5555'5555), 1},
        {Portable(0, 7), 10, Portable(0), 7},
        // 5^27 (the largest divisor the rounding uses) into 2^127.
        {Portable(std::uint64_t{1} << 63, 0), 7450580596923828125ULL, Portable(1, 0x3CE9'A36F'23C0'FC90),
         6948229008852855728ULL},
    };
    for (const Division& d : divisions) {
        const WideQuotient<Portable> result = divide64(d.dividend, d.divisor);
        EXPECT_EQ(result.quotient, d.quotient) << d.dividend.high << ":" << d.dividend.low << " / " << d.divisor;
        EXPECT_EQ(result.remainder, d.remainder) << d.dividend.high << ":" << d.dividend.low << " / " << d.divisor;
    }
}

// The division undone: quotient * divisor + remainder gives the dividend
// back, with the remainder below the divisor, and a product divided by one
// factor gives the other. These hold on every build.
TEST(PortableUint128, DivisionAndMultiplicationUndoEachOther) {
    std::mt19937_64 random(17);
    for (int i = 0; i < 200000; ++i) {
        const Portable dividend = randomPortable(random);
        std::uint64_t divisor = randomHalf(random);
        if (divisor == 0) divisor = 1;
        const WideQuotient<Portable> result = divide64(dividend, divisor);
        ASSERT_LT(result.remainder, divisor);
        // quotient * divisor: the quotient's high half times the divisor
        // cannot pass 2^64, because it is the high half of dividend / divisor.
        const Portable back = times64(result.quotient, divisor) + Portable(result.remainder);
        ASSERT_EQ(back, dividend) << dividend.high << ":" << dividend.low << " / " << divisor;

        const std::uint64_t a = randomHalf(random);
        const std::uint64_t b = randomHalf(random);
        if (b != 0) {
            const Portable product = portableMultiply64(a, b);
            const std::uint64_t remainder = randomHalf(random) % b;
            const WideQuotient<Portable> undone = divide64(product + Portable(remainder), b);
            ASSERT_EQ(undone.quotient, Portable(a)) << a << " * " << b;
            ASSERT_EQ(undone.remainder, remainder) << a << " * " << b;
        }
        // Shifting out and back keeps exactly the bits that stay inside.
        const int shift = static_cast<int>(random() % 128);
        const Portable value = randomPortable(random);
        ASSERT_EQ((value << shift) >> shift, value & (Portable(kAllOnes, kAllOnes) >> shift));
    }
}

#if defined(CORVALEN_HAS_NATIVE_UINT128)
Portable toPortable(NativeUint128 value) { return {high64(value), low64(value)}; }
NativeUint128 toNative(Portable value) { return (NativeUint128{value.high} << 64) | value.low; }

// Every operation against the native type, on the same operands.
TEST(PortableUint128, AgreesWithTheNativeType) {
    std::mt19937_64 random(128);
    for (int i = 0; i < 200000; ++i) {
        const Portable x = randomPortable(random);
        const Portable y = randomPortable(random);
        const NativeUint128 nx = toNative(x);
        const NativeUint128 ny = toNative(y);
        const std::uint64_t a = randomHalf(random);
        const std::uint64_t b = randomHalf(random);
        const int shift = static_cast<int>(random() % 128);

        ASSERT_EQ(portableMultiply64(a, b), toPortable(multiply64<NativeUint128>(a, b))) << a << " * " << b;
        ASSERT_EQ(multiply64<Portable>(a, b), portableMultiply64(a, b));
        ASSERT_EQ(times64(x, a), toPortable(times64(nx, a)));
        ASSERT_EQ(x + y, toPortable(nx + ny));
        ASSERT_EQ(x << shift, toPortable(nx << shift)) << shift;
        ASSERT_EQ(x >> shift, toPortable(nx >> shift)) << shift;
        ASSERT_EQ(x & y, toPortable(nx & ny));
        ASSERT_EQ(x | y, toPortable(nx | ny));
        ASSERT_EQ(x < y, nx < ny);
        ASSERT_EQ(x == y, nx == ny);
        ASSERT_EQ(x < Portable(a), nx < a);
        if (b != 0) {
            const WideQuotient<Portable> portable = divide64(x, b);
            const WideQuotient<NativeUint128> native = divide64(nx, b);
            ASSERT_EQ(portable.quotient, toPortable(native.quotient)) << x.high << ":" << x.low << " / " << b;
            ASSERT_EQ(portable.remainder, native.remainder) << x.high << ":" << x.low << " / " << b;
            ASSERT_EQ(native.remainder, static_cast<std::uint64_t>(nx % b));
        }
    }
}
#endif

}  // namespace
}  // namespace corvalen
