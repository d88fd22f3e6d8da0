// Stops a build whose double arithmetic does not round every operation to double, which the number shortcuts assume, and gives them their exact scales.
//
// The output is the same to the byte on every processor only if every
// double operation is the exact result rounded once, to double, as written:
// the band sums rest on it, and so do the shortcuts between text and
// doubles, a product or quotient of two doubles being correctly rounded.
// A compiler breaks it in two ways: by fusing a product into a sum, which
// rounds once where the code rounds twice (the top CMakeLists.txt switches
// that off), and by keeping intermediate results in wider registers
// (FLT_EVAL_METHOD other than 0, as the x87 unit of 32-bit x86 does, with
// 80 bits and a wider exponent range), which rounds twice where the code
// rounds once. Such a build is refused here rather than given slower exact
// paths.
#pragma once

#include <array>
#include <cfloat>
#include <utility>

static_assert(FLT_EVAL_METHOD == 0,
              "double arithmetic must round every operation to double: on 32-bit x86, build with SSE2 "
              "(-msse2 -mfpmath=sse, which CMakeLists.txt sets for GCC and Clang)");

namespace corvalen {

// The scales of the one-operation shortcuts between text and doubles (the
// number conversion's and the formatter's), by which they multiply and
// divide: 10^0 to 10^22, every power of ten that a double holds exactly
// (5^22 < 2^53), each made exactly from the one before.
inline constexpr auto kShortcutScales = [] {
    std::array<double, 23> powers{};
    for (double power = 1.0; double& entry : powers) entry = std::exchange(power, power * 10.0);
    return powers;
}();
static_assert(kShortcutScales[22] == 1e22);

}  // namespace corvalen
