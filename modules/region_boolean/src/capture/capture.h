// Figure capture and picking: one picked graphic of the drawing becomes a plane figure (one closed
// outer contour and its holes), and one click of the user becomes one accepted figure.
#pragma once

#include "planefigure_state.h"

#include <cstdint>
#include <vector>

namespace regionbool {

// The texts of the capture's and the pick's refusals (the caption is kTextCaption, 118).
enum CaptureTextId : int32_t {
    kTextEmptyPick = 123,      // "Select an object for Boolean operation."
    kTextAlreadyPicked = 124,  // "This object is already selected."
    kTextContoursCross = 125,  // two contours of the figure cross
    kTextSeparateParts = 126,  // a contour lies apart from the others
    kTextNotValid = 127,       // a kind, layer or thickness the operation cannot take
    kTextNotClosed = 128,      // an open contour
};

// The fixed texts that are not looked up.
inline constexpr const char16_t* kSelfIntersectsText = u"Object selfintersects.Select another one.";
inline constexpr const char16_t* kNotClosedText =
    u"At least one of the object's contours is not closed. Look to another object to select.";
inline constexpr const char16_t* kFixedCaption = u"2D Boolean Operations";

// One figure of the tool: where CaptureFigure writes its contours.
struct FigureSlot {
    Contour& Outer;
    std::vector<Contour>& Holes;
    int32_t& HoleCount;
};

// The first (pick 0) or the second (pick 1) figure of the object.
FigureSlot FirstFigure(PlaneFigureState& figure);
FigureSlot SecondFigure(PlaneFigureState& figure);

// Reads `graphic` of tool.ActiveDrawing into the figure: its pieces are gathered in the drawing's
// graphic set "PickGraphics", each becomes a closed contour, the contours are checked (none crosses
// itself or another, none lies apart) and the one enclosing the others becomes the outer contour.
// The figure is written only on success. A refusal beeps, shows its text with the caption and sets
// tool.PickRejected; a failure answers false silently. Uses tool.HostApp, ActiveDrawing, Epsilon and
// the scratch references CurGraphic and CurVertices.
bool CaptureFigure(ToolState& tool, IGraphic* graphic, FigureSlot into);

// Turns the click at (tool.ClickX, tool.ClickY) in tool.ActiveView into figure `pickNumber` (0 the
// first, 1 the second): the nearest graphic under the pick aperture is captured into FirstGraphic and
// the first figure, or SecondGraphic and the second; the first is marked light magenta (its colours
// saved), the second selected. On the second pick PlanesDiffer is set, and on Add the second
// figure's contours (never the graphic) grow by 100·Epsilon across its smallest extent. The first
// pick sets FirstPickId; PickState is the caller's. True when the figure was accepted; false after a
// refusal (with tool.PickRejected set) or a failure.
bool PickFigure(PlaneFigureState& figure, ToolState& tool, int32_t pickNumber);

} // namespace regionbool
