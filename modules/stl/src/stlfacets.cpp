// Built without errno for sqrt and without floating-point traps (the values are the same): the normals'
// loop then becomes vector code, in 256-bit registers where the processor has them.
#include "stlfacets.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Triangles whose normals are computed by one pass of the inner loop: a fixed count, so that the
// compiler makes the loop vector code without a remainder.
constexpr size_t kLanes = 16;
static_assert(StlFacetBlock::kCapacity % kLanes == 0);

// A float is an infinity or a NaN when its exponent bits are all set.
[[gnu::always_inline]] inline uint32_t NotFinite(float v) {
    constexpr uint32_t kExponent = 0x7F800000u;
    return (std::bit_cast<uint32_t>(v) & kExponent) == kExponent;
}

// The normals of the block and whether a corner is not finite (non-zero then). The operations of
// StlFacetNormal and StlSameDirection in the same order: (p2 - p1) x (p3 - p2), divided by its length
// unless that is 0 (x / 1 is x), negated where the stored normal is given and the dot product with it
// is not above 0. Lanes past the count compute normals nobody writes and are left out of the check.
// Each division and square root is correctly rounded in any width, so every build gives the same bits.
[[gnu::always_inline]] inline uint32_t NormalsOf(StlFacetBlock& b) {
    uint32_t found = 0;
    const size_t count = b.count;
    for (size_t base = 0; base < count; base += kLanes) {
        for (size_t k = 0; k < kLanes; ++k) {
            const size_t i = base + k;
            const float x0 = b.x[0][i], x1 = b.x[1][i], x2 = b.x[2][i];
            const float y0 = b.y[0][i], y1 = b.y[1][i], y2 = b.y[2][i];
            const float z0 = b.z[0][i], z1 = b.z[1][i], z2 = b.z[2][i];
            const uint32_t bad = NotFinite(x0) | NotFinite(x1) | NotFinite(x2) | NotFinite(y0) | NotFinite(y1) |
                                 NotFinite(y2) | NotFinite(z0) | NotFinite(z1) | NotFinite(z2);
            found |= bad & static_cast<uint32_t>(i < count);
            const float ax = x1 - x0, ay = y1 - y0, az = z1 - z0;
            const float bx = x2 - x1, by = y2 - y1, bz = z2 - z1;
            float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
            const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
            const float divisor = length != 0.0f ? length : 1.0f;
            cx /= divisor;
            cy /= divisor;
            cz /= divisor;
            // (Both sides evaluated, without a branch.)
            const bool flip = (b.stored[i] != 0) & !(cx * b.sx[i] + cy * b.sy[i] + cz * b.sz[i] > 0.0f);
            b.nx[i] = flip ? -cx : cx;
            b.ny[i] = flip ? -cy : cy;
            b.nz[i] = flip ? -cz : cz;
        }
    }
    return found;
}

uint32_t NormalsPlain(StlFacetBlock& b) {
    return NormalsOf(b);
}

#if defined(__x86_64__)
// The same loop in 256-bit registers (no fused multiply-add: the products round as above).
[[gnu::target("avx2")]] uint32_t NormalsWide(StlFacetBlock& b) {
    return NormalsOf(b);
}
#endif

using NormalsFunction = uint32_t (*)(StlFacetBlock&);

NormalsFunction ChooseNormals() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return NormalsWide;
#endif
    return NormalsPlain;
}

} // namespace

bool StlFacetBlock::ComputeNormals() {
    static const NormalsFunction normals = ChooseNormals();
    return normals(*this) == 0;
}
