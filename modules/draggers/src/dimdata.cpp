// A dynamic dimension: one linear or angular dimension graphic of the host's dimension classes with
// two point markers at its arrow ends, set up from a tool's points and drawn as an overlay.
#include "draggers/dimdata.h"

#include "draggers/toolhelpers.h"

#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/picking.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <coredb/text.h>
#include <coredb/views.h>
#include <tracelib.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int kDefaultOffset = 50; // pixels, for an offset of -1
constexpr double kNearZero = 1e-7;
constexpr double kRayStep = 0.0001; // the reference ray's point, this far from the centre
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMarkerPixels = 3;
constexpr int kAxisX = 88, kAxisY = 89; // axes of ViewportDistanceWtoE
constexpr char kDottedStyle[] = "$DYNDIMDOT";
constexpr LONG kDottedFallback = -4;
constexpr DWORD kChildrenGenerated = 128;
constexpr DWORD kFlagDrawn = 0x2;
constexpr DWORD kFlagFlyBarText = 0x4000000;
constexpr int kDrawXor = 4;

// Writes only while the debug switch is on. The callers pass their own __LINE__, since the line of
// this helper would say nothing about the cause.
void Trace(int line, const char* text) {
    if (g_bKVDebugEnable) KVDebugLine("dimdata.cpp", line, text);
}

// Sets integer property base + offset.
void SetInt(AppStruct* app, LONG method, GraphicStruct* g, LONG id, LONG value) {
    RegenMethodSetProperty(app, method, g, id, VT_I4, &value);
}

// The counterpart of SetInt for doubles. The type tag and the type of the value behind the pointer
// must agree, which is why each type has its own helper.
void SetDouble(AppStruct* app, LONG method, GraphicStruct* g, LONG id, double value) {
    RegenMethodSetProperty(app, method, g, id, VT_R8, &value);
}

// Copies x and y and forces z to 0, which keeps a linear dimension flat in its own coordinates. A
// null on either side leaves the target untouched.
void SetXY0(VertexStruct* v, const VertexStruct* p) {
    if (v && p) VertexSet(v, p->x, p->y, 0.0);
}

// The drawing-unit length of `pixels` on the dimension's plane seen through the drawing's active
// viewport; false when the viewport maps nothing (no viewport, no valid extents or rectangle, a plane
// seen edge-on): the caller keeps what it has.
bool OffsetDistance(DrawingStruct* drawing, GraphicStruct* dimension, int pixels, double* distance) {
    ViewportStruct* viewport = drawing ? DrawingGetActiveViewport(drawing) : nullptr;
    if (!viewport) return false;
    VertexStruct a, b;
    VertexSet(&a, 0.0, 0.0, 0.0);
    // An offset of 0 is measured as one pixel, so the result does not collapse to nothing. The
    // points are the view origin and (pixels, 0), and their distance after both steps below is the
    // length wanted.
    VertexSet(&b, pixels ? double(pixels) : 1.0, 0.0, 0.0);
    if (!ViewportWVtoEV(viewport, &a, &a) || !ViewportWVtoEV(viewport, &b, &b)) return false;
    const MatrixStruct* view = ViewportGetMatrix(viewport);
    const MatrixStruct* own = GraphicGetMatrix(dimension);
    MatrixStruct* both = view && own ? MatrixMatrixMultiplyEx(view, own) : nullptr;
    // The product of view and own matrix is preferred; if it could not be made, the view matrix
    // serves, then the dimension's own.
    const MatrixStruct* plane = both ? both : view ? view : own;
    const bool projected = VertexProjectionOnPlane(&a, plane) && VertexProjectionOnPlane(&b, plane);
    // The plane may point to this product, so it can be released only after both projections are
    // done.
    MatrixDispose(&both);
    if (!projected) return false;
    *distance = std::hypot(b.x - a.x, b.y - a.y);
    return std::isfinite(*distance);
}

// Brings an angle into the range from 0 up to a full turn. std::fmod keeps the sign of its
// argument, hence the correction: -90 degrees becomes 270, and 450 becomes 90.
double Normalised(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0.0 ? a + kTwoPi : a;
}

} // namespace

CDimData::CDimData(int type, int field) : m_type(type), m_field(field) {
    // The class is looked up once by name, and any type other than kAngular gets the linear one.
    // If the lookup gives 0 the object still exists, but Create refuses and the setters do
    // nothing.
    m_regenMethod = RegenMethodFromName(AppGetCurrentApp(), type == kAngular ? "KVW25DimAng" : "KVW25DimLin");
    if (!m_regenMethod) Trace(__LINE__, "CDimData: the dimension class is not registered");
}

