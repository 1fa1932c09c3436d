// The host's 3D modeller: bodies (faces on B-spline or analytic surfaces, wires), B-spline surfaces,
// edges on surfaces and their loops. AppGet3DModeler answers the application's modeller, or null when
// the host has none; the "KVW60ACISSOLID" graphic owns a body (GraphicSetAcisProperty) and answers
// regen request 46 with a polyface tessellated from it.
//
// Conventions:
// - Everything the modeller answers (bodies, surfaces, edges, loops) is new and belongs to the caller,
//   who gives it back with Release. Nothing refers to the object it was read from: a loop outlives its
//   surface, a surface its body.
// - Bad input is refused with a null answer (or 0): a degree below 1, a knot vector that decreases or
//   is not count + degree + 1 long, an inner knot repeated more than degree times, weights that are not
//   positive, counts that disagree, numbers that are not finite.
// - Knot vectors are flat: every knot as often as its multiplicity, count + degree + 1 values.
// - Matrices are the host's (row vectors, row 3 the translation).
#pragma once

#include "coredb.h"

#include <functional>
#include <string>
#include <vector>

struct ModelerBody;
struct ModelerSurface;
struct ModelerEdge;
struct ModelerLoop;

// The modeller's IGES writer: solids are added one by one and written as one IGES file. Given back with
// Release (1).
class IHostIgesExporter {
public:
    // Adds the body of a "KVW60ACISSOLID" graphic, moved by `matrix` (null: none).
    virtual void AddSolid(GraphicStruct* graphic, const MatrixStruct* matrix) = 0;
    // Writes the bodies added so far, their coordinates as they stand (faces as 144 on 128 surfaces,
    // bounded by 142 with 126 curves); true when the file was written, false with nothing to write.
    virtual bool WriteIges(const char* path) = 0;
    // Ends the use of the object (flag 1: delete it).
    virtual void Release(int flag) = 0;

protected:
    ~IHostIgesExporter() = default;
};

// The modeller's IGES reader: reads a file of surfaces and solids, each top-level shape that transfers
// becoming one body in millimetres (converted from the file's unit), and hands the bodies out as new
// free "KVW60ACISSOLID" graphics. A shape without finite bounds (an unbounded plane) gives no body.
// Given back with Release (1).
class IHostIgesTranslator {
public:
    // Reads the file; true when at least one body resulted.
    virtual bool Read(const char* path) = 0;
    // The graphic of the next body (new, free, the caller's), or null when there are no more. `flag`
    // is 1 when the application's variable APP_VAR_IGES_READ_FLAG is set (not 0), else 0.
    virtual GraphicStruct* NextResult(int flag) = 0;
    // Ends the use of the object (flag 1: delete it).
    virtual void Release(int flag) = 0;

protected:
    ~IHostIgesTranslator() = default;
};

// The kind of surface a face lies on.
enum : int {
    MODELER_SURFACE_OTHER = 0, // surfaces of revolution, extrusion, offsets ...
    MODELER_SURFACE_PLANE = 1,
    MODELER_SURFACE_CONE = 2,   // cones and cylinders: a seam along v
    MODELER_SURFACE_SPHERE = 3, // spheres and tori: seams and poles
    MODELER_SURFACE_SPLINE = 4, // B-spline surfaces, as the modeller's own faces are
};

// A B-spline curve in the plane (dimension 2: (u, v) pairs of a surface's parameters) or in space
// (dimension 3: (x, y, z)).
struct ModelerBSplineCurve {
    int dimension = 3;
    int degree = 0;
    int rational = 0;
    std::vector<double> points;  // count * dimension
    std::vector<double> weights; // count (all 1 when not rational)
    std::vector<double> knots;   // count + degree + 1
    double start = 0.0;          // the parameter range the curve is used over
    double end = 0.0;
    int Count() const { return dimension > 0 ? static_cast<int>(points.size()) / dimension : 0; }
};

// A B-spline surface: countU x countV control points, u running fastest.
struct ModelerBSplineSurface {
    int degreeU = 0;
    int degreeV = 0;
    int rational = 0;
    int countU = 0;
    int countV = 0;
    std::vector<double> points;  // countU * countV * 3, point (i, j) at 3 * (j * countU + i)
    std::vector<double> weights; // countU * countV, in the same order
    std::vector<double> knotsU;  // countU + degreeU + 1
    std::vector<double> knotsV;  // countV + degreeV + 1
    double s0 = 0.0, s1 = 0.0;   // the parameter ranges in u and v
    double t0 = 0.0, t1 = 0.0;
};

// A curve of a face's loop: the curve in space (dimension 3) used over [curve.start, curve.end] and,
// when known, the same run in the face's surface parameters (dimension 2, over the same range; no
// points when not known). The loop runs it from start to end, or from end to start when reversed.
// With `exact` the curve in the parameters is the exact image of the curve in space, which then stays
// the edge's curve (faces that share the edge share it exactly); otherwise the edge's curve in space
// is built from the one in the parameters.
struct ModelerTrimCurve {
    ModelerBSplineCurve curve;
    ModelerBSplineCurve pcurve;
    int reversed = 0;
    int exact = 0;
};

