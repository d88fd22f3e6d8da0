// Watches that frequencies rise from point to point, and tells the first point that falls.
//
// The summation stops at the first point above 10,000 Hz and the report at
// the first band past the last point, so points out of order can leave bands
// out without a word. Every way in warns of it alike: the reader, which
// sees each point with its line, and a rebinning of points given as arrays.
#pragma once

#include <limits>

#include "rebin/run_outcome.h"
#include "rebin/tables.h"

namespace corvalen {

class FrequencyOrder {
public:
    // Sees the frequencies in order: true for the first that lies below the
    // one before it, false for every other. The first point has none before
    // it, and nothing lies below minus infinity.
    bool fallsFirst(double frequency) {
        const bool falls = frequency < previous_;
        previous_ = frequency;
        if (!falls || fallen_) return false;
        fallen_ = true;
        return true;
    }

private:
    double previous_ = -std::numeric_limits<double>::infinity();
    bool fallen_ = false;
};

// The warning for points that came without lines.
inline void warnIfFrequenciesFall(SpectrumPoints points, RunOutcome& outcome) {
    FrequencyOrder order;
    for (long k = 0; k < points.count; ++k) {
        if (order.fallsFirst(points.frequency[k])) {
            outcome.warn({WarningKind::FrequenciesFall, 0, k});
            return;
        }
    }
}

}  // namespace corvalen
