// The camera record of named views and cameras, and render-mode names.
#include "cameraparams.h"

#include "notifysinks.h"
#include "resource.h"

#include <coredb/drawingdb.h>
#include <coredb/redraw.h>

#include <windows.h>

#include <cstring>
#include <numbers>
#include <strings.h>

namespace cameranames {

// The buffer starts as an empty string and the result of LoadStringA is not checked, so an id
// without a string gives "" and a text longer than 255 characters is cut.
CString LoadText(UINT id) {
    char text[256] = "";
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return CString(text);
}

// Entries of this table serve as the engine numbers throughout: FindRenderMode and
// CollectRenderModeNames walk it, and GetRenderModeName looks an engine's name up in it.
TableStruct* Engines() {
    return AppGetTableEx(AppGetCurrentApp(), APP_TABLE_RENDERENGINES);
}

} // namespace cameranames

// Overwrites only what a camera holds: visible and attached stay as they were, and so do the
// extents when no viewport is given. A null camera leaves the whole record untouched.
BOOL SCameraParams::ReadFromCamera(const CameraStruct* camera, ViewportStruct* viewport) {
    if (!camera) return FALSE;
    positionX = CameraGetPositionX(camera);
    positionY = CameraGetPositionY(camera);
    positionZ = CameraGetPositionZ(camera);
    targetX = CameraGetPointX(camera);
    targetY = CameraGetPointY(camera);
    targetZ = CameraGetPointZ(camera);
    upX = CameraGetUpX(camera);
    upY = CameraGetUpY(camera);
    upZ = CameraGetUpZ(camera);
    perspective = CameraIsPerspective(camera);
    // The camera keeps radians and the record degrees: pi / 6 is read as 30.
    angle = CameraGetAngle(camera) * 180.0 / std::numbers::pi;
    centered = CameraIsCentered(camera);
    CameraRenderModes modes;
    CameraGetRenderModes(camera, &modes);
    wireframeEngine = modes.wireframeEngine;
    wireframeMode = modes.wireframeMode;
    hiddenLineEngine = modes.hiddenLineEngine;
    hiddenLineMode = modes.hiddenLineMode;
    // Two choices share one word, draft in the low byte and quality in the high one. Engines
    // 0x0503 give draftEngine 3 and qualityEngine 5; the modes word is split the same way.
    draftEngine = modes.engines & 0xFF;
    draftMode = modes.modes & 0xFF;
    qualityEngine = (modes.engines >> 8) & 0xFF;
    qualityMode = (modes.modes >> 8) & 0xFF;
    // Engine 0 means that no choice is stored. Engine and mode are replaced together, since a mode
    // number belongs to its engine. The record then holds the default, and a later ApplyToCamera
    // writes it into the camera as an explicit choice.
    if (draftEngine == 0) {
        draftEngine = RenderQualityGetDefaultTypeByMode(1);
        draftMode = 1;
    }
    if (qualityEngine == 0) {
        qualityEngine = RenderQualityGetDefaultTypeByMode(4);
        qualityMode = 4;
    }
    if (viewport) {
        const ExtentsStruct* e = ViewportGetExtents(viewport);
        x1 = ExtentsGetX1(e);
        y1 = ExtentsGetY1(e);
        x2 = ExtentsGetX2(e);
        y2 = ExtentsGetY2(e);
    }
    return TRUE;
}

