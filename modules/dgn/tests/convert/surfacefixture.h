// Surfaces for the surface tests: a grid of poles with a bump, filled through the surface interface
// in the bridge's order, and trim loops from point lists.
#pragma once

#include "convert/bss.h"
#include "convert/bsswireframe.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace surfacefixture {

using SDA::ParamPoint;
using SDA::Vector;

// Pole (i, j) of an nu x nv grid: x along u, y along v, z a bump.
inline Vector GridPole(unsigned i, unsigned j, unsigned nu, unsigned nv) {
    const double x = nu > 1 ? static_cast<double>(i) / (nu - 1) : 0;
    const double y = nv > 1 ? static_cast<double>(j) / (nv - 1) : 0;
    return {10 * x, 10 * y, std::sin(3 * x) * std::cos(2 * y) + 0.5 * x * y};
}

struct Recipe {
    unsigned nu = 4, nv = 4, ku = 4, kv = 4;
    bool uClosed = false, vClosed = false, rational = false;
    std::vector<double> uKnots, vKnots; // as the bridge gives them (interior knots)
};

// Orders, closure, rationality; knots; poles (and weights); then PrepareKnots. Answers its result.
inline int Fill(SDA::BSplineSurface& s, const Recipe& recipe) {
    s.SetUOrder(recipe.ku);
    s.SetVOrder(recipe.kv);
    s.SetUClosed(recipe.uClosed);
    s.SetVClosed(recipe.vClosed);
    s.SetRational(recipe.rational);
    s.ResizeUKnots(static_cast<unsigned>(recipe.uKnots.size()));
    s.ResizeVKnots(static_cast<unsigned>(recipe.vKnots.size()));
    for (size_t i = 0; i < recipe.uKnots.size(); ++i)
        s.UKnots()[i] = recipe.uKnots[i];
    for (size_t i = 0; i < recipe.vKnots.size(); ++i)
        s.VKnots()[i] = recipe.vKnots[i];
    s.ResizePoles(recipe.nu, recipe.nv);
    if (recipe.rational) s.SetRational(true);
    for (unsigned i = 0; i < recipe.nu; ++i)
        for (unsigned j = 0; j < recipe.nv; ++j) {
            s.Poles().At(i, j) = GridPole(i, j, recipe.nu, recipe.nv);
            if (recipe.rational) s.Weights().At(i, j) = 1 + 0.3 * std::sin(i + 2.0 * j);
        }
    return s.PrepareKnots();
}

inline std::unique_ptr<SDA::BSSWireframe> Make(const Recipe& recipe) {
    auto s = std::make_unique<SDA::BSSWireframe>();
    Fill(*s, recipe);
    return s;
}

// Appends a loop of the points to the surface.
inline void AddLoop(SDA::BSplineSurface& s, const std::vector<ParamPoint>& points) {
    const unsigned i = s.GetLoopCount();
    s.ResizeLoops(i + 1);
    s.ResizeLoop(i, static_cast<unsigned>(points.size()));
    for (size_t k = 0; k < points.size(); ++k)
        s.GetLoop(i)->points[k] = points[k];
}

inline SDA::TrimLoop Loop(const std::vector<ParamPoint>& points) {
    SDA::TrimLoop loop;
    loop.points.Resize(points.size());
    for (size_t k = 0; k < points.size(); ++k)
        loop.points[k] = points[k];
    return loop;
}

// A closed polygon (last point repeating the first) approximating a circle.
inline std::vector<ParamPoint> Circle(double cu, double cv, double r, int n) {
    std::vector<ParamPoint> points;
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * 3.14159265358979323846 * (k % n) / n;
        points.push_back({cu + r * std::cos(a), cv + r * std::sin(a)});
    }
    return points;
}

} // namespace surfacefixture
