// The host's one floating-point tolerance.
#include "coredb/geometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Relative tolerance, applied absolutely below magnitude 1.
constexpr double kTolerance = 1e-10;
} // namespace

extern "C" GX_API int DoubleVsDouble(const double* pa, const double* pb) {
    const double a = pa ? *pa : 0.0;
    const double b = pb ? *pb : 0.0;
    if (a == b) return 0; // also equal infinities
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
    if (std::isinf(a) || std::isinf(b)) return a < b ? -1 : 1; // no finite value is near an infinity
    if (std::fabs(a - b) <= kTolerance * std::max({1.0, std::fabs(a), std::fabs(b)})) return 0;
    return a < b ? -1 : 1;
}
