// Whether this build's double arithmetic rounds every operation to double, as the number shortcuts assume.
//
// The conversions between text and doubles have shortcuts that rest on one
// IEEE fact: a product or quotient of two doubles is the exact result
// rounded once, to double. Where the compiler keeps intermediate results in
// wider registers (FLT_EVAL_METHOD other than 0, as on x87), that no longer
// holds, and the shortcuts are not taken: the exact paths give the same
// result, only slower. Fused multiply-adds are switched off by the build.
#pragma once

#include <cfloat>

namespace corvalen {

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
inline constexpr bool kDoubleOperationsRoundToDouble = true;
#else
inline constexpr bool kDoubleOperationsRoundToDouble = false;
#endif

}  // namespace corvalen
