// Splits a double into its sign, kind, significand and binary exponent.
//
// Both the exact decimal expansion and the 17-digit rounding start from
// |x| = significand * 2^exponent with an integer significand below 2^53, and
// both must tell zeros, subnormals, normals and the non-finite values apart.
// Reading the IEEE 754 fields is done here once, in a constexpr function
// small enough to inline, so sharing it costs the callers nothing.
#pragma once

#include <bit>
#include <cstdint>

namespace corvalen {

// emscripten 3.1.6's libc++ lacks std::bit_cast; its compiler has the builtin behind it.
#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
constexpr To bit_cast(const From& from) { return __builtin_bit_cast(To, from); }
#endif

enum class DoubleKind {
    Zero,
    Subnormal,  // no hidden bit: significand below 2^52, exponent -1074
    Normal,     // hidden bit set: significand in [2^52, 2^53)
    Infinity,
    NotANumber,
};

// For Subnormal and Normal: |value| = significand * 2^exponent. For the other
// kinds significand and exponent are 0.
struct BinaryDouble {
    bool negative;
    DoubleKind kind;
    std::uint64_t significand;
    int exponent;
};

constexpr bool isFinite(DoubleKind kind) {
    return kind != DoubleKind::Infinity && kind != DoubleKind::NotANumber;
}

constexpr BinaryDouble decodeDouble(double value) {
    constexpr int kFractionBits = 52;
    constexpr int kExponentAllOnes = 0x7FF;
    // The exponent field biased by 1023, less the 52 fraction bits.
    constexpr int kExponentOffset = 1023 + kFractionBits;
    constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;

    const auto bits = bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biasedExponent = static_cast<int>((bits >> kFractionBits) & kExponentAllOnes);
    const std::uint64_t fraction = bits & (kHiddenBit - 1);

    if (biasedExponent == kExponentAllOnes) {
        return {negative, fraction == 0 ? DoubleKind::Infinity : DoubleKind::NotANumber, 0, 0};
    }
    if (biasedExponent == 0) {
        if (fraction == 0) return {negative, DoubleKind::Zero, 0, 0};
        return {negative, DoubleKind::Subnormal, fraction, 1 - kExponentOffset};
    }
    return {negative, DoubleKind::Normal, fraction | kHiddenBit, biasedExponent - kExponentOffset};
}

}  // namespace corvalen
