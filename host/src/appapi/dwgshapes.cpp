// The graphic constructors of the application library: markers, construction lines and circles,
// lines and polylines, curves, circles, ellipses, arcs, text, hatches, blocks and inserts, groups and
// regions. Each builds one new graphic from its arguments and the application's current settings
// (the drawing's layer, pen colour and brush of its header variables; a non-zero layer word of the
// context wins), puts it into the context's parent as its last child inside one notify record, and
// answers it through the out pointer and the result. A recording mode keeps every call's arguments.
#include "coredb/arcs.h"
#include "coredb/blocks.h"
#include "coredb/currentlayer.h"
#include "coredb/drawings.h"
#include "coredb/geometry.h"
#include "coredb/properties.h"
#include "coredb/records.h"
#include "coredb/text.h"
#include "appapi.h"
#include "hostapp.h"

#include <gxwin.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace appshapes {

// ---- the record of calls ----------------------------------------------------------------------

std::mutex g_recordLock;
// Read and written under g_recordLock, as are g_calls and g_nextFailure.
bool g_recording = false;
// Calls in the order they were made, kept until they are taken or the recording mode is set again.
std::vector<HostConstructorCall> g_calls;

// The constructors call this before they check anything, so a call that is then refused is kept
// too, even one with a null context. Pointers are stored as they came and are not followed here; a
// graphic may be gone by the time the list is read.
void Record(const char* function, const DwgContext* context, std::vector<double> numbers, std::string text = {},
            GraphicStruct* graphic = nullptr) {
    std::lock_guard<std::mutex> lock(g_recordLock);
    // Tested under the lock, so that HostRecordConstructorCalls cannot switch the mode and clear
    // the list between this test and the push below.
    if (!g_recording) return;
    HostConstructorCall call;
    call.function = function;
    if (context) {
        call.drawing = context->drawing;
        call.parent = context->parent;
        // The words are copied one by one, so a later change to the context does not alter the
        // record.
        for (int i = 0; i < 3; ++i) call.words[i] = context->words[i];
    }
    call.numbers = std::move(numbers);
    call.text = std::move(text);
    call.graphic = graphic;
    g_calls.push_back(std::move(call));
}

// ---- points and shapes ------------------------------------------------------------------------

struct Point {
    double x, y, z;
};
constexpr double kPi = std::numbers::pi;
// The half size of a marker and the half length of a construction line, in drawing units.
constexpr double kMarker = 0.5;
constexpr double kConstructionReach = 500.0;
// The "not given" coordinate of blocks and inserts.
constexpr double kNotGiven = 1.7976931348623157e308;

// Measures in the XY plane only: (0, 0, 0) and (3, 4, 9) are 5 apart, and points that differ only
// in z are 0 apart. The radius and length checks of the constructors rest on this.
double Distance2D(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}
// Refuses NaN and both infinities. kNotGiven passes, being a finite number, so whoever accepts it
// has to replace it before use.
bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// A new polyline (kind 11 of the base method) through the points; `drawn[i]` false lifts the pen
// before point i.
GraphicStruct* NewPolyline(const std::vector<Point>& points, bool closed, const std::vector<bool>& drawn = {}) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    if (!g) return nullptr;
    // A non-empty `drawn` must be as long as `points`, because both are read at the same index. An
    // empty one leaves each vertex the flags it was made with.
    for (size_t i = 0; i < points.size(); ++i) {
        VertexStruct* v = VertexNewEx(points[i].x, points[i].y, points[i].z);
        if (!drawn.empty() && !drawn[i]) VertexSetFlags(v, 0);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    // The bit is added to the word, so other bits already set there survive.
    if (closed) GraphicRecSetClosed(g, WORD(GraphicRecClosed(g) | GRAPHIC_CLOSED));
    return g;
}

// For a whole shape `start` and `end` are ignored. Equal radii then make a plain circle and the
// rotation is dropped, since it would change nothing; unequal ones make an ellipse swept from 0 to
// 2 pi. Callers that mean a circle pass the same value twice, so the exact comparison holds.
GraphicStruct* NewArc(Point c, double r1, double r2, double start, double end, double rotation, bool whole) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
    if (!g) return nullptr;
    const int ok = whole && r1 == r2 ? ArcSetXYR(g, c.x, c.y, c.z, r1)
                   : whole           ? ArcSetXYRRSERot(g, c.x, c.y, c.z, r1, r2, 0, 2 * kPi, rotation)
                                     : ArcSetXYRRSERot(g, c.x, c.y, c.z, r1, r2, start, end, rotation);
    // The setter refused the values, so the half-made graphic is disposed of here and no caller
    // has to.
    if (!ok) GraphicDispose(&g);
    return g;
}

// The centre of the circle through three points; false for points on one line.
bool Circumcentre(Point a, Point b, Point c, Point* centre) {
    // Four times the signed area of the triangle, so it is 0 for points on one line. For (0, 0),
    // (4, 0), (0, 2) it is 2 * 4 * 2 = 16.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    // The limit is absolute, not relative to the coordinates: a very small triangle, say with legs
    // of 1e-7, is also taken for a line.
    if (!std::isfinite(d) || std::fabs(d) < 1e-12) return false;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    // With the same three points the squares are 0, 16 and 4, which gives x = 16 * 2 / 16 = 2 and
    // y = 4 * 4 / 16 = 1. The centre (2, 1) is equally far from each of them.
    centre->x = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    centre->y = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    // The circle lies flat at the height of the first point; the z of the other two has no effect.
    centre->z = a.z;
    // Squares of huge coordinates can overflow to infinity, which is caught here and not at the
    // finite test of d.
    return std::isfinite(centre->x) && std::isfinite(centre->y);
}

// The first two vertices of a graphic (a line to measure against); false when it has fewer.
bool FirstSegment(GraphicStruct* g, Point* a, Point* b) {
    if (!g || GraphicVertexCount(g) < 2) return false;
    const VertexStruct* v0 = GraphicVertexAt(g, 0);
    const VertexStruct* v1 = GraphicVertexAt(g, 1);
    *a = {VertexGetX(v0), VertexGetY(v0), VertexGetZ(v0)};
    *b = {VertexGetX(v1), VertexGetY(v1), VertexGetZ(v1)};
    // Two vertices at the same place in XY are refused as well. DwgLinePerpendicular divides by
    // the squared length of this segment and counts on that.
    return Distance2D(*a, *b) > 0;
}

