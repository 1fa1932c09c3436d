// The records the boolean tool works on: a closed polygon (`Contour`), the crossings of two of them
// (`CrossingList`) and the relation of one contour to another. Every comparison takes the tolerance
// `eps` (the tool's Epsilon: 1e-7, or 1e-9 in very small views) and its bands of 10, 100 and 1000 times.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace regionbool {

// π and 2π as the tool has always written them: the probe directions and the folding of angles
// depend on these values, not on the library's π.
inline constexpr double kPi = 3.14159265359;
inline constexpr double kTwoPi = 6.28318530718;

// How one contour lies to another, read from the first one's side.
enum class Relation : uint8_t {
    Intersect,    // an edge of one crosses an edge of the other
    NonIntersect, // apart, neither inside the other
    Internal,     // inside the other
    External,     // encloses the other
    Error,        // the classification failed
};

// The relation's text: "Intersect", "NonIntersect", "Internal", "External" or "Error".
std::string_view RelationText(Relation relation);

// One closed polygon. Vertex PointCount - 1 repeats vertex 0, so the edges run from vertex i to
// vertex i + 1 for i = 0 .. PointCount - 2. X and Y may be longer than PointCount.
struct Contour {
    int32_t PointCount = 0;
    std::vector<double> X, Y;
    // While an operation runs: entry 0 the relation to the other figure's outer contour, entry j the
    // relation to its hole j - 1; empty when not filled.
    std::vector<Relation> Relations;
    // While an operation runs: marks holes and pieces still to be handled.
    bool Consumed = false;
};

// The crossings of two contours: crossing k at (X[k], Y[k]) on edge EdgeA[k] of the first contour and
// edge EdgeB[k] of the second; LastIndex is the last one's index (-1 for none).
struct CrossingList {
    int32_t LastIndex = -1;
    std::vector<double> X, Y;
    std::vector<int32_t> EdgeA, EdgeB;
    std::vector<bool> Visited; // used by a start-point search already

    void Clear();
    void Append(double x, double y, int32_t edgeA, int32_t edgeB);
    // Whether entries 0 .. LastIndex exist in every array.
    bool Consistent() const;
};

// The tolerance of the operations that follow a mouse-down in a view this wide: 1e-7, or 1e-9 below 0.001.
inline double EpsilonForViewWidth(double viewWidth) { return viewWidth >= 0.001 ? 1e-7 : 1e-9; }

// Whether PointCount is within the contour's arrays (0 <= PointCount <= X and Y's sizes).
inline bool PointCountFits(const Contour& c) {
    return c.PointCount >= 0 && size_t(c.PointCount) <= c.X.size() && size_t(c.PointCount) <= c.Y.size();
}

// The number of edges of a contour whose PointCount fits its arrays: PointCount - 1, or 0.
inline int32_t EdgeCount(const Contour& c) { return c.PointCount > 1 ? c.PointCount - 1 : 0; }

// Whether PointCount fits, there is at least one vertex, and every coordinate in use is finite.
bool ContourUsable(const Contour& c);

// Whether two points coincide within `tol` on both axes.
inline bool SamePoint(double ax, double ay, double bx, double by, double tol) {
    return std::fabs(ax - bx) < tol && std::fabs(ay - by) < tol;
}

} // namespace regionbool
