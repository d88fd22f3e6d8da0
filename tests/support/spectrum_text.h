// Spectrum files as text, for the tests that need many points: "frequency amplitude" lines.
#pragma once

#include <string>

namespace corvalen::testing {

// `count` lines "k 1", k = 1 to count: rising frequencies, each point in its own 1 Hz band.
inline std::string numberedPairs(long count) {
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 10);
    for (long k = 1; k <= count; ++k) text += std::to_string(k) + " 1\n";
    return text;
}

}  // namespace corvalen::testing
