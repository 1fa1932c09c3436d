// StlFacetBlock: triangles on their way to an STL file, a block at a time: the corners as the file
// holds them, the stored normal of each facet that has one, and the normals written, computed for
// the whole block at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct StlVector;

struct StlFacetBlock {
    static constexpr size_t kCapacity = 1024;

    // Appends a triangle; `stored` (x, y and z, or null) is the normal the facet carries.
    void Add(const StlVector& a, const StlVector& b, const StlVector& c, const double* stored);
    bool Full() const { return count == kCapacity; }
    // nx, ny and nz of the triangles held: StlFacetNormal of the corners, turned to the side of the
    // stored normal where there is one, the same bits as one facet at a time.
    void ComputeNormals();

    size_t count = 0;
    // Corner k of triangle i at x[k][i], y[k][i], z[k][i].
    float x[3][kCapacity] = {}, y[3][kCapacity] = {}, z[3][kCapacity] = {};
    float sx[kCapacity] = {}, sy[kCapacity] = {}, sz[kCapacity] = {};
    int32_t stored[kCapacity] = {}; // non-zero where sx, sy and sz hold a stored normal
    float nx[kCapacity] = {}, ny[kCapacity] = {}, nz[kCapacity] = {};
};