CDimData::~CDimData() {
    Dispose();
}

void CDimData::Dispose() {
    // The vertices belong to the dimension graphic and go with it.
    m_first = m_second = m_third = m_lineVertex = m_arcVertex = m_textVertex = nullptr;
    GraphicDispose(&m_dimension);
    GraphicDispose(&m_marker1);
    GraphicDispose(&m_marker2);
}

// Makes the dimension graphic on the first call and reuses it afterwards. It doesn't update
// m_drawing: the setters do that after it returns, so the comparison below still sees the drawing
// of the previous call.
bool CDimData::Create(DrawingStruct* drawing) {
    if (!m_regenMethod || !drawing) {
        Trace(__LINE__, "CDimData: no dimension class or drawing");
        return false;
    }
    if (m_dimension) {
        // Set up for another drawing: the graphics follow it.
        if (m_drawing != drawing) {
            GraphicAttach(m_dimension, drawing);
            if (m_marker1) GraphicAttach(m_marker1, drawing);
            if (m_marker2) GraphicAttach(m_marker2, drawing);
        }
        return true;
    }
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    if (!g) return false;
    GraphicSetThickness(g, 0.0);
    GraphicSetRegenMethod(g, m_regenMethod);
    GraphicAttach(g, drawing);
    GraphicStruct* tree = DrawingGetDefaultsTree(drawing, "Dimension Properties", GRAPHIC_KIND_CUSTOM, m_regenMethod);
    if (!tree) Trace(__LINE__, "CDimData: no tree \"Dimension Properties\": the drawing's default tree");
    ApplyDefaultTree(g, drawing, tree);
    GraphicSetTextFont(g, "txt.shx");
    AppStruct* app = AppGetCurrentApp();
    const LONG base = RegenMethodGetBaseID(app, m_regenMethod);
    // Only a value of 6 in property 53 is replaced, by 2; any other value from the defaults tree
    // stays. This and the settings below must follow ApplyDefaultTree, which could otherwise
    // overwrite them.
    LONG form = 0;
    if (RegenMethodGetPropertyEx(app, m_regenMethod, g, base + 53, 0, VT_I4, &form) && form == 6)
        SetInt(app, m_regenMethod, g, base + 53, 2);
    for (int offset : {3, 4, 5, 20, 50, 14, 15, 16, 17, 18})
        SetInt(app, m_regenMethod, g, base + offset, 0);
    SetInt(app, m_regenMethod, g, base + 39, 1);
    SetDouble(app, m_regenMethod, g, base + 11, 1e-11);
    SetDouble(app, m_regenMethod, g, base + 10, 1e-11);
    SetDouble(app, m_regenMethod, g, base + 35, 1.0);
    m_dimension = g;
    return true;
}

void CDimData::SetLinear(DrawingStruct* drawing, const VertexStruct* start, const VertexStruct* end, int offset,
                         int flyBars) {
    if (!start && !end) return;
    // One missing point is replaced by the other, which gives a dimension of zero length; the call
    // is dropped only when both are missing.
    if (!start) start = end;
    if (!end) end = start;
    if (offset == -1) offset = kDefaultOffset;
    // Despite its name this is true when the dimension already existed. It must be read before
    // Create, which fills m_dimension.
    const bool created = m_dimension != nullptr;
    if (!Create(drawing)) return;
    m_drawing = drawing;
    if (!created) {
        VertexStruct at = *end;
        at.z = 0.0;
        // The vertices are added once and in a fixed order; later calls only move them through the
        // kept pointers. The text vertex is the fifth here but the sixth in an angular dimension.
        m_first = GraphicVertexAdd(m_dimension, &at);
        VertexStruct from = *start;
        from.z = 0.0;
        m_second = GraphicVertexAdd(m_dimension, &from);
        m_third = GraphicVertexAdd(m_dimension, &at);
        m_lineVertex = GraphicVertexAdd(m_dimension, &at);
        m_textVertex = GraphicVertexAdd(m_dimension, &at);
        GraphicVertexAdd(m_dimension, &at);
    }
    if (m_type == kLinear && m_lineVertex) {
        // Without a measure of the view the dimension keeps the geometry it has.
        double distance = 0.0;
        // The measuring comes before any vertex is moved, so a failure leaves no half-updated set
        // of points. The return also skips the regeneration.
        if (!OffsetDistance(drawing, m_dimension, offset, &distance)) return;
        SetXY0(m_second, start);
        SetXY0(m_third, end);
        SetXY0(m_first, end);
        const double dx = end->x - start->x, dy = end->y - start->y;
        double length = std::hypot(dx, dy);
        // With coinciding points dx and dy are 0, so dividing by 1 gives a zero direction and the
        // line vertex lands on the end point instead of becoming NaN.
        if (length == 0.0) length = 1.0;
        const double ux = dx / length, uy = dy / length;
        // Moves from the end point along the left-hand normal (-uy, ux). From (0,0) to (3,4) with
        // distance 10 the direction is (0.6, 0.8) and the vertex lands at (-5, 10). The distance
        // is a length and not negative, so the side follows from the order of start and end, not
        // from the sign of the offset.
        VertexSet(m_lineVertex, end->x - uy * distance, end->y + ux * distance, 0.0);
    }
    Regenerate(flyBars);
}

