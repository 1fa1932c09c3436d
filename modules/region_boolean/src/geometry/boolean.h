// The geometry of the three boolean operations on two plane figures: the relations of every pair of
// contours, the loops of the result traced along them, and the result as an ordered list of groups,
// each one graphic to be made: a region (an outer loop and its holes) or an island (one loop).
#pragma once

#include "contour.h"
#include "edgesearch.h"
#include "trace.h"

#include <cstdint>
#include <span>
#include <vector>

namespace regionbool {

enum class BooleanOp : int32_t { Add = 0, Subtract = 1, Intersect = 2 };

// One figure: its outer contour and its holes. The operation writes every contour's Relations and
// Consumed mark; the loops themselves are left as they are.
struct FigureRef {
    Contour& Outer;
    std::span<Contour> Holes;
};

// One graphic of the result.
struct ResultGroup {
    std::vector<Contour> Loops; // a region's outer loop first, then its holes; an island's one loop
    bool Island = false;        // a plain closed polyline (a hole of the second figure left inside the first)
};

enum class BooleanEnd {
    Done,    // the groups are the result
    Refused, // the figures do not lie as the operation needs: the user is told, nothing changes
    Empty,   // the result would hold no area: the user is told, nothing changes
    Failed,  // a step failed: nothing changes, silently
};

// How two outer contours whose boundaries meet lie to each other: their insides overlap, or they only
// touch, along a stretch of boundary (and maybe at points besides) or at points alone.
enum class Contact { Overlap, Stretch, Points };

// The contact of two contours that meet (their relation Intersect): each edge of one is cut where the
// other's edges cross it and where its vertices lie on it, and the middle of each part is located
// against the other contour.
Contact ContactOf(const ContourEdges& a, const ContourEdges& b, double eps);

struct BooleanResult {
    BooleanEnd End = BooleanEnd::Failed;
    std::vector<ResultGroup> Groups; // in the order their graphics are made
};

// Fills the relations of every contour of both figures: first the first figure's outer and holes,
// each against the second's outer and then its holes, then the second figure's contours against the
// first's. Entry 0 of a contour's Relations is its relation to the other figure's outer contour,
// entry j its relation to the other figure's hole j - 1. False at the first Error.
bool FillRelations(FigureRef first, FigureRef second, double eps);

// Runs the operation on the two figures (relations filled here). Outer contours that touch only at
// points share nothing: every operation refuses them. Outer contours that touch along a stretch without
// overlapping join (Add) and take nothing from each other (Subtract); their intersection is empty. The
// subtraction of a figure from one that holds it is empty. Every list grows as needed; a loop
// whose trace fails is left out, and a crossing no probe can leave is passed over.
BooleanResult BooleanGeometry(BooleanOp op, FigureRef first, FigureRef second, double eps, TraceTables& tables);

// The groups of an intersection from the pieces where the two outer contours overlap: every hole of
// either figure that crosses a piece is cut out of it (a piece may fall apart), the holes inside a
// piece become its holes, crossing holes merge into one. Relations must be filled. Appends one group
// per final piece to `groups`; false when a step could not be carried out.
bool AssembleIntersection(std::span<const Contour> pieces, FigureRef first, FigureRef second, double eps,
                          TraceTables& tables, std::vector<ResultGroup>& groups);

} // namespace regionbool
