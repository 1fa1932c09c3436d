// Message 4537: a module asks the frame to centre the active view on a point of the drawing. The
// view keeps its size (divided by the request's zoom) and is drawn again; the request is freed.
#include "viewcenter.h"

#include <coredb/drawings.h>
#include <coredb/geometry.h>
#include <coredb/redraw.h>
#include <coredb/views.h>
#include <hostframe.h>
#include <tooldefs.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Centres the viewport's extents on the point (world co-ordinates); false when it has none.
bool CentreViewport(ViewportStruct* viewport, const ViewCenterRequest& r) {
    ExtentsStruct* e = viewport ? ViewportGetExtents(viewport) : nullptr;
    if (!e || !std::isfinite(r.x) || !std::isfinite(r.y)) return false;
    const double zoom = std::isfinite(r.zoom) && r.zoom > 0.0 ? r.zoom : 1.0;
    const double x1 = ExtentsGetX1(e), y1 = ExtentsGetY1(e), x2 = ExtentsGetX2(e), y2 = ExtentsGetY2(e);
    const double hw = (x2 - x1) / 2 / zoom, hh = (y2 - y1) / 2 / zoom;
    if (!std::isfinite(hw) || !std::isfinite(hh) || hw < 0 || hh < 0) return false;
    // The extents are in the view's co-ordinates: the point is seen through the view's matrix.
    VertexStruct* at = VertexNewEx(r.x, r.y, 0.0);
    if (!at) return false;
    if (MatrixStruct* m = ViewportGetMatrix(viewport)) VertexTransform(at, m);
    const double cx = VertexGetX(at), cy = VertexGetY(at);
    VertexDispose(&at);
    const int mode = ViewportGetExtentsMode(viewport);
    return ViewportSetExtentsEx(viewport, cx - hw, cy - hh, ExtentsGetZ1(e), cx + hw, cy + hh, ExtentsGetZ2(e),
                                mode ? mode : VIEWPORT_EXTENTS_MODEL) != 0;
}

} // namespace

bool hostframe::ViewCenterMessage(AppStruct* app, UINT message, WPARAM wParam, LPARAM, LRESULT& answer) {
    if (message != TOOL_MSG_CENTERVIEW) return false;
    std::unique_ptr<ViewCenterRequest> request(reinterpret_cast<ViewCenterRequest*>(wParam));
    answer = 0;
    if (!request) return true;
    DrawingStruct* drawing = app ? AppRecActiveDrawing(app) : nullptr;
    ViewportStruct* viewport = drawing ? DrawingGetActiveViewport(drawing) : nullptr;
    if (request->centre && CentreViewport(viewport, *request)) {
        answer = 1;
        if (HWND window = ViewportGetWindow(viewport); window && request->redraw) InvalidateRect(window, nullptr, TRUE);
    }
    char text[96];
    std::snprintf(text, sizeof text, "centre view %g %g", request->x, request->y);
    HostAddFrameEvent(text);
    return true;
}
