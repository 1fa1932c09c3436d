// A viewport's place on a device: rectangle, extents as set by the caller, device context, window,
// display settings and render scene; packed DIBs of bitmaps.
#include "records.h"
#include "appapi/dbnotifications.h"

#include <gxwin.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {

// Holds what ties a viewport to its output. Most calls store or read one field and tolerate a null
// viewport. Extents are stored as given together with their mode; normalizing then widens them to
// the shape of the rectangle, so the rectangle has to be set first. Drawing is bracketed:
// attaching saves a device context's state, detaching restores it and gives back a context
// borrowed from the window. Packing a bitmap into a DIB stands apart and uses no viewport.
void ViewportSetRect(ViewportStruct* vp, const RECT* rect) {
    if (vp && rect)
        hostdb::RecordViewportCall("ViewportSetRect", vp,
                                   {double(rect->left), double(rect->top), double(rect->right), double(rect->bottom)});
    if (vp && rect) vp->rect = *rect;
}

int ViewportGetRect(ViewportStruct* vp, RECT* rect) {
    if (!vp || !rect) return 0;
    *rect = vp->rect;
    return 1;
}

void ViewportSetLOGPIXELSX(ViewportStruct* vp, int pixelsPerInch) {
    if (vp) vp->logPixelsX = pixelsPerInch;
}

int ViewportGetLOGPIXELSX(ViewportStruct* vp) {
    return vp ? vp->logPixelsX : 0;
}

// The call is recorded before any check, so refused calls appear in the log too. An unknown mode
// or a NaN or infinite coordinate returns 0 and leaves extents and mode untouched; the change is
// announced once both are stored.
int ViewportSetExtentsEx(ViewportStruct* vp, double x1, double y1, double z1, double x2, double y2, double z2,
                         int mode) {
    hostdb::RecordViewportCall("ViewportSetExtentsEx", vp, {x1, y1, z1, x2, y2, z2});
    if (!vp || (mode != VIEWPORT_EXTENTS_PAPER && mode != VIEWPORT_EXTENTS_MODEL && mode != VIEWPORT_EXTENTS_ZOOM))
        return 0;
    for (double v : {x1, y1, z1, x2, y2, z2})
        if (!std::isfinite(v)) return 0;
    ExtentsSet(&vp->extents, x1, y1, z1, x2, y2, z2);
    vp->extentsMode = mode;
    hostdb::AnnounceViewportChange(vp);
    return 1;
}

int ViewportGetExtentsMode(ViewportStruct* vp) {
    return vp ? vp->extentsMode : 0;
}

// Grows one side of the extents about their centre until both axes have the same units per pixel,
// so nothing already inside is cut off. With a 200 by 100 rectangle and 10 by 10 extents the
// ratios are 0.05 and 0.1, so the width becomes 200 * 10 / 100 = 20 and the height stays 10.
int ViewportNormalizeEx(ViewportStruct* vp, int) {
    if (!vp || !ExtentsValid(&vp->extents)) return 0;
    const double width = double(vp->rect.right) - vp->rect.left,
                 height = double(vp->rect.bottom) - vp->rect.top;
    // The ratios below divide by these sides, so a rectangle that is empty or inverted is refused.
    if (!(width >= 1.0) || !(height >= 1.0)) return 0;
    ExtentsStruct& e = vp->extents;
    double w = e.x2 - e.x1, h = e.y2 - e.y1;
    // Halving before adding keeps the sum of two huge coordinates from overflowing.
    const double cx = e.x1 / 2 + e.x2 / 2, cy = e.y1 / 2 + e.y2 / 2;
    // Extents of a single point or a line have no size to scale, so a flat side counts as one
    // unit.
    if (!(w > 1e-9)) w = 1.0;
    if (!(h > 1e-9)) h = 1.0;
    if (h / height < w / width)
        h = height * w / width;
    else
        w = width * h / height;
    e.x1 = cx - w / 2;
    e.x2 = cx + w / 2;
    e.y1 = cy - h / 2;
    e.y2 = cy + h / 2;
    return 1;
}

void ViewportSetDrawing(ViewportStruct* vp, DrawingStruct* drawing) {
    if (vp) vp->drawing = drawing;
}

DrawingStruct* ViewportGetDrawing(ViewportStruct* vp) {
    return vp ? vp->drawing : nullptr;
}

void ViewportSetGDIStuff(ViewportStruct* vp, HWND window, HDC dc, int mapMode, int) {
    if (!vp) return;
    vp->window = window;
    vp->dc = dc;
    vp->mapMode = mapMode ? mapMode : MM_TEXT;
}

// Picks the given context, else the stored one, else the window's own. Success must be paired with
// ViewportDetachDC, which undoes the SaveDC made here.
int ViewportAttachDC(ViewportStruct* vp, HDC dc) {
    if (!vp) return 0;
    // The record has room for one attachment; without this the earlier context's saved state would
    // never be restored.
    ViewportDetachDC(vp);
    if (!dc) dc = vp->dc;
    // A viewport on a window without a context of its own draws through the window's.
    const bool windowDc = !dc && vp->window && IsWindow(vp->window);
    if (windowDc) dc = GetDC(vp->window);
    if (!dc) return 0;
    const int level = SaveDC(dc);
    // SaveDC answers 0 on failure. A context just taken from the window goes back at once, because
    // nothing is recorded for a later detach.
    if (level <= 0) {
        if (windowDc) ReleaseDC(vp->window, dc);
        return 0;
    }
    vp->attachedDc = dc;
    vp->attachedLevel = level;
    vp->attachedWindowDc = windowDc;
    return 1;
}

