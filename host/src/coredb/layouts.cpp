// Page layouts: print spaces by name, the active paper space, the page data of viewport graphics,
// camera display modes, unit values and scale texts, unbounded graphics.
#include "records.h"
#include "coredb/layouts.h"

#include <algorithm>
#include <cstdio>

namespace {

PrintSpaceRec* FindSpace(DrawingStruct* d, LONG id) {
    if (!d) return nullptr;
    for (PrintSpaceRec& space : d->printSpaces)
        if (space.id == id) return &space;
    return nullptr;
}

ViewportPaperData* Paper(GraphicStruct* g) {
    return g && g->viewportGraphic ? &g->viewportGraphic->paper : nullptr;
}

} // namespace

extern "C" {

LONG DrawingNewPrintSpace(DrawingStruct* d, const char* name, int, int, int) {
    if (!d) return 0;
    int order = 0;
    for (const PrintSpaceRec& space : d->printSpaces)
        order = std::max(order, space.order);
    return HostDrawingNewPrintSpace(d, name ? name : "", order);
}

int DrawingSetPrintSpaceName(DrawingStruct* d, LONG printSpace, const char* name) {
    PrintSpaceRec* space = FindSpace(d, printSpace);
    if (!space) return 0;
    space->name = name ? name : "";
    return 1;
}

int DrawingGetPrintSpaceName(DrawingStruct* d, LONG printSpace, char* buf, int size) {
    PrintSpaceRec* space = FindSpace(d, printSpace);
    hostdb::CopyText(space ? space->name : std::string(), buf, size);
    return space ? 1 : 0;
}

LONG DrawingGetActivePaperSpace(DrawingStruct* d) {
    return d ? d->activePaperSpace : 0;
}

void DrawingSetActivePaperSpace(DrawingStruct* d, LONG printSpace) {
    if (FindSpace(d, printSpace)) d->activePaperSpace = printSpace;
}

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
