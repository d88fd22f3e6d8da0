// Stops a build whose double arithmetic does not round every operation to double, which the number shortcuts assume, and gives them their exact scales.
//
// The conversions between text and doubles have shortcuts that rest on one
// IEEE fact: a product or quotient of two doubles is the exact result
// rounded once, to double. Where the compiler keeps intermediate results in
// wider registers (FLT_EVAL_METHOD other than 0, as the x87 unit of 32-bit
// x86 does), that no longer holds, and neither would the band sums be the
// same to the byte as elsewhere; so such a build is refused here rather
// than given slower exact paths. Fused multiply-adds are switched off by the
// build.
#pragma once

#include <array>
#include <cfloat>
#include <utility>

static_assert(FLT_EVAL_METHOD == 0,
              "double arithmetic must round every operation to double: on 32-bit x86, build with SSE2 "
              "(-msse2 -mfpmath=sse, which CMakeLists.txt sets for GCC and Clang)");

namespace corvalen {

// 10^0 to 10^22, every power of ten that a double holds exactly (5^22 <
// 2^53), each made exactly from the one before: the scales by which the
// shortcuts multiply and divide.
inline constexpr auto kExactPowersOfTen = [] {
    std::array<double, 23> powers{};
    for (double power = 1.0; double& entry : powers) entry = std::exchange(power, power * 10.0);
    return powers;
}();
static_assert(kExactPowersOfTen[22] == 1e22);

}  // namespace corvalen
