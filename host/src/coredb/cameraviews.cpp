// Viewports that look through camera graphics: the graphic id a viewport keeps, the camera copied
// between graphic and viewport, the views the drawing's COM object opens and activates through a
// camera, and the frame a redraw through a camera uses.
#include "records.h"
#include "regengeometry.h"
#include "regenmodules.h"
#include "viewobjects.h"

#include <coredb/cameraviews.h>
#include <hostapp.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The graphic's class when it is "KVCamera", else 0.
LONG CameraClassOf(GraphicStruct* g) {
    if (!g) return 0;
    AppStruct* app = GraphicGetApp(g);
    const LONG id = RegenMethodFromName(app, "KVCamera");
    // The test on id matters when the class is not registered: a graphic with a regenId of 0 would
    // otherwise match an id of 0.
    return id && g->regenId == id ? id : 0;
}

// Property ids are this base plus a kCameraProp offset, so the graphic should have passed
// CameraClassOf first.
LONG Base(GraphicStruct* g) {
    return RegenMethodGetBaseID(GraphicGetApp(g), g->regenId, 0);
}

template <class T>
T Property(GraphicStruct* g, int offset, VARTYPE type, T fallback) {
    // The read's result is ignored: a property that is not there leaves the fallback in place. T
    // has to match the size of the VARTYPE, such as WORD for VT_UI2 and double for VT_R8.
    T value = fallback;
    hostdb::StandardGetProperty(GraphicGetApp(g), g, Base(g) + offset, type, &value);
    return value;
}

template <class T>
void SetProperty(GraphicStruct* g, int offset, VARTYPE type, T value) {
    hostdb::StandardSetProperty(GraphicGetApp(g), g->regenId, g, Base(g) + offset, type, &value, 0);
}

// Vertex i of the graphic in world coordinates (through its matrix); false when it has none.
bool WorldPoint(GraphicStruct* g, LONG i, VertexStruct& out) {
    const VertexStruct* v = GraphicVertexAt(g, i);
    if (!v) return false;
    // Works on a copy, so the transform does not disturb the graphic's own vertex.
    VertexSet(&out, v->x, v->y, v->z);
    if (const MatrixStruct* m = GraphicGetMatrix(g)) VertexTransform(&out, m);
    return true;
}

template <class T>
T RecordField(const BYTE* r, size_t offset) {
    T value;
    std::memcpy(&value, r + offset, sizeof value);
    return value;
}

template <class T>
void SetRecordField(BYTE* r, size_t offset, T value) {
    std::memcpy(r + offset, &value, sizeof value);
}

ViewportStruct* ActiveOf(DrawingStruct* d) {
    return d->activeViewport.get();
}

// The viewport becomes the drawing's active one: it changes places with the active viewport, each
// taking the other's standing in the drawing.
void Activate(DrawingStruct* d, std::unique_ptr<ViewportStruct>& listed) {
    if (!listed || listed.get() == ActiveOf(d)) return;
    // The two flags belong to the place, not to the viewport, so they are swapped back before the
    // pointers change places. The viewports keep their addresses, and the slot in the list then
    // holds the one that was active.
    std::swap(listed->owned, d->activeViewport->owned);
    std::swap(listed->listed, d->activeViewport->listed);
    d->activeViewport.swap(listed);
}

} // namespace

