// Figures for the geometry's tests and benchmark: contours from point lists, regular polygons, combs
// and random star-shaped polygons on a grid.
#pragma once

#include "contour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace regionfigures {

using regionbool::Contour;

struct Pt {
    double x, y;
};

// A closed contour through the points: the first is repeated at the end.
inline Contour Loop(const std::vector<Pt>& points) {
    Contour c;
    for (const Pt& p : points) {
        c.X.push_back(p.x);
        c.Y.push_back(p.y);
    }
    if (!points.empty()) {
        c.X.push_back(points.front().x);
        c.Y.push_back(points.front().y);
    }
    c.PointCount = int32_t(c.X.size());
    return c;
}

// The points 0 .. PointCount - 1.
inline std::vector<Pt> PointsOf(const Contour& c) {
    std::vector<Pt> points;
    for (int32_t i = 0; i < c.PointCount; ++i)
        points.push_back({c.X[size_t(i)], c.Y[size_t(i)]});
    return points;
}

// The area enclosed, positive when the points run counter-clockwise.
inline double SignedArea(const Contour& c) {
    double twice = 0;
    for (int32_t i = 0; i + 1 < c.PointCount; ++i)
        twice += c.X[size_t(i)] * c.Y[size_t(i) + 1] - c.X[size_t(i) + 1] * c.Y[size_t(i)];
    if (c.PointCount > 1) {
        const size_t last = size_t(c.PointCount - 1);
        twice += c.X[last] * c.Y[0] - c.X[0] * c.Y[last];
    }
    return twice / 2;
}

inline std::string Describe(const Contour& c) {
    std::ostringstream s;
    s.precision(10);
    for (int32_t i = 0; i < c.PointCount; ++i)
        s << (i ? " " : "") << "(" << c.X[size_t(i)] << ", " << c.Y[size_t(i)] << ")";
    return s.str();
}

// A regular n-gon, counter-clockwise.
inline Contour RegularPolygon(int n, double cx, double cy, double r, double phase) {
    std::vector<Pt> points;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * M_PI * i / n;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return Loop(points);
}

// A comb of `teeth` teeth standing on a base: tooth i spans x0 + 2i·w .. x0 + (2i + 1)·w and rises from
// y0 to y0 + height; the base lies below y0, w deep. Counter-clockwise, 4·teeth vertices.
inline Contour Comb(int teeth, double x0, double y0, double w, double height) {
    const double right = x0 + (2 * teeth - 1) * w;
    std::vector<Pt> points = {{x0, y0 - w}, {right, y0 - w}};
    for (int i = teeth - 1; i >= 0; --i) {
        const double left = x0 + 2 * i * w;
        points.push_back({left + w, y0 + height});
        points.push_back({left, y0 + height});
        if (i > 0) {
            points.push_back({left, y0});
            points.push_back({left - w, y0});
        }
    }
    return Loop(points);
}

// A random star-shaped polygon around (cx, cy): n vertices at sorted random angles, radii r·(1 +
// wave + noise), every coordinate on the grid of step `grid`. Counter-clockwise.
inline Contour RandomStar(std::mt19937_64& rng, int n, double cx, double cy, double r, double grid, double wave,
                          double noise) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = unit(rng) * 2 * M_PI;
    std::sort(angles.begin(), angles.end());
    const int lobes = 1 + int(unit(rng) * 5);
    const double phase = unit(rng) * 2 * M_PI;
    std::vector<Pt> points;
    for (const double a : angles) {
        const double radius = r * (1 + wave * std::sin(lobes * a + phase) + noise * (unit(rng) - 0.5));
        const Pt p{std::round((cx + radius * std::cos(a)) / grid) * grid, std::round((cy + radius * std::sin(a)) / grid) * grid};
        if (!points.empty() && points.back().x == p.x && points.back().y == p.y) continue;
        points.push_back(p);
    }
    return Loop(points);
}

} // namespace regionfigures
