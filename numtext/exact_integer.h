// The one exact big integer of the number-text layer, in limbs of nine decimal digits: the powers of five at compile time, the exact decimal expansions at run time.
//
// The exact expansion of a double (exact_decimal.h) must end as decimal
// digits, and base-10^9 limbs are those digits already: each limb is exactly
// nine of them, so no big division turns the integer into text, and a
// comparison with a number's digits writes out only the limbs that it
// reaches. That is the step whose speed counts, so it chose the base. The
// compiler uses the same integer to compute the table of powers of five and
// to prove it (powers_of_five.h): their leading bits come from dividing by
// 2^32, a word at a time, and the proofs need products, sums and comparisons,
// which this base does as well as any. Fixed-size storage, nothing
// allocated; the limbs above `size` are never read, so an integer is not
// cleared before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "numtext/reciprocal.h"

namespace corvalen {

constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr int kLimbDigits = 9;
// 801 digits: room for every expansion (exact_decimal.h), and for the
// products of the table's proofs, which stay below 2^930.
constexpr std::size_t kMaxLimbs = 89;

// Little-endian limbs: limb[0] holds the lowest nine digits. The highest
// limb in use is non-zero; zero has none.
struct ExactInteger {
    std::uint32_t limb[kMaxLimbs];
    std::size_t size;
};

namespace detail {

// sum / kLimbBase: a product with a reciprocal at run time, a plain division
// at compile time, where it costs nothing and keeps the compilers' count of
// evaluation steps low.
constexpr std::uint64_t limbCarry(std::uint64_t sum) {
    return std::is_constant_evaluated() ? sum / kLimbBase : divide64By<kLimbBase>(sum);
}

// Base^exponent by squaring, for the powers that fit in 32 bits.
template <std::uint32_t Base>
constexpr std::uint32_t powerOf(int exponent) {
    std::uint32_t power = 1;
    for (std::uint32_t square = Base; exponent > 0; exponent >>= 1, square *= square) {
        if ((exponent & 1) != 0) power *= square;
    }
    return power;
}

}  // namespace detail

// n = value.
constexpr void assign(ExactInteger& n, std::uint64_t value) {
    n.size = 0;
    for (; value != 0; value /= kLimbBase) n.limb[n.size++] = static_cast<std::uint32_t>(value % kLimbBase);
}

// n * factor for a 32-bit factor: a limb's product and carry stay below
// 2^63, and the last carry needs two limbs at most.
constexpr void multiplyBy(ExactInteger& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n.size; ++i) {
        const std::uint64_t product = std::uint64_t{n.limb[i]} * factor + carry;
        carry = detail::limbCarry(product);
        n.limb[i] = static_cast<std::uint32_t>(product - carry * kLimbBase);
    }
    while (carry != 0) {
        n.limb[n.size++] = static_cast<std::uint32_t>(carry % kLimbBase);
        carry /= kLimbBase;
    }
}

// n * Base^exponent, Base^PerStep at a time, the largest step below 2^31.
template <std::uint32_t Base, int PerStep>
constexpr void multiplyByPowerOf(ExactInteger& n, int exponent) {
    constexpr std::uint32_t kStep = detail::powerOf<Base>(PerStep);
    static_assert(std::uint64_t{detail::powerOf<Base>(PerStep - 1)} * Base < (std::uint64_t{1} << 31), "a step too large");
    for (; exponent >= PerStep; exponent -= PerStep) multiplyBy(n, kStep);
    if (exponent > 0) multiplyBy(n, detail::powerOf<Base>(exponent));
}

// product = shorter * longer, both non-zero, a column of the product at a
// time: column k adds up every shorter[i] * longer[k - i] and the carry, and
// only then divides by the base, so the divisions make one chain through the
// columns instead of one through every pair of limbs. A column adds up to
// shorter.size products of limbs below 10^9, so shorter may have up to 17
// limbs and the sum with its carry still fits in 64 bits. product must be
// neither factor; the sizes are read once, since a store to its limbs could
// change them as far as the compiler knows. Never inlined: inlined where a
// factor is an entry of a table (the expansion's strides), every column
// would address that factor's limbs through the entry's index.
[[gnu::noinline]] constexpr void multiply(const ExactInteger& shorter, const ExactInteger& longer, ExactInteger& product) {
    const std::size_t shorterSize = shorter.size;
    const std::size_t longerSize = longer.size;
    const std::size_t size = shorterSize + longerSize;
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < size; ++k) {
        std::uint64_t sum = carry;
        const std::size_t first = k < longerSize ? 0 : k - longerSize + 1;
        const std::size_t end = k + 1 < shorterSize ? k + 1 : shorterSize;
        for (std::size_t i = first; i < end; ++i) sum += std::uint64_t{shorter.limb[i]} * longer.limb[k - i];
        carry = detail::limbCarry(sum);
        product.limb[k] = static_cast<std::uint32_t>(sum - carry * kLimbBase);
    }
    // Factors of a and b limbs make a product of a + b or a + b - 1.
    product.size = product.limb[size - 1] == 0 ? size - 1 : size;
}

// n + m.
constexpr void add(ExactInteger& n, const ExactInteger& m) {
    const std::size_t size = n.size > m.size ? n.size : m.size;
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t sum = (i < n.size ? n.limb[i] : 0U) + (i < m.size ? m.limb[i] : 0U) + carry;
        carry = sum >= kLimbBase ? 1U : 0U;
        n.limb[i] = sum - carry * kLimbBase;
    }
    n.size = size;
    if (carry != 0) n.limb[n.size++] = carry;
}

// n / divisor, returning the remainder, for a divisor up to 2^32, so that the
// remainder times the base stays within 64 bits. Only the compiler divides
// (the table of powers), so the divisions are plain.
constexpr std::uint64_t divideBy(ExactInteger& n, std::uint64_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = n.size; i-- > 0;) {
        const std::uint64_t current = remainder * kLimbBase + n.limb[i];
        n.limb[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    while (n.size > 0 && n.limb[n.size - 1] == 0) --n.size;
    return remainder;
}

// The sign of a - b.
constexpr int compare(const ExactInteger& a, const ExactInteger& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (std::size_t i = a.size; i-- > 0;) {
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace corvalen
