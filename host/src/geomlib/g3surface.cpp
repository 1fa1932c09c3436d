// The surface object of a surface graphic: the graphic itself seen as its surface.
#include "coredb/records.h"

#include <geomlib/surface.h>

G3Surface* G3Surface::Of(GraphicStruct* graphic) {
    return graphic && graphic->kind == GRAPHIC_KIND_SURFACE ? reinterpret_cast<G3Surface*>(graphic) : nullptr;
}

GraphicStruct* G3Surface::Graphic() {
    return reinterpret_cast<GraphicStruct*>(this);
}

int G3Surface::Update(int level) {
    return G3SurfaceEngine::Update(Graphic(), level);
}

DWORD G3Surface::GetFlags() {
    const GraphicStruct* g = Graphic();
    return g->surface ? g->surface->objectFlags : 0;
}

void G3Surface::SetFlags(DWORD flags) {
    hostdb::SurfaceOf(Graphic()).objectFlags = flags;
}