// The inverse of ReadFromCamera. The record itself is not changed, and visible and attached are
// not written because only camera graphics have them.
BOOL SCameraParams::ApplyToCamera(CameraStruct* camera, ViewportStruct* viewport) const {
    if (!camera) return FALSE;
    VertexStruct position, target, up;
    VertexSet(&position, positionX, positionY, positionZ);
    VertexSet(&target, targetX, targetY, targetZ);
    VertexSet(&up, upX, upY, upZ);
    CameraSetParameters(camera, &position, &target, &up);
    // The angle first: a camera made perspective without an angle takes its own, and one made
    // parallel keeps the angle for later.
    CameraSetAngle(camera, angle * std::numbers::pi / 180.0);
    CameraSetPerspective(camera, perspective);
    CameraSetCentered(camera, centered);
    CameraRenderModes modes;
    modes.wireframeEngine = wireframeEngine;
    modes.wireframeMode = wireframeMode;
    modes.hiddenLineEngine = hiddenLineEngine;
    modes.hiddenLineMode = hiddenLineMode;
    // Packs the pair that ReadFromCamera splits: draft 3 and quality 5 give 3 + 256 * 5 = 1283,
    // which is 0x0503. Nothing is masked here, so each value must lie in 0 to 255; a larger draft
    // value would spill into the quality byte.
    modes.engines = static_cast<WORD>(draftEngine + 256 * qualityEngine);
    modes.modes = static_cast<WORD>(draftMode + 256 * qualityMode);
    CameraSetRenderModes(camera, &modes);
    if (viewport) ExtentsSet(ViewportGetExtents(viewport), x1, y1, 0.0, x2, y2, 0.0);
    return TRUE;
}

// Builds the text that FindRenderMode compares against, so a change of format here also changes
// which names are found again. An engine shortened to "GL" with a mode named "Shaded" gives "GL
// Shaded".
CString GetRenderModeName(LONG engine, LONG mode) {
    if (engine == 0 || !RenderSupportMode(engine, mode)) return CString();
    char engineName[128] = "";
    TableEntryGetName(cameranames::Engines(), engine, engineName, sizeof engineName);
    CString shown(engineName);
    if (strcasecmp(engineName, cameranames::LoadText(IDS_OPENGL)) == 0)
        shown = cameranames::LoadText(IDS_OPENGL_SHORT);
    else if (strcasecmp(engineName, cameranames::LoadText(IDS_LIGHTWORKS)) == 0)
        shown = cameranames::LoadText(IDS_LIGHTWORKS_SHORT);
    char modeName[256] = "";
    GetRenderModeNameFromID(engine, mode, modeName, sizeof modeName);
    // The comparison uses the engine's name after shortening and respects case, so a mode that
    // carries the short name is not shown twice.
    if (shown == modeName) return shown;
    CString text;
    text.Format("%s %s", static_cast<LPCSTR>(shown), modeName);
    return text;
}

// Goes through the engines in table order and the modes 0 to 19 of each, builds each name and
// stops at the first exact match. When two modes share a name, the earlier one is found.
BOOL FindRenderMode(LPCSTR name, LONG* engine, LONG* mode) {
    LONG foundEngine = 0, foundMode = 0;
    // A null or empty name counts as found at once and skips the search, which leaves engine and
    // mode at 0.
    BOOL found = !name || !*name;
    if (!found) {
        HostPosition pos = 0;
        TableStruct* engines = cameranames::Engines();
        for (TableEntry e = TableEntryFirst(engines, &pos); e && !found; e = TableEntryNext(engines, &pos))
            for (LONG m = 0; m < 20 && !found; ++m)
                if (GetRenderModeName(e, m) == name) {
                    foundEngine = e;
                    foundMode = m;
                    found = TRUE;
                }
    }
    // The outputs are written only on success, so a caller's values survive a failed search.
    // Either pointer may be null.
    if (found) {
        if (engine) *engine = foundEngine;
        if (mode) *mode = foundMode;
    }
    return found;
}

// The array is not emptied and equal names are not merged. With three names already there and two
// added the answer is 5; with none added it is 0, not 3.
int CollectRenderModeNames(CStringArray& names, LONG quality) {
    int last = 0;
    HostPosition pos = 0;
    TableStruct* engines = cameranames::Engines();
    for (TableEntry e = TableEntryFirst(engines, &pos); e; e = TableEntryNext(engines, &pos))
        for (LONG m = 0; m < 20; ++m) {
            // The quality filter comes after the support test and is skipped for quality 0.
            if (!RenderSupportMode(e, m) || (quality && !RenderQualityIsModeEnable(m, quality))) continue;
            const CString name = GetRenderModeName(e, m);
            if (!name.IsEmpty()) last = static_cast<int>(names.Add(name)) + 1;
        }
    return last;
}