namespace hostdb {

HRESULT NewCameraView(DrawingStruct* d, LONG graphicId) {
    GraphicStruct* g = DrawingGetGraphicFromID(d, graphicId);
    if (!CameraClassOf(g) || !ActiveOf(d)) return E_INVALIDARG;
    ViewportStruct* vp = HostDrawingAddViewport(d, ActiveOf(d));
    vp->rect = ActiveOf(d)->rect;
    // CameraGraphicUpdateViewport refuses a viewport without a camera, so one is made first.
    if (!vp->camera) vp->camera.reset(CameraNewEx(nullptr, 0));
    vp->cameraId = graphicId;
    CameraGraphicUpdateViewport(g, vp);
    // Activate swaps the list's own slot, so the slot holding vp has to be found. After the swap
    // it holds the former active viewport, which no longer equals vp.
    for (auto& listed : d->viewports)
        if (listed.get() == vp) Activate(d, listed);
    return S_OK;
}

// Opens nothing: when no viewport carries this camera's id the call fails, and NewCameraView is
// the one to use.
HRESULT ActivateCameraView(DrawingStruct* d, LONG graphicId) {
    GraphicStruct* g = DrawingGetGraphicFromID(d, graphicId);
    if (!CameraClassOf(g)) return E_INVALIDARG;
    // The active viewport is held apart from the list, so it has to be checked separately.
    if (ActiveOf(d) && ActiveOf(d)->cameraId == graphicId) return S_OK;
    for (auto& listed : d->viewports)
        if (listed->cameraId == graphicId) {
            Activate(d, listed);
            return S_OK;
        }
    return E_INVALIDARG;
}

void LookThroughCamera(ViewportStruct* vp) {
    if (!vp || !vp->cameraId || !vp->drawing) return;
    GraphicStruct* g = DrawingGetGraphicFromID(vp->drawing, vp->cameraId);
    // Refreshes the viewport's camera from the graphic before the matrix is taken from it. This
    // also ends the call when the graphic is not a camera or the viewport has no camera.
    if (!CameraGraphicUpdateViewport(g, vp)) return;
    std::unique_ptr<MatrixStruct> frame(CameraGetMatrix(vp->camera.get()));
    // The model seen from the camera, the cameras themselves aside, with a margin of a twentieth.
    ExtentsStruct seen;
    if (GraphicStruct* root = vp->drawing->modelRoot)
        for (GraphicStruct* c = root->first; c; c = c->next) {
            // Counting the cameras would widen the frame to take in their own pyramids.
            if (c->deleted || CameraClassOf(c)) continue;
            ExtentsStruct e;
            if (GraphicGetExactExtents(c, &e, frame.get())) ExtentsUnion(&seen, &e);
        }
    // Moved after the loop, which still measures through frame. The view direction is thus set
    // even when there is nothing to show and the old extents stay.
    vp->matrix = std::move(frame);
    if (!ExtentsValid(&seen)) return;
    // A model 200 wide gets 10 on each side, so 220 in all. The depth range gets no margin.
    const double mx = (seen.x2 - seen.x1) / 20.0, my = (seen.y2 - seen.y1) / 20.0;
    ExtentsSet(&vp->extents, seen.x1 - mx, seen.y1 - my, seen.z1, seen.x2 + mx, seen.y2 + my, seen.z2);
    ViewportNormalizeEx(vp, 0);
}

} // namespace hostdb