// ---- the application's current settings ------------------------------------------------------

// Header variables of the drawing that name the current pen colour, brush style and colour.
constexpr int kVarPenColor = 21011;
constexpr int kVarBrushStyle = 21012;
constexpr int kVarBrushColor = 21013;

// Gives a graphic its layer, pen colour and brush. Each setting that cannot be found is skipped,
// so the graphic keeps the one it was made with.
void ApplyCurrentSettings(const DwgContext* context, GraphicStruct* g, TableEntry layer) {
    DrawingStruct* drawing = context->drawing;
    // Each step runs only while the layer is still 0: a layer asked for by the constructor comes
    // first, then the context's first word, then the drawing's current layer. A construction line
    // therefore stays on its own layer even when the context names another.
    if (!layer && context->words[0]) layer = TableEntry(context->words[0]);
    if (!layer && drawing) layer = hostdb::CurrentLayerOf(drawing);
    if (layer) GraphicSetLayer(g, layer);
    TableStruct* vars = drawing ? DrawingRecVarTable(drawing) : nullptr;
    // Without a drawing or its variables only the layer is set.
    if (!vars) return;
    int colour = 0;
    if (TableGetIntVar(vars, kVarPenColor, &colour)) GraphicSetPenColor(g, colour);
    char brush[256] = {};
    // The variable holds the name of a style, but the graphic needs its id in the brush style
    // table. An empty name, a missing table or a name the table does not know leaves the brush
    // style alone.
    if (TableGetStringVar(vars, kVarBrushStyle, brush, sizeof brush) && brush[0]) {
        if (TableStruct* styles = DrawingGetTableEx(drawing, DRAWING_TABLE_BRUSHSTYLES)) {
            const LONG id = BrushStyleGetID(styles, brush);
            if (id) GraphicSetBrushStyle(g, id);
        }
    }
    // `colour` is used again here; its earlier value cannot leak in, because it is applied only
    // when the variable was read.
    if (TableGetIntVar(vars, kVarBrushColor, &colour)) GraphicSetBrushColor(g, colour);
}

// Puts a new graphic into the context's parent as an added graphic of the drawing and answers it.
HRESULT Place(const DwgContext* context, GraphicStruct* g, GraphicStruct** out, DwgResult* result,
              TableEntry layer = 0) {
    // A null graphic is accepted so that callers can pass on what NewPolyline returned without a
    // test of their own.
    if (!g) return E_OUTOFMEMORY;
    // Comes before the graphic is added and announced, so that it already has its layer and
    // colours by then.
    ApplyCurrentSettings(context, g, layer);
    kvNotifyEngineStartNotifyRecord(context->drawing, nullptr, 0);
    const bool added = GraphicAdd(context->parent, g) != nullptr;
    if (added) kvNotifyEngineAddGraphicAddNotify(context->drawing, g, nullptr, 0);
    // The record is closed whether or not the graphic was added; an open one would swallow the
    // calls that follow.
    kvNotifyEngineEndNotifyRecord(context->drawing);
    if (!added) {
        // A graphic that no parent took still belongs to this function, so it has to be disposed
        // of before the failure is answered.
        GraphicDispose(&g);
        return E_FAIL;
    }
    *out = g;
    // Reached only on success. On every failure the result keeps the null that Begin gave it.
    result->graphic = g;
    return S_OK;
}

// The failure the next constructor answers (HostFailNextConstructor); S_OK: none.
HRESULT g_nextFailure = S_OK;

// The checks every constructor makes first: a context with a parent, an out pointer and a result;
// then a failure asked for, once.
HRESULT Begin(const DwgContext* context, GraphicStruct** out, DwgResult* result) {
    // Cleared before any check, so a caller that ignores the error code still does not read an old
    // pointer.
    if (out) *out = nullptr;
    if (!context || !out || !result) return E_POINTER;
    result->graphic = nullptr;
    if (!context->parent) return E_INVALIDARG;
    // The lock covers the planned failure only. The checks above return before it, so a call with
    // bad pointers or no parent leaves the planned failure waiting for the next one.
    std::lock_guard<std::mutex> lock(g_recordLock);
    return std::exchange(g_nextFailure, S_OK);
}

// Answers arguments that cannot be built from: the code is E_INVALIDARG and the text tells the
// caller why. The result's graphic has been set to null before this is reached.
HRESULT Refuse(DwgResult* result, const char* message) {
    result->message = message;
    return E_INVALIDARG;
}

// Looks the layer up and makes it on first use. A null drawing gives 0, which lets
// ApplyCurrentSettings fall back to its other sources. Callers evaluate this as an argument, so
// the layer can come into being even when the shape itself is then refused.
TableEntry ConstructionLayer(DrawingStruct* drawing) {
    if (!drawing) return 0;
    const TableEntry found = LayerGetID(drawing, "$CONSTRUCTION");
    return found ? found : LayerNew(drawing, "$CONSTRUCTION", 1, 0, 0, 0xD8D8BF, 1);
}

// A polyline of the points into the context's parent.
HRESULT PlacePolyline(const DwgContext* context, const std::vector<Point>& points, bool closed, GraphicStruct** out,
                      DwgResult* result, const std::vector<bool>& drawn = {}, TableEntry layer = 0) {
    // The whole list is checked before anything is made, so a refusal leaves nothing to dispose
    // of.
    for (const Point& p : points)
        if (!Finite({p.x, p.y, p.z})) return Refuse(result, "coordinates must be finite numbers");
    return Place(context, NewPolyline(points, closed, drawn), out, result, layer);
}

// The size check of the circles, ellipses and arcs. Callers pass a radius of 0 from coinciding
// points, or a negative one from a negative ratio, and leave it to this function to refuse it.
HRESULT PlaceArc(const DwgContext* context, Point c, double r1, double r2, double start, double end, double rotation,
                 bool whole, GraphicStruct** out, DwgResult* result, TableEntry layer = 0) {
    if (!Finite({c.x, c.y, c.z, r1, r2, start, end, rotation}) || !(r1 > 0) || !(r2 > 0))
        return Refuse(result, "the circle has no size");
    GraphicStruct* g = NewArc(c, r1, r2, start, end, rotation, whole);
    // NewArc has already disposed of its graphic when it returns null.
    if (!g) return Refuse(result, "the circle has no size");
    return Place(context, g, out, result, layer);
}

