// Render scenes: a viewport's space with its facets painted flat-shaded, far to near.
#include "redrawer.h"

namespace {

// Paints the scene's drawing into its target viewport: facets first, then every other graphic.
void PaintScene(RenderSceneStruct* scene) {
    scene->owed = false;
    ViewportStruct* vp = scene->target;
    DrawingStruct* d = scene->drawing;
    HDC dc = ViewportGetDC(vp);
    hostdb::ViewMapping mapping;
    if (!d || !dc || !hostdb::MappingOf(vp, mapping)) return;
    hostdb::Redrawer redrawer(dc, d, vp, mapping);
    redrawer.DrawSpace(vp->rect, hostdb::Redrawer::Pass::Facets);
    redrawer.DrawSpace(vp->rect, hostdb::Redrawer::Pass::NoFacets);
}

} // namespace

extern "C" {

RenderSceneStruct* RenderSceneNew(void*, int) {
    return new RenderSceneStruct;
}

void RenderSceneDispose(RenderSceneStruct** scene) {
    if (!scene) return;
    if (*scene && !(*scene)->owned) delete *scene;
    *scene = nullptr;
}

int RenderSceneBeginRender(RenderSceneStruct* scene, ViewportStruct* viewport, DrawingStruct* drawing) {
    if (!scene || !viewport) return 0;
    if (!drawing) drawing = viewport->drawing;
    if (!drawing || !ViewportGetDC(viewport)) return 0;
    scene->target = viewport;
    scene->drawing = drawing;
    scene->rendering = true;
    scene->owed = false;
    return 1;
}

int RenderSceneDoRender(RenderSceneStruct* scene) {
    if (!scene || !scene->rendering) return 0;
    if (scene->allowBackground)
        scene->owed = true; // made by the end of the render
    else
        PaintScene(scene);
    return 1;
}

int RenderSceneEndRender(RenderSceneStruct* scene) {
    if (!scene || !scene->rendering) return 0;
    if (scene->owed) PaintScene(scene);
    scene->rendering = false;
    scene->target = nullptr;
    scene->drawing = nullptr;
    return 1;
}

int RenderGetAllowBkRender(RenderSceneStruct* scene) {
    return scene && scene->allowBackground ? 1 : 0;
}

void RenderSetAllowBkRender(RenderSceneStruct* scene, int allow) {
    if (scene) scene->allowBackground = allow != 0;
}

int RenderGetBusy(RenderSceneStruct* scene) {
    return scene && (scene->rendering || scene->heldBusy) ? 1 : 0;
}

} // extern "C"

void HostRenderSceneSetBusy(RenderSceneStruct* scene, bool busy) {
    if (scene) scene->heldBusy = busy;
}
