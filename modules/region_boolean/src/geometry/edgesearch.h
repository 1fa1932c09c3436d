// Finding the edges of a contour near a box or along a ray without looking at every edge: each edge's
// bounding box, and over a contour of many edges a tree of boxes (sixteen consecutive edges per leaf
// group, sixteen groups per node above, so a boundary's neighbouring edges share a node). Searches
// visit edges in ascending order, the order of a plain loop over the edges, and only ever drop edges
// that cannot matter to the caller's test, whatever the rounding: every answer equals the plain loop's.
#pragma once

#include "contour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace regionbool {

struct Box {
    double minX, minY, maxX, maxY;
};

// The whole plane: the box of an edge with a coordinate that is not a number.
inline constexpr Box kEverywhere = {-std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::infinity()};

// Box of the segment from (x0, y0) to (x1, y1); kEverywhere when a coordinate is not a number.
Box SegmentBox(double x0, double y0, double x1, double y1);

// Whether `b` widened by `margin` on every side meets `q`.
inline bool BoxesMeet(const Box& b, const Box& q, double margin) {
    return b.minX - margin <= q.maxX && q.minX <= b.maxX + margin && b.minY - margin <= q.maxY &&
           q.minY <= b.maxY + margin;
}

// Whether `b` widened by `margin` meets the ray (ox, oy) + t·(dx, dy) for t >= -margin; (dx, dy) has
// unit length and (ox, oy) is finite.
bool RayMeetsBox(const Box& b, double ox, double oy, double dx, double dy, double margin);

// The widening that keeps a search conservative for tests with bands of up to 10·eps: twelve bands,
// and room for the rounding of coordinates as large as `scale`.
inline double SearchMargin(double eps, double scale) { return 12 * eps + 4e-12 * scale; }

// How edges are searched. `plainLoops` visits every edge (the reference the boxes are checked against);
// otherwise a contour's bounding box is tested first, and contours of at least `treeFrom` edges get
// the tree. The tool runs on one thread: tests change this between operations.
struct EdgeSearchSettings {
    bool plainLoops = false;
    int32_t treeFrom = 32;
};
EdgeSearchSettings& EdgeSearch();

// The edges of one contour, ready for searches. It refers to the contour, which must outlive it and
// stay unchanged.
class ContourEdges {
public:
    ContourEdges() = default;
    explicit ContourEdges(const Contour& c) { Reset(c); }
    void Reset(const Contour& c);

    const Contour& Shape() const { return *m_contour; }
    // Edges 0 .. Count() - 1; none when PointCount does not fit the arrays.
    int32_t Count() const { return m_count; }
    // The largest finite |coordinate|.
    double Scale() const { return m_scale; }
    // ContourUsable of the contour when it was indexed.
    bool Usable() const { return m_usable; }
    const Box& Bounds() const { return m_bounds; }

    // Calls visit(i) in ascending order for the edges i whose boxes may pass `test` (a Box -> bool
    // predicate that answers true for a box when it might for any box inside it).
    template <class Test, class Visit>
    void Search(const Test& test, const Visit& visit) const;

    // The edges whose boxes, widened by `margin`, meet `q`, ascending, into `out` (cleared first).
    void Near(const Box& q, double margin, std::vector<int32_t>& out) const {
        out.clear();
        Search([&](const Box& b) { return BoxesMeet(b, q, margin); }, [&](int32_t i) { out.push_back(i); });
    }

private:
    static constexpr int32_t kFanOut = 16;

    const Contour* m_contour = nullptr;
    int32_t m_count = 0;
    double m_scale = 0;
    bool m_usable = false;
    Box m_bounds = kEverywhere;
    bool m_plain = true;
    // Tree levels, bottom up, in one array: level 0 the edges' boxes, each level above one box per
    // kFanOut boxes below it. Empty when the contour has no tree.
    std::vector<Box> m_boxes;
    std::vector<int32_t> m_levelStart; // first box of each level, and the end of the last
};

template <class Test, class Visit>
void ContourEdges::Search(const Test& test, const Visit& visit) const {
    if (m_count == 0) return;
    if (m_plain || m_boxes.empty()) {
        if (!m_plain && !test(m_bounds)) return;
        for (int32_t i = 0; i < m_count; ++i)
            visit(i);
        return;
    }
    // Depth first with the children pushed last to first, so leaves come out in ascending order. Each
    // node pushes at most kFanOut - 1 more entries than it takes, and there are at most 8 levels.
    struct Entry {
        int32_t level, index;
    };
    Entry stack[kFanOut * 9];
    int32_t top = 0;
    const int32_t levels = int32_t(m_levelStart.size()) - 1;
    stack[top++] = {levels - 1, 0};
    while (top > 0) {
        const Entry e = stack[--top];
        if (!test(m_boxes[size_t(m_levelStart[size_t(e.level)] + e.index)])) continue;
        if (e.level == 0) {
            visit(e.index);
            continue;
        }
        const int32_t below = m_levelStart[size_t(e.level)] - m_levelStart[size_t(e.level - 1)];
        const int32_t first = e.index * kFanOut;
        for (int32_t c = std::min(first + kFanOut, below) - 1; c >= first; --c)
            stack[top++] = {e.level - 1, c};
    }
}

} // namespace regionbool
