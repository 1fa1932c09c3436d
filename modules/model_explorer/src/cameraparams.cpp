// The camera record of named views and cameras, and render-mode names.
#include "cameraparams.h"

#include "resource.h"

#include <coredb/drawingdb.h>

#include <windows.h>

#include <numbers>
#include <strings.h>

namespace cameranames {

CString LoadText(UINT id) {
    char text[256] = "";
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return CString(text);
}

TableStruct* Engines() {
    return AppGetTableEx(AppGetCurrentApp(), APP_TABLE_RENDERENGINES);
}

} // namespace cameranames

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
    angle = CameraGetAngle(camera) * 180.0 / std::numbers::pi;
    centered = CameraIsCentered(camera);
    CameraRenderModes modes;
    CameraGetRenderModes(camera, &modes);
    wireframeEngine = modes.wireframeEngine;
    wireframeMode = modes.wireframeMode;
    hiddenLineEngine = modes.hiddenLineEngine;
    hiddenLineMode = modes.hiddenLineMode;
    draftEngine = modes.engines & 0xFF;
    draftMode = modes.modes & 0xFF;
    qualityEngine = (modes.engines >> 8) & 0xFF;
    qualityMode = (modes.modes >> 8) & 0xFF;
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
    modes.engines = static_cast<WORD>(draftEngine + 256 * qualityEngine);
    modes.modes = static_cast<WORD>(draftMode + 256 * qualityMode);
    CameraSetRenderModes(camera, &modes);
    if (viewport) ExtentsSet(ViewportGetExtents(viewport), x1, y1, 0.0, x2, y2, 0.0);
    return TRUE;
}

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
    if (shown == modeName) return shown;
    CString text;
    text.Format("%s %s", static_cast<LPCSTR>(shown), modeName);
    return text;
}

BOOL FindRenderMode(LPCSTR name, LONG* engine, LONG* mode) {
    LONG foundEngine = 0, foundMode = 0;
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
    if (found) {
        if (engine) *engine = foundEngine;
        if (mode) *mode = foundMode;
    }
    return found;
}

int CollectRenderModeNames(CStringArray& names, LONG quality) {
    int last = 0;
    HostPosition pos = 0;
    TableStruct* engines = cameranames::Engines();
    for (TableEntry e = TableEntryFirst(engines, &pos); e; e = TableEntryNext(engines, &pos))
        for (LONG m = 0; m < 20; ++m) {
            if (!RenderSupportMode(e, m) || (quality && !RenderQualityIsModeEnable(m, quality))) continue;
            const CString name = GetRenderModeName(e, m);
            if (!name.IsEmpty()) last = static_cast<int>(names.Add(name)) + 1;
        }
    return last;
}