extern "C" {

LONG ViewportGetCameraID(ViewportStruct* viewport) {
    return viewport ? viewport->cameraId : 0;
}

// Stores the id and nothing more; the viewport's camera follows when CameraGraphicUpdateViewport
// or LookThroughCamera runs.
void ViewportSetCameraID(ViewportStruct* viewport, LONG id) {
    if (viewport) viewport->cameraId = id;
}

ViewportStruct* CameraGraphicGetViewport(GraphicStruct* graphic) {
    const LONG id = graphic ? GraphicGetID(graphic) : 0;
    DrawingStruct* d = graphic ? GraphicGetDrawing(graphic) : nullptr;
    // An id of 0 must stop here, because viewports that look through no camera carry 0 and would
    // match.
    if (!id || !d) return nullptr;
    HostPosition pos = 0;
    for (ViewportStruct* vp = DrawingViewportFirst(d, &pos); vp; vp = DrawingViewportNext(d, &pos))
        if (vp->cameraId == id) return vp;
    return nullptr;
}

// Returns 1 once the graphic is a camera and the viewport has one, even if points are missing or
// CameraSetParameters refuses them. In that case the old position stays while angle and modes are
// still taken over.
int CameraGraphicUpdateViewport(GraphicStruct* g, ViewportStruct* viewport) {
    if (!CameraClassOf(g) || !viewport || !viewport->camera) return 0;
    CameraStruct* camera = viewport->camera.get();
    VertexStruct position, target, upPoint;
    if (WorldPoint(g, 0, position) && WorldPoint(g, 1, target)) {
        VertexStruct up;
        const bool hasUp = WorldPoint(g, 2, upPoint);
        // Both points have been through the graphic's matrix, so its translation cancels and a
        // direction in the world is left. Without a third vertex this value is not used, and
        // CameraSetParameters picks the up vector.
        VertexSet(&up, upPoint.x - position.x, upPoint.y - position.y, upPoint.z - position.z);
        CameraSetParameters(camera, &position, &target, hasUp ? &up : nullptr);
    }
    // A camera with no stored flags counts as centred and parallel.
    const WORD flags = Property<WORD>(g, kCameraPropFlags, VT_UI2, CAMERA_GRAPHIC_CENTRED);
    camera->angle = (flags & CAMERA_GRAPHIC_PERSPECTIVE) ? Property<double>(g, kCameraPropAngle, VT_R8, 0.0) : 0.0;
    // Copied for perspective alone, so a parallel graphic leaves the angle remembered for
    // CameraSetPerspective as it was.
    if (flags & CAMERA_GRAPHIC_PERSPECTIVE) camera->parallelAngle = camera->angle;
    camera->centered = (flags & CAMERA_GRAPHIC_CENTRED) ? 1 : 0;
    BYTE record[kCameraRenderRecordSize];
    hostdb::CameraRequest(g, kRegenRequestCameraRecordGet, record);
    CameraRenderModes modes;
    modes.wireframeEngine = RecordField<INT32>(record, kCameraRecordWireframeEngine);
    modes.wireframeMode = RecordField<INT32>(record, kCameraRecordWireframeMode);
    // This field is a WORD in the record, unlike the three INT32 fields beside it; reading it
    // wider would pull in the bytes that follow.
    modes.hiddenLineEngine = RecordField<WORD>(record, kCameraRecordHiddenLineEngine);
    modes.hiddenLineMode = RecordField<INT32>(record, kCameraRecordHiddenLineMode);
    modes.engines = Property<WORD>(g, kCameraPropEngines, VT_UI2, 0);
    modes.modes = Property<WORD>(g, kCameraPropModes, VT_UI2, 0);
    CameraSetRenderModes(camera, &modes);
    return 1;
}

// The reverse of CameraGraphicUpdateViewport: writes points, flags, angle and render modes from
// the viewport's camera into the graphic.
int ViewportUpdateCameraGraphic(ViewportStruct* viewport) {
    if (!viewport || !viewport->camera || !viewport->drawing || !viewport->cameraId) return 0;
    GraphicStruct* g = DrawingGetGraphicFromID(viewport->drawing, viewport->cameraId);
    if (!CameraClassOf(g)) return 0;
    const CameraStruct* camera = viewport->camera.get();
    // The camera in the graphic's own coordinates.
    double points[3][3];
    for (int k = 0; k < 3; ++k) {
        points[0][k] = camera->position[k];
        points[1][k] = camera->target[k];
        // The up vector is stored as a point: position (0, 0, 10) with up (0, 1, 0) gives (0, 1,
        // 10). RegenCamera and CameraGraphicUpdateViewport subtract the position again.
        points[2][k] = camera->position[k] + camera->up[k];
    }
    std::unique_ptr<MatrixStruct> back;
    // The camera is in world coordinates but the vertices are not, so they go through the inverse
    // of the matrix that WorldPoint applies.
    if (const MatrixStruct* m = GraphicGetMatrix(g)) back.reset(MatrixInvert(m));
    for (LONG i = 0; i < 3; ++i) {
        VertexStruct v;
        VertexSet(&v, points[i][0], points[i][1], points[i][2]);
        if (back) VertexTransform(&v, back.get());
        // Ascending order matters for a graphic with fewer than three vertices, since missing ones
        // are appended and must land at index i.
        if (VertexStruct* kept = GraphicVertexAt(g, i))
            VertexSet(kept, v.x, v.y, v.z);
        else
            GraphicVertexAdd(g, &v);
    }
    WORD flags = Property<WORD>(g, kCameraPropFlags, VT_UI2, 0);
    // Clears just the two bits set anew below; other flags stored in the graphic survive.
    flags = WORD(flags & ~(CAMERA_GRAPHIC_PERSPECTIVE | CAMERA_GRAPHIC_CENTRED));
    if (camera->angle > 0.0) flags |= CAMERA_GRAPHIC_PERSPECTIVE;
    if (camera->centered) flags |= CAMERA_GRAPHIC_CENTRED;
    SetProperty<WORD>(g, kCameraPropFlags, VT_UI2, flags);
    // A parallel camera has angle 0. Skipping the write keeps the graphic's last perspective
    // angle.
    if (camera->angle > 0.0) SetProperty<double>(g, kCameraPropAngle, VT_R8, camera->angle);
    CameraRenderModes modes;
    CameraGetRenderModes(camera, &modes);
    SetProperty<WORD>(g, kCameraPropEngines, VT_UI2, modes.engines);
    SetProperty<WORD>(g, kCameraPropModes, VT_UI2, modes.modes);
    BYTE record[kCameraRenderRecordSize];
    // Reads the whole record, changes four fields and writes it back, so the rest of the record is
    // preserved.
    hostdb::CameraRequest(g, kRegenRequestCameraRecordGet, record);
    SetRecordField<INT32>(record, kCameraRecordWireframeEngine, modes.wireframeEngine);
    SetRecordField<INT32>(record, kCameraRecordWireframeMode, modes.wireframeMode);
    SetRecordField<WORD>(record, kCameraRecordHiddenLineEngine, WORD(modes.hiddenLineEngine));
    SetRecordField<INT32>(record, kCameraRecordHiddenLineMode, modes.hiddenLineMode);
    hostdb::CameraRequest(g, kRegenRequestCameraRecordSet, record);
    GraphicSetExtentsDirty(g, 1);
    // Set here as well because CameraRequest sets it just when the record was stored, while the
    // vertices have changed in any case.
    g->flags |= kCameraGraphicRegenPending;
    return 1;
}

IUnknown* DrawingGetCustomInterface(DrawingStruct* drawing) {
    IUnknown* object = hostdb::NewDrawingComObject(drawing);
    // Adds a reference for the caller, who releases it when done.
    if (object) object->AddRef();
    return object;
}

} // extern "C"