// A face for MakeBodyFromFaces: its surface (the knots give its parameter box; the ranges are not
// read), whether the face's normal is against the surface's, and its loops as runs of trimming
// curves: loop i holds edges [loopEnds[i - 1], loopEnds[i]) (from 0 for the first). A face without
// loops is the surface's whole parameter box.
struct ModelerFace {
    ModelerBSplineSurface surface;
    int reversed = 0;
    std::vector<ModelerTrimCurve> edges;
    std::vector<int> loopEnds;
};

class IHost3DModeler {
public:
    virtual ~IHost3DModeler() = default;

    // ---- bodies ---------------------------------------------------------------------------------
    // A copy of a body (null for null).
    virtual ModelerBody* CopyBody(const ModelerBody* body) = 0;
    // Gives an object back (null is ignored).
    virtual void Release(ModelerBody* body) = 0;
    virtual void Release(ModelerSurface* surface) = 0;
    virtual void Release(ModelerEdge* edge) = 0;
    virtual void Release(ModelerLoop* loop) = 0;
    // Moves a body in place; non-zero on success. A matrix that is no affine map (its last column
    // is not (0, 0, 0, 1)) or a singular one is refused.
    virtual int TransformBody(ModelerBody* body, const MatrixStruct* matrix) = 0;
    // Puts `body` into the group body *group (taking it over): the first body becomes the group, the
    // others join it as parts of one compound (no boolean). Non-zero on success.
    virtual int UniteIntoGroup(ModelerBody* body, ModelerBody** group) = 0;
    // A wire body whose one edge is the exact rational B-spline of a host arc (kind 2) in the arc's
    // own coordinates; null for any other graphic.
    virtual ModelerBody* BodyFromArc(GraphicStruct* arc) = 0;

    // ---- faces, their surfaces and loops ----------------------------------------------------------
    virtual int GetFaceCount(const ModelerBody* body) = 0;
    // The surface of face i (0-based) as the face has it, with the face's loops.
    virtual ModelerSurface* GetFaceSurface(const ModelerBody* body, int face) = 0;
    // MODELER_SURFACE_... of face i; -1 out of range.
    virtual int GetFaceSurfaceKind(const ModelerBody* body, int face) = 0;
    // Face i converted to B-spline form: its surface a B-spline surface, its loops' curves B-splines
    // in that surface's parameters.
    virtual ModelerSurface* ConvertFaceSurface(const ModelerBody* body, int face) = 0;
    // The B-spline form of a surface (an analytic one converted over the face's bounds); non-zero
    // when it has one.
    virtual int GetBSplineSurface(const ModelerSurface* surface, ModelerBSplineSurface& out) = 0;
    // The loops of the surface's face: the outer loop first.
    virtual int GetLoopCount(const ModelerSurface* surface) = 0;
    // Loop i, and whether it is a hole.
    virtual ModelerLoop* GetLoop(const ModelerSurface* surface, int i, int* hole) = 0;
    // The coedges of a loop in the loop's order.
    virtual int GetCoedgeCount(const ModelerLoop* loop) = 0;
    // The parameter-space curve of coedge k as a B-spline of dimension 2 running the loop's way, over
    // the coedge's range; non-zero when it has one.
    virtual int GetCoedgeCurve(const ModelerLoop* loop, int k, ModelerBSplineCurve& out) = 0;

    // ---- wires (edges outside faces) --------------------------------------------------------------
    virtual int GetWireCount(const ModelerBody* body) = 0;
    virtual int GetWireEdgeCount(const ModelerBody* body, int wire) = 0;
    // The B-spline form (dimension 3) of edge j of wire i over the edge's range; non-zero when it
    // has one.
    virtual int GetEdgeCurve(const ModelerBody* body, int wire, int edge, ModelerBSplineCurve& out) = 0;

    // ---- building -------------------------------------------------------------------------------
    // A B-spline surface from control points given as host vertices with the u index running slowest
    // (point (i, j) at i * countV + j), their weights in the same order (null: all 1; used when
    // rational) and flat knot vectors. `tolerance` is the modeller's tolerance for what is built on it.
    virtual ModelerSurface* MakeBSplineSurface(int degreeU, int degreeV, int rational, int countU, int countV,
                                               const VertexStruct* const* points, const double* weights,
                                               const double* knotsU, int knotCountU, const double* knotsV,
                                               int knotCountV, double tolerance) = 0;
    // An edge on a surface made by MakeBSplineSurface from its parameter-space curve (dimension 2;
    // its range is taken from the knots); null when the curve is refused.
    virtual ModelerEdge* MakeEdgeOnSurface(const ModelerSurface* surface,
                                           const ModelerBSplineCurve& curve) = 0;
    // A loop of edges in the order given; null without edges or when they are not on one surface.
    virtual ModelerLoop* MakeLoop(ModelerEdge* const* edges, int count) = 0;
    // A body of one face: the surface bounded by the outer loop and the holes (the loops are put in
    // order and joined where their ends lie within the surface's tolerance); null when no valid face
    // results.
    virtual ModelerBody* MakeFaceBody(const ModelerSurface* surface, const ModelerLoop* outer,
                                      const ModelerLoop* const* holes, int holeCount) = 0;
    // A body of faces: each face made on its surface (periodic in a direction in which it closes)
    // within its loops, whatever their order and direction, a curve known only in space projected
    // onto the surface once; then the faces sewn together within `tolerance` (the largest distance
    // between what should meet): a solid where they close, else a shell (several of either: one
    // group). Null, with the reason in *reason (when given), for no faces, a face that is refused
    // (bad records, a projection that fails, no valid face) or a solid that is not valid.
    virtual ModelerBody* MakeBodyFromFaces(const ModelerFace* faces, int count, double tolerance,
                                           std::string* reason = nullptr) = 0;

