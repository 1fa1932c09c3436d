// Drawing a drawing into pixels: a viewport's place on a device (its rectangle, device context, window
// and display settings), the redraw that draws a space through it with GDI calls, render scenes that
// draw facets flat-shaded, and packed DIBs of bitmaps.
//
// The mapping: a viewport sees world coordinates through its matrix (view coordinates; z is dropped)
// and shows its extents (in view coordinates) in its rectangle, at one scale on both axes, centred;
// the view's y runs up, the device's down. A view coordinate x lands in pixel column
// floor(left + W / 2 + (x - cx) s + 1e-6), y in row floor(top + H / 2 - (y - cy) s + 1e-6), with
// (cx, cy) the extents' centre, W x H the rectangle's size and s = min(W / w, H / h) for extents w x h
// wide (a side below 1e-9 units counts as one unit, so extents of one point show one unit about it);
// the 1e-6 puts a point a rounding error short of a pixel's edge on it.
#pragma once

#include "coredb.h"
#include "coredb/blocks.h"
#include "coredb/views.h"

#include <wingdi.h>

struct RenderSceneStruct;
struct RedrawIndexStruct;

// Bits of a viewport's display word (ViewportGetDisplayFlags): the redraw draws line widths (else
// every line one pixel wide) and fills (else only outlines) when the bit is set. New viewports have
// both set.
enum : DWORD {
    VIEWPORT_DISPLAY_LINE_WIDTHS = 0x1,
    VIEWPORT_DISPLAY_FILLS = 0x2,
};
// Bits of a drawing's display word (DrawingGetDisplayFlags); new drawings have it set.
enum : DWORD {
    DRAWING_DISPLAY_FILLS = 0x1,
};

// Modes of ViewportSetExtentsEx.
enum {
    VIEWPORT_EXTENTS_PAPER = 2, // extents on the paper (paper space)
    VIEWPORT_EXTENTS_MODEL = 3, // extents in the view coordinates of model space
    VIEWPORT_EXTENTS_ZOOM = 7,  // the same, chosen by a zoom to graphics
};

