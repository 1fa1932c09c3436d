// The View's picks: the graphics under a point (a walk of the view's root within an aperture) or
// inside a rectangle (its top-level graphics, and the arcs inside groups and inserts), each answered
// as a PickResult.
#include "dbapiex.h"
#include "pkresobj.h"
#include "vptobj.h"

#include <gxsupport.h>

#include <coredb/drawingdb.h>

#include <utility>

using namespace gxauto;

namespace {

// The application's variables: the snap modes and the pick box (pixels).
constexpr int kSnapModesVariable = 20910;
constexpr int kPickBoxVariable = 20924;
// Used when the application, its variable table or the variable itself is not there; PickAtPoint
// then turns the 10 pixels into a view distance.
constexpr int kDefaultPickBox = 10;
// The drawing's variable that, when 0, lets a rectangle pick take graphics crossing its edge.
constexpr int kInsideOnlyVariable = 20641;

constexpr int kPolyline = 11, kGroup = 7, kArc = 2, kText = 6, kInsert = 17;
// An aperture this large keeps the rectangle pick's distance measuring from being limited by
// range: the polygon test has already decided what counts.
constexpr double kFar = 1e11;
// The same word PickFlagsFromSnapModes gives for no snap modes, 0x08FF. It has all four kind bits
// (0x1, 0x2, 0x4, 0x8) set, so a measurement does not depend on the kinds the caller chose.
constexpr int kMeasureAll = 0x8FF;

// Owns host records until they are handed on.
struct HeldVertex {
    explicit HeldVertex(VertexStruct* v = nullptr) : v(v) {}
    ~HeldVertex() { VertexDispose(&v); }
    HeldVertex(const HeldVertex&) = delete;
    HeldVertex& operator=(const HeldVertex&) = delete;
    // Leaves null behind, so the destructor no longer reaches the record and the receiver alone
    // must dispose of it.
    VertexStruct* Take() { return std::exchange(v, nullptr); }
    VertexStruct* v;
};
struct HeldGraphic {
    explicit HeldGraphic(GraphicStruct* g = nullptr) : g(g) {}
    ~HeldGraphic() { GraphicDispose(&g); }
    HeldGraphic(const HeldGraphic&) = delete;
    HeldGraphic& operator=(const HeldGraphic&) = delete;
    GraphicStruct* Take() { return std::exchange(g, nullptr); }
    GraphicStruct* g;
};
// Has no Take, unlike the other two: a matrix here is only lent to calls and goes with its holder.
struct HeldMatrix {
    explicit HeldMatrix(MatrixStruct* m = nullptr) : m(m) {}
    ~HeldMatrix() { MatrixDispose(&m); }
    HeldMatrix(const HeldMatrix&) = delete;
    HeldMatrix& operator=(const HeldMatrix&) = delete;
    MatrixStruct* m;
};

int AppIntVariable(AppStruct* app, int id, int fallback) {
    TableStruct* vars = app ? AppGetTableEx(app, APP_TABLE_VARIABLES) : nullptr;
    int value = fallback;
    // The fallback is returned outright on failure, so whatever the lookup may have left in value
    // does not count.
    if (!vars || !TableGetIntVar(vars, id, &value)) return fallback;
    return value;
}

// The optional flags of PickPoint and PickRect: each kept at its default when missing or not a
// Boolean.
struct PickOptions {
    // The first four kinds of choice and topLevel start on, invisible off. topLevel and invisible
    // do not enter Flags(); PickRect hands them on separately.
    int topLevel = 1, arcs = 1, text = 1, segments = 1, blocks = 1, invisible = 0;
    PickOptions(VARIANT* TopLevel, VARIANT* Arcs, VARIANT* Text, VARIANT* Segments, VARIANT* Blocks,
                VARIANT* Invisible) {
        const std::pair<VARIANT*, int*> all[] = {{TopLevel, &topLevel}, {Arcs, &arcs},     {Text, &text},
                                                 {Segments, &segments}, {Blocks, &blocks}, {Invisible, &invisible}};
        for (const auto& [v, out] : all) {
            int b = 0;
            if (v && VarGetBoolean(v, &b)) *out = b != 0;
        }
    }
    // The flags word: the snap modes' word with the four kinds set or cleared.
    LONG Flags() const {
        // With no snap modes the word is 0x08FF; Segments False makes it 0x08FE, and Arcs False as
        // well makes it 0x08FC. The bits above the low four stay as the snap modes set them.
        LONG flags = PickFlagsFromSnapModes(AppIntVariable(AppGetCurrentApp(), kSnapModesVariable, 0));
        const std::pair<int, LONG> kinds[] = {{segments, 0x1}, {arcs, 0x2}, {text, 0x4}, {blocks, 0x8}};
        for (const auto& [on, bit] : kinds)
            flags = on ? (flags | bit) : (flags & ~bit);
        return flags;
    }
};

// The point (x0 + x3) / 2, (y0 + y3) / 2 of a pick polygon: the middle of a rectangle's lower edge.
VertexStruct* ReferenceOf(GraphicStruct* polygon) {
    // Vertices 0 and 3 of NewPickRectangle are (x1, y1) and (x2, y1), so a rectangle from (0, 0)
    // to (10, 4) gives (5, 0). A polygon lacking either vertex gives the origin. The caller owns
    // the new vertex.
    const VertexStruct* a = GraphicVertexAt(polygon, 0);
    const VertexStruct* b = GraphicVertexAt(polygon, 3);
    if (!a || !b) return VertexNewEx(0, 0, 0);
    return VertexNewEx((VertexGetX(a) + VertexGetX(b)) / 2, (VertexGetY(a) + VertexGetY(b)) / 2, 0);
}

} // namespace

