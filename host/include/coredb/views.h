// Viewports, cameras and viewport graphics (kind 4).
//
// A viewport has a view matrix (world -> view coordinates, may be none), a camera (may be none),
// extents in view coordinates and a space-mode word (VIEWPORT_SPACE_...). A camera looks from its
// position at its target point with an up vector; its matrix maps world coordinates to view
// coordinates whose x runs right, y up, and z from the target towards the viewer, with the position
// at the origin.
#pragma once

#include "coredb.h"

struct CameraStruct;
struct IWrapperNotifySink;

// Display options of a viewport's flag word (ViewportRecFlags), beside VIEWPORT_FLAG_RENDERED.
enum : DWORD {
    VIEWPORT_FLAG_CENTER_ON_EXTENTS = 0x1,
    VIEWPORT_FLAG_FIXED_ASPECT = 0x2,
    VIEWPORT_FLAG_MARGINS = 0x4,
};

// Bits of a viewport's space-mode word.
enum : int {
    VIEWPORT_SPACE_MODEL = 0x1, // shows model space (3D)
    VIEWPORT_SPACE_PAPER = 0x2, // a paper-space viewport
};

extern "C" {

// ---- viewports ----------------------------------------------------------------------------------
// A new viewport: model space, no matrix, no camera, empty extents. The arguments are accepted as the
// host takes them.
GX_API ViewportStruct* ViewportNewEx(void* reserved1 = nullptr, int reserved2 = 0);
// Frees a viewport of ViewportNewEx and nulls the handle. The viewports of named views and viewport
// graphics belong to them and are left alone (the handle is still nulled).
GX_API void ViewportDispose(ViewportStruct** viewport);
// The view matrix (borrowed; null when none). SetMatrix takes the matrix over (null removes it).
GX_API MatrixStruct* ViewportGetMatrix(ViewportStruct* viewport);
GX_API void ViewportSetMatrix(ViewportStruct* viewport, MatrixStruct* matrix);
// The camera (borrowed; null when none). SetCamera takes the camera over (null removes it).
GX_API CameraStruct* ViewportGetCamera(ViewportStruct* viewport);
GX_API void ViewportSetCamera(ViewportStruct* viewport, CameraStruct* camera);
// The viewport's extents (borrowed, never null for a viewport).
GX_API ExtentsStruct* ViewportGetExtents(ViewportStruct* viewport);
// The space-mode word.
GX_API int ViewportGetSpaceMode(ViewportStruct* viewport);
GX_API void ViewportSetSpaceMode(ViewportStruct* viewport, int mode);
// Set or clear one bit of the space-mode word.
GX_API void ViewportSetPaperSpace(ViewportStruct* viewport, int flag);
GX_API void ViewportSetModelSpace(ViewportStruct* viewport, int flag);
GX_API int ViewportIsModelSpace(ViewportStruct* viewport);
GX_API int ViewportIsPaperSpace(ViewportStruct* viewport);

// The automation object made for the viewport (no reference; one per viewport). ViewportDispose and
// the end of the record call its SetObject(null) first.
GX_API void ViewportSetWrapper(ViewportStruct* viewport, IWrapperNotifySink* sink);
GX_API IWrapperNotifySink* ViewportGetWrapper(ViewportStruct* viewport);
// Device (screen) coordinates to view coordinates (WVtoEV) and back (EVtoWV), through the viewport's
// rectangle and extents as the redraw maps them (redraw.h): y runs down on the device and up in the
// view; z is kept. `in` and `out` may be the same vertex. 0, with out a copy of in, when the viewport
// has no valid extents or a rectangle under one pixel.
GX_API int ViewportWVtoEV(ViewportStruct* viewport, const VertexStruct* in, VertexStruct* out, int reserved = 0);
GX_API int ViewportEVtoWV(ViewportStruct* viewport, const VertexStruct* in, VertexStruct* out, int reserved = 0);
// The print space a paper-space viewport shows (0: none chosen) and the layer set it shows (0: none).
GX_API LONG ViewportRecPaperSpaceID(const ViewportStruct* viewport);
GX_API void ViewportRecSetPaperSpaceID(ViewportStruct* viewport, LONG id);
GX_API LONG ViewportRecLayerSetID(const ViewportStruct* viewport);
GX_API void ViewportRecSetLayerSetID(ViewportStruct* viewport, LONG id);

// The viewport of a named view (an entry of ViewGetHandle; borrowed), or null.
GX_API ViewportStruct* ViewGetViewport(DrawingStruct* drawing, TableEntry view);

// ---- viewport graphics (kind 4) -----------------------------------------------------------------
// A viewport graphic owns a viewport of its own; null for other kinds.
GX_API ViewportStruct* ViewportGraphicGetViewport(GraphicStruct* graphic);
// Shows a named view: the graphic's viewport becomes a copy of the view's viewport (space mode,
// matrix, camera, extents) and the view id is kept. Non-zero when the view exists.
GX_API int ViewportGraphicSetData(GraphicStruct* graphic, TableStruct* views, TableEntry view);
// The graphic's outline on the paper: the rectangle (x1, y1) - (x2, y2) as four vertices at z 0,
// closed. Non-zero for a viewport graphic.
GX_API int ViewportGraphicSetVertices(GraphicStruct* graphic, double x1, double y1, double x2, double y2);
// The lower-left and upper-right corners of the graphic's outline (the box of its vertices). Non-zero
// for a viewport graphic with vertices; otherwise the outputs are left as they were.
GX_API int ViewportGraphicGetVertices(GraphicStruct* graphic, double* x1, double* y1, double* x2, double* y2);
// A new matrix from world coordinates to the paper: the viewport's matrix, then the scale and offset
// that fit the viewport's extents centred into the graphic's outline (uniform scale). Without
// extents or outline it is the viewport's matrix alone; null for other kinds.
GX_API MatrixStruct* ViewportGraphicGetTransformMatrix(GraphicStruct* graphic);
// The layer set the viewport graphic shows (an entry of the layer-set table), 0 when none.
GX_API TableEntry ViewportGraphicGetLayerSet(DrawingStruct* drawing, GraphicStruct* graphic,
                                             int reserved = 0);
GX_API int ViewportGraphicSetLayerSet(GraphicStruct* graphic, TableEntry layerSet);
// Whether the named layer shows in the viewport graphic: with a layer set, whether the layer is in
// it; else, when layers were named visible in it (ViewportGraphicAddVisibleLayer), whether it is one
// of them; else the layer's own visible flag. 0 for an unknown layer.
GX_API int ViewportGraphicGetVisibleLayer(GraphicStruct* graphic, const char* layerName);

// ---- cameras ------------------------------------------------------------------------------------
// A new camera whose matrix is `matrix` made rigid (its axes orthonormalised): the position is the
// point the matrix maps to the view origin, the target lies one unit along the view direction. A
// null matrix gives the camera at the origin looking down -z with +y up. Null for a singular matrix.
GX_API CameraStruct* CameraFromMatrix(const MatrixStruct* matrix);
// A new camera at the origin looking down -z with +y up (CameraFromMatrix without a matrix). The
// arguments are accepted as the host takes them.
GX_API CameraStruct* CameraNewEx(void* reserved1 = nullptr, int reserved2 = 0);
GX_API CameraStruct* CameraCopyEx(const CameraStruct* camera);
// Gives dst the settings of src (position, target, up, modes, angle, render settings).
GX_API void CameraCopyFrom(const CameraStruct* src, CameraStruct* dst);
GX_API void CameraDispose(CameraStruct** camera);
// The camera's up direction, a unit vector perpendicular to the view direction (new vertex).
GX_API VertexStruct* CameraGetYVector(const CameraStruct* camera);
GX_API double CameraGetPositionX(const CameraStruct* camera);
GX_API double CameraGetPositionY(const CameraStruct* camera);
GX_API double CameraGetPositionZ(const CameraStruct* camera);
// The target point.
GX_API double CameraGetPointX(const CameraStruct* camera);
GX_API double CameraGetPointY(const CameraStruct* camera);
GX_API double CameraGetPointZ(const CameraStruct* camera);
// Sets position, target and up vector (null up: +y, or +z when looking along y). Fails (0) when the
// position equals the target or the up vector is parallel to the view direction.
GX_API int CameraSetParameters(CameraStruct* camera, const VertexStruct* position, const VertexStruct* target,
                               const VertexStruct* up = nullptr);
// The camera's view matrix (new).
GX_API MatrixStruct* CameraGetMatrix(const CameraStruct* camera);

// ---- named coordinate systems and the work plane -------------------------------------------------
// A drawing's table by its name ("_Ucs_": the named coordinate systems; "_Views_": the named views),
// or null.
GX_API TableStruct* DrawingGetTable(DrawingStruct* drawing, const char* name);
// The drawing's "_Ucs_" table, or null.
GX_API TableStruct* UcsGetHandle(DrawingStruct* drawing);
// A new named coordinate system holding a copy of `matrix` (null: none): its entry ID, 0 for a
// duplicate or empty name.
GX_API TableEntry UcsNew(DrawingStruct* drawing, const char* name, const MatrixStruct* matrix);
// The matrix of an entry (borrowed: the entry keeps it), null when it holds none or is unknown.
GX_API MatrixStruct* UcsGetMatrix(DrawingStruct* drawing, TableEntry id);
// Stores a copy of `matrix` (null: none) in the entry and answers the entry's id; 0 for an unknown
// entry.
GX_API int UcsSetMatrix(DrawingStruct* drawing, TableEntry id, const MatrixStruct* matrix);
// The drawing's current work plane (borrowed: the drawing keeps it and changes it in place); the
// identity for a drawing that was never given one. Null only without a drawing.
GX_API MatrixStruct* DrawingGetWorkPlaneMatrix(DrawingStruct* drawing);
// Copies `matrix` into the work plane (null: the identity).
GX_API void WorkPlaneSetMatrix(DrawingStruct* drawing, const MatrixStruct* matrix);
// A point of the drawing's work plane (null drawing: the identity) into view coordinates: through the
// work plane into world coordinates, then through `matrix` (null: none). WorldToWorkPlane is the
// inverse. `in` and `out` may be the same vertex; 0 (out a copy of in) for a singular matrix.
GX_API int WorkPlaneToWorld(DrawingStruct* drawing, const VertexStruct* in, VertexStruct* out,
                            const MatrixStruct* matrix, ViewportStruct* viewport);
GX_API int WorldToWorkPlane(DrawingStruct* drawing, const VertexStruct* in, VertexStruct* out,
                            const MatrixStruct* matrix, ViewportStruct* viewport);

} // extern "C"

// ---- a viewport following its camera ------------------------------------------------------------
extern "C" {

// Makes the viewport's matrix the view matrix of its camera (the drawing is accepted as the host
// takes it). Non-zero when the viewport has a camera.
GX_API int ViewportUpdatePerspectiveDataEx2(ViewportStruct* viewport, DrawingStruct* drawing);

} // extern "C"