extern "C" {

// ---- a viewport on a device ---------------------------------------------------------------------
// The rectangle of the device the viewport shows its extents in (pixels); a new viewport's is empty.
GX_API void ViewportSetRect(ViewportStruct* viewport, const RECT* rect);
// Copies the rectangle into *rect; non-zero for a viewport.
GX_API int ViewportGetRect(ViewportStruct* viewport, RECT* rect);
// The pixels per inch the viewport's device has across (96 for a new viewport).
GX_API void ViewportSetLOGPIXELSX(ViewportStruct* viewport, int pixelsPerInch);
GX_API int ViewportGetLOGPIXELSX(ViewportStruct* viewport);
// Sets the extents (each axis ordered low to high) and the mode they are given in
// (VIEWPORT_EXTENTS_...); non-zero for a viewport, finite values and a known mode.
GX_API int ViewportSetExtentsEx(ViewportStruct* viewport, double x1, double y1, double z1, double x2,
                                double y2, double z2, int mode);
// The mode of the last ViewportSetExtentsEx (0 before the first).
GX_API int ViewportGetExtentsMode(ViewportStruct* viewport);
// Makes the extents the box the rectangle shows: grown about their centre on the short side to the
// rectangle's aspect (a side without length becomes one unit first). Non-zero when the viewport has
// valid extents and a rectangle at least one pixel wide and high; otherwise nothing changes.
GX_API int ViewportNormalizeEx(ViewportStruct* viewport, int reserved = 0);
// The drawing the viewport shows (borrowed; null when none).
GX_API void ViewportSetDrawing(ViewportStruct* viewport, DrawingStruct* drawing);
GX_API DrawingStruct* ViewportGetDrawing(ViewportStruct* viewport);
// The window, device context and map mode the viewport draws on (borrowed; MM_TEXT is the only mode).
// The last value is accepted as the host takes it.
GX_API void ViewportSetGDIStuff(ViewportStruct* viewport, HWND window, HDC dc, int mapMode = MM_TEXT,
                                int reserved = 0);
// Attaches a device context to draw on from now on (null: the one of ViewportSetGDIStuff, else the
// window's, released again by the detach); its state is saved and given back by ViewportDetachDC.
// Non-zero when the context is one.
GX_API int ViewportAttachDC(ViewportStruct* viewport, HDC dc = nullptr);
GX_API void ViewportDetachDC(ViewportStruct* viewport);
// The device context drawn on: the attached one, else the one of ViewportSetGDIStuff (null when none).
GX_API HDC ViewportGetDC(ViewportStruct* viewport);
GX_API HWND ViewportGetWindow(ViewportStruct* viewport);
// MM_TEXT for a viewport without a map mode of its own; 0 for null.
GX_API int ViewportGetMapMode(ViewportStruct* viewport);
// Whether the viewport is one of several showing the drawing at once (stored).
GX_API void ViewportSetMultiView(ViewportStruct* viewport, int multiView);
GX_API int ViewportIsMultiView(ViewportStruct* viewport);
// The ground the viewport's space is drawn on: the drawing's model background in model space, the
// paper colour of the active print space in paper space; white without a drawing.
GX_API COLORREF ViewportGetBackgroundColor(ViewportStruct* viewport);
// The display word of the viewport (VIEWPORT_DISPLAY_...).
GX_API DWORD ViewportGetDisplayFlags(ViewportStruct* viewport);
GX_API void ViewportSetDisplayFlags(ViewportStruct* viewport, DWORD flags);
// The display word of a drawing (DRAWING_DISPLAY_...). The redraw reads the viewport's word only: a
// caller drawing through a viewport of its own copies the drawing's fills bit into it.
GX_API DWORD DrawingGetDisplayFlags(DrawingStruct* drawing);
GX_API void DrawingSetDisplayFlags(DrawingStruct* drawing, DWORD flags);
// The viewport's render scene (borrowed; null when none). SetRenderScene takes the scene over (null
// removes it); the previous one is disposed.
GX_API RenderSceneStruct* ViewportGetRenderScene(ViewportStruct* viewport);
GX_API void ViewportSetRenderScene(ViewportStruct* viewport, RenderSceneStruct* scene);

// ---- the redraw ---------------------------------------------------------------------------------
// Draws the viewport's space of the drawing (null: the viewport's drawing) on the viewport's device
// context, clipped to `rect` (null: the viewport's rectangle), with GDI calls only; the ground is not
// erased. Model space is seen through the viewport's matrix; paper space (the root of the active print
// space) through the viewport's matrix too, each of its viewport graphics showing model space through
// its transform, clipped to its frame, with the layers it shows. Drawn: polylines (broken at pen-up
// vertices; closed ones filled by their brush: solid, or hatched through BrushExplode), arcs, texts
// (at the text engine's advances, inside the frame TextUpdate lays out), groups, inserts, meshes and
// surfaces (their visible facet edges), solids (the mesh of regen request 46), images, the generated
// children of custom graphics (in place of the graphic's own outline; without them, a "KVW30CURVE" of
// the B-spline form along its curve within half a pixel, a "KVW30POINT" as a dot of three pixels, any
// other by its points) and viewports. Left out: hidden graphics (visible flag clear, kinds 14, 16 and
// 128, hidden attributes), graphics on invisible layers (and what they hold), outlines in the pen
// colour none or the invisible line style, and graphics whose box lies off `rect`. Colours, line styles
// and widths by layer take the layer's, by block those of the insert (or group) the graphic is drawn
// in; the one colour that equals the viewport's background is drawn in the contrasting one (black, or
// white on a dark background). Dashes are the line style's items times the pen scale; widths are
// drawing units seen through the view, from one pixel (0 included) up to a 500th of the rectangle's
// diagonal, at least four pixels. Inserts nest at most HOST_MAX_NESTING levels (see
// HostTakeRedrawLeftOut for what else decides an insert). The flags are accepted as the host takes
// them. Non-zero when something could be drawn on (a viewport with a device context and a drawing).
GX_API int DrawingRedraw(DrawingStruct* drawing, ViewportStruct* viewport, const RECT* rect, int flags,
                         int reserved1 = 0, int reserved2 = 0);
// ---- redraws in parts ---------------------------------------------------------------------------
// What the redraws of one view of a drawing in parts (the bands of a large picture) keep from one to
// the next: where the top-level graphics of the space lie across the view, so that each part walks
// only those that reach into it. A new index is empty; the first redraw through a viewport holding it
// fills it. The drawing, the view's matrix and the viewport's display settings must stay as they are
// while an index is held; an index filled for another space or view is not used.
GX_API RedrawIndexStruct* RedrawIndexNew();
// Frees an index and nulls the handle (no viewport may hold it any more).
GX_API void RedrawIndexDispose(RedrawIndexStruct** index);
// The index the viewport's redraws and render scenes use (borrowed; null: none).
GX_API void ViewportSetRedrawIndex(ViewportStruct* viewport, RedrawIndexStruct* index);
// The inserts that the redraws, render scenes and pictures of this process left out since the last
// call, and the count starts again. A walk of a drawing spells out an insert's block only where it
// shows (an insert below a pixel is one pixel of its colour; a large block drawn already at the same
// place is not drawn again) and draws inside blocks at most 1024 graphics and vertices per one the
// drawing stores (at least 2^20): past that, the inserts still to come are left out.
GX_API int64_t HostTakeRedrawLeftOut();

// ---- render scenes ------------------------------------------------------------------------------
// A new render scene; background rendering is allowed. The long form (viewport, drawing, render type,
// 2, graphic, 1, 0) makes a scene of one graphic, which renders that graphic alone (through the
// viewport it is rendered into, in the drawing given); the type is kept. Hidden line (bit 0x0200 of
// the render-mode word of the target viewport's camera, CAMERA_MODES_RENDER) fills facets in the
// ground's colour and draws their visible edges in the colour they are drawn in.
GX_API RenderSceneStruct* RenderSceneNew(ViewportStruct* viewport = nullptr, DrawingStruct* drawing = nullptr,
                                         LONG type = 0, int scope = 0, GraphicStruct* graphic = nullptr,
                                         int count = 0, int reserved = 0);
// The ground a render fills first (the rectangle rendered); a new scene fills none.
GX_API void RenderSceneSetBackground(RenderSceneStruct* scene, COLORREF colour, int reserved = 0);
// The ground of the drawing's model space: its model background (white without a drawing).
GX_API COLORREF DrawingGetCurrentBackground(DrawingStruct* drawing);
// Whether the display draws through a colour palette: 0, a true-colour display.
GX_API int IsPaletteSupported(HDC dc = nullptr);
// Frees a scene of RenderSceneNew and nulls the handle; a scene a viewport holds is left to it.
GX_API void RenderSceneDispose(RenderSceneStruct** scene);
// Begins a render of the drawing (null: the viewport's) into the viewport's device context; non-zero
// when the viewport can be drawn on. The scene is busy until EndRender.
GX_API int RenderSceneBeginRender(RenderSceneStruct* scene, ViewportStruct* viewport,
                                  DrawingStruct* drawing = nullptr);
// Renders what Begin set up: the facets of meshes, surfaces and solids (regen request 46) filled in
// flat shades of the colour they are drawn in, far to near along the view's z; then the other graphics
// as DrawingRedraw draws them. The light comes from above, right and in front of the viewer, so that
// facets turned different ways get different shades (a quarter of the colour facing away, all of it
// facing the light); a colour whose brightest channel is below half is first lifted toward white.
// With background rendering allowed the pixels are made by the end of the render (EndRender), else
// now. Non-zero after a Begin. The long form (scene, viewport, 0, 0, rectangle) clips to the rectangle
// (null: the viewport's); outside a render it begins, renders and ends at once into the viewport.
GX_API int RenderSceneDoRender(RenderSceneStruct* scene, ViewportStruct* viewport = nullptr, int reserved1 = 0,
                               int reserved2 = 0, const RECT* rect = nullptr);
// Ends the render (making the pixels a background render still owes); the scene is no longer busy.
GX_API int RenderSceneEndRender(RenderSceneStruct* scene, int reserved = 0);
// The extents of what the scene renders (the model space of its drawing, else of its viewport's)
// in the frame of `matrix`, as GraphicGetDrawnExtents gives them; 0 (extents empty) when there is none.
GX_API int RenderSceneGetExtents(RenderSceneStruct* scene, ExtentsStruct* extents, const MatrixStruct* matrix,
                                 int flags = 1);
// Whether the scene may render in the background.
GX_API int RenderGetAllowBkRender(RenderSceneStruct* scene);
GX_API void RenderSetAllowBkRender(RenderSceneStruct* scene, int allow);
// Non-zero while the scene renders (between Begin and End) or the host holds it busy.
GX_API int RenderGetBusy(RenderSceneStruct* scene);

// ---- bitmaps ------------------------------------------------------------------------------------
// A packed DIB (BITMAPINFOHEADER, then 24-bit rows bottom-up padded to 4 bytes) of a bitmap of 24 or
// 32 bits per pixel (a DIB section gives its own rows) in new moveable global memory: the block, also
// written to *out when out is given; null (and *out null) for another bitmap or when memory runs out.
GX_API HGLOBAL DibFromBitmap(HBITMAP bitmap, int reserved1, int reserved2, int reserved3, HGLOBAL* out);

// ---- extents of a viewport from an extents record -----------------------------------------------
// ViewportSetExtentsEx with the record's corners (null or empty: nothing changes, 0).
GX_API int ViewportSetExtents(ViewportStruct* viewport, const ExtentsStruct* extents,
                              int mode = VIEWPORT_EXTENTS_MODEL);

} // extern "C"