// Builds the host's distance flags from the snap mode bits. The low byte starts as 0xFF, so all
// four kinds are on until PickOptions clears some. Snap 0x8 alone gives 0x42FF and 0x20 alone
// gives 0x102FF.
LONG PickFlagsFromSnapModes(LONG snap) {
    LONG word = (snap & 0x8) ? 0x42FF : 0x00FF;
    if (snap & 0x20) word += 0x10200;
    if (snap & 0x40) word += 0x8200;
    if (snap & 0x80) word += 0x20200;
    if (snap & 0x10) word += 0x2A00;
    // Mode 0x100 adds its part whatever else is set: alone it gives 0x0AFF. Without it, 0x0800
    // comes in only if no mode tested above changed the word, so 0 gives 0x08FF but 0x8 stays
    // 0x42FF.
    if (snap & 0x100)
        word += 0xA00;
    else if (word == 0x00FF)
        word = 0x08FF;
    return word;
}

// Takes two opposite corners in either order, so callers need not care whether top is above
// bottom. The caller owns the polyline returned; null means that a record could not be made.
GraphicStruct* NewPickRectangle(double x1, double y1, double x2, double y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    HeldVertex scratch(VertexNewEx(0, 0, 0));
    if (!scratch.v) return nullptr;
    GraphicStruct* rect = GraphicNewEx(nullptr, -1, kPolyline, 0, 1);
    if (!rect) return nullptr;
    // The first corner is repeated to close the outline. The order matters to ReferenceOf, which
    // reads vertices 0 and 3 as the two ends of the lower edge.
    const double corners[5][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    for (const auto& c : corners) {
        VertexSet(scratch.v, c[0], c[1], 0);
        GraphicVertexAdd(rect, scratch.v);
    }
    GraphicRecSetFlags(rect, GraphicRecFlags(rect) | 0x1);
    return rect;
}

// The pick members' work, with the View's own state.
struct ViewPicking {
    // Must run before the other helpers, which write through out and use the viewport. Clearing
    // *out first means a pick that fails later leaves the client a null result.
    static HRESULT Checks(CViewObject* view, PickResult** out) {
        if (!out) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
        *out = nullptr;
        if (!view->m_viewport) return view->Deleted();
        return S_OK;
    }

    // m_followDrawingSpace takes part in choosing the root, so point and rectangle picks both
    // search the same space for the same View state.
    static GraphicStruct* Root(CViewObject* view, DrawingStruct* drawing) {
        return GetViewRootGraphic(drawing, view->m_viewport, view->m_followDrawingSpace);
    }

    // Walks the root one hit at a time and adds an entry for each. Finding nothing is still S_OK
    // with an empty result, whereas PickInPolygon answers S_FALSE.
    static HRESULT PickAtPoint(CViewObject* view, double x, double y, PickResult** out, double aperture,
                               LONG snapModes, LONG flags) {
        DrawingStruct* drawing = nullptr;
        view->GetHostDrawing(&drawing);
        ViewportStruct* viewport = view->m_viewport;
        GraphicStruct* root = drawing ? Root(view, drawing) : nullptr;
        if (!root || !viewport) return E_FAIL;
        // A negative aperture asks for the application's pick box, converted from pixels at the
        // viewport's present scale. Zero is not negative and is used as given.
        if (aperture < 0)
            aperture = ViewportDistanceWtoE(
                viewport, AppIntVariable(DrawingGetApp(drawing), kPickBoxVariable, kDefaultPickBox), 88);
        HeldGraphic pick(GraphicNewEx(nullptr, -1, kPolyline, 0, 1));
        HeldVertex point(VertexNewEx(x, y, 0));
        if (!pick.g || !point.v) return E_OUTOFMEMORY;
        // The point is adjusted before it is added to the pick graphic, so that the result's
        // graphic, its point and the distance walk all use the same position.
        if (ViewportIsPerspective(viewport)) {
            ViewportEVtoWV(viewport, point.v, point.v, 0);
            ViewportWVtoEV(viewport, point.v, point.v, 0);
            ViewportNormalizeVertexProjection(viewport, point.v);
        }
        GraphicVertexAdd(pick.g, point.v);
        CComObject<CPickResultObject>* result = nullptr;
        if (FAILED(NewPickResult(&result))) return E_OUTOFMEMORY;
        // Take gives the pick graphic away in the call itself, so after a failure only the result
        // is released here. The point stays with its holder, because the walk below still measures
        // from it.
        HRESULT hr = result->Init(view, pick.Take(), point.v, snapModes, flags);
        if (FAILED(hr)) {
            result->Release();
            return hr;
        }
        const MatrixStruct* matrix = ViewportGetMatrix(viewport);
        // The walk's place between calls: each GraphicGetDistanceEx call that gets it goes on from
        // the hit before. It must start at 0 and be closed by GraphicDistanceWalkEnd.
        HostPosition walk = 0;
        for (;;) {
            // New records for every round, since AddEntry takes both over. The pair of the last
            // round, which finds nothing, is disposed of by the holders.
            HeldGraphic child(GraphicNewEx(nullptr, -1, kPolyline, 0, 1));
            HeldVertex closest(VertexNewFromEx(nullptr));
            if (!child.g || !closest.v) {
                hr = E_OUTOFMEMORY;
                break;
            }
            LONG hit = 0;
            const double distance = GraphicGetDistanceEx(root, &walk, point.v, matrix, closest.v, child.g, &hit,
                                                          aperture, int(flags), 0, 0, viewport);
            if (distance < 0) break;
            // Snap mode 0x10 brings this bit in (0x2A00). The second call passes no walk, so the
            // walk keeps its place; it refills closest and child, while distance and hit remain
            // those of the first call.
            if (flags & 0x2000)
                GraphicGetDistanceEx(root, nullptr, point.v, matrix, closest.v, child.g, nullptr, aperture,
                                     int(flags), 0, 0, viewport);
            result->AddEntry(child.Take(), static_cast<GraphicStruct*>(I4ToHostHandle(hit)), closest.Take(),
                             distance, GraphicDistanceWalkTop(&walk));
        }
        // Reached from every way out of the loop, running out of memory included, so the walk is
        // closed before the result is released or handed out.
        GraphicDistanceWalkEnd(&walk);
        if (FAILED(hr)) {
            result->Release();
            return hr;
        }
        *out = result; // the reference of NewPickResult
        return S_OK;
    }

    // The polygon comes by reference to show who owns it: it becomes null once it is passed to
    // Init, and on an earlier failure it stays with the caller, who must dispose of it.
    static HRESULT PickInPolygon(CViewObject* view, GraphicStruct*& polygon, PickResult** out, LONG snapModes,
                                 LONG flags, BOOL topLevel, BOOL invisible) {
        *out = nullptr;
        DrawingStruct* drawing = nullptr;
        HRESULT hr = view->GetHostDrawing(&drawing);
        if (FAILED(hr)) return hr;
        const bool segments = flags & 0x1, arcs = flags & 0x2, text = flags & 0x4, blocks = flags & 0x8;
        int insideOnlyVariable = 1;
        if (TableStruct* vars = DrawingRecVarTable(drawing)) TableGetIntVar(vars, kInsideOnlyVariable, &insideOnlyVariable);
        const int insideOnly = insideOnlyVariable == 0 ? 1 : 0;
        ViewportStruct* viewport = view->m_viewport;
        GraphicStruct* root = Root(view, drawing);
        CComObject<CPickResultObject>* result = nullptr;
        if (FAILED(NewPickResult(&result))) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
        GraphicStruct* area = polygon; // held by the result's Graphic object from here on
        hr = result->Init(view, std::exchange(polygon, nullptr), nullptr, snapModes, 0);
        if (FAILED(hr)) {
            result->Release();
            return hr;
        }
        // Distances in the entries are measured from this point, not from the rectangle's centre.
        // They do not filter anything here.
        HeldVertex reference(ReferenceOf(area));
        HeldGraphic scratch(GraphicNewEx(nullptr, -1, kPolyline, 0, 1));
        const MatrixStruct* matrix = ViewportGetMatrix(viewport);
        HostPosition position = 0;
        // Goes over the root's direct children only; a missing root gives an empty result and
        // S_FALSE.
        for (GraphicStruct* g = root ? GraphicFirst(root, &position, 0, 1) : nullptr; g;
             g = GraphicNext(root, &position, 0, 1)) {
            if (!invisible && !GraphicIsSelectable(g, viewport)) continue;
            if (!GraphicInPolyline(g, area, insideOnly, matrix, 0)) continue;
            HeldVertex closest(VertexNewFromEx(nullptr));
            LONG hit = 0;
            const double distance = GraphicGetDistanceEx(g, nullptr, reference.v, matrix, closest.v, scratch.g, &hit,
                                                         kFar, kMeasureAll, 0, 0, viewport);
            const int kind = GraphicRecKind(g);
            // Arcs on with TopLevel off means a search for arcs at any depth: text and inserts are
            // then no entries themselves, and inserts are searched instead. A group still counts
            // as one entry while segments are on; with segments off it is searched too. With
            // TopLevel on, nothing is opened.
            const bool entry = (segments && (kind == kPolyline || kind == kGroup)) || (arcs && kind == kArc) ||
                               (!(arcs && !topLevel) && ((text && kind == kText) || (blocks && kind == kInsert)));
            if (entry)
                result->AddEntry(GraphicCopyEx(g, nullptr, viewport, 5), g, closest.Take(), distance);
            else if (arcs && !topLevel)
                PickInGroup(view, g, nullptr, area, result, g);
        }
        *out = result;
        // The result object is handed out in both cases, so a client that gets S_FALSE still has a
        // reference to release.
        return result->EntryCount() ? S_OK : S_FALSE;
    }

    // Adds the arcs inside a group or an insert (searched down through nested ones) that lie inside
    // the polygon, as entries of `top` (the graphic of the drawing searched); answers how many, -1
    // for an insert without block.
    static int PickInGroup(CViewObject* view, GraphicStruct* g, const MatrixStruct* matrix, GraphicStruct* polygon,
                           CPickResultObject* result, GraphicStruct* top) {
        ViewportStruct* viewport = view->m_viewport;
        const MatrixStruct* viewMatrix = ViewportGetMatrix(viewport);
        HeldVertex reference(ReferenceOf(polygon));
        HeldGraphic scratch(GraphicNewEx(nullptr, -1, kPolyline, 0, 1));
        // Holds the placement of this level's contents in the drawing. It must outlive the loop,
        // as nested calls receive it as their outer matrix.
        HeldMatrix m;
        GraphicStruct* parent = g;
        if (GraphicRecKind(g) == kInsert) {
            // An insert's contents live in its block, not in the insert, so the loop below runs
            // over the block graphic.
            parent = InsertGetBlockGraphic(g);
            if (!parent) return -1;
            HeldMatrix insert(InsertGetMatrix(g, parent));
            m.m = MatrixMatrixMultiplyEx(matrix, insert.m); // the insert's placement, then the outer one
        } else if (GraphicGetIsGroup(g)) {
            m.m = MatrixMatrixMultiplyEx(matrix, GraphicGetMatrix(g));
        } else {
            // Text, polylines and other kinds that hold nothing end up here when PickInPolygon
            // passes on whatever was not an entry.
            return 0;
        }
        int added = 0;
        HostPosition position = 0;
        for (GraphicStruct* c = GraphicFirst(parent, &position, 0, 1); c; c = GraphicNext(parent, &position, 0, 1)) {
            const int kind = GraphicRecKind(c);
            if (kind == kArc) {
                // The arc is stored in its block's or group's own coordinates, so a placed copy is
                // tested and measured. A block inserted twice within the polygon thus gives two
                // entries for the same arc c, each with its own copy.
                HeldGraphic copy(GraphicCopyEx(c, m.m, viewport, 5));
                if (!copy.g || !GraphicInPolyline(copy.g, polygon, 1, viewMatrix, 0)) continue;
                HeldVertex closest(VertexNewFromEx(nullptr));
                LONG hit = 0;
                const double distance = GraphicGetDistanceEx(copy.g, nullptr, reference.v, viewMatrix, closest.v,
                                                             scratch.g, &hit, kFar, kMeasureAll, 0, 0, viewport);
                if (result->AddEntry(copy.Take(), c, closest.Take(), distance, top) != 0) return 0;
                ++added;
            } else if (kind == kInsert || GraphicGetIsGroup(c)) {
                const int inner = PickInGroup(view, c, m.m, polygon, result, top);
                // The test keeps the -1 of an insert without block from lowering the count.
                if (inner > 0) added += inner;
            }
        }
        return added;
    }
};

STDMETHODIMP CViewObject::PickPoint(DOUBLE X, DOUBLE Y, VARIANT* Aperture, VARIANT* TopLevel, VARIANT* Arcs,
                                    VARIANT* Text, VARIANT* Segments, VARIANT* Blocks, VARIANT* Invisible,
                                    PickResult** pVal) {
    const HRESULT hr = ViewPicking::Checks(this, pVal);
    if (FAILED(hr)) return hr;
    // Stays -1 when Aperture is null or missing, which makes PickAtPoint use the pick box.
    double aperture = -1;
    if (Aperture && !IsMissing(Aperture)) VarGetDouble(Aperture, &aperture, FALSE);
    const PickOptions options(TopLevel, Arcs, Text, Segments, Blocks, Invisible);
    return ViewPicking::PickAtPoint(this, X, Y, pVal, aperture, 0, options.Flags());
}

// Snap and GGD go through as they come: GGD is the finished flags word, and the application's snap
// modes are not read.
STDMETHODIMP CViewObject::_PickPoint(DOUBLE X, DOUBLE Y, DOUBLE Aperture, LONG Snap, LONG GGD, ZEMO_BOOL, ZEMO_BOOL,
                                     PickResult** pVal) {
    const HRESULT hr = ViewPicking::Checks(this, pVal);
    if (FAILED(hr)) return hr;
    return ViewPicking::PickAtPoint(this, X, Y, pVal, Aperture, Snap, GGD);
}

namespace {

HRESULT PickRectangle(CViewObject* view, double left, double top, double right, double bottom, PickResult** out,
                      LONG snapModes, LONG flags, BOOL topLevel, BOOL invisible,
                      HRESULT (*pick)(CViewObject*, GraphicStruct*&, PickResult**, LONG, LONG, BOOL, BOOL)) {
    GraphicStruct* rect = NewPickRectangle(left, top, right, bottom);
    if (!rect) return E_OUTOFMEMORY;
    // pick sets rect to null when it takes the polyline over, so the disposal below concerns only
    // a pick that failed before that.
    const HRESULT rc = pick(view, rect, out, snapModes, flags, topLevel, invisible);
    GraphicDispose(&rect); // one the result did not take
    return rc;
}

} // namespace

STDMETHODIMP CViewObject::PickRect(DOUBLE Left, DOUBLE Top, DOUBLE Right, DOUBLE Bottom, VARIANT* TopLevel,
                                   VARIANT* Arcs, VARIANT* Text, VARIANT* Segments, VARIANT* Blocks,
                                   VARIANT* Invisible, PickResult** pVal) {
    const HRESULT hr = ViewPicking::Checks(this, pVal);
    if (FAILED(hr)) return hr;
    const PickOptions options(TopLevel, Arcs, Text, Segments, Blocks, Invisible);
    // The kinds travel inside the flags word, TopLevel and Invisible beside it. Arcs True with
    // TopLevel False is the combination that reaches arcs inside inserts.
    return PickRectangle(this, Left, Top, Right, Bottom, pVal, 0, options.Flags(), options.topLevel,
                         options.invisible, ViewPicking::PickInPolygon);
}

STDMETHODIMP CViewObject::_PickRect(DOUBLE Left, DOUBLE Top, DOUBLE Right, DOUBLE Bottom, LONG Snap, LONG GGD,
                                    ZEMO_BOOL bTopLevel, ZEMO_BOOL bInvisible, PickResult** pVal) {
    const HRESULT hr = ViewPicking::Checks(this, pVal);
    if (FAILED(hr)) return hr;
    // PickInPolygon reads only the low four bits of GGD. With GGD 0x2 and bTopLevel 0, for
    // example, it lists arcs alone, nested ones included.
    return PickRectangle(this, Left, Top, Right, Bottom, pVal, Snap, GGD, bTopLevel != 0, bInvisible != 0,
                         ViewPicking::PickInPolygon);
}

// Computes no intersection: it wraps a vertex and two graphics the caller already has, given as
// 32-bit handles, in a PickResult.
STDMETHODIMP CViewObject::_VirtualIntersection(LONG V, LONG g1, LONG g2, PickResult** pVal) {
    const HRESULT hr = ViewPicking::Checks(this, pVal);
    if (FAILED(hr)) return hr;
    HeldGraphic pick(GraphicNewEx(nullptr, -1, kPolyline, 0, 1));
    if (!pick.g) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    CComObject<CPickResultObject>* result = nullptr;
    if (FAILED(NewPickResult(&result))) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    auto* vertex = static_cast<VertexStruct*>(I4ToHostHandle(V));
    // Without a vertex the pick graphic stays empty and Init receives null as its point.
    if (vertex) GraphicVertexAdd(pick.g, vertex);
    const HRESULT bound = result->Init(this, pick.Take(), vertex, 0, 0);
    if (FAILED(bound)) {
        result->Release();
        return bound;
    }
    // Adds g1 first, then g2, each with no copied graphic, no closest point and distance 0, since
    // nothing was measured.
    for (LONG handle : {g1, g2})
        result->AddEntry(nullptr, static_cast<GraphicStruct*>(I4ToHostHandle(handle)), nullptr, 0);
    *pVal = result;
    return S_OK;
}
