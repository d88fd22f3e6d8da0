// Builds the grid of output bands and finds the band that holds a frequency.
//
// Band i is centred on i * df and reaches from centre - df/2 up to the next
// band's stored lower edge; the grid ends with the first band centred above
// 12,000 Hz, or at band 199,999. The edges are computed exactly so, in double
// arithmetic, because membership compares frequencies with these stored
// values: another formula would move frequencies that lie on an edge.
//
// The band of a frequency is, by definition, the first band b in 1..L with
// lowerEdge[b] <= f < upperEdge[b]. Testing every band costs points times
// bands; findBand gives the same answer from an index estimated from f / df
// and corrected against the stored edges, with a binary search over the
// lower edges where the estimate misses. That rests on one fact: for a
// finite df > 0, correctly rounded arithmetic is monotone, so the lower edges
// never fall and the last upper edge is not below the last lower edge; with
// upperEdge[b] == lowerEdge[b + 1] the bands are then disjoint and in order.
// Every other df (zero of either sign, negative, infinite, NaN) gives bands
// whose upper edge is at or below their lower edge, or edges that compare
// false with everything: no band holds any frequency. buildBandGrid records
// which of the two kinds the grid is.
#pragma once

#include "rebin/tables.h"

namespace corvalen {

// Centres at or below this do not end the grid.
constexpr double kGridTopCentreHz = 12'000.0;

void buildBandGrid(double df, BandTable& bands);

// The band that holds frequency f, or 0 when no band does.
long findBand(const BandTable& bands, double f);

// The finest resolution, in hundredths of a hertz, whose grid's last band
// ends above `topHz`: finer ones end their 199,999 bands below it.
double finestResolutionReaching(double topHz);

}  // namespace corvalen
