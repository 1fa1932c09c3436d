// Built without errno for sqrt and without floating-point traps (the values are the same): the normals'
// loop then becomes vector code.
#include "stlfacets.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {

// Triangles whose normals are computed by one pass of the inner loop: a fixed count, so that the
// compiler makes the loop vector code without a remainder.
constexpr size_t kLanes = 16;
static_assert(StlFacetBlock::kCapacity % kLanes == 0);

} // namespace

bool StlFacetBlock::CornersFinite() const {
    // A float is an infinity or a NaN when its exponent bits are all set.
    constexpr uint32_t kExponent = 0x7F800000u;
    uint32_t found = 0;
    for (const float* values : {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]})
        for (size_t i = 0; i < count; ++i)
            found |= (std::bit_cast<uint32_t>(values[i]) & kExponent) == kExponent;
    return found == 0;
}

void StlFacetBlock::ComputeNormals() {
    // The operations of StlFacetNormal and StlSameDirection in the same order: (p2 - p1) x (p3 - p2),
    // divided by its length unless that is 0 (x / 1 is x), negated where the stored normal is given
    // and the dot product with it is not above 0.
    for (size_t base = 0; base < count; base += kLanes) {
        for (size_t k = 0; k < kLanes; ++k) {
            const size_t i = base + k;
            const float ax = x[1][i] - x[0][i], ay = y[1][i] - y[0][i], az = z[1][i] - z[0][i];
            const float bx = x[2][i] - x[1][i], by = y[2][i] - y[1][i], bz = z[2][i] - z[1][i];
            float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
            const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
            const float divisor = length != 0.0f ? length : 1.0f;
            cx /= divisor;
            cy /= divisor;
            cz /= divisor;
            // (Both sides evaluated, without a branch.)
            const bool flip = (stored[i] != 0) & !(cx * sx[i] + cy * sy[i] + cz * sz[i] > 0.0f);
            nx[i] = flip ? -cx : cx;
            ny[i] = flip ? -cy : cy;
            nz[i] = flip ? -cz : cz;
        }
    }
}