    // ---- tessellation ---------------------------------------------------------------------------
    // A new free polyface (kind 18) of triangles covering the body's faces, or null when it has none.
    // The sides of the triangles that lie on the body's edges are visible, the others invisible (a
    // closed face's seam is no edge), so that drawing the visible sides draws the body's edges.
    virtual GraphicStruct* Tessellate(const ModelerBody* body) = 0;

    // ---- IGES ------------------------------------------------------------------------------------
    // A new IGES writer of bodies, or null when the modeller has none (HostSetIgesExporterFactory).
    virtual IHostIgesExporter* GetIgesExporter() = 0;
    // A new IGES reader of bodies, or null when the modeller has none (HostSetIgesTranslatorFactory).
    virtual IHostIgesTranslator* GetIgesTranslator() = 0;
};

extern "C" {

// The modeller of the application, or null when the host has none (see HostSet3DModelerAvailable).
GX_API IHost3DModeler* AppGet3DModeler(AppStruct* app);
// Non-zero when the application has a modeller.
GX_API int AppIs3DModelerEnable(AppStruct* app);
// The body of a graphic ("KVW60ACISSOLID"): Set takes the body over (releasing the one it had; null
// removes it); Get answers it borrowed, or null. Copies of the graphic copy the body, moving the
// graphic moves it and disposing of the graphic releases it.
GX_API void GraphicSetAcisProperty(GraphicStruct* graphic, ModelerBody* body);
GX_API ModelerBody* GraphicGetAcisProperty(GraphicStruct* graphic);
// The digest of a body: the SHA-256 of its text (the modeller's own form, which the host's drawing
// file keeps), as 64 lower-case hexadecimal digits and a terminator into `digest`; 0 (nothing
// written) without a body or for one the modeller cannot write. A body as it was made keeps its
// digest, also through the host's drawing file; a change of its faces, edges or their places (a hole
// moved within the same box) gives another.
GX_API int ModelerBodyDigest(const ModelerBody* body, char digest[65]);

// Boxes from exact geometry, where the vertices of a graphic do not tell where it lies. Each grows
// `extents` by the box of the graphic carried through `matrix` (null: as it stands) and answers 1, or
// answers 0 and leaves `extents` as it was.
// - The body of a solid graphic (GraphicGetAcisProperty), from its faces and edges (not from a
//   tessellation, without tolerance margins); 0 without a body, or for a matrix the modeller refuses
//   (TransformBody).
GX_API int GraphicAddBodyExtents(GraphicStruct* graphic, ExtentsStruct* extents,
                                 const MatrixStruct* matrix = nullptr);
// - The curve of a "KVW30CURVE" graphic of the B-spline form (0: its vertices the control points, its
//   degree, knots and weights properties), which lies inside the box of its control points but seldom
//   fills it; 0 for another graphic or form, a degree, knots or weights the modeller refuses (see the
//   conventions above), or a matrix whose last column is not (0, 0, 0, 1).
GX_API int GraphicAddCurveExtents(GraphicStruct* graphic, ExtentsStruct* extents,
                                  const MatrixStruct* matrix = nullptr);

} // extern "C"

// Regen request 46 of a "KVW60ACISSOLID" graphic: data is a GraphicStruct** that receives a new free
// plain graphic (kind 1) whose one child is a polyface tessellated from the graphic's body (in the
// graphic's own coordinates); answers 0, or -1 when the graphic has no body.
inline constexpr int kRegenRequestMesh = 46;

// ---- the stand-in host's own controls -----------------------------------------------------------
// Whether the host has a modeller (default yes); without one AppGet3DModeler answers null.
GX_API void HostSet3DModelerAvailable(bool available);
// What GetIgesExporter answers: a new object of the factory (whose null answer means "none"), or
// without a factory (the default, or after an empty one) the modeller's own writer.
GX_API void HostSetIgesExporterFactory(std::function<IHostIgesExporter*()> factory);
// What GetIgesTranslator answers: likewise, the modeller's own reader without a factory.
GX_API void HostSetIgesTranslatorFactory(std::function<IHostIgesTranslator*()> factory);
// Called with the path of every file the modeller's own IGES reader reads, before it reads it (an
// empty hook: none).
GX_API void HostSetIgesReadHook(std::function<void(const char* path)> hook);
// The number of objects the modeller handed out (bodies, surfaces, edges, loops) and bodies that
// graphics hold, not given back yet.
GX_API long HostModelerLiveObjects();
