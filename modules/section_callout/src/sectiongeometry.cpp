/*
 * Keeps the five vertices of a section line in step with its depth and turns them into generated
 * children that are drawn by kind of view. The depth has no store of its own: SideDepth measures
 * it between vertices 1 and 2, and Rebuild places the corners from it. Regenerate runs the two,
 * then replaces the children with a plan line and a region whose outline it requests through the
 * regen method. Of these children the line alone carries kPlanView, and Draw relies on that mark
 * to choose between them. The height comes from the property functions instead.
 */
#include "sectiongeometry.h"

#include "sectioncalloutprops.h"
#include "sectionline.h"
#include "sectionmodule.h"

#include <appapi.h>
#include <coredb/drawingdb.h>
#include <coredb/redraw.h>
#include <geomlib/surface.h>

#include <cmath>

namespace section {

namespace {

// Vertex flags.
constexpr WORD kPenDown = 0x1;
constexpr WORD kSnappable = 0x20;
constexpr WORD kEditable = 0x80;
constexpr WORD kMarked = 0x800;
// Graphic flags.
constexpr DWORD kNotDeleted = 0x1;
constexpr DWORD kCosmetic = 0x80;
constexpr DWORD kPlanView = 0x10000000;

constexpr int kOutline = 1, kSectionCamera = 2, kPlanCamera = 3;

void SetFlags(VertexStruct* v, WORD set, WORD clear) {
    VertexSetFlags(v, WORD((VertexGetFlags(v) & ~clear) | set));
}

void SetGraphicFlags(GraphicStruct* g, DWORD set, DWORD clear) {
    GraphicRecSetFlags(g, (GraphicRecFlags(g) & ~clear) | set);
}

void AddPoint(GraphicStruct* g, const Point& p, WORD flags) {
    VertexStruct v{};
    VertexSet(&v, p.x, p.y, p.z);
    VertexSetFlags(&v, flags);
    GraphicVertexAdd(g, &v);
}

Point Plus(const Point& p, double k, const Point& d) {
    return {p.x + k * d.x, p.y + k * d.y, p.z + k * d.z};
}

void CopyPens(GraphicStruct* to, GraphicStruct* from) {
    GraphicSetPenColor(to, GraphicGetPenColor(from));
    GraphicSetPenWidth(to, GraphicGetPenWidth(from));
    GraphicSetPenStyle(to, GraphicGetPenStyle(from));
}

// The region outline: vertex 0 + w n, vertex 0 + L n, vertex 1 + L n, vertex 1 + w n, vertex 0 + w n,
// closed; null without a line frame.
GraphicStruct* Outline(GraphicStruct* graphic, double w) {
    Point u, n;
    if (!LineFrame(graphic, u, n)) return nullptr;
    const double depth = SideDepth(graphic);
    const Point p0 = VertexPoint(graphic, 0), p1 = VertexPoint(graphic, 1);
    GraphicStruct* outline = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    if (!outline) return nullptr;
    // w moves the near edge alone. With a line from (0,0,0) to (10,0,0) and depth 4, n is
    // (0,-1,0), so w = 1 gives (0,-1), (0,-4), (10,-4), (10,-1) and back to (0,-1).
    for (const Point& p : {Plus(p0, w, n), Plus(p0, depth, n), Plus(p1, depth, n), Plus(p1, w, n), Plus(p0, w, n)})
        AddPoint(outline, p, VERTEX_FLAG_DRAWN);
    GraphicRecSetClosed(outline, WORD(GraphicRecClosed(outline) | GRAPHIC_CLOSED));
    return outline;
}

// Draws one child: through the redraw when there is one, else through the private viewport copy.
struct ChildPainter {
    CDrawingRedraw* redraw;
    ViewportStruct* viewport;
    ViewportStruct* copy;
    const MatrixStruct* matrix;
    int mode;
    void operator()(GraphicStruct* child) const {
        if (redraw)
            redraw->GraphicDrawEx2(child, matrix, viewport, mode);
        else
            GraphicDrawEx2(child, matrix, copy, mode, 1, 0);
    }
};

} // namespace

Point VertexPoint(GraphicStruct* graphic, LONG i) {
    const VertexStruct* v = GraphicVertexAt(graphic, i);
    return {VertexGetX(v), VertexGetY(v), VertexGetZ(v)};
}

bool LineFrame(GraphicStruct* graphic, Point& u, Point& n) {
    VertexStruct* direction = VectorGetDirection(GraphicVertexAt(graphic, 1), GraphicVertexAt(graphic, 0));
    if (!direction) return false;
    u = {VertexGetX(direction), VertexGetY(direction), VertexGetZ(direction)};
    n = {-u.y, u.x, 0.0};
    VertexDispose(&direction);
    return true;
}

double SideDepth(GraphicStruct* graphic) {
    if (GraphicVertexCount(graphic) < 3) return 0.0;
    const Point a = VertexPoint(graphic, 1), b = VertexPoint(graphic, 2);
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

double Height(GraphicStruct* graphic) {
    const LONG base = BaseId();
    // Stays 0.0 when there is no base id or the getter writes nothing, and Regenerate then builds
    // a flat region.
    double h = 0.0;
    if (base) SectionCalloutGetProperty(graphic, base + kSectionHeight, 0, VT_R8, &h, 0, 0);
    return h;
}

int Rebuild(GraphicStruct* graphic, double depth) {
    if (GraphicVertexCount(graphic) < 2) return 0;
    // Vertices 2 to 4 start as copies of vertex 0, however many of them are missing.
    while (GraphicVertexCount(graphic) < 5)
        GraphicVertexAdd(graphic, GraphicVertexAt(graphic, 0));
    // Kept when the two ends coincide: LineFrame then leaves both untouched, and the far corners
    // go in the +y direction. Ends at (2,3,0) with depth 4 give vertices 2 and 3 at (2,7,0).
    Point u{1.0, 0.0, 0.0}, n{0.0, 1.0, 0.0};
    LineFrame(graphic, u, n);
    VertexStruct* v[5];
    for (LONG i = 0; i < 5; ++i)
        v[i] = GraphicVertexAt(graphic, i);
    // Positions are taken from vertices 0 and 1 alone, so the old places of 2 to 4 do not matter.
    // The line (0,0,0) to (10,0,0) with depth 4 puts vertex 2 at (10,-4,0) and vertex 3 at
    // (0,-4,0).
    VertexSetFrom(v[2], v[1], depth * n.x, depth * n.y, depth * n.z);
    VertexSetFrom(v[3], v[0], depth * n.x, depth * n.y, depth * n.z);
    VertexSetFrom(v[4], v[0], 0.0, 0.0, 0.0);
    // Vertex 0 starts the run with the pen up, and just the two ends are marked snappable and
    // editable. The derived corners lose these flags, since the next Rebuild would overwrite an
    // edit of them.
    SetFlags(v[0], kSnappable | kEditable, kPenDown);
    SetFlags(v[1], kSnappable | kEditable, 0);
    for (int i = 2; i < 5; ++i)
        SetFlags(v[i], 0, kPenDown | kSnappable | kEditable | kMarked);
    return 1;
}

void SetSideDepth(GraphicStruct* graphic, double depth) {
    if (!graphic) return;
    if (GraphicVertexCount(graphic) == 0) {
        AddPoint(graphic, {0.0, 0.0, 0.0}, VERTEX_FLAG_DRAWN);
        AddPoint(graphic, {1.0, 0.0, 0.0}, VERTEX_FLAG_DRAWN);
    }
    Rebuild(graphic, depth);
}

int Regenerate(GraphicStruct* graphic) {
    if (!graphic || !(GraphicRecFlags(graphic) & kNotDeleted)) return 0;
    SetGraphicFlags(graphic, kPlanView, 0);
    // Has to come before the children are made, as they copy these vertices. A graphic with just
    // two vertices has depth 0, so its far corners fall on the line's ends.
    Rebuild(graphic, SideDepth(graphic));
    // The drawn children go (the walk starts again after each); the data child is none of them.
    HostPosition pos = 0;
    for (GraphicStruct* child = GraphicFirst(graphic, &pos, 0, GRAPHIC_CHILD_GENERATED); child;
         child = GraphicFirst(graphic, &pos, 0, GRAPHIC_CHILD_GENERATED)) {
        GraphicDispose(&child);
        pos = 0;
    }
    // The line, for plan views.
    if (GraphicVertexCount(graphic) >= 2) {
        GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        if (line) {
            AddPoint(line, VertexPoint(graphic, 0), 0);
            AddPoint(line, VertexPoint(graphic, 1), VERTEX_FLAG_DRAWN);
            SetGraphicFlags(line, kPlanView | kCosmetic, 0);
            CopyPens(line, graphic);
            // The line belongs to the graphic once GraphicAdd succeeds; on failure it is still
            // held here and has to be disposed.
            if (!GraphicAdd(graphic, line)) GraphicDispose(&line);
        }
    }
    // The region, flat or extruded, for the other views.
    RegenSectionGeometryRequest request;
    request.subCode = kOutline;
    request.value = 0.0;
    // SectionGeometryRequest answers this with w = 0. Coincident ends give no outline and an
    // answer of -1, so such a line gets no region.
    if (RegenMethodRequest(AppGetCurrentApp(), graphic, kRegenRequestSectionGeometry, &request) == 1) {
        GraphicStruct* outline = request.graphic;
        const double h = Height(graphic);
        GraphicStruct* region = nullptr;
        if (h == 0.0) {
            region = outline;
            // The outline itself has become the region, and the null keeps the dispose below from
            // destroying it.
            outline = nullptr;
            HostPosition at = 0;
            for (VertexStruct* v = GraphicVertexFirst(region, &at); v; v = GraphicVertexNext(region, &at))
                SetFlags(v, kPenDown, 0);
        } else if ((region = MakeExtrudeSurface(GraphicGetDrawing(graphic), outline, 0, h))) {
            if (G3Surface* surface = G3Surface::Of(region)) {
                surface->Update(1002);
                surface->SetFlags(surface->GetFlags() | G3SURFACE_FLAG_CHECKED);
            }
        }
        // An extruded region is a separate graphic, so the outline goes whether or not the
        // extrusion succeeded.
        GraphicDispose(&outline);
        if (region) {
            CopyPens(region, graphic);
            SetGraphicFlags(region, kCosmetic, kPlanView);
            if (!GraphicAdd(graphic, region)) GraphicDispose(&region);
        }
    }
    VARIANT transparency;
    VariantInit(&transparency);
    transparency.vt = VT_BOOL;
    transparency.boolVal = 1; // 1, as the host's readers of this property expect, not VARIANT_TRUE
    GraphicAddProperty(graphic, "#$AUX@_TRANSPARENCY", &transparency);
    return GraphicSetDirty(graphic, 0);
}

int Draw(GraphicStruct* graphic, ViewportStruct* viewport, const MatrixStruct* matrix, int mode, void* record) {
    DrawingStruct* drawing = graphic ? GraphicGetDrawing(graphic) : nullptr;
    if (!drawing) return 0;
    // Both tests must pass: a perspective view gets the region even when the matrix is that of a
    // plane view.
    const bool planar = IsPlaneView(matrix) && !ViewportIsPerspective(viewport);
    CDrawingRedraw* redraw = record ? static_cast<RegenDrawRecord*>(record)->redraw : nullptr;
    ViewportStruct* copy = nullptr;
    if (!redraw && (copy = ViewportNewDrawCopy(viewport))) {
        ViewportSetMultiView(copy, 0);
        ViewportSetMatrix(copy, nullptr);
    }
    const ChildPainter paint{redraw, viewport, copy, matrix, mode};
    HostPosition pos = 0;
    // The flag must equal planar: the line child carries it and shows in plan views, the region
    // lacks it and shows in the others.
    for (GraphicStruct* child = GraphicFirst(graphic, &pos, 0, GRAPHIC_CHILD_GENERATED); child;
         child = GraphicNext(graphic, &pos, 0, GRAPHIC_CHILD_GENERATED))
        if (((GraphicRecFlags(child) & kPlanView) != 0) == planar) paint(child);
    if (planar && (GraphicGetSelected(graphic) || mode == 2 || mode == 4)) {
        GraphicStruct* frame = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        if (frame) {
            GraphicAttach(frame, drawing);
            GraphicSetSelected(frame, 1);
            for (LONG i = 1; i <= 4; ++i)
                if (const VertexStruct* v = GraphicVertexAt(graphic, i)) GraphicVertexAdd(frame, v);
            GraphicSetPenColor(frame, GraphicGetPenColor(graphic));
            GraphicSetPenScale(frame, GraphicGetPenScale(graphic));
            GraphicSetPenWidth(frame, 0.0);
            GraphicSetPenStyle(frame, -5);
            paint(frame);
            GraphicDispose(&frame);
        }
    }
    // The copy served this draw only.
    ViewportDisposeDrawCopy(&copy);
    return 1;
}

int SectionGeometryRequest(GraphicStruct* graphic, void* record) {
    if (!record) return -1;
    auto& r = *static_cast<RegenSectionGeometryRequest*>(record);
    Point u, n;
    switch (r.subCode) {
    case kOutline:
        // value is the input w here; for the cameras below it is an output, the length of the
        // line.
        r.graphic = Outline(graphic, r.value);
        return r.graphic ? 1 : -1;
    case kSectionCamera:
    case kPlanCamera: {
        if (!LineFrame(graphic, u, n)) return 0; // no camera is made for a line without direction
        CameraStruct* camera = CameraNewEx();
        if (!camera) return 0;
        const Point p0 = VertexPoint(graphic, 0), p1 = VertexPoint(graphic, 1);
        VertexStruct position{}, target{}, up{};
        if (r.subCode == kSectionCamera) {
            // Stands at the middle of the line and looks level along n: the line (0,0,0) to
            // (10,0,0) gives position (5,0,0), target (5,-1,0) and a value of 10.
            const Point p{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, (p0.z + p1.z) / 2};
            VertexSet(&position, p.x, p.y, p.z);
            VertexSet(&target, p.x + n.x, p.y + n.y, p.z + n.z);
            VertexSet(&up, 0.0, 0.0, 1.0);
        } else {
            // Vertices 0 and 2 are opposite corners, so their midpoint is the region's centre:
            // (0,0) and (10,-4) give (5,-2). The camera stands there at the height, aims at z = 0
            // and takes the line's direction as up.
            const Point p2 = VertexPoint(graphic, 2);
            const double cx = (p0.x + p2.x) / 2, cy = (p0.y + p2.y) / 2;
            VertexSet(&position, cx, cy, Height(graphic));
            VertexSet(&target, cx, cy, 0.0);
            VertexSet(&up, u.x, u.y, u.z);
        }
        CameraSetParameters(camera, &position, &target, &up);
        r.camera = camera;
        r.value = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y) +
                            (p1.z - p0.z) * (p1.z - p0.z));
        return 1;
    }
    default: return -1;
    }
}

int NodeEditRequest(GraphicStruct* graphic, void* record) {
    auto& r = *static_cast<RegenNodeEditRequest*>(record);
    auto* entity = new CEESectionLine;
    // The reference is taken before Init so that Release can drop the entity when Init answers
    // anything but 0.
    entity->AddRef();
    const int answer = entity->Init(graphic);
    if (answer == 0) {
        r.entity = entity; // the host takes the reference over
    } else {
        r.entity = nullptr;
        entity->Release();
    }
    return answer;
}

} // namespace section