// ---- camera graphics ----------------------------------------------------------------------------

namespace cameragraphic {

// Copies bytes instead of casting the pointer, so the offset needs no alignment. T fixes how many
// bytes are written, so callers name it explicitly: Put<WORD> writes two bytes even when given an
// int.
template <class T>
void Put(BYTE* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// T must have the width the field was stored with. Reading a WORD field as INT32 would take in the
// two bytes after it.
template <class T>
T Take(const BYTE* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The kCameraProp constants are offsets from this base, which depends on the graphic's regen
// method, so each property id is the base plus the constant.
LONG Base(GraphicStruct* graphic) {
    return RegenMethodGetBaseID(AppGetCurrentApp(), GraphicRecRegenID(graphic), 0);
}

// A property of the graphic as a 32-bit integer or a double; `fallback` when it has none.
LONG GetLong(GraphicStruct* graphic, LONG id, LONG fallback) {
    VARIANT value, number;
    VariantInit(&value);
    VariantInit(&number);
    if (GraphicGetPropertyEx(graphic, id, 1, VT_VARIANT, &value) &&
        SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4)))
        fallback = number.lVal;
    // The fetched value may own a string or an object and must be cleared; the converted number is
    // a plain integer that owns nothing.
    VariantClear(&value);
    return fallback;
}

// Works as GetLong does, but a missing property or a failed conversion gives 0.0.
double GetDouble(GraphicStruct* graphic, LONG id) {
    VARIANT value, number;
    VariantInit(&value);
    VariantInit(&number);
    double result = 0.0;
    if (GraphicGetPropertyEx(graphic, id, 1, VT_VARIANT, &value) &&
        SUCCEEDED(VariantChangeType(&number, &value, 0, VT_R8)))
        result = number.dblVal;
    VariantClear(&value);
    return result;
}

// The viewport that looks through the camera graphic, or a temporary one of its drawing with a camera
// of its own; the temporary one goes with the scope.
class CWorkingViewport {
public:
    explicit CWorkingViewport(GraphicStruct* graphic) {
        // A graphic still waiting for its regeneration is regenerated first, so that the viewport
        // asked for next belongs to its current state.
        if (GraphicRecFlags(graphic) & kCameraGraphicRegenPending) GraphicRegen(graphic, 0);
        m_viewport = CameraGraphicGetViewport(graphic);
        // A viewport found here is only borrowed: m_temporary stays false and the destructor
        // leaves it alone.
        if (m_viewport) return;
        DrawingStruct* drawing = GraphicGetDrawing(graphic);
        m_viewport = ViewportNewEx(nullptr, 0);
        // Without a viewport, Camera() answers null, and both users of this class then skip their
        // camera step and go on with the properties.
        if (!m_viewport) return;
        m_temporary = true;
        ViewportSetDrawing(m_viewport, drawing);
        ViewportSetSpaceMode(m_viewport, DrawingGetSpaceMode(drawing));
        ViewportSetCamera(m_viewport, CameraNewEx(nullptr, 0));
    }
    ~CWorkingViewport() {
        if (!m_temporary) return;
        // Undoes the camera ID that the users set to the graphic's ID, before the camera and the
        // viewport go.
        ViewportSetCameraID(m_viewport, 0);
        ViewportSetCamera(m_viewport, nullptr); // disposes of the camera it took over
        ViewportDispose(&m_viewport);
    }
    // A copy would dispose of the same temporary viewport a second time.
    CWorkingViewport(const CWorkingViewport&) = delete;
    CWorkingViewport& operator=(const CWorkingViewport&) = delete;

    ViewportStruct* Viewport() const { return m_viewport; }
    CameraStruct* Camera() const { return m_viewport ? ViewportGetCamera(m_viewport) : nullptr; }
    bool Temporary() const { return m_temporary; }

private:
    ViewportStruct* m_viewport = nullptr;
    bool m_temporary = false;
};

} // namespace cameragraphic

