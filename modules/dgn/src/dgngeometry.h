// Plane geometry of the DGN translator.
#pragma once

#include "geometry/vertex.h"

// Where the line through p1 along d1 meets the line through p2 along d2 in the XY plane (z taken
// along the first line's parameter between p1 and p2). False, leaving `out` alone, when the
// directions are within about 6 degrees of each other.
bool IntersectLines2D(const CVertex& p1, const CVertex& d1, const CVertex& p2, const CVertex& d2, CVertex& out);
