// Operations over host handles that the drawing database library lacks but the translators share:
// line styles by dash pattern, brush bitmaps as device-independent bitmaps, by-layer and by-block
// colours and widths, font ratios, the default text font, named graphic properties, exploding an
// insert and layer visibility in a viewport.
//
// None of them raises: a failure gives null, 0 or the documented default.
#pragma once

#include "dbutil/hostnumeric.h"

#include <afx.h>
#include <cstdint>
#include <coredb.h>
#include <coredb/redraw.h>
#include <memory>
#include <windows.h>

// ---- line styles --------------------------------------------------------------------------------
// The most line-style items FindLineStyleByPattern compares.
inline constexpr int kMaxLineStyleItems = 32;

// The first style of the table whose pattern equals the `count` values exactly (scale 1); failing
// that, the first style whose pattern is the same up to one positive factor, zeros (|v| <= 1e-7) in
// the same places, with *scale := requested / style. 0 when none matches (or count exceeds
// kMaxLineStyleItems); *scale is written only when a style is found. An empty pattern matches the
// first style without items.
LONG FindLineStyleByPattern(TableStruct* lineStyles, int count, const double* dashes, double* scale);
// A new line style under `name`, or under a generated name "KVAD_LTYPE_<n>" when the name is null,
// empty or taken; n comes from one counter per process that grows with every name generated.
// Answers the new id (0 when the host refuses).
LONG CreateLineStyle(TableStruct* lineStyles, WORD kind, int second, int count, const double* dashes,
                     const char* name);

// ---- rendering a drawing to a bitmap ------------------------------------------------------------
struct RenderBandCanvas;

// What RenderDrawingBand keeps between calls; the caller fills the request, zeroes the rest
// (divisor 0: no band yet) and frees the last band's DIB (GlobalFree).
struct RenderBandState {
    HGLOBAL dib = nullptr;  // the band just rendered, a packed DIB; the next call frees it
    AppStruct* app = nullptr;
    DrawingStruct* drawing = nullptr;
    int redrawFlags = 0;
    int useViewExtents = 0;
    int useRenderScene = 0;
    int64_t pixelLimit = 0; // width x band height stays within it
    int width = 0;          // pixels
    int totalHeight = 0;    // pixels
    int direction = 0;      // non-zero: bands run bottom-up
    int percent = 0;        // of the height rendered so far (output)
    double upper = 0;       // the band's fractions of the height, 0 the bottom
    double lower = 0;
    double divisor = 0;     // 0 before the first call
    int bandHeight = 0;     // rows of a band (the last one may have fewer)
    int rowsDone = 0;       // rows of the bands rendered so far
    // Kept from the first band for the next ones: the drawing's extents fitted to the image, and where
    // its graphics lie, so that each band walks those that reach into it.
    int fitted = 0;
    double fit[6] = {0, 0, 0, 0, 0, 0}; // x1, y1, z1, x2, y2, z2
    std::shared_ptr<RedrawIndexStruct> index;
    // Kept from one band to the next of the same size: the bitmap drawn on (with its drawing surface)
    // and the DIB handed out, refilled rather than made afresh; let go after the last band.
    std::shared_ptr<RenderBandCanvas> canvas;
};

// The whole drawing fitted into a new 24-bit bottom-up DIB section of width x height pixels, drawn
// through a temporary viewport by the host's redraw (or the active viewport's render scene when
// useRenderScene is set and it has one). Null when a step fails; the caller deletes the bitmap.
HBITMAP RenderViewToBitmap(DrawingStruct* drawing, int redrawFlags, int useViewExtents, int useRenderScene,
                           void* unused, int width, int height);
// Renders the next band of state->width x state->totalHeight pixels into state->dib; 0 when a step
// fails (no viewport, no bitmap, a row wider than the pixel limit), else 1, also
// once the whole height is done (state->percent 100; nothing is rendered then). A space with nothing
// to draw gives bands of the background colour.
int RenderDrawingBand(RenderBandState* state);

