// Divides by a constant with one multiplication, by a reciprocal found and proven at compile time.
//
// Why not `n / D`: compilers make that trade only in code they judge hot,
// and the optimised program is judged cold where these divisions run (the
// top CMakeLists.txt says why): even with the run sequence's marks, g++
// divides in the amplitude's layout. 32-bit compilers call a library
// routine for every 64-bit division, for each limb of the exact expansion.
// The two functions differ in the width of their input, and so in the
// product's:
//   - divide32By<D>(n) for a 32-bit n, with a 64-bit product;
//   - divide64By<D>(n) for a 64-bit n, with a 128-bit one (wide_uint.h).
#pragma once

#include <bit>
#include <cstdint>

#include "numtext/wide_uint.h"

namespace corvalen {
namespace detail {

// n / divisor = ((n >> preShift) * multiplier) >> shift for every n below
// 2^inputBits.
struct Reciprocal {
    int preShift;
    std::uint64_t multiplier;
    int shift;
};

// With n' = n >> preShift, d = divisor >> preShift and
// m = ceil(2^s / d) = (2^s + e) / d, 0 <= e < d, the product n' * m / 2^s
// is n' / d + n' * e / (d * 2^s); its fraction stays below 1, so its floor
// is the quotient, when n' * e < 2^s for the largest n'. The smallest such s
// is taken while m keeps the product within productBits: first without a
// pre-shift, else with the divisor's factors of two shifted out of n, which
// makes room. A multiplier of 0 says that neither way finds one.
constexpr Reciprocal findReciprocal(std::uint64_t divisor, int inputBits, int productBits) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int preShift = attempt == 0 ? 0 : std::countr_zero(divisor);
        const std::uint64_t reduced = divisor >> preShift;
        const int bits = inputBits - preShift;
        const std::uint64_t largest = ~std::uint64_t{0} >> (64 - bits);
        // 2^shift = quotient * reduced + remainder, carried from one shift to the next.
        std::uint64_t quotient = 1 / reduced;
        std::uint64_t remainder = 1 % reduced;
        for (int shift = 0; quotient < (std::uint64_t{1} << 63); ++shift) {
            const std::uint64_t excess = remainder == 0 ? 0 : reduced - remainder;
            const std::uint64_t multiplier = quotient + (remainder == 0 ? 0 : 1);
            if (static_cast<int>(std::bit_width(multiplier)) + bits > productBits) break;
            if (multiply64(largest, excess) < (Uint128{1} << shift)) return {preShift, multiplier, shift};
            const bool carries = remainder >= reduced - remainder;
            quotient = 2 * quotient + (carries ? 1 : 0);
            remainder = carries ? remainder - (reduced - remainder) : 2 * remainder;
        }
    }
    return {0, 0, 0};
}

}  // namespace detail

// n / Divisor for any 32-bit n.
template <std::uint32_t Divisor>
constexpr std::uint32_t divide32By(std::uint32_t n) {
    constexpr detail::Reciprocal reciprocal = detail::findReciprocal(Divisor, 32, 64);
    static_assert(reciprocal.multiplier != 0, "no reciprocal within a 64-bit product");
    return static_cast<std::uint32_t>(((std::uint64_t{n} >> reciprocal.preShift) * reciprocal.multiplier) >>
                                      reciprocal.shift);
}

// n / Divisor for any 64-bit n.
template <std::uint64_t Divisor>
constexpr std::uint64_t divide64By(std::uint64_t n) {
    constexpr detail::Reciprocal reciprocal = detail::findReciprocal(Divisor, 64, 128);
    static_assert(reciprocal.multiplier != 0 && reciprocal.shift >= 64, "no reciprocal within a 128-bit product");
    return high64(multiply64(n >> reciprocal.preShift, reciprocal.multiplier)) >> (reciprocal.shift - 64);
}

}  // namespace corvalen
