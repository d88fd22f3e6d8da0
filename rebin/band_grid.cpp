// Fills the band table for one resolution and searches it.
#include "rebin/band_grid.h"

#include <algorithm>
#include <cmath>

namespace corvalen {

void buildBandGrid(double df, BandTable& bands) {
    // One pass: each band's lower edge is also the upper edge of the band before it.
    long i = 0;
    for (;; ++i) {
        bands.sum[i] = 0.0;
        bands.centre[i] = static_cast<double>(i) * df;
        bands.lowerEdge[i] = bands.centre[i] - df / 2.0;
        if (i > 1) bands.upperEdge[i - 1] = bands.lowerEdge[i];
        if (bands.centre[i] > kGridTopCentreHz || i == kMaxBandIndex) break;
    }
    const long last = i;
    bands.upperEdge[last] = df / 2.0 + bands.centre[last];
    bands.lastBand = last;
    bands.bandsHaveWidth = df > 0.0 && std::isfinite(df);
    bands.bandsPerHertz = 1.0 / df;
}

// Each candidate's last band is found and its upper edge computed as
// buildBandGrid does, so that the answer holds for the stored edge itself.
double finestResolutionReaching(double topHz) {
    for (long hundredths = 1;; ++hundredths) {
        const double df = static_cast<double>(hundredths) / 100.0;
        // The first index whose centre is above the grid's top, from an
        // estimate that the stored arithmetic then corrects.
        long last = std::min(kMaxBandIndex, static_cast<long>(kGridTopCentreHz / df));
        while (last > 1 && static_cast<double>(last - 1) * df > kGridTopCentreHz) --last;
        while (!(static_cast<double>(last) * df > kGridTopCentreHz) && last < kMaxBandIndex) ++last;
        if (df / 2.0 + static_cast<double>(last) * df > topHz) return df;
    }
}

// The band is the last one whose lower edge is <= f, if f is also below the
// grid's top; the edges are sorted (see the header).
long findBand(const BandTable& bands, double f) {
    if (!bands.bandsHaveWidth) return 0;
    const long last = bands.lastBand;
    const double* lower = bands.lowerEdge.data();
    const double* upper = bands.upperEdge.data();
    if (!(lower[1] <= f) || !(f < upper[last])) return 0;

    // Centres are i * df rounded once, so for every ordinary grid f / df lands
    // on the answer or next to it; the stored edges decide, and the binary
    // search below takes over where the estimate misses. f * (1 / df) is as
    // good an estimate and spares a division; f is positive here, so the
    // conversion to an integer rounds it down.
    const double estimate = f * bands.bandsPerHertz + 0.5;
    if (estimate >= 1.0 && estimate < static_cast<double>(last) + 1.0) {
        const long b = static_cast<long>(estimate);
        if (lower[b] <= f) {
            if (f < upper[b]) return b;
            if (b < last && f < upper[b + 1]) return b + 1;
        } else if (b > 1 && lower[b - 1] <= f) {
            return b - 1;
        }
    }
    const double* firstAbove = std::upper_bound(lower + 1, lower + last + 1, f);
    return static_cast<long>(firstAbove - lower) - 1;
}

}  // namespace corvalen
