// Render scenes: a viewport's space with its facets painted flat-shaded, the nearest at each pixel.
#include "redrawer.h"
#include "coredb/layouts.h"

namespace {

// Whether the viewport's camera asks for hidden-line rendering (render-mode bit 0x0200).
bool HiddenLine(ViewportStruct* vp) {
    return vp && vp->camera && (CameraGetModeFlags(vp->camera.get(), CAMERA_MODES_RENDER) & 0x0200) != 0;
}

// Paints the scene into its target viewport: facets first, then every other graphic. A scene of one
// graphic paints that graphic alone; hidden line fills facets in the ground's colour and draws their
// visible edges.
void PaintScene(RenderSceneStruct* scene) {
    scene->owed = false;
    ViewportStruct* vp = scene->target;
    DrawingStruct* d = scene->drawing;
    HDC dc = ViewportGetDC(vp);
    hostdb::ViewMapping mapping;
    if (!dc || (!d && !scene->graphic)) return;
    const RECT clip = (scene->clip.right > scene->clip.left && scene->clip.bottom > scene->clip.top) ? scene->clip
                                                                                                     : vp->rect;
    if (scene->hasBackground) {
        HBRUSH ground = CreateSolidBrush(scene->background);
        FillRect(dc, &clip, ground);
        DeleteObject(ground);
    }
    if (!hostdb::MappingOf(vp, mapping)) return;
    hostdb::Redrawer redrawer(dc, d, vp, mapping);
    if (scene->hasBackground) redrawer.SetGround(scene->background);
    redrawer.SetHiddenLine(HiddenLine(vp));
    if (scene->graphic) {
        redrawer.DrawGraphic(scene->graphic, clip, nullptr, hostdb::Redrawer::Pass::Facets);
        redrawer.DrawGraphic(scene->graphic, clip, nullptr, hostdb::Redrawer::Pass::NoFacets);
        return;
    }
    redrawer.DrawSpace(clip, hostdb::Redrawer::Pass::Facets);
    redrawer.DrawSpace(clip, hostdb::Redrawer::Pass::NoFacets);
}

} // namespace

extern "C" {

RenderSceneStruct* RenderSceneNew(ViewportStruct* viewport, DrawingStruct* drawing, LONG type, int, GraphicStruct* graphic,
                                  int count, int) {
    auto* scene = new RenderSceneStruct;
    scene->type = type;
    scene->sceneDrawing = drawing ? drawing : (viewport ? viewport->drawing : nullptr);
    if (graphic && count >= 1) scene->graphic = graphic;
    return scene;
}

void RenderSceneDispose(RenderSceneStruct** scene) {
    if (!scene) return;
    if (*scene && !(*scene)->owned) delete *scene;
    *scene = nullptr;
}

void RenderSceneSetBackground(RenderSceneStruct* scene, COLORREF colour, int) {
    if (!scene) return;
    scene->hasBackground = true;
    scene->background = colour;
}

COLORREF DrawingGetCurrentBackground(DrawingStruct* drawing) {
    return drawing ? DrawingGetModelBackground(drawing) : RGB(255, 255, 255);
}

int RenderSceneBeginRender(RenderSceneStruct* scene, ViewportStruct* viewport, DrawingStruct* drawing) {
    if (!scene || !viewport) return 0;
    if (!drawing) drawing = scene->sceneDrawing ? scene->sceneDrawing : viewport->drawing;
    if ((!drawing && !scene->graphic) || !ViewportGetDC(viewport)) return 0;
    scene->target = viewport;
    scene->drawing = drawing;
    scene->rendering = true;
    scene->owed = false;
    scene->clip = RECT{0, 0, 0, 0};
    return 1;
}

int RenderSceneDoRender(RenderSceneStruct* scene, ViewportStruct* viewport, int, int, const RECT* rect) {
    if (!scene) return 0;
    if (!scene->rendering) {
        // The long form outside a render: the scene renders into the viewport at once.
        if (!viewport || !RenderSceneBeginRender(scene, viewport, nullptr)) return 0;
        if (rect) scene->clip = *rect;
        PaintScene(scene);
        RenderSceneEndRender(scene, 0);
        return 1;
    }
    if (viewport && viewport != scene->target) return 0;
    if (rect) scene->clip = *rect;
    if (scene->allowBackground)
        scene->owed = true; // made by the end of the render
    else
        PaintScene(scene);
    return 1;
}

int RenderSceneEndRender(RenderSceneStruct* scene, int) {
    if (!scene || !scene->rendering) return 0;
    if (scene->owed) PaintScene(scene);
    scene->rendering = false;
    scene->target = nullptr;
    scene->drawing = nullptr;
    return 1;
}

int IsPaletteSupported(HDC) {
    return 0; // a true-colour display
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