// Serves as the starting buffer for the record request in both directions, so fields that the
// request does not fill keep these values. Numbers are byte offsets, and the type given to Put is
// the width of the field.
void MakeCameraRenderRecord(BYTE (&r)[2340]) {
    using cameragraphic::Put;
    static_assert(sizeof r == kCameraRenderRecordSize);
    std::memset(r, 0, sizeof r);
    Put<INT32>(r, 0, 0);
    Put<INT32>(r, 4, 0);
    Put<INT32>(r, 8, 1);
    Put<WORD>(r, 12, 0);
    Put<WORD>(r, 270, 266);
    Put<WORD>(r, 272, 0);
    Put<double>(r, 280, std::numbers::pi / 12.0);
    Put<WORD>(r, 288, 0);
    Put<WORD>(r, 290, 0);
    Put<WORD>(r, 292, 4);
    Put<WORD>(r, 294, 12);
    Put<WORD>(r, kCameraRecordHiddenLineEngine, 0);
    Put<WORD>(r, 298, 0);
    Put<WORD>(r, 300, 18);
    Put<WORD>(r, 2304, 6);
    Put<WORD>(r, 2306, 2);
    Put<WORD>(r, 2308, 5);
    Put<double>(r, 2312, 0.002);
    Put<double>(r, 2320, 0.97);
    Put<INT32>(r, kCameraRecordWireframeEngine, 0);
    Put<INT32>(r, kCameraRecordWireframeMode, 17);
    Put<INT32>(r, kCameraRecordHiddenLineMode, 8);
}

// Takes position, target, up vector and extents from a viewport, then the rest from the graphic's
// own properties and render record. The second part overwrites the flags, angle and render choices
// that ReadFromCamera has just set, so the order matters.
BOOL SCameraParams::ReadFromCameraGraphic(GraphicStruct* graphic) {
    using namespace cameragraphic;
    if (!graphic) return FALSE;
    {
        CWorkingViewport working(graphic);
        if (CameraStruct* camera = working.Camera()) {
            // A temporary viewport starts with a new camera that knows nothing of the graphic, so
            // it is tied to the graphic's ID and updated from it before it is read. A borrowed one
            // is read as it stands.
            if (working.Temporary()) {
                ViewportSetCameraID(working.Viewport(), GraphicGetID(graphic));
                CNotifySinkLock lock(GraphicGetDrawing(graphic));
                CameraGraphicUpdateViewport(graphic, working.Viewport());
            }
            ReadFromCamera(camera, working.Viewport());
        }
    }
    const LONG b = Base(graphic);
    const LONG flags = GetLong(graphic, b + kCameraPropFlags, 0);
    centered = (flags & CAMERA_GRAPHIC_CENTRED) ? 1 : 0;
    perspective = (flags & CAMERA_GRAPHIC_PERSPECTIVE) ? 1 : 0;
    angle = GetDouble(graphic, b + kCameraPropAngle) * 180.0 / std::numbers::pi;
    const LONG engines = GetLong(graphic, b + kCameraPropEngines, 0), modes = GetLong(graphic, b + kCameraPropModes, 0);
    draftEngine = engines & 0xFF;
    qualityEngine = (engines >> 8) & 0xFF;
    draftMode = modes & 0xFF;
    qualityMode = (modes >> 8) & 0xFF;
    BYTE record[kCameraRenderRecordSize];
    MakeCameraRenderRecord(record);
    RegenMethodRequest(AppGetCurrentApp(), graphic, kRegenRequestCameraRecordGet, record);
    // The hidden-line engine is a WORD while the other three fields are INT32, as
    // MakeCameraRenderRecord lays them out.
    wireframeEngine = Take<INT32>(record, kCameraRecordWireframeEngine);
    wireframeMode = Take<INT32>(record, kCameraRecordWireframeMode);
    hiddenLineEngine = Take<WORD>(record, kCameraRecordHiddenLineEngine);
    hiddenLineMode = Take<INT32>(record, kCameraRecordHiddenLineMode);
    if (draftEngine == 0) {
        draftEngine = RenderQualityGetDefaultTypeByMode(1);
        draftMode = 1;
    }
    if (qualityEngine == 0) {
        qualityEngine = RenderQualityGetDefaultTypeByMode(4);
        qualityMode = 4;
    }
    visible = GetLong(graphic, b + kCameraPropVisible, 0) ? 1 : 0;
    attached = GetLong(graphic, b + kCameraPropAttached, 0) ? 1 : 0;
    return TRUE;
}

