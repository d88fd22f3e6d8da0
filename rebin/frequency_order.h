// Watches that frequencies rise from point to point, and tells the first point that falls.
//
// The summation stops at the first point above 10,000 Hz and the report at
// the first band past the last point, so points out of order can leave bands
// out without a word. Every way in warns of it alike: the reader, which
// sees each point with its line, and a rebinning of points given as arrays.
#pragma once

#include "rebin/run_report.h"
#include "rebin/tables.h"

namespace corvalen {

// Whether point k, whose frequency is `frequency`, lies below the point
// before it in `frequencies`. Each caller keeps the first such point: the
// reader with the line it stands on, a rebinning by its index. The reader
// asks as it stores each point, with the frequency still at hand.
inline bool fallsBelowPrevious(double frequency, const double* frequencies, long k) {
    return k > 0 && frequency < frequencies[k - 1];
}

// The warning for points that came without lines.
inline void warnIfFrequenciesFall(SpectrumPoints points, RunReport& report) {
    for (long k = 1; k < points.count; ++k) {
        if (fallsBelowPrevious(points.frequency[k], points.frequency, k)) {
            report.warn({WarningKind::FrequenciesFall, 0, k});
            return;
        }
    }
}

}  // namespace corvalen