void ViewportDetachDC(ViewportStruct* vp) {
    if (!vp || !vp->attachedDc) return;
    // The state is restored while the context is still held; the saved level also undoes any
    // SaveDC made after the attach.
    RestoreDC(vp->attachedDc, vp->attachedLevel);
    if (vp->attachedWindowDc) ReleaseDC(vp->window, vp->attachedDc);
    vp->attachedDc = nullptr;
    vp->attachedLevel = 0;
    vp->attachedWindowDc = false;
}

HDC ViewportGetDC(ViewportStruct* vp) {
    if (!vp) return nullptr;
    return vp->attachedDc ? vp->attachedDc : vp->dc;
}

HWND ViewportGetWindow(ViewportStruct* vp) {
    return vp ? vp->window : nullptr;
}

int ViewportGetMapMode(ViewportStruct* vp) {
    return vp ? vp->mapMode : 0;
}

void ViewportSetMultiView(ViewportStruct* vp, int multiView) {
    if (vp) vp->multiView = multiView != 0;
}

int ViewportIsMultiView(ViewportStruct* vp) {
    return vp && vp->multiView ? 1 : 0;
}

COLORREF ViewportGetBackgroundColor(ViewportStruct* vp) {
    DrawingStruct* d = vp ? vp->drawing : nullptr;
    if (!d) return RGB(255, 255, 255);
    // Paper wins when both space bits are set and also when neither is; the model background needs
    // the model bit alone.
    const bool paper = (vp->spaceMode & VIEWPORT_SPACE_PAPER) || !(vp->spaceMode & VIEWPORT_SPACE_MODEL);
    return paper ? DrawingGetPaperBackground(d, d->activePaperSpace) : DrawingGetModelBackground(d);
}

DWORD ViewportGetDisplayFlags(ViewportStruct* vp) {
    return vp ? vp->displayFlags : 0;
}

void ViewportSetDisplayFlags(ViewportStruct* vp, DWORD flags) {
    if (vp) vp->displayFlags = flags;
}

DWORD DrawingGetDisplayFlags(DrawingStruct* d) {
    return d ? d->displayFlags : 0;
}

void DrawingSetDisplayFlags(DrawingStruct* d, DWORD flags) {
    if (d) d->displayFlags = flags;
}

RenderSceneStruct* ViewportGetRenderScene(ViewportStruct* vp) {
    return vp ? vp->renderScene.get() : nullptr;
}

// The viewport takes ownership of the scene and drops the one it held. Setting the same scene
// again changes nothing, and null just clears it.
void ViewportSetRenderScene(ViewportStruct* vp, RenderSceneStruct* scene) {
    if (!vp || vp->renderScene.get() == scene) return;
    if (scene && scene->owned) return; // another viewport's
    vp->renderScene.reset(scene);
    if (scene) scene->owned = true;
}

// Returns a movable global block with the header followed by 24-bit rows, also through out when
// given; the caller owns it. On failure both are null.
HGLOBAL DibFromBitmap(HBITMAP bitmap, int, int, int, HGLOBAL* out) {
    if (out) *out = nullptr;
    DIBSECTION section{};
    if (!gx::FlushBitmap(bitmap, &section)) return nullptr;
    const BITMAP& bm = section.dsBm;
    const bool isSection = section.dsBmih.biSize != 0;
    if (!bm.bmBits || bm.bmWidth < 1 || bm.bmHeight < 1 || (bm.bmBitsPixel != 24 && bm.bmBitsPixel != 32))
        return nullptr;
    const size_t width = size_t(bm.bmWidth), height = size_t(bm.bmHeight);
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t stride = (width * 3 + 3) & ~size_t{3};
    // Dividing first keeps the product and the added header from wrapping around size_t.
    if (stride > (SIZE_MAX - sizeof(BITMAPINFOHEADER)) / height) return nullptr;
    const size_t bytes = stride * height;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + bytes);
    if (!block) return nullptr;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // An uncompressed bitmap may state 0 here, which serves for sizes that do not fit a DWORD.
    header.biSizeImage = bytes <= 0xFFFFFFFFu ? static_cast<DWORD>(bytes) : 0;
    std::memcpy(p, &header, sizeof header);
    BYTE* rows = p + sizeof header;
    const auto* src = static_cast<const BYTE*>(bm.bmBits);
    const size_t srcStride = size_t(bm.bmWidthBytes);
    if (isSection && bm.bmBitsPixel == 24) {
        // A DIB section's rows are already bottom-up, 24 bits, padded to 4 bytes.
        for (size_t y = 0; y < height; ++y)
            std::memcpy(rows + y * stride, src + y * srcStride, width * 3);
    } else {
        // A bitmap held by handle: rows top-down; each becomes a bottom-up row of blue, green, red.
        const size_t step = bm.bmBitsPixel / 8;
        for (size_t y = 0; y < height; ++y) {
            // Row 0 of the output is the bottom of the picture, so a top-down source is read from
            // its last row; a section is read in its own order.
            const BYTE* s = src + (isSection ? y : height - 1 - y) * srcStride;
            BYTE* d = rows + y * stride;
            for (size_t x = 0; x < width; ++x, s += step, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    }
    GlobalUnlock(block);
    if (out) *out = block;
    return block;
}

} // extern "C"