// Sets up the angle at centre between a reference ray and the ray through first. The reference ray
// goes through second or, without it, along the drawing's zero direction. m_third marks that ray
// and m_arcVertex the middle of the arc.
void CDimData::SetAngular(DrawingStruct* drawing, const VertexStruct* centre, const VertexStruct* first, int flyBars,
                          const VertexStruct* second, int offset) {
    if (!centre && !first) return;
    if (!centre) centre = first;
    if (!first) first = centre;
    // The arc stands at the first point's radius: the offset does not move it.
    (void)offset;
    const bool created = m_dimension != nullptr;
    if (!Create(drawing)) return;
    m_drawing = drawing;
    if (!created) {
        m_first = GraphicVertexAdd(m_dimension, centre);
        m_second = GraphicVertexAdd(m_dimension, first);
        m_third = GraphicVertexAdd(m_dimension, centre);
        m_arcVertex = GraphicVertexAdd(m_dimension, first);
        GraphicVertexAdd(m_dimension, first);
        m_textVertex = GraphicVertexAdd(m_dimension, first);
    }
    if (m_type == kAngular && m_arcVertex) {
        const VertexStruct c = *centre, p1 = *first;
        VertexSet(m_first, c.x, c.y, c.z);
        VertexSet(m_second, p1.x, p1.y, p1.z);
        const double r = std::hypot(p1.x - c.x, p1.y - c.y);
        // With first on the centre there is no direction to measure. The two vertices are put on
        // the x and y axes 0.0001 away, so that they differ from the centre and from each other.
        if (r <= kNearZero) {
            VertexSet(m_third, c.x + kRayStep, c.y, c.z);
            VertexSet(m_arcVertex, c.x + r, c.y + kRayStep, c.z);
        } else if (second) {
            const double vx = second->x - c.x, vy = second->y - c.y, vz = second->z - c.z;
            const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
            // If second lies practically on the centre, the arc vertex and the reference ray keep
            // their previous places; only the centre and the first point have moved.
            if (length > kNearZero) {
                const double ux = vx / length, uy = vy / length;
                const double px = p1.x - c.x, py = p1.y - c.y;
                // The cross and dot products give the turn from the second ray counterclockwise to
                // the first. With the centre at the origin, second on +x and first at (0,2), a is
                // 90 degrees and the arc vertex is about (1.41, 1.41). With first at (0,-2), a is
                // 270 degrees and the vertex is about (-1.41, 1.41), on the long way round.
                const double a = Normalised(std::atan2(ux * py - uy * px, ux * px + uy * py));
                const double cs = r * std::cos(a / 2), sn = r * std::sin(a / 2);
                VertexSet(m_arcVertex, c.x + cs * ux - sn * uy, c.y + cs * uy + sn * ux, c.z);
                VertexSet(m_third, c.x + kRayStep * ux, c.y + kRayStep * uy, c.z);
            }
        } else {
            // The drawing's zero direction and sense of angles.
            TableStruct* variables = DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES);
            const double zero = UnitsGetAngularOffset(variables) * std::numbers::pi / 180.0;
            const double px = p1.x - c.x, py = p1.y - c.y;
            const double at = px == 0.0 && py == 0.0 ? 0.0 : std::atan2(py, px);
            const bool clockwise = UnitsGetAngularDirection(variables) == 1;
            const double angle = Normalised(clockwise ? zero - at : at - zero);
            // The middle is found by going counterclockwise from whichever ray starts the arc: the
            // zero direction normally, the first point's ray when angles run clockwise. With zero
            // at 0 and the point at 90 degrees, the normal case gives an angle of 90 and a middle
            // of 45; the clockwise case gives 270 and 90 + 135 = 225.
            const double middle = (clockwise ? at : zero) + angle / 2;
            VertexSet(m_arcVertex, c.x + r * std::cos(middle), c.y + r * std::sin(middle), c.z);
            VertexSet(m_third, c.x + kRayStep * std::cos(zero), c.y + kRayStep * std::sin(zero), c.z);
        }
    }
    Regenerate(flyBars);
}

