// Start points for tracing: a point in the wanted part of the plane near where two contours cross
// (probes around each crossing), or failing that beside the middle of an edge.
#pragma once

#include "contour.h"

#include <span>

namespace regionbool {

// Each search answers whether it found a point; the point goes to (x, y). When none is found, (x, y)
// hold the last probe (or stay as they were when nothing was probed). Contours are read only.
//
// Around a crossing c the probes lie at c + d·(cos θ, sin θ) for θ = β + j·π/2, j = 0..3, β the mean
// direction of the two crossing edges; an accepted probe whose θ is within 0.1 of 0, π or 2π is
// replaced by the point 1000·eps from c in the direction turned 0.05 further off that horizontal, when
// that point passes the test too (else the probe stands). As soon as two crossing edges are within 0.1
// rad of parallel, the search moves to the edge middles: edges of the first contour, then of the
// second, with 0.1 <= |dy|/length <= 0.9, offset in y when |dy|/length < 0.7 and in x otherwise, +
// first. When the middles give nothing either, the remaining crossings are probed before the search
// gives up.

// Strictly inside `a` and outside `b` (and off its boundary); d = 0.05, middles offset by 1000·eps.
bool FindMergeStart(const Contour& a, const Contour& b, double& x, double& y, double eps);

// Strictly inside both; d = 0.05, middles offset by 1000·eps.
bool FindOverlapStart(const Contour& a, const Contour& b, double& x, double& y, double eps);

// Strictly inside both and outside every loop traced so far (in `loops`), from the caller's crossings
// of `a` and `b`: visited ones are passed over and the one that yields the point is marked visited;
// d = 100·eps, middles offset by 1000·eps.
bool FindOverlapPieceStart(const Contour& a, const Contour& b, std::span<const Contour> loops, double& x, double& y,
                           CrossingList& crossings, double eps);

// Strictly inside `a`, outside `b` and outside every loop in `loops`, from the caller's crossings as
// above; d = 1000·eps, middles offset by 100·eps.
bool FindCutStart(const Contour& a, const Contour& b, std::span<const Contour> loops, double& x, double& y,
                  CrossingList& crossings, double eps);

// A point in a hole of the union of `first` and `second` whose outer loop `outline` has been traced,
// outside the holes traced so far (`loops`): at each crossing of the two contours (in FindCrossings'
// order) that lies strictly inside the outline and outside and off every loop, probes at 1000·eps
// from θ = 0.5 in steps of 2π/35 while θ <= 6.78318530718, then in steps of 2π/100, for one outside
// both contours (and off their boundaries).
bool FindHoleStart(const Contour& first, const Contour& second, const Contour& outline,
                   std::span<const Contour> loops, double& x, double& y, double eps);

} // namespace regionbool