// The children of the parent that are selected, in order.
std::vector<GraphicStruct*> SelectedChildren(GraphicStruct* parent) {
    // The result is a finished list and not a running walk, because MoveInto takes graphics out of
    // the very parent that is walked here.
    std::vector<GraphicStruct*> out;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(parent, &pos, 0, 4); g; g = GraphicNext(parent, &pos, 0, 4))
        out.push_back(g);
    return out;
}

// Moves graphics out of their parent into a new one (free) in order, each announced as moving from
// its place, so that undo puts it back there and redo into the holder again.
void MoveInto(DrawingStruct* drawing, GraphicStruct* holder, const std::vector<GraphicStruct*>& graphics) {
    for (GraphicStruct* g : graphics) {
        // A graphic without a parent has no place to go back to, so it is neither announced nor
        // removed, only added to the holder.
        if (GraphicStruct* parent = GraphicRecParent(g)) {
            // Must come before GraphicDelete: the notification is about the place the graphic
            // holds now, and that is lost once it leaves its parent.
            kvNotifyEngineAddGraphicZOrderChangeNotify(drawing, g, 0);
            GraphicDelete(parent, g);
        }
        // Cleared so that the graphics do not stay selected inside the holder.
        GraphicSetSelected(g, 0);
        GraphicAdd(holder, g);
    }
}

} // namespace appshapes

void HostRecordConstructorCalls(bool on) {
    std::lock_guard<std::mutex> lock(appshapes::g_recordLock);
    appshapes::g_recording = on;
    // The list is emptied both when recording starts and when it stops, so the calls have to be
    // taken before it is switched off.
    appshapes::g_calls.clear();
}

void HostFailNextConstructor(HRESULT failure) {
    std::lock_guard<std::mutex> lock(appshapes::g_recordLock);
    // A success code, S_FALSE included, cancels a failure that was set before and not yet used.
    appshapes::g_nextFailure = FAILED(failure) ? failure : S_OK;
}

std::vector<HostConstructorCall> HostTakeConstructorCalls() {
    std::lock_guard<std::mutex> lock(appshapes::g_recordLock);
    std::vector<HostConstructorCall> out;
    // Leaves an empty list behind with recording still on, so no call is handed out twice.
    out.swap(appshapes::g_calls);
    return out;
}