void CDimData::Regenerate(int flyBars) {
    if (!m_dimension) return;
    // The previous call ended by clearing the regen method, so it has to be put back before the
    // graphic can be regenerated from its moved vertices.
    GraphicSetRegenMethod(m_dimension, m_regenMethod);
    GraphicRegen(m_dimension);
    // The markers are placed by asking the dimension for its arrow ends, which needs the regen
    // method still set. The dotted style comes last because it works on the parts that the
    // regeneration generated.
    PlaceMarkers();
    // The graphic keeps its regenerated geometry and is drawn as that from now on.
    GraphicSetRegenMethod(m_dimension, 0);
    ApplyDottedStyle(flyBars);
}

void CDimData::PlaceMarkers() {
    AppStruct* app = AppGetCurrentApp();
    VertexStruct* ends[2] = {VertexNewEx(), VertexNewEx()};
    DimArrowEndsRequest request;
    request.first = ends[0];
    request.second = ends[1];
    ViewportStruct* viewport = m_drawing ? DrawingGetActiveViewport(m_drawing) : nullptr;
    VertexStruct probe;
    VertexSet(&probe, 0.0, 0.0, 0.0);
    const bool measures = viewport && ViewportWVtoEV(viewport, &probe, &probe);
    // The size is the diagonal of a 3 by 3 pixel square in drawing units. With 0.5 units to the
    // pixel both sides are 1.5 and the size is about 2.12.
    const double size = measures ? std::hypot(ViewportDistanceWtoE(viewport, kMarkerPixels, kAxisX),
                                              ViewportDistanceWtoE(viewport, kMarkerPixels, kAxisY))
                                 : 0.0;
    // Without a measure of the view the markers keep what they have.
    if (RegenMethodRequest(app, m_dimension, kRegenRequestArrowEnds, &request) >= 0 && request.flag && size > 0.0 &&
        std::isfinite(size)) {
        const LONG pointClass = RegenMethodFromName(app, "KVW30POINT");
        const LONG base = RegenMethodGetBaseID(app, pointClass);
        GraphicStruct** markers[2] = {&m_marker1, &m_marker2};
        for (GraphicStruct** marker : markers) {
            // Each marker is made once and reused; later calls renew only its matrix, position and
            // size. If the point class isn't registered none is made, and the loop below skips the
            // null markers.
            if (*marker || !pointClass) continue;
            *marker = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
            GraphicSetRegenMethod(*marker, pointClass);
            SetInt(app, pointClass, *marker, base + 1, kPointStyleCross);
            GraphicAttach(*marker, m_drawing);
            GraphicVertexAdd(*marker, ends[0]);
            GraphicSetSpaceMode(*marker, GraphicGetSpaceMode(m_dimension));
        }
        // The markers face the viewer: the camera's turn alone, undone.
        MatrixStruct* turn = nullptr;
        if (CameraStruct* camera = CameraCopyEx(ViewportGetCamera(viewport))) {
            VertexStruct back;
            // Moving a copy of the camera to the origin takes the translation out of its matrix
            // and leaves the rotation, while the viewport's own camera stays as it is. Without a
            // camera, turn stays null and the markers get no matrix.
            VertexSet(&back, -CameraGetPositionX(camera), -CameraGetPositionY(camera), -CameraGetPositionZ(camera));
            CameraWorldMove(camera, &back);
            MatrixStruct* view = CameraGetMatrix(camera);
            turn = MatrixOrthoInvertEx(view);
            MatrixDispose(&view);
            CameraDispose(&camera);
        }
        for (int i = 0; i < 2; ++i) {
            GraphicStruct* marker = i ? m_marker2 : m_marker1;
            if (!marker) continue;
            GraphicSetMatrix(marker, turn);
            // The arrow ends arrive in the dimension's coordinates. Its matrix takes them to world
            // coordinates, and the back transform takes them into the marker's turned system, so
            // that the marker's own matrix brings them to the same spot.
            VertexTransform(ends[i], GraphicGetMatrix(m_dimension));
            if (turn) VertexBackOrthoTransform(ends[i], turn);
            if (VertexStruct* v = GraphicVertexAt(marker, 0)) VertexSet(v, ends[i]->x, ends[i]->y, ends[i]->z);
            SetDouble(app, pointClass, marker, base + 2, size);
        }
        MatrixDispose(&turn);
    }
    VertexDispose(&ends[0]);
    VertexDispose(&ends[1]);
}

