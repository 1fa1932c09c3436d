// The graphics of a boolean result, made in the active drawing through the automation object model:
// a region from an outer loop and its holes, or an island (a closed polyline), styled like the
// first figure and moved from its plane into the drawing.
#pragma once

#include "planefigure_state.h"

#include <span>

namespace regionbool {

// One region graphic from contours (the first the outer loop, the others its holes): a container
// polyline with one closed child per contour, the region the object model makes from them
// (AddHatch), the container discarded; pen colour, pen style and pen width, then the brush, from the
// first graphic; moved by its UCS. The region's ID is appended to CreatedIds. A failing call is
// answered at once; the region made so far is in `made`.
HRESULT BuildResultGraphic(PlaneFigureState& figure, ToolState& tool, std::span<const Contour> contours,
                           CComPtr<IGraphic>& made);

// An island graphic: a polyline of the contour's distinct vertices closed with AddClose, thickness 0,
// styled like the first graphic with its current brush colour, moved by its UCS; its ID is appended
// to CreatedIds. The polyline made so far is in `made`.
HRESULT BuildIslandGraphic(PlaneFigureState& figure, ToolState& tool, const Contour& contour,
                           CComPtr<IGraphic>& made);

// The graphic's property `name` (an object of the Properties collection).
HRESULT PropertyOf(IGraphic* graphic, const char16_t* name, CComPtr<Property>& property);
// Sets the graphic's property `name` to `value` (locale 0).
HRESULT SetGraphicProperty(IGraphic* graphic, const char16_t* name, const VARIANT& value);

} // namespace regionbool
