// What the drawing calls draw on (not exported): the 32-bit image of the bitmap selected into a memory
// device context, with the context's clip rectangle, and the rasterising that follows GDI's pixel
// rules (cosmetic lines step by step, fills and geometric strokes through cairo without antialiasing).
#pragma once

#include "gdiobject.h"

namespace gx::detail {

struct Canvas {
    GdiBitmap* bitmap = nullptr;
    cairo_t* cr = nullptr;
    uint32_t* pixels = nullptr; // the image's first row
    int width = 0;
    int height = 0;
    ptrdiff_t pitch = 0; // pixels from one row to the next
    RECT clip{};         // where drawing may land: the clip rectangle within the image (may be empty)

    bool ClipEmpty() const { return clip.left >= clip.right || clip.top >= clip.bottom; }
};

enum class CanvasState {
    Ready,    // draw on the canvas
    NoPixels, // the context has nothing to draw on: the call succeeds without drawing
    Failed,   // no image could be had (the last error is set)
};

// Readies the image of the context's bitmap (made and loaded from the bitmap's rows when needed) with
// the context's clip. `writing` marks the image as holding pixels the rows have not received.
CanvasState BeginCanvas(GdiDc& dc, Canvas& canvas, bool writing = true);

// Direct pixel access around cairo's own drawing.
void BeginPixelWrites(Canvas& canvas);
void EndPixelWrites(Canvas& canvas);

// 0xFFRRGGBB of a COLORREF, and the colour as cairo's source.
inline uint32_t PixelOf(COLORREF color) {
    return 0xFF000000u | (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) |
           GetBValue(color);
}
void SetSourceColor(cairo_t* cr, COLORREF color);

// Fills [left, right) x [top, bottom) within the clip with one pixel value.
void FillPixels(Canvas& canvas, RECT rect, uint32_t pixel);

// The outline of the points with the pen: each line leaves out its last pixel (a cosmetic pen), the
// dash pattern running on from line to line; `closed` adds the line back to the first point.
void StrokePoints(Canvas& canvas, const DcState& state, const POINT* points, size_t count, bool closed);

// Fills polygons (rings of the given sizes, each closed) with the brush by the fill mode.
void FillPolygons(Canvas& canvas, const DcState& state, const POINT* points, const INT* sizes, size_t rings);

// Adds a closed polygon to the current cairo path (brought within a margin of the image when it
// reaches far out).
void AddPolygonPath(Canvas& canvas, const POINT* points, size_t count);

// A pixel mixed with the ink by a mix mode: R2_XORPEN and R2_NOTXORPEN, else the ink.
uint32_t MixPixel(uint32_t pixel, uint32_t ink, int rop2);
// Fills the current cairo path by mixing each of its pixels with the ink once, and clears it.
void MixFillPath(Canvas& canvas, uint32_t ink, int rop2);

// Fills the current cairo path with the brush (a hatch over the background colour when OPAQUE) and
// clears it.
void FillPathWithBrush(Canvas& canvas, const DcState& state, GdiBrush* brush);

// Ternary raster operations (gdirop.cpp). Whether the operation reads the source; the brush's pixel at
// a device point; the operation over a rectangle without a source, and over the destination pixels of
// `box` (inside the clip and the source image already) with the source pixel (shiftX, shiftY) away,
// each pixel once.
bool RopUsesSource(DWORD rop);
uint32_t BrushPixel(const DcState& state, const GdiBrush* brush, LONG x, LONG y);
void RopFill(Canvas& canvas, const DcState& state, const RECT& rect, DWORD rop);
void RopBlit(Canvas& to, const DcState& state, Canvas& from, const RECT& box, int64_t shiftX, int64_t shiftY,
             DWORD rop);
// A pattern brush's tile of pixels (0xFFRRGGBB) to fill row by row (null, with ERROR_NOT_ENOUGH_MEMORY,
// when none could be made); FinishBrushTile hands it to the brush as its repeated pattern, the mean
// colour as its colour.
cairo_surface_t* NewBrushTile(LONG width, LONG height);
uint32_t* BrushTileRow(cairo_surface_t* tile, LONG y);
void FinishBrushTile(GdiBrush& brush, cairo_surface_t* tile);
// A monochrome pattern brush's tile in the context's text and background colours (the caller
// destroys it).
cairo_pattern_t* MonoPatternTile(const GdiBrush& brush, const DcState& state);

} // namespace gx::detail