void CDimData::ApplyDottedStyle(int flyBars) {
    // The style is looked up or made once and its id kept for later calls. If it can be neither
    // found nor made, the fallback id -4 is kept in its place.
    if (!m_lineStyle) {
        TableStruct* styles = m_drawing ? LineStyleGetHandle(m_drawing) : nullptr;
        LONG id = styles ? LineStyleGetID(styles, kDottedStyle) : 0;
        static const double kDot[] = {0.0, -0.05};
        if (!id && styles) id = LineStyleNew(styles, kDottedStyle, 0, 1, 2, kDot);
        m_lineStyle = id ? id : kDottedFallback;
    }
    GraphicSetThickness(m_dimension, 0.0);
    const LONG multiText = RegenMethodFromName(AppGetCurrentApp(), "KVMultiText");
    HostPosition pos = 0;
    for (GraphicStruct* part = GraphicFirst(m_dimension, &pos, 0, kChildrenGenerated); part;
         part = GraphicNext(m_dimension, &pos, 0, kChildrenGenerated)) {
        GraphicSetThickness(part, 0.0);
        GraphicSetPenStyle(part, m_lineStyle);
        // The test of multiText matters when that class isn't registered: its id would be 0 and
        // would match each part that has no regen method.
        const bool text = GraphicRecKind(part) == GRAPHIC_KIND_TEXT || (multiText && GraphicRecRegenID(part) == multiText);
        // The fly bars show the value: the dimension's own text stays hidden.
        if (flyBars && text) GraphicRecSetFlags(part, (GraphicRecFlags(part) & ~kFlagDrawn) | kFlagFlyBarText);
    }
}

void CDimData::Draw(ViewportStruct* viewport) {
    if (!viewport || !m_dimension) return;
    // Multi-view is switched off so that the overlay is drawn in this viewport alone, and the
    // former setting is restored afterwards.
    const int multiView = ViewportIsMultiView(viewport);
    ViewportSetMultiView(viewport, 0);
    GraphicDrawEx2(m_dimension, nullptr, viewport, kDrawXor);
    if (m_marker1) GraphicDrawEx2(m_marker1, nullptr, viewport, kDrawXor);
    if (m_marker2) GraphicDrawEx2(m_marker2, nullptr, viewport, kDrawXor);
    ViewportSetMultiView(viewport, multiView);
}

// Returns a new vertex that the caller must dispose of, or null before the first setup. The point
// goes from the dimension's coordinates through its matrix to the world, then into the drawing's
// work plane when a drawing is known.
VertexStruct* CDimData::GetTextPoint() {
    if (!m_dimension || !m_textVertex) return nullptr;
    VertexStruct* point = VertexNewFromEx(m_textVertex);
    VertexTransform(point, GraphicGetMatrix(m_dimension));
    if (m_drawing) VertexBackOrthoTransform(point, DrawingGetWorkPlaneMatrix(m_drawing));
    return point;
}

// Returns a matrix of the caller's own, so changing it doesn't touch the dimension. A dimension
// without a matrix gives a newly made one; null means that there is no dimension yet.
MatrixStruct* CDimData::GetMatrix() {
    if (!m_dimension) return nullptr;
    const MatrixStruct* own = GraphicGetMatrix(m_dimension);
    return own ? MatrixCopyEx(own) : MatrixNewEx();
}

// Needs a dimension, so the first SetLinear or SetAngular must come before it; until then it
// returns 0. The markers are not moved here: they follow the new matrix at the next regeneration.
int CDimData::SetMatrix(const MatrixStruct* matrix) {
    if (!m_dimension) return 0;
    GraphicSetMatrix(m_dimension, matrix);
    return 1;
}