// Sends the view through a viewport first, then writes the properties and the render record, and
// regenerates last so that the graphic is rebuilt from all of them.
BOOL SCameraParams::ApplyToCameraGraphic(GraphicStruct* graphic) const {
    using namespace cameragraphic;
    if (!graphic) return FALSE;
    {
        CWorkingViewport working(graphic);
        if (CameraStruct* camera = working.Camera()) {
            // The null viewport keeps the record's extents out of the working viewport.
            ApplyToCamera(camera, nullptr);
            if (working.Temporary()) ViewportSetCameraID(working.Viewport(), GraphicGetID(graphic));
            CNotifySinkLock lock(GraphicGetDrawing(graphic));
            ViewportUpdateCameraGraphic(working.Viewport());
        }
    }
    const LONG b = Base(graphic);
    // Reads the current flags and changes only the perspective and centred bits, so the other bits
    // survive.
    WORD flags = WORD(GetLong(graphic, b + kCameraPropFlags, 0));
    flags = WORD(perspective ? flags | CAMERA_GRAPHIC_PERSPECTIVE : flags & ~CAMERA_GRAPHIC_PERSPECTIVE);
    flags = WORD(centered ? flags | CAMERA_GRAPHIC_CENTRED : flags & ~CAMERA_GRAPHIC_CENTRED);
    GraphicSetProperty(graphic, b + kCameraPropFlags, VT_UI2, &flags);
    const double radians = angle * std::numbers::pi / 180.0;
    GraphicSetProperty(graphic, b + kCameraPropAngle, VT_R8, &radians);
    // Each half is masked to a byte, so a value out of range cannot spill into its neighbour.
    const WORD engines = WORD((draftEngine & 0xFF) + 256 * (qualityEngine & 0xFF));
    const WORD modes = WORD((draftMode & 0xFF) + 256 * (qualityMode & 0xFF));
    GraphicSetProperty(graphic, b + kCameraPropEngines, VT_UI2, &engines);
    GraphicSetProperty(graphic, b + kCameraPropModes, VT_UI2, &modes);
    const INT32 shown = visible, on = attached;
    GraphicSetProperty(graphic, b + kCameraPropVisible, VT_BOOL, &shown);
    GraphicSetProperty(graphic, b + kCameraPropAttached, VT_BOOL, &on);
    BYTE record[kCameraRenderRecordSize];
    MakeCameraRenderRecord(record);
    // Fetches the current record before changing four fields, so that the set request below hands
    // the others back with the values just read.
    RegenMethodRequest(AppGetCurrentApp(), graphic, kRegenRequestCameraRecordGet, record);
    Put<INT32>(record, kCameraRecordWireframeEngine, wireframeEngine);
    Put<INT32>(record, kCameraRecordWireframeMode, wireframeMode);
    Put<WORD>(record, kCameraRecordHiddenLineEngine, WORD(hiddenLineEngine));
    Put<INT32>(record, kCameraRecordHiddenLineMode, hiddenLineMode);
    RegenMethodRequest(AppGetCurrentApp(), graphic, kRegenRequestCameraRecordSet, record);
    GraphicSetDirty(graphic, 1);
    GraphicSetExtentsDirty(graphic, 1);
    GraphicRegen(graphic, 0);
    return TRUE;
}
