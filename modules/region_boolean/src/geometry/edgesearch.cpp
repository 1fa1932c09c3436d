/*
 * Builds the boxes that let a search skip edges far from a box or a ray. Reset takes one contour
 * and derives its edge count, coordinate scale, overall bounds and, when it has enough edges, a
 * tree of boxes stored level by level in one array. Search then descends that tree from the last
 * box to the first level, so the order of the boxes and the level starts must agree. The
 * plain-loop setting is copied in Reset, so changing it affects a contour only once it is indexed
 * again.
 */
#include "edgesearch.h"

namespace regionbool {

Box SegmentBox(double x0, double y0, double x1, double y1) {
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return kEverywhere;
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// Narrows the stretch of t in which the ray is within the box on each axis in turn, and misses
// once it is empty. For x from 2 to 3, margin 0 and a ray from the origin along +x, t runs from 2
// to 3; along -x it would have to be both at least 0 and at most -2.
bool RayMeetsBox(const Box& b, double ox, double oy, double dx, double dy, double margin) {
    double low = -margin, high = std::numeric_limits<double>::infinity();
    const double origin[2] = {ox, oy}, direction[2] = {dx, dy};
    const double mins[2] = {b.minX - margin, b.minY - margin}, maxs[2] = {b.maxX + margin, b.maxY + margin};
    for (int axis = 0; axis < 2; ++axis) {
        // A ray parallel to this axis's sides never enters or leaves between them, and dividing by
        // zero is avoided.
        if (direction[axis] == 0) {
            if (origin[axis] < mins[axis] || origin[axis] > maxs[axis]) return false;
            continue;
        }
        double t0 = (mins[axis] - origin[axis]) / direction[axis];
        double t1 = (maxs[axis] - origin[axis]) / direction[axis];
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        if (low > high) return false;
    }
    return true;
}

EdgeSearchSettings& EdgeSearch() {
    static EdgeSearchSettings settings;
    return settings;
}

void ContourEdges::Reset(const Contour& c) {
    m_contour = &c;
    m_count = PointCountFits(c) ? EdgeCount(c) : 0;
    m_plain = EdgeSearch().plainLoops;
    m_usable = ContourUsable(c);
    m_boxes.clear();
    m_levelStart.clear();
    m_scale = 0;
    // Inverted infinite bounds let the first edge's box replace them whole.
    m_bounds = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const int32_t points = m_count > 0 ? m_count + 1 : 0;
    for (int32_t i = 0; i < points; ++i) {
        const double x = std::fabs(c.X[size_t(i)]), y = std::fabs(c.Y[size_t(i)]);
        // An infinite coordinate would make the scale, and with it every search margin, infinite.
        if (std::isfinite(x)) m_scale = std::max(m_scale, x);
        if (std::isfinite(y)) m_scale = std::max(m_scale, y);
    }
    const bool tree = !m_plain && m_count >= std::max<int32_t>(EdgeSearch().treeFrom, 1);
    if (tree) m_boxes.reserve(size_t(m_count) + size_t(m_count) / (kFanOut - 1) + 16);
    for (int32_t i = 0; i < m_count; ++i) {
        const Box b = SegmentBox(c.X[size_t(i)], c.Y[size_t(i)], c.X[size_t(i) + 1], c.Y[size_t(i) + 1]);
        m_bounds = {std::min(m_bounds.minX, b.minX), std::min(m_bounds.minY, b.minY),
                    std::max(m_bounds.maxX, b.maxX), std::max(m_bounds.maxY, b.maxY)};
        if (tree) m_boxes.push_back(b);
    }
    if (!tree) return;
    // Each level above the edges: one box around every kFanOut boxes of the level below, up to one.
    m_levelStart.push_back(0);
    // With 40 edges the levels hold 40, 3 and 1 boxes, and m_levelStart ends as 0, 40, 43, 44. The
    // last group of a level may hold fewer than kFanOut boxes.
    int32_t start = 0, count = m_count;
    while (count > 1) {
        const int32_t above = (count + kFanOut - 1) / kFanOut;
        m_levelStart.push_back(start + count);
        for (int32_t first = 0; first < count; first += kFanOut) {
            Box b = m_boxes[size_t(start + first)];
            for (int32_t k = first + 1; k < std::min(first + kFanOut, count); ++k) {
                const Box o = m_boxes[size_t(start + k)];
                b = {std::min(b.minX, o.minX), std::min(b.minY, o.minY), std::max(b.maxX, o.maxX),
                     std::max(b.maxY, o.maxY)};
            }
            m_boxes.push_back(b);
        }
        start += count;
        count = above;
    }
    m_levelStart.push_back(start + count);
}

} // namespace regionbool
