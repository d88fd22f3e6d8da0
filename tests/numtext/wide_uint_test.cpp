// Tests the two-halves 128-bit arithmetic on every build: against the native type where there is one, and against exact identities everywhere.
//
// 32-bit targets round to 17 digits with PortableUint128 alone, and most
// builds never run it, so it is checked here on random operands from fixed
// seeds, weighted towards the edges where carries happen: all-ones halves,
// powers of two and their neighbours, operands with few significant bits.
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
}

// A product split along its second factor is the sum of the parts, a
// product with a power of two is a shift, and shifting out and back keeps
// exactly the bits that stay inside. These hold on every build.
TEST(PortableUint128, ProductsAndShiftsAgreeWithEachOther) {
    std::mt19937_64 random(17);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t a = randomHalf(random);
        const std::uint64_t b = randomHalf(random);
        const std::uint64_t mask = randomHalf(random);
        ASSERT_EQ(portableMultiply64(a, b & mask) + portableMultiply64(a, b & ~mask), portableMultiply64(a, b))
            << a << " * " << b;
        const int power = static_cast<int>(random() % 64);
        ASSERT_EQ(portableMultiply64(a, std::uint64_t{1} << power), Portable(a) << power) << a << " << " << power;

        const int shift = static_cast<int>(random() % 128);
        const Portable value = randomPortable(random);
        const Portable kept = shift == 0 ? Portable(0) : (value << (128 - shift)) >> (128 - shift);
        ASSERT_EQ(((value >> shift) << shift) + kept, value) << shift;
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

        ASSERT_EQ(portableMultiply64(a, b), toPortable(multiply64(a, b))) << a << " * " << b;
        ASSERT_EQ(x + y, toPortable(nx + ny));
        ASSERT_EQ(x << shift, toPortable(nx << shift)) << shift;
        ASSERT_EQ(x >> shift, toPortable(nx >> shift)) << shift;
        ASSERT_EQ(x < y, nx < ny);
        ASSERT_EQ(x == y, nx == ny);
        ASSERT_EQ(x < Portable(a), nx < a);
    }
}
#endif

}  // namespace
}  // namespace corvalen
