// StlFacetBlock: triangles on their way to an STL file, a block at a time: the corners as the file
// holds them, the stored normal of each facet that has one, and the normals written, computed for
// the whole block at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct StlFacetBlock {
    static constexpr size_t kCapacity = 1024;

    // Corner k (0, 1 or 2) of the triangle being added.
    void SetCorner(size_t k, float cx, float cy, float cz) {
        x[k][count] = cx;
        y[k][count] = cy;
        z[k][count] = cz;
    }
    // Appends the triangle whose corners were set; `stored` (x, y and z, or null) is the normal the
    // facet carries.
    void Append(const double* stored) {
        const size_t i = count++;
        if (stored) {
            sx[i] = static_cast<float>(stored[0]);
            sy[i] = static_cast<float>(stored[1]);
            sz[i] = static_cast<float>(stored[2]);
        }
        this->stored[i] = stored ? 1 : 0;
    }
    bool Full() const { return count == kCapacity; }
    // nx, ny and nz of the triangles held: StlFacetNormal of the corners, turned to the side of the
    // stored normal where there is one, the same bits as one facet at a time. Answers whether every
    // corner held is finite (a corner of an infinity or a NaN is not), looked at in the same pass.
    bool ComputeNormals();

    size_t count = 0;
    // Corner k of triangle i at x[k][i], y[k][i], z[k][i].
    float x[3][kCapacity] = {}, y[3][kCapacity] = {}, z[3][kCapacity] = {};
    float sx[kCapacity] = {}, sy[kCapacity] = {}, sz[kCapacity] = {};
    int32_t stored[kCapacity] = {}; // non-zero where sx, sy and sz hold a stored normal
    float nx[kCapacity] = {}, ny[kCapacity] = {}, nz[kCapacity] = {};
};