// Sets the camera's position, target and up direction from the drawing's view variables (20742, 20744
// and 20743; without an up variable the camera chooses its own). A render sees model space through
// CameraGetMatrix of such a camera.
void CameraSetFromDrawing(CameraStruct* camera, DrawingStruct* drawing);
// The box (x1, y1)-(x2, y2) fitted to a width x height image: the side short of the image's aspect
// grows about its middle, then 1 % of each side is added on each side. A box of no size widens to one
// drawing unit about its centre first. False, leaving the box, for sizes below 1 or values that are
// not finite.
bool FitExtentsToPixels(double& x1, double& y1, double& x2, double& y2, double width, double height);
// The rows of a band: the total height while width x total fits the limit, else total / 1.5, / 2.5,
// / 3.5 ... truncated until it fits (never below one row); *divisor gets the last divisor used. 0 when
// a single row exceeds the limit or a size is not positive.
int PlanBandHeight(int64_t width, int64_t totalHeight, int64_t pixelLimit, double* divisor);

// ---- bitmaps ------------------------------------------------------------------------------------
// A packed device-independent bitmap of a GDI bitmap in a new host memory block (DBAPINewEx; the
// caller frees it with DBAPIDisposeEx): a 40-byte header, for 1-bit bitmaps the palette (colour B,
// then colour A), then the rows bottom-up, each padded with zeros to a multiple of 4 bytes. Null when
// the handle is no bitmap or the block cannot be allocated.
void* BitmapToDib(HBITMAP bitmap, COLORREF colorA, COLORREF colorB);

// ---- colours and widths as drawn ----------------------------------------------------------------
// A by-block value is taken from the parent while the parent link may be followed (flag 0x100
// clear), a by-layer value from the graphic's layer.
LONG ResolvePenColor(GraphicStruct* graphic);
LONG ResolveBrushColor(GraphicStruct* graphic);
LONG ResolveBrushBackgroundColor(GraphicStruct* graphic);
double ResolvePenWidth(GraphicStruct* graphic);
// True when the top ancestor of the graphic is not of kind 1 (not under a drawing space).
int TopAncestorIsNotKind1(GraphicStruct* graphic);
// The attribute value of the text style the graphic holds; 0 without one.
int GetGraphicTextStyleValue(GraphicStruct* graphic);

// ---- fonts and text -----------------------------------------------------------------------------
// descent / (ascent + descent) of the font (0.2 when unknown); a zero or placeholder font id reads
// the host's default font.
double GetFontDescentRatio(TableEntry fontId);
// capHeight / (ascent + descent) of the font (2/3 when unknown).
double GetFontCapHeightRatio(TableEntry fontId);
// The drawing's default text font (variable 20668), else [Drawing_Defaults] "$TEXTFONT" of the host
// INI, else "Times New Roman".
void GetDefaultTextFont(CString& font, DrawingStruct* drawing);

// ---- named graphic properties -------------------------------------------------------------------
// Sets a text property (null or "" deletes it); a name the graphic does not know is added.
void SetGraphicTextProperty(GraphicStruct* graphic, const char* name, const char* text);
// Sets a number property; a name the graphic does not know is added unless the value is HUGE_VAL.
void SetGraphicNumberProperty(GraphicStruct* graphic, const char* name, double value);

// ---- inserts and layers -------------------------------------------------------------------------
// Copies the contents of an insert (its block's graphics, its own attribute texts) into `parent`,
// transformed, right after the insert and selected. Each graphic copied in model space is first
// offered to its regen method as kRegenRequestCopy; when the method answers -1 the host's
// GraphicCopyEx copies it. Answers 1.
int ExplodeInsert(GraphicStruct* parent, GraphicStruct* insert);
// Whether the named layer shows in a paper-space viewport graphic.
int IsLayerVisibleInViewport(DrawingStruct* drawing, GraphicStruct* viewport, const char* layerName);
