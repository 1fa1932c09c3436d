// Regen modules drawing their graphics: the redraw handing a module's graphic to its Draw with a
// CDrawingRedraw, private viewport copies for one draw, and basis frames.
#include "redrawer.h"
#include "regenmodules.h"

#include <coredb/moduledraw.h>

#include <new>

namespace hostdb {

// Hands a graphic to the Draw operation of its regen module, and returns false when it has none.
// The module gets a record pointing at a CDrawingRedraw, through which GraphicDrawEx2 sends
// graphics back into the redrawer's Walk with the same attributes, one level deeper. Redraw object
// and record live on the stack, so a module may not keep them after Draw returns. Viewport copies
// for a draw come from ViewportNewDrawCopy and go back through ViewportDisposeDrawCopy.
bool Redrawer::DrawByModule(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs, int depth) {
    const HostRegenModuleOps* ops = ModuleOpsOf(g);
    if (!ops || !ops->draw) return false;
    CDrawingRedraw redraw(this, &attrs, depth);
    RegenDrawRecord record;
    record.redraw = &redraw;
    ops->draw(g, m_viewport, &frame, m_drawMode, &record);
    return true;
}

} // namespace hostdb

int CDrawingRedraw::GraphicDrawEx2(GraphicStruct* graphic, const MatrixStruct* matrix, ViewportStruct*, int) {
    if (!graphic || !m_redrawer) return 0;
    // Without a matrix the graphic is walked with a default MatrixStruct as its frame.
    const MatrixStruct frame = matrix ? *matrix : MatrixStruct{};
    m_redrawer->Walk(graphic, frame, *static_cast<const hostdb::Redrawer::Attrs*>(m_attrs), m_depth + 1);
    return 1;
}

extern "C" {

MatrixStruct* MatrixBasisTo(const VertexStruct* origin, const VertexStruct* xPoint, const VertexStruct* abovePoint) {
    return MatrixPlaneFrom(origin, xPoint, abovePoint);
}

ViewportStruct* ViewportNewDrawCopy(ViewportStruct* viewport) {
    if (!viewport) return nullptr;
    void* block = DBAPINewEx(sizeof(ViewportStruct));
    if (!block) return nullptr;
    // The object is built in a block from DBAPINewEx, so plain delete may not free it.
    auto* copy = new (block) ViewportStruct;
    hostdb::CopyViewportSettings(copy, viewport);
    copy->flags = viewport->flags;
    copy->rect = viewport->rect;
    copy->logPixelsX = viewport->logPixelsX;
    copy->extentsMode = viewport->extentsMode;
    copy->drawing = viewport->drawing;
    copy->window = viewport->window;
    copy->dc = ViewportGetDC(viewport);
    copy->mapMode = viewport->mapMode;
    copy->multiView = viewport->multiView;
    copy->displayFlags = viewport->displayFlags;
    copy->paperSpaceId = viewport->paperSpaceId;
    copy->layerSetId = viewport->layerSetId;
    // The three fields of one graphic's draw.
    if (copy->spaceMode & VIEWPORT_SPACE_PAPER) {
        copy->spaceMode = VIEWPORT_SPACE_MODEL;
        copy->paperSpaceId = 0;
    }
    copy->redrawIndex = nullptr;
    return copy;
}

void ViewportDisposeDrawCopy(ViewportStruct** copy) {
    if (!copy || !*copy) return;
    ViewportStruct* viewport = *copy;
    *copy = nullptr;
    // The destructor runs by hand because DBAPIDisposeEx is only given the raw block.
    viewport->~ViewportStruct();
    DBAPIDisposeEx(viewport);
}

} // extern "C"
