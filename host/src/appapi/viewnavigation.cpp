// The camera's target point recomputed before a navigation move.
#include "appapi.h"
#include "coredb/cameras.h"
#include "coredb/records.h"
#include "coredb/redraw.h"

#include <cmath>

extern "C" {

void KVWViewUpdateCameraTargetPoint(ViewportStruct* viewport, int flag) {
    hostdb::RecordViewportCall("KVWViewUpdateCameraTargetPoint", viewport, {double(flag)});
    if (!viewport || !flag) return;
    CameraStruct* camera = ViewportGetCamera(viewport);
    const ExtentsStruct* e = ViewportGetExtents(viewport);
    if (!camera || !ViewportGetMatrix(viewport) || !ExtentsValid(e)) return;
    // The camera moves across the view onto the centre of what the viewport shows, and the extents
    // move back by as much: the picture stays, and turns about the target now turn about its centre.
    const double cx = (ExtentsGetX1(e) + ExtentsGetX2(e)) / 2, cy = (ExtentsGetY1(e) + ExtentsGetY2(e)) / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy) || (cx == 0.0 && cy == 0.0)) return;
    CameraMoveX(camera, cx);
    CameraMoveY(camera, cy);
    ViewportSetExtentsEx(viewport, ExtentsGetX1(e) - cx, ExtentsGetY1(e) - cy, ExtentsGetZ1(e), ExtentsGetX2(e) - cx,
                         ExtentsGetY2(e) - cy, ExtentsGetZ2(e),
                         ViewportGetExtentsMode(viewport) ? ViewportGetExtentsMode(viewport) : VIEWPORT_EXTENTS_MODEL);
    ViewportUpdatePerspectiveDataEx2(viewport, nullptr);
}

} // extern "C"
