/*
 * Keeps the arrays and last index of a crossing list in step, checks that a contour's vertices can
 * be read and calculated with, and gives a relation its text.
 */
#include "contour.h"

namespace regionbool {

std::string_view RelationText(Relation relation) {
    switch (relation) {
    case Relation::Intersect: return "Intersect";
    case Relation::NonIntersect: return "NonIntersect";
    case Relation::Internal: return "Internal";
    case Relation::External: return "External";
    case Relation::Error: break;
    }
    return "Error";
}

void CrossingList::Clear() {
    LastIndex = -1;
    X.clear();
    Y.clear();
    EdgeA.clear();
    EdgeB.clear();
    Visited.clear();
}

void CrossingList::Append(double x, double y, int32_t edgeA, int32_t edgeB) {
    X.push_back(x);
    Y.push_back(y);
    EdgeA.push_back(edgeA);
    EdgeB.push_back(edgeB);
    Visited.push_back(false);
    LastIndex = int32_t(X.size()) - 1;
}

// LastIndex 2 needs at least three entries in each array, and -1 needs none; longer arrays pass
// too.
bool CrossingList::Consistent() const {
    if (LastIndex < -1) return false;
    const size_t n = size_t(LastIndex + 1);
    return n <= X.size() && n <= Y.size() && n <= EdgeA.size() && n <= EdgeB.size() && n <= Visited.size();
}

bool ContourUsable(const Contour& c) {
    // The size test comes first so that the loop reads only within X and Y.
    if (!PointCountFits(c) || c.PointCount < 1) return false;
    for (int32_t i = 0; i < c.PointCount; ++i)
        if (!std::isfinite(c.X[i]) || !std::isfinite(c.Y[i])) return false;
    return true;
}

} // namespace regionbool