namespace appshapes {

extern "C" {

// ---- markers ---------------------------------------------------------------------------------------

// A dot is a point graphic ("KVW30POINT" of style 0: a dot), as the host's points are.
HRESULT DwgDot(const DwgContext* c, double x, double y, double z, GraphicStruct** out, DwgResult* r) {
    Record("DwgDot", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    if (!Finite({x, y, z})) return Refuse(r, "coordinates must be finite numbers");
    // Looked up before a graphic is made: a missing method ends the call with E_FAIL and nothing
    // to clean up.
    const LONG method = RegenMethodFromName(DrawingGetApp(c->drawing), "KVW30POINT");
    if (!method) return E_FAIL;
    GraphicStruct* g = NewPolyline({{x, y, z}}, false);
    // A null graphic is passed on, and Place answers E_OUTOFMEMORY for it.
    if (g) {
        GraphicSetRegenMethod(g, method);
        // The method was changed after the vertex was added, so both the drawing of the graphic
        // and its extents are marked for renewal.
        GraphicSetDirty(g, 1);
        GraphicSetExtentsDirty(g, 1);
    }
    return Place(c, g, out, r);
}

HRESULT DwgStar(const DwgContext* c, double x, double y, double z, GraphicStruct** out, DwgResult* r) {
    Record("DwgStar", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // Three strokes through the point: horizontal and the two diagonals.
    const double d = kMarker;
    // Six points make three separate strokes because the pen is lifted before the first, third and
    // fifth point... the first having nothing before it to join. About (10, 20) the horizontal
    // stroke runs from (9.5, 20) to (10.5, 20).
    return PlacePolyline(c,
                         {{x - d, y, z}, {x + d, y, z}, {x - d, y - d, z}, {x + d, y + d, z}, {x - d, y + d, z},
                          {x + d, y - d, z}},
                         false, out, r, {true, true, false, true, false, true});
}

HRESULT DwgSquare(const DwgContext* c, double x, double y, double z, GraphicStruct** out, DwgResult* r) {
    Record("DwgSquare", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    const double d = kMarker;
    // Four corners are enough, counter-clockwise from the lower left: the closed flag adds the
    // side from the last back to the first. The side is 1 unit long.
    return PlacePolyline(c, {{x - d, y - d, z}, {x + d, y - d, z}, {x + d, y + d, z}, {x - d, y + d, z}}, true, out,
                         r);
}

HRESULT DwgCross(const DwgContext* c, double x, double y, double z, GraphicStruct** out, DwgResult* r) {
    Record("DwgCross", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    const double d = kMarker;
    // The lifted pen at the third point keeps the end of the horizontal stroke from being joined
    // to the start of the vertical one.
    return PlacePolyline(c, {{x - d, y, z}, {x + d, y, z}, {x, y - d, z}, {x, y + d, z}}, false, out, r,
                         {true, true, false, true});
}

HRESULT DwgCircle(const DwgContext* c, double x, double y, double z, GraphicStruct** out, DwgResult* r) {
    Record("DwgCircle", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // The two zeros after the radii are the angles, which a whole circle ignores. About x = 2 it
    // reaches from 1.5 to 2.5.
    return PlaceArc(c, {x, y, z}, kMarker, kMarker, 0, 0, 0, true, out, r);
}

// ---- construction lines and circles ------------------------------------------------------------------

HRESULT DwgConstructionAngularLine(const DwgContext* c, double x0, double y0, double z0, double x1, double y1,
                                   double z1, GraphicStruct** out, DwgResult* r) {
    Record("DwgConstructionAngularLine", c, {x0, y0, z0, x1, y1, z1});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    const double length = Distance2D({x0, y0, z0}, {x1, y1, z1});
    // Also guards the division below. Points that differ only in z count as the same.
    if (!(length > 0)) return Refuse(r, "the two points are the same");
    // The direction scaled to the fixed reach. From (0, 0) towards (3, 4) the length is 5, so this
    // gives (300, 400), and the line runs from (-300, -400) to (300, 400). The second point sets
    // only the direction, however far away it is.
    const double ux = (x1 - x0) / length * kConstructionReach, uy = (y1 - y0) / length * kConstructionReach;
    return PlacePolyline(c, {{x0 - ux, y0 - uy, z0}, {x0 + ux, y0 + uy, z0}}, false, out, r, {},
                         ConstructionLayer(c->drawing));
}

HRESULT DwgConstructionHorizontalLine(const DwgContext* c, double x, double y, double z, GraphicStruct** out,
                                      DwgResult* r) {
    Record("DwgConstructionHorizontalLine", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // Finite, and centred on the point: for x = 20 it runs from -480 to 520. The empty list before
    // the layer means that no pen is lifted.
    return PlacePolyline(c, {{x - kConstructionReach, y, z}, {x + kConstructionReach, y, z}}, false, out, r, {},
                         ConstructionLayer(c->drawing));
}

HRESULT DwgConstructionVerticalLine(const DwgContext* c, double x, double y, double z, GraphicStruct** out,
                                    DwgResult* r) {
    Record("DwgConstructionVerticalLine", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // Centred on the point as the horizontal line is, with y varied instead of x.
    return PlacePolyline(c, {{x, y - kConstructionReach, z}, {x, y + kConstructionReach, z}}, false, out, r, {},
                         ConstructionLayer(c->drawing));
}

HRESULT DwgConstructionCenterAndPoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1,
                                      double z1, GraphicStruct** out, DwgResult* r) {
    Record("DwgConstructionCenterAndPoint", c, {x0, y0, z0, x1, y1, z1});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    const double radius = Distance2D({x0, y0, z0}, {x1, y1, z1});
    // Coinciding points give radius 0, which PlaceArc refuses; there is no separate check here.
    return PlaceArc(c, {x0, y0, z0}, radius, radius, 0, 0, 0, true, out, r, ConstructionLayer(c->drawing));
}

HRESULT DwgConstructionDoublePoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1,
                                   double z1, GraphicStruct** out, DwgResult* r) {
    Record("DwgConstructionDoublePoint", c, {x0, y0, z0, x1, y1, z1});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // The points are the ends of a diameter: (0, 0) and (6, 8) are 10 apart, which gives radius 5
    // about (3, 4).
    const double radius = Distance2D({x0, y0, z0}, {x1, y1, z1}) / 2;
    return PlaceArc(c, {(x0 + x1) / 2, (y0 + y1) / 2, z0}, radius, radius, 0, 0, 0, true, out, r,
                    ConstructionLayer(c->drawing));
}

HRESULT DwgConstructionTriplePoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1,
                                   double z1, double x2, double y2, double z2, GraphicStruct** out, DwgResult* r) {
    Record("DwgConstructionTriplePoint", c, {x0, y0, z0, x1, y1, z1, x2, y2, z2});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    Point centre{};
    if (!Circumcentre({x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, &centre))
        return Refuse(r, "the three points lie on one line");
    // Any of the three points would do, as the centre is equally far from each; the first is also
    // the one that lends the centre its z.
    const double radius = Distance2D(centre, {x0, y0, z0});
    return PlaceArc(c, centre, radius, radius, 0, 0, 0, true, out, r, ConstructionLayer(c->drawing));
}

// ---- lines and polylines ------------------------------------------------------------------------------

HRESULT DwgLineSingle(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                      GraphicStruct** out, DwgResult* r) {
    Record("DwgLineSingle", c, {x0, y0, z0, x1, y1, z1});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // Each end keeps its own z. Equal ends are not refused, so a line of no length can be placed.
    return PlacePolyline(c, {{x0, y0, z0}, {x1, y1, z1}}, false, out, r);
}

HRESULT DwgLinePolygon(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                       LONG sides, GraphicStruct** out, DwgResult* r) {
    // The numbers list holds doubles only; a LONG fits into one exactly.
    Record("DwgLinePolygon", c, {x0, y0, z0, x1, y1, z1, double(sides)});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // A regular polygon about the centre (x0, y0) with a corner at (x1, y1).
    if (sides < 3 || sides > 1024) return Refuse(r, "a polygon has 3 to 1024 sides");
    const double radius = Distance2D({x0, y0, z0}, {x1, y1, z1});
    // Without this, coinciding points would put each corner on the centre.
    if (!(radius > 0)) return Refuse(r, "the polygon has no size");
    // The angle of the given corner seen from the centre, so that the first corner of the loop
    // falls on (x1, y1).
    const double start = std::atan2(y1 - y0, x1 - x0);
    std::vector<Point> points;
    for (LONG i = 0; i < sides; ++i) {
        // Equal steps counter-clockwise. With centre (0, 0), corner (2, 0) and 4 sides the angles
        // are 0, pi/2, pi and 3 pi/2, giving (2, 0), (0, 2), (-2, 0) and (0, -2).
        const double a = start + 2 * kPi * double(i) / double(sides);
        points.push_back({x0 + radius * std::cos(a), y0 + radius * std::sin(a), z0});
    }
    // The first corner is not repeated in the list: the closed flag draws the last side.
    return PlacePolyline(c, points, true, out, r);
}

HRESULT DwgLineRectangle(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                         GraphicStruct** out, DwgResult* r) {
    Record("DwgLineRectangle", c, {x0, y0, z0, x1, y1, z1});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // The points are opposite corners in either order, and the sides run along the axes. The
    // rectangle is flat at z0, and z1 is only recorded.
    return PlacePolyline(c, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, true, out, r);
}

HRESULT DwgLineRotatedRectangle(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                                double height, GraphicStruct** out, DwgResult* r) {
    Record("DwgLineRotatedRectangle", c, {x0, y0, z0, x1, y1, z1, height});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // The base from point 0 to point 1, the height to its left.
    const double length = Distance2D({x0, y0, z0}, {x1, y1, z1});
    if (!(length > 0)) return Refuse(r, "the base has no length");
    // The base direction turned a quarter to the left and scaled to the height. For the base (0,
    // 0) to (4, 0) and height 3 this is (0, 3), so the far corners are (4, 3) and (0, 3). A
    // negative height puts the rectangle on the right.
    const double nx = -(y1 - y0) / length * height, ny = (x1 - x0) / length * height;
    return PlacePolyline(c, {{x0, y0, z0}, {x1, y1, z0}, {x1 + nx, y1 + ny, z0}, {x0 + nx, y0 + ny, z0}}, true, out,
                         r);
}

HRESULT DwgLinePerpendicular(const DwgContext* c, GraphicStruct* to, double x, double y, double z,
                             GraphicStruct** out, DwgResult* r) {
    Record("DwgLinePerpendicular", c, {x, y, z}, {}, to);
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // From the point to its foot on the line of the graphic's first segment.
    Point a{}, b{};
    if (!FirstSegment(to, &a, &b)) return Refuse(r, "the graphic has no line");
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The place of the foot along the segment, 0 at its start and 1 at its end. For (0, 0) to (10,
    // 0) and the point (4, 5) it is 40 / 100 = 0.4, so the foot is (4, 0). It is not limited to
    // that range: from (12, 5) it is 1.2, and the foot lies beyond the end.
    const double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
    // The foot takes the z of the point and not of the segment, so the new line is level.
    return PlacePolyline(c, {{x, y, z}, {a.x + t * dx, a.y + t * dy, z}}, false, out, r);
}

HRESULT DwgLineParallel(const DwgContext* c, GraphicStruct* to, double x, double y, double z, GraphicStruct** out,
                        DwgResult* r) {
    Record("DwgLineParallel", c, {x, y, z}, {}, to);
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // A line of the same direction and length as the graphic's first segment, from the point.
    Point a{}, b{};
    if (!FirstSegment(to, &a, &b)) return Refuse(r, "the graphic has no line");
    // The segment's own offset is added to the point: for (0, 0) to (3, 1), a line from (5, 5)
    // ends at (8, 6). It points the same way as the segment, from its first vertex to its second.
    return PlacePolyline(c, {{x, y, z}, {x + b.x - a.x, y + b.y - a.y, z}}, false, out, r);
}

// The polylines that start with one vertex and that the caller extends.
HRESULT DwgLineMultiline(const DwgContext* c, double x, double y, double z, GraphicStruct** out, DwgResult* r) {
    Record("DwgLineMultiline", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    return PlacePolyline(c, {{x, y, z}}, false, out, r);
}

HRESULT DwgLineIrregularPolygon(const DwgContext* c, double x, double y, double z, GraphicStruct** out,
                                DwgResult* r) {
    Record("DwgLineIrregularPolygon", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // The closed flag is set from the start, with one vertex, so the outline is already closed as
    // the caller adds further ones.
    return PlacePolyline(c, {{x, y, z}}, true, out, r);
}

HRESULT DwgCurveBezier(const DwgContext* c, double x, double y, double z, GraphicStruct** out, DwgResult* r) {
    Record("DwgCurveBezier", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    return PlacePolyline(c, {{x, y, z}}, false, out, r);
}

HRESULT DwgCurveSpline(const DwgContext* c, double x, double y, double z, GraphicStruct** out, DwgResult* r) {
    Record("DwgCurveSpline", c, {x, y, z});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    return PlacePolyline(c, {{x, y, z}}, false, out, r);
}

// ---- circles, ellipses and arcs ------------------------------------------------------------------------

HRESULT DwgCircleCenterAndPoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1,
                                double z1, GraphicStruct** out, DwgResult* r) {
    Record("DwgCircleCenterAndPoint", c, {x0, y0, z0, x1, y1, z1});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // Only the distance of the second point matters; its direction has no effect on a full circle.
    const double radius = Distance2D({x0, y0, z0}, {x1, y1, z1});
    return PlaceArc(c, {x0, y0, z0}, radius, radius, 0, 0, 0, true, out, r);
}

HRESULT DwgCircleDoublePoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                             GraphicStruct** out, DwgResult* r) {
    Record("DwgCircleDoublePoint", c, {x0, y0, z0, x1, y1, z1});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    const double radius = Distance2D({x0, y0, z0}, {x1, y1, z1}) / 2;
    // The centre is halfway between the points, at the height of the first.
    return PlaceArc(c, {(x0 + x1) / 2, (y0 + y1) / 2, z0}, radius, radius, 0, 0, 0, true, out, r);
}

HRESULT DwgCircleTriplePoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                             double x2, double y2, double z2, GraphicStruct** out, DwgResult* r) {
    Record("DwgCircleTriplePoint", c, {x0, y0, z0, x1, y1, z1, x2, y2, z2});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    Point centre{};
    // Points on one line, or two equal ones, have no circle through them, and Circumcentre reports
    // both as false.
    if (!Circumcentre({x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, &centre))
        return Refuse(r, "the three points lie on one line");
    const double radius = Distance2D(centre, {x0, y0, z0});
    return PlaceArc(c, centre, radius, radius, 0, 0, 0, true, out, r);
}

// The half axes are the corner's distances from the centre in x and in y: centre (1, 1) and corner
// (4, 3) give 3 and 2. A corner level with the centre, or straight above it, makes one of them 0,
// which PlaceArc refuses.
HRESULT DwgEllipseDoublePoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                              GraphicStruct** out, DwgResult* r) {
    Record("DwgEllipseDoublePoint", c, {x0, y0, z0, x1, y1, z1});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // About the centre, through the corner (x1, y1) of its box.
    return PlaceArc(c, {x0, y0, z0}, std::fabs(x1 - x0), std::fabs(y1 - y0), 0, 0, 0, true, out, r);
}

} // extern "C"

// An ellipse by centre, the end of its major axis and a point that gives the minor radius.
HRESULT RotatedEllipse(const DwgContext* c, Point centre, Point major, Point minor, double start, double end,
                       bool whole, GraphicStruct** out, DwgResult* r) {
    const double r1 = Distance2D(centre, major);
    // Has to stand before the division below, so it cannot be left to PlaceArc as in the other
    // constructors.
    if (!(r1 > 0)) return Refuse(r, "the ellipse has no size");
    const double ux = (major.x - centre.x) / r1, uy = (major.y - centre.y) / r1;
    // The distance of the third point from the major axis, whichever side it is on. With centre
    // (0, 0), axis end (4, 0) and point (1, 2) it is 2; how far along the axis the point lies has
    // no effect. A point on the axis gives 0 and is refused by PlaceArc.
    const double r2 = std::fabs(-(minor.x - centre.x) * uy + (minor.y - centre.y) * ux);
    return PlaceArc(c, centre, r1, r2, start, end, std::atan2(uy, ux), whole, out, r);
}
// The minor radius is a share of the major one: an axis end 4 away and ratio 0.5 give 4 and 2.
// Coinciding points and a ratio of 0 or less reach PlaceArc as a radius that is not positive and
// are refused there. A ratio above 1 is accepted.
HRESULT FixedRatioEllipse(const DwgContext* c, Point centre, Point major, double ratio, double start, double end,
                          bool whole, GraphicStruct** out, DwgResult* r) {
    const double r1 = Distance2D(centre, major);
    return PlaceArc(c, centre, r1, r1 * ratio, start, end, std::atan2(major.y - centre.y, major.x - centre.x), whole,
                    out, r);
}

extern "C" {

HRESULT DwgEllipseRotated(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                          double x2, double y2, double z2, GraphicStruct** out, DwgResult* r) {
    Record("DwgEllipseRotated", c, {x0, y0, z0, x1, y1, z1, x2, y2, z2});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // The zeros are the angles, which do not count for a whole ellipse.
    return RotatedEllipse(c, {x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, 0, 0, true, out, r);
}

HRESULT DwgEllipseFixedRatio(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                             double ratio, GraphicStruct** out, DwgResult* r) {
    Record("DwgEllipseFixedRatio", c, {x0, y0, z0, x1, y1, z1, ratio});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    return FixedRatioEllipse(c, {x0, y0, z0}, {x1, y1, z1}, ratio, 0, 0, true, out, r);
}

HRESULT DwgArcCenterAndPoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                             double start, double end, GraphicStruct** out, DwgResult* r) {
    Record("DwgArcCenterAndPoint", c, {x0, y0, z0, x1, y1, z1, start, end});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    const double radius = Distance2D({x0, y0, z0}, {x1, y1, z1});
    // The second point gives only the radius. Where the arc begins and ends comes from the two
    // angles, in radians as elsewhere here, even if the point itself lies outside them.
    return PlaceArc(c, {x0, y0, z0}, radius, radius, start, end, 0, false, out, r);
}

HRESULT DwgArcDoublePoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                          double start, double end, GraphicStruct** out, DwgResult* r) {
    Record("DwgArcDoublePoint", c, {x0, y0, z0, x1, y1, z1, start, end});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    const double radius = Distance2D({x0, y0, z0}, {x1, y1, z1}) / 2;
    // The two points span the diameter of the full circle, and the angles then cut the arc out of
    // it; the arc need not end at either point.
    return PlaceArc(c, {(x0 + x1) / 2, (y0 + y1) / 2, z0}, radius, radius, start, end, 0, false, out, r);
}

HRESULT DwgArcTriplePoint(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                          double x2, double y2, double z2, GraphicStruct** out, DwgResult* r) {
    Record("DwgArcTriplePoint", c, {x0, y0, z0, x1, y1, z1, x2, y2, z2});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // From the first point through the second to the third.
    Point centre{};
    if (!Circumcentre({x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, &centre))
        return Refuse(r, "the three points lie on one line");
    const double radius = Distance2D(centre, {x0, y0, z0});
    double a0 = std::atan2(y0 - centre.y, x0 - centre.x);
    double a2 = std::atan2(y2 - centre.y, x2 - centre.x);
    // The sign of the turn from the first point over the second to the third. It cannot be 0 for
    // an exact line, since Circumcentre has already refused that.
    const bool counterClockwise = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0) > 0;
    // The angles are handed on as a counter-clockwise sweep. For a clockwise turn the ends trade
    // places, which covers the same points, the middle one included; without this the arc would be
    // the other part of the circle.
    if (!counterClockwise) std::swap(a0, a2);
    // atan2 answers between -pi and pi, so the end can come out below the start. For (0, 1), (-1,
    // 0), (0, -1) the angles are pi/2 and -pi/2; adding a full turn makes the end 3 pi/2, and the
    // sweep passes pi, where the second point lies.
    if (a2 < a0) a2 += 2 * kPi;
    return PlaceArc(c, centre, radius, radius, a0, a2, 0, false, out, r);
}

HRESULT DwgArcElliptical(const DwgContext* c, double x0, double y0, double z0, double x1, double y1, double z1,
                         double start, double end, GraphicStruct** out, DwgResult* r) {
    Record("DwgArcElliptical", c, {x0, y0, z0, x1, y1, z1, start, end});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // Half axes from the corner of the box as in DwgEllipseDoublePoint, with no rotation.
    return PlaceArc(c, {x0, y0, z0}, std::fabs(x1 - x0), std::fabs(y1 - y0), start, end, 0, false, out, r);
}

HRESULT DwgArcRotatedElliptical(const DwgContext* c, double x0, double y0, double z0, double x1, double y1,
                                double z1, double x2, double y2, double z2, double start, double end,
                                GraphicStruct** out, DwgResult* r) {
    Record("DwgArcRotatedElliptical", c, {x0, y0, z0, x1, y1, z1, x2, y2, z2, start, end});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // The angles are passed on unchanged together with the rotation of the major axis.
    return RotatedEllipse(c, {x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, start, end, false, out, r);
}

HRESULT DwgArcEllipticalFixedRatio(const DwgContext* c, double x0, double y0, double z0, double x1, double y1,
                                   double z1, double ratio, double start, double end, GraphicStruct** out,
                                   DwgResult* r) {
    Record("DwgArcEllipticalFixedRatio", c, {x0, y0, z0, x1, y1, z1, ratio, start, end});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    return FixedRatioEllipse(c, {x0, y0, z0}, {x1, y1, z1}, ratio, start, end, false, out, r);
}

// ---- text and hatches -----------------------------------------------------------------------------------

HRESULT DwgText(const DwgContext* c, double x, double y, double z, const BSTR* text, double height, double angle,
                GraphicStruct** out, DwgResult* r, WORD justification) {
    // Either the pointer or the BSTR it points to may be null, and both count as an empty text.
    // Converted before the call is recorded, so that the record holds the same characters that the
    // text is made of.
    const std::string ansi = text && *text ? gx::WideToAnsi(*text) : std::string();
    Record("DwgText", c, {x, y, z, height, angle, double(justification)}, ansi);
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
    if (!g) return E_OUTOFMEMORY;
    VertexStruct* at = VertexNewEx(x, y, z);
    // The coordinates are tested first, so the setter is not called at all for ones that are not
    // finite. Height and angle are left for the setter to judge.
    const int ok = Finite({x, y, z}) && TextSetVWHAEx(g, at, 0, height, angle, ansi.c_str(), justification);
    // Released before the result is looked at, so both ways out are covered.
    VertexDispose(&at);
    if (!ok) {
        GraphicDispose(&g);
        return Refuse(r, "a text needs a positive height and finite values");
    }
    TextUpdate(g);
    return Place(c, g, out, r);
}

HRESULT DwgHatchCreate(const DwgContext* c, GraphicStruct** out, DwgResult* r) {
    Record("DwgHatchCreate", c, {});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // One closed outline per selected closed polyline of the parent, filled with the current brush.
    std::vector<Point> points;
    std::vector<bool> drawn;
    // The selected graphics are only read: their vertices are copied into one new polyline and
    // they stay where they are.
    for (GraphicStruct* g : SelectedChildren(c->parent)) {
        // Decided by the closed bit and the vertex count, not by the kind of graphic. Selected
        // graphics that do not qualify are skipped without an error as long as one does.
        if (!(GraphicRecClosed(g) & GRAPHIC_CLOSED) || GraphicVertexCount(g) < 3) continue;
        const LONG n = GraphicVertexCount(g);
        // Runs one step past the end, and the remainder brings the first vertex back: four corners
        // give the vertices 0, 1, 2, 3, 0. Each outline must close itself this way, as the closed
        // flag belongs to the graphic as a whole.
        for (LONG i = 0; i <= n; ++i) {
            const VertexStruct* v = GraphicVertexAt(g, i % n);
            points.push_back({VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
            // The pen is lifted only for the first vertex of an outline, which keeps it from being
            // joined to the outline before.
            drawn.push_back(i != 0);
        }
    }
    if (points.empty()) return Refuse(r, "no closed outline is selected");
    return PlacePolyline(c, points, true, out, r, drawn);
}

// ---- blocks and inserts --------------------------------------------------------------------------------

HRESULT DwgBlockCreate(const DwgContext* c, const char* name, GraphicStruct* parent, int one, double x, double y,
                       double z, int copy, int insert, TableEntry* block, GraphicStruct** insertion, DwgResult* r) {
    Record("DwgBlockCreate", c, {double(one), x, y, z, double(copy), double(insert)}, name ? name : "", parent);
    if (block) *block = 0;
    if (insertion) *insertion = nullptr;
    // Does its own checks and does not go through Begin, because a context without a parent is
    // allowed when `parent` is given. A failure set by HostFailNextConstructor is therefore not
    // used up here. `insertion` may be null.
    if (!c || !block || !r) return E_POINTER;
    r->graphic = nullptr;
    TableStruct* blocks = c->drawing ? BlocksFromDrawing(c->drawing) : nullptr;
    if (!blocks || !name || !*name) return Refuse(r, "a block needs a drawing and a name");
    // An existing block is not replaced or extended. Checked before anything is moved, so a
    // refusal leaves the drawing as it was.
    if (BlocksFindBlock(blocks, name)) return Refuse(r, "a block of that name exists");
    // A child of the context's parent given as `parent` is the one graphic the block is made of (an
    // insert then takes its place in that parent); else the selected children of `parent` are.
    const bool alone = parent && parent != c->parent && c->parent && GraphicRecParent(parent) == c->parent;
    // Where the graphics are taken from and where the insert goes later: the context's parent for
    // a single child, else `parent`, else the context's parent again.
    GraphicStruct* source = alone ? c->parent : parent ? parent : c->parent;
    const std::vector<GraphicStruct*> selected = alone    ? std::vector<GraphicStruct*>{parent}
                                                 : source ? SelectedChildren(source)
                                                          : std::vector<GraphicStruct*>{};
    if (selected.empty()) return Refuse(r, "no graphic is selected to make the block of");
    GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    if (!root) return E_OUTOFMEMORY;
    // One record spans the moves and the insert, so that they belong to one step.
    kvNotifyEngineStartNotifyRecord(c->drawing, nullptr, 0);
    if (copy) {
        // The originals stay in place and selected; a graphic that cannot be copied is left out of
        // the block.
        for (GraphicStruct* g : selected)
            if (GraphicStruct* dup = GraphicCopyEx(g)) GraphicAdd(root, dup);
    } else {
        MoveInto(c->drawing, root, selected);
    }
    // The block is filled first and entered into the table afterwards, so its contents are
    // complete when it gets its id.
    const TableEntry id = BlocksAddBlock(blocks, name, root);
    if (!id) {
        kvNotifyEngineEndNotifyRecord(c->drawing);
        GraphicDispose(&root);
        return E_FAIL;
    }
    // Not given coordinates leave the base point at the origin.
    VertexStruct* base = VertexNewEx(x == kNotGiven ? 0 : x, y == kNotGiven ? 0 : y, z == kNotGiven ? 0 : z);
    BlockSetBasePoint(blocks, id, base);
    *block = id;
    if (insert && source) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
        // The insert is offset by the same vertex that is the block's base point, so for contents
        // taken relative to that point the two cancel out and the graphics appear where they were.
        MatrixStruct* at = MatrixOffsetEx(nullptr, base);
        if (g && InsertSetData(g, blocks, id, at) && GraphicAdd(source, g)) {
            ApplyCurrentSettings(c, g, 0);
            kvNotifyEngineAddGraphicAddNotify(c->drawing, g, nullptr, 0);
            if (insertion) *insertion = g;
            r->graphic = g;
        } else if (g) {
            // Only the insert is given up. The block stays, and the call still answers S_OK with
            // the block's id and a null insertion.
            GraphicDispose(&g);
        }
        MatrixDispose(&at);
    }
    VertexDispose(&base);
    kvNotifyEngineEndNotifyRecord(c->drawing);
    return S_OK;
}

HRESULT DwgBlockInsert(const DwgContext* c, TableEntry block, double x, double y, double z, double xs, double ys,
                       double zs, double angle, GraphicStruct** out, DwgResult* r) {
    Record("DwgBlockInsert", c, {double(block), x, y, z, xs, ys, zs, angle});
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    TableStruct* blocks = c->drawing ? BlocksFromDrawing(c->drawing) : nullptr;
    if (!blocks || !block) return Refuse(r, "no such block");
    // A scale of 0 would flatten the block and leave a matrix that cannot be inverted. Negative
    // scales are accepted.
    if (!Finite({xs, ys, zs, angle}) || xs == 0 || ys == 0 || zs == 0) return Refuse(r, "the scale is not usable");
    // Coordinates left at kNotGiven pass this test, since that value is finite, and are replaced
    // by 0 just below.
    if (!Finite({x, y, z})) return Refuse(r, "a coordinate is not a finite number");
    // Not given coordinates place the block at the origin.
    VertexStruct* offset = VertexNewEx(x == kNotGiven ? 0 : x, y == kNotGiven ? 0 : y, z == kNotGiven ? 0 : z);
    VertexStruct* scale = VertexNewEx(xs, ys, zs);
    // The order matters: scale, then turn, then offset, so the offset itself is neither scaled nor
    // turned. With scale 2, a quarter turn and offset (10, 0), the block's point (1, 0) goes to
    // (2, 0), then (0, 2), then (10, 2).
    MatrixStruct* scaled = MatrixScaleEx(nullptr, scale);
    MatrixStruct* turned = MatrixRotateZEx(scaled, angle);
    MatrixStruct* placed = MatrixOffsetEx(turned, offset);
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
    const int ok = g && InsertSetData(g, blocks, block, placed);
    // The matrices and vertices are only steps towards the insert and are released before `ok` is
    // tested, so the refusal below has only the graphic left to dispose of.
    MatrixDispose(&scaled);
    MatrixDispose(&turned);
    MatrixDispose(&placed);
    VertexDispose(&scale);
    VertexDispose(&offset);
    if (!ok) {
        if (g) GraphicDispose(&g);
        return Refuse(r, "no such block");
    }
    // Each attribute definition of the block gives the insert an attribute of its tag and text.
    if (GraphicStruct* contents = InsertGetBlockGraphic(g)) {
        // Done before Place, so the attributes are already in the insert when it is added to the
        // parent and announced.
        HostPosition pos = 0;
        for (GraphicStruct* d = GraphicFirst(contents, &pos); d; d = GraphicNext(contents, &pos))
            if (GraphicTextIsAttribute(d)) AttributeInsert_w(g, d);
    }
    return Place(c, g, out, r);
}

// ---- groups and regions ----------------------------------------------------------------------------------

HRESULT DwgGroupCreate(const DwgContext* c, const char* name, int reserved, int mode, GraphicStruct** out,
                       DwgResult* r) {
    Record("DwgGroupCreate", c, {double(reserved), double(mode)}, name ? name : "");
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // Mode bit 4: the selected children of the parent go into the group.
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    if (!g) return E_OUTOFMEMORY;
    // A missing or empty name is no error; the group then has no info string set.
    if (name && *name) GraphicSetInfoString(g, name);
    // Place opens a record of its own inside this one. The outer one holds the moves and the
    // adding of the group together as one step.
    kvNotifyEngineStartNotifyRecord(c->drawing, nullptr, 0);
    // The children are gathered while the group is still outside the parent, so it cannot become
    // its own member. An empty selection is accepted and gives an empty group.
    if (mode & 4) MoveInto(c->drawing, g, SelectedChildren(c->parent));
    hr = Place(c, g, out, r);
    // Reached whether or not Place succeeded; its answer is kept in `hr` until the record is
    // closed.
    kvNotifyEngineEndNotifyRecord(c->drawing);
    return hr;
}

HRESULT DwgRegionCreate(const DwgContext* c, const char* name, int reserved, int mode, GraphicStruct** out,
                        DwgResult* r) {
    Record("DwgRegionCreate", c, {double(reserved), double(mode)}, name ? name : "");
    HRESULT hr = Begin(c, out, r);
    if (FAILED(hr)) return hr;
    // A region holds closed outlines: with mode bit 4 the selected closed graphics of the parent.
    std::vector<GraphicStruct*> outlines;
    // Without the bit an empty region is made. With it at least one outline is needed, unlike a
    // group, and the check comes before the region is made and the record opened.
    if (mode & 4) {
        for (GraphicStruct* g : SelectedChildren(c->parent))
            if ((GraphicRecClosed(g) & GRAPHIC_CLOSED) || GraphicRecKind(g) == GRAPHIC_KIND_ARC) outlines.push_back(g);
        if (outlines.empty()) return Refuse(r, "no closed outline is selected");
    }
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    if (!g) return E_OUTOFMEMORY;
    AppStruct* app = AppGetCurrentApp();
    // Without the method the region stays a custom graphic and is still placed, whereas DwgDot
    // fails when its method is missing.
    if (const LONG method = RegenMethodFromName(app, "KVW70Region")) GraphicSetRegenMethod(g, method);
    if (name && *name) GraphicSetInfoString(g, name);
    kvNotifyEngineStartNotifyRecord(c->drawing, nullptr, 0);
    // Does nothing for an empty list. Selected graphics that are not outlines were left out of it
    // and keep their place and selection.
    MoveInto(c->drawing, g, outlines);
    hr = Place(c, g, out, r);
    kvNotifyEngineEndNotifyRecord(c->drawing);
    return hr;
}

// Answers the length of the name without its terminator, or 0 when there is no drawing or no room;
// a usable buffer then holds an empty string.
int DrawingGetGroupName(DrawingStruct* drawing, AppStruct*, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = 0;
    if (!drawing) return 0;
    // "Group<n>" with the first n that no group among the children of the current root is named.
    std::unordered_set<std::string> used;
    GraphicStruct* root = DrawingRecCurrentRoot(drawing);
    // The model's root serves when no current root is set. With neither, no name is taken and the
    // answer is "Group1".
    if (!root) root = DrawingGetModelRoot(drawing);
    if (root) {
        HostPosition pos = 0;
        // Looks at the direct children only, so a group nested inside another does not reserve its
        // name.
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos)) {
            char have[64] = {};
            if (GraphicRecKind(g) == GRAPHIC_KIND_GROUP && GraphicGetInfoString(g, have, sizeof have) > 0)
                used.insert(have);
        }
    }
    // Fills gaps: with "Group1" and "Group3" in use the answer is "Group2". The loop ends because
    // the set of used names is finite.
    for (size_t n = 1;; ++n) {
        char name[32];
        const int length = std::snprintf(name, sizeof name, "Group%zu", n);
        if (used.count(name)) continue;
        // The terminator needs a place too: "Group1" has 6 characters and so needs a size of 7. A
        // shorter name is not tried.
        if (length >= size) return 0;
        std::memcpy(buf, name, size_t(length) + 1);
        return length;
    }
}

} // extern "C"

} // namespace appshapes
