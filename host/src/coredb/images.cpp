// Image graphics: a copy of a packed DIB placed between two corner vertices.
#include "records.h"

#include <windows.h>

#include <cstring>

extern "C" {

// The corners point into the graphic's own vertex vector, so a later OleGraphicSetBitmap, which
// clears and refills it, invalidates them. Both outputs are nulled before any check can fail.
int OleGraphicGetVertices(GraphicStruct* g, VertexStruct** corner1, VertexStruct** corner2) {
    if (corner1) *corner1 = nullptr;
    if (corner2) *corner2 = nullptr;
    if (!g || g->kind != GRAPHIC_KIND_IMAGE || g->vertices.size() < 2) return 0;
    if (corner1) *corner1 = &g->vertices[0];
    if (corner2) *corner2 = &g->vertices[1];
    return 1;
}

// Creates the image data if needed, so this may be called before a bitmap is set.
int OleGraphicSetCallback(GraphicStruct* g, AppStruct* app) {
    if (!g || g->kind != GRAPHIC_KIND_IMAGE) return 0;
    if (!g->image) g->image = std::make_unique<ImageData>();
    g->image->app = app;
    return 1;
}

int OleGraphicSetBitmap(GraphicStruct* g, HGLOBAL dib, double x1, double y1, double x2, double y2) {
    if (!g || g->kind != GRAPHIC_KIND_IMAGE || !dib) return 0;
    const SIZE_T available = GlobalSize(dib);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
    if (!bytes) return 0;
    // The memory block can be larger than the DIB in it, so only the size worked out from the DIB
    // is copied.
    const size_t size = hostdb::PackedDibSize(bytes, available);
    if (size) {
        if (!g->image) g->image = std::make_unique<ImageData>();
        g->image->dib.assign(bytes, bytes + size);
    }
    GlobalUnlock(dib);
    // A size of 0 leaves the earlier bitmap and corners as they were.
    if (!size) return 0;
    g->vertices.clear();
    VertexStruct a, b;
    a.x = x1;
    a.y = y1;
    b.x = x2;
    b.y = y2;
    g->vertices.push_back(a);
    g->vertices.push_back(b);
    return 1;
}

// Returns the graphic's own bytes, not a copy; setting another bitmap may move them.
const BYTE* OleGraphicGetBitmap(GraphicStruct* g, DWORD* size) {
    const bool has = g && g->image && !g->image->dib.empty();
    if (size) *size = has ? static_cast<DWORD>(g->image->dib.size()) : 0;
    return has ? g->image->dib.data() : nullptr;
}

} // extern "C"
