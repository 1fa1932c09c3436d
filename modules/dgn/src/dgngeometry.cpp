#include "dgngeometry.h"

#include <cmath>

bool IntersectLines2D(const CVertex& p1, const CVertex& d1, const CVertex& p2, const CVertex& d2, CVertex& out) {
    const double cross = d1.GetY() * d2.GetX() - d1.GetX() * d2.GetY();
    const double l1 = std::hypot(d1.GetX(), d1.GetY()), l2 = std::hypot(d2.GetX(), d2.GetY());
    // sin(6 degrees): closer directions give no reliable point.
    if (l1 == 0 || l2 == 0 || std::fabs(cross / l1 / l2) <= 0.1045284632677) return false;
    const double t = ((p2.GetY() - p1.GetY()) * d2.GetX() - (p2.GetX() - p1.GetX()) * d2.GetY()) / cross;
    out = CVertex(p1.GetX() + d1.GetX() * t, p1.GetY() + d1.GetY() * t, p1.GetZ() + (p2.GetZ() - p1.GetZ()) * t);
    return true;
}
