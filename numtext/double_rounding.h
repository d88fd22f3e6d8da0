// Stops a build whose double arithmetic does not round every operation to double, which the number shortcuts assume.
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

#include <cfloat>

static_assert(FLT_EVAL_METHOD == 0,
              "double arithmetic must round every operation to double: on 32-bit x86, build with SSE2 "
              "(-msse2 -mfpmath=sse, which CMakeLists.txt sets for GCC and Clang)");
