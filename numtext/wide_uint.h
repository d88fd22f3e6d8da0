// Unsigned 128-bit arithmetic for the products with powers of five and the reciprocals: the compiler's own type where it has one, two 64-bit halves elsewhere.
//
// This is the one place that chooses. GCC and Clang offer a native 128-bit
// integer on 64-bit targets (they say so with __SIZEOF_INT128__); 32-bit
// targets (i386, 32-bit ARM, WebAssembly) and MSVC have none, and the
// conversions must give the same digits and doubles there. Callers write `Uint128` and use only what both kinds offer:
//   - the built-in operators +, <<, >> (shift counts 0..127) and the
//     comparisons, also against a 64-bit value;
//   - multiply64 (the full 64x64-bit product), low64 and high64.
// PortableUint128 is always compiled, so that every build, also one with the
// native type, can test it against that type.
#pragma once

#include <compare>
#include <cstdint>

namespace corvalen {

struct PortableUint128 {
    // high first, so that the defaulted comparison is the numeric order.
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    constexpr PortableUint128() = default;
    // Implicit, as for the native type: `x < 10u` and `x + 1u` read the same.
    constexpr PortableUint128(std::uint64_t value) : low(value) {}
    constexpr PortableUint128(std::uint64_t highHalf, std::uint64_t lowHalf)
        : high(highHalf), low(lowHalf) {}

    friend constexpr bool operator==(const PortableUint128&, const PortableUint128&) = default;
    friend constexpr auto operator<=>(const PortableUint128&, const PortableUint128&) = default;

    friend constexpr PortableUint128 operator+(PortableUint128 a, PortableUint128 b) {
        const std::uint64_t lowSum = a.low + b.low;
        return {a.high + b.high + (lowSum < a.low ? 1U : 0U), lowSum};
    }
    friend constexpr PortableUint128 operator<<(PortableUint128 a, int count) {
        if (count == 0) return a;
        if (count >= 64) return {a.low << (count - 64), 0};
        return {(a.high << count) | (a.low >> (64 - count)), a.low << count};
    }
    friend constexpr PortableUint128 operator>>(PortableUint128 a, int count) {
        if (count == 0) return a;
        if (count >= 64) return {0, a.high >> (count - 64)};
        return {a.high >> count, (a.low >> count) | (a.high << (64 - count))};
    }
};

constexpr std::uint64_t low64(PortableUint128 value) { return value.low; }
constexpr std::uint64_t high64(PortableUint128 value) { return value.high; }

// The full product from four 32x32-bit products; no partial sum overflows.
constexpr PortableUint128 portableMultiply64(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kLow32 = 0xFFFF'FFFF;
    const std::uint64_t a0 = a & kLow32;
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = b & kLow32;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    const std::uint64_t middle = p10 + (p00 >> 32);
    const std::uint64_t middle2 = p01 + (middle & kLow32);
    return {p11 + (middle >> 32) + (middle2 >> 32), (middle2 << 32) | (p00 & kLow32)};
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 NativeUint128;
#define CORVALEN_HAS_NATIVE_UINT128 1

constexpr std::uint64_t low64(NativeUint128 value) { return static_cast<std::uint64_t>(value); }
constexpr std::uint64_t high64(NativeUint128 value) { return static_cast<std::uint64_t>(value >> 64); }

using Uint128 = NativeUint128;
// The full 128-bit product a * b.
constexpr Uint128 multiply64(std::uint64_t a, std::uint64_t b) { return Uint128{a} * b; }
#else
using Uint128 = PortableUint128;
constexpr Uint128 multiply64(std::uint64_t a, std::uint64_t b) { return portableMultiply64(a, b); }
#endif

}  // namespace corvalen
