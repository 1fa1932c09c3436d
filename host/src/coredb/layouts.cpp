// Page layouts: the page data of viewport graphics, camera display modes, unit values and scale
// texts, unbounded graphics. (Print spaces by name and the active one live with the print spaces.)
#include "records.h"
#include "coredb/layouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

ViewportPaperData* Paper(GraphicStruct* g) {
    return g && hostdb::Rare(g).viewportGraphic ? &g->rare->viewportGraphic->paper : nullptr;
}

} // namespace

extern "C" {

int ViewportGraphicAddVisibleLayer(GraphicStruct* g, const char* layerName) {
    ViewportPaperData* p = Paper(g);
    if (!p || !layerName) return 0;
    if (std::find(p->visibleLayers.begin(), p->visibleLayers.end(), layerName) == p->visibleLayers.end())
        p->visibleLayers.emplace_back(layerName);
    return 1;
}

int ViewportGraphicSetScaleString(DrawingStruct*, GraphicStruct* g, const char* text) {
    ViewportPaperData* p = Paper(g);
    if (!p) return 0;
    p->scaleText = text ? text : "";
    return 1;
}

int ViewportGraphicGetScaleString(GraphicStruct* g, char* buf, int size) {
    ViewportPaperData* p = Paper(g);
    return hostdb::CopyText(p ? p->scaleText : std::string(), buf, size);
}

int ViewportGraphicSetScaleFixed(GraphicStruct* g, int fixed) {
    ViewportPaperData* p = Paper(g);
    if (!p) return 0;
    p->scaleFixed = fixed != 0;
    return 1;
}

int ViewportGraphicGetScaleFixed(GraphicStruct* g) {
    ViewportPaperData* p = Paper(g);
    return p && p->scaleFixed ? 1 : 0;
}

int ViewportGraphicSetCorner(GraphicStruct* g, float x, float y) {
    ViewportPaperData* p = Paper(g);
    if (!p) return 0;
    p->corner[0] = x;
    p->corner[1] = y;
    return 1;
}

int ViewportGraphicGetCorner(GraphicStruct* g, float* x, float* y) {
    ViewportPaperData* p = Paper(g);
    if (!p) return 0;
    if (x) *x = p->corner[0];
    if (y) *y = p->corner[1];
    return 1;
}

DWORD CameraGetModeFlags(const CameraStruct* camera, int word) {
    return camera && word >= 0 && word < 2 ? camera->modes[word] : 0;
}

void CameraSetModeFlags(CameraStruct* camera, int word, DWORD flags) {
    if (camera && word >= 0 && word < 2) camera->modes[word] = flags;
}

int UnitsGetLUnitValue(TableStruct* variables, int id, double* value) {
    if (!variables || !value) return 0;
    char name[64] = "";
    if (!TableGetStringVar(variables, id, name, sizeof name)) return 0;
    AppStruct* app = variables->app ? variables->app : hostdb::CurrentAppOrNull();
    double size = 0.0;
    if (!AppGetLUnitValue(app, name, 0, &size, nullptr)) return 0;
    *value = size;
    return 1;
}

double UnitsGetLinearUnitInMm(TableStruct* variables) {
    double size = 0.0;
    if (!UnitsGetLUnitValue(variables, DRAWING_VAR_UNIT_NAME, &size) || !(size > 0.0) || !std::isfinite(size))
        return 25.4;
    return size;
}

int UnitsMakeScaleString(TableStruct*, float scale, char* buf, int size) {
    char text[64];
    std::snprintf(text, sizeof text, "1 = %.6f", static_cast<double>(scale));
    return hostdb::CopyText(text, buf, size);
}

void GraphicSetUnlimited(GraphicStruct* g, int unlimited) {
    if (!g) return;
    if (unlimited) g->flags |= GRAPHIC_FLAG_NOT_EXPORTED;
    else g->flags &= ~static_cast<DWORD>(GRAPHIC_FLAG_NOT_EXPORTED);
}

} // extern "C"
