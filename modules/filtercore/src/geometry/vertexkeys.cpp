// Hash and equality of the vertex keys of surface builders.
#include "geometry/vertexkeys.h"

#include "dbutil/hostnumeric.h"

#include <cmath>

UINT VertexKeyFullHash(double x, double y, double z) {
    const double a = 12.3 * x, b = 23.4 * y, c = 34.5 * z;
    const double v = std::sqrt(a * a + b * b + c * c) * 9.87;
    // Converting a value outside the range of long long (or NaN) is undefined; such points hash
    // as 0.
    if (!(v < 9223372036854775808.0)) return 0;
    return static_cast<UINT>(static_cast<long long>(v));
}

UINT VertexKeyHash(double x, double y, double z) {
    return VertexKeyFullHash(x, y, z) % 101u;
}

namespace {
bool SameCoordinates(double x1, double y1, double z1, double x2, double y2, double z2) {
    return DoublesEqual(x1, x2) && DoublesEqual(y1, y2) && DoublesEqual(z1, z2);
}
} // namespace

bool CHVertexRef::operator==(const CHVertexRef& other) const {
    return SameCoordinates(GetX(), GetY(), GetZ(), other.GetX(), other.GetY(), other.GetZ());
}

bool CHVertexNormalRef::operator==(const CHVertexNormalRef& other) const {
    return SameCoordinates(GetX(), GetY(), GetZ(), other.GetX(), other.GetY(), other.GetZ());
}
