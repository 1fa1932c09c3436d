// What the PlaneFigure tool keeps between host events: the object's own state (the two figures, the
// tracer's work tables, the picked graphics and what the operation created) and the state shared by
// every procedure of the module (the host's objects of the last mouse-down, the tolerance, the pick).
#pragma once

#include "geometry/contour.h"
#include "geometry/trace.h"

#include "atlbase.h"
#include "zemogx.h"

#include <cstdint>
#include <string>
#include <vector>

namespace regionbool {

struct PlaneFigureState {
    int16_t nClick = 0;   // the public property; 0 after every completed operation
    Contour WorkContour;  // the contour the driver is assembling
    Contour FirstOuter;   // outer contour of the first figure
    Contour SecondOuter;  // outer contour of the second figure
    std::vector<Contour> FirstHoles, SecondHoles;
    int32_t FirstHoleCount = 0;
    int32_t SecondHoleCount = 0;
    TraceTables Tables;   // the tracer's CrossingTable and EdgeTable
    CComPtr<IGraphic> FirstGraphic;
    CComPtr<IGraphic> SecondGraphic;
    int32_t SavedPenColor = 0;   // the first graphic's "PenColor" before it was highlighted
    int32_t SavedBrushColor = 0; // its "BrushColor"
    CComVariant SavedPenStyle;   // its "PenStyle" property object, taken just before an operation
    int32_t ConnectionId = -1;   // connection of the host events; -1 when none
    int32_t ToolMode = -1;       // 0 Add, 1 Subtract, 2 Intersect; -1 when no tool runs
    // The host's prompt and local-menu service, reached by QueryInterface on the Application.
    CComPtr<IUnknown> ToolEvents;
    bool PlanesDiffer = false;        // the two graphics lie on different work planes
    std::vector<int32_t> CreatedIds;  // IDs of the graphics the current operation created
    int32_t CreatedCount = 0;
    int32_t SavedSnapModes = 0; // the application's snap modes when the tool started
};

// Shared by every procedure of the module: one set per loaded module.
struct ToolState {
    CComPtr<IApplication> HostApp; // from Tool.Application at Initialize
    CComPtr<Drawings> HostDrawings;
    CComPtr<IDrawing> ActiveDrawing;
    CComPtr<Graphics> DrawingGraphics;
    CComPtr<Views> DrawingViews;
    CComPtr<View> ActiveView;
    CComPtr<IGraphic> CurGraphic;
    CComPtr<Vertices> CurVertices;
    CComPtr<PickResult> PickHits;
    CComPtr<PickEntry> PickHit;
    int32_t FirstPickId = 0;
    double ClickX = 0, ClickY = 0;
    int32_t PickState = 0; // 0 waiting for the first figure, 1 for the second
    double Epsilon = 1e-7; // 1e-7, or 1e-9 when the view is narrower than 0.001
    std::u16string OperationName;
    bool PickRejected = false;
    std::u16string TypeGraphic, TypeArc, TypeData, TypeCircle, TypeText, TypeNone, TypeInsert, TypeSolid,
        TypeSurface;
    std::u16string SecondPrompt;
};

// Ends a tool run's hold on the host: every reference but the application and the prompt service,
// which live as long as the object.
inline void ReleaseAll(PlaneFigureState& figure, ToolState& tool) {
    tool.CurVertices.Release();
    figure.FirstGraphic.Release();
    figure.SecondGraphic.Release();
    tool.CurGraphic.Release();
    tool.DrawingGraphics.Release();
    tool.PickHit.Release();
    tool.PickHits.Release();
    tool.ActiveView.Release();
    tool.DrawingViews.Release();
    tool.ActiveDrawing.Release();
    tool.HostDrawings.Release();
}

} // namespace regionbool
