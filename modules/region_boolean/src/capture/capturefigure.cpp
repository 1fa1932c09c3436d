// A picked graphic into a plane figure: its pieces gathered, each read as a contour, the contours
// checked and the enclosing one made the outer contour.
#include "capturesteps.h"

#include "crossings.h"

#include <utility>

namespace regionbool {

// Turns one picked graphic into a checked figure. CaptureFigure has the graphic's pieces gathered
// in the pick set, reads each into a buffer of contours and hands the buffer to CheckFigure, which
// tests them and settles which one is the outer contour. The slot passed along is a set of
// references into PlaneFigureState, so assigning through it changes the state directly. That is
// why the assignments come last, after the checks that can refuse.
FigureSlot FirstFigure(PlaneFigureState& figure) {
    return {figure.FirstOuter, figure.FirstHoles, figure.FirstHoleCount};
}

FigureSlot SecondFigure(PlaneFigureState& figure) {
    return {figure.SecondOuter, figure.SecondHoles, figure.SecondHoleCount};
}

bool CheckFigure(ToolState& tool, std::vector<Contour>& buffer, int32_t pieces, FigureSlot into) {
    const double eps = tool.Epsilon;
    CrossingList scratch;
    for (int32_t i = 0; i < pieces; ++i)
        if (FindCrossings(buffer[size_t(i)], buffer[size_t(i)], scratch, eps) && scratch.LastIndex > 0) {
            RefuseCaptureFixed(tool, kSelfIntersectsText);
            return false;
        }
    // The contours are moved out, so the buffer's entries are not to be read after this point.
    // Piece 0 is only a provisional outer contour; the swap below may replace it.
    Contour outer = std::move(buffer[0]);
    const int32_t holeCount = pieces - 1;
    std::vector<Contour> holes;
    if (holeCount > 0) {
        // One spare empty contour follows the real holes, so into.HoleCount, not the vector's
        // size, tells how many there are.
        holes.resize(size_t(holeCount) + 1);
        for (int32_t i = 0; i < holeCount; ++i)
            holes[size_t(i)] = std::move(buffer[size_t(i) + 1]);
        const auto R = [eps](const Contour& a, const Contour& b) { return ClassifyContours(a, b, eps); };
        const auto hole = [&holes](int32_t i) -> Contour& { return holes[size_t(i)]; };
        for (int32_t i = 0; i < holeCount; ++i) {
            bool crossing = R(outer, hole(i)) == Relation::Intersect;
            for (int32_t j = i + 1; j < holeCount && !crossing; ++j)
                crossing = R(hole(i), hole(j)) == Relation::Intersect;
            if (crossing) {
                RefuseCapture(tool, kTextContoursCross);
                return false;
            }
        }
        bool apart = false;
        if (holeCount > 1) {
            // Pieces 0, 1 and 2 may be a small hole, the enclosing contour and a second small
            // hole. The outer contour then relates to hole 0, so the first loop ends with apart
            // false; hole 1 is apart from the outer contour but not from hole 0, so it is not
            // alone and the figure passes.
            apart = true;
            for (int32_t i = 0; i < holeCount && apart; ++i)
                apart = R(outer, hole(i)) == Relation::NonIntersect;
            for (int32_t i = 0; i < holeCount && !apart; ++i) {
                if (R(outer, hole(i)) != Relation::NonIntersect) continue;
                bool alone = true;
                for (int32_t j = 0; j < holeCount && alone; ++j)
                    alone = j == i || R(hole(i), hole(j)) == Relation::NonIntersect;
                apart = alone;
            }
        } else {
            apart = R(outer, hole(0)) == Relation::NonIntersect;
        }
        if (apart) {
            RefuseCapture(tool, kTextSeparateParts);
            return false;
        }
        // The contour that encloses another becomes the outer one.
        if (R(outer, hole(0)) != Relation::External) {
            for (int32_t i = 0; i < holeCount; ++i) {
                bool encloses = R(hole(i), outer) == Relation::External;
                for (int32_t j = 0; j < holeCount && !encloses; ++j)
                    encloses = j != i && R(hole(i), hole(j)) == Relation::External;
                if (encloses) {
                    // The swap keeps the former outer contour as a hole, so holeCount stays right.
                    std::swap(outer, hole(i));
                    break;
                }
            }
        }
    }
    into.Outer = std::move(outer);
    into.Holes = std::move(holes);
    into.HoleCount = holeCount;
    return true;
}

bool CaptureFigure(ToolState& tool, IGraphic* graphic, FigureSlot into) {
    CComPtr<GraphicSet> pickSet;
    if (FAILED(PickSetOf(tool, pickSet))) return false;
    if (!CollectPieces(tool, graphic, pickSet)) return false;
    LONG pieces = 0;
    if (FAILED(pickSet->get_Count(&pieces)) || pieces < 0) return false;
    // A graphic that gave no piece has no figure to work on.
    if (pieces == 0) {
        RefuseCapture(tool, kTextNotValid);
        return false;
    }
    std::vector<Contour> buffer(static_cast<size_t>(pieces));
    for (LONG i = 0; i < pieces; ++i) {
        CComVariant which(i);
        // Released first because CComPtr's address operator expects an empty pointer when it
        // receives a new one.
        tool.CurGraphic.Release();
        if (FAILED(pickSet->get_Item(&which, &tool.CurGraphic)) || !tool.CurGraphic) return false;
        if (!ContourFromPiece(tool, tool.CurGraphic, buffer[size_t(i)])) return false;
    }
    if (!CheckFigure(tool, buffer, int32_t(pieces), into)) return false;
    VARIANT m = MissingArg();
    pickSet->Clear(&m);
    return true;
}

} // namespace regionbool
