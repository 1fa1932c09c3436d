// What tools ask of graphics before they work on them.
#include "draggers/graphicqueries.h"

#include "draggers/messages.h"

#include <coredb/graphicstates.h>
#include <coredb/layers.h>
#include <coredb/redraw.h>
#include <coredb/toolsupport.h>
#include <coredb/views.h>

#include <cstring>
#include <initializer_list>

namespace {

constexpr DWORD kFlagUnbounded = 0x200;
constexpr DWORD kFlagPlainAnyway = 0x100000;
constexpr DWORD kFlagFlat = 0x10000000;
constexpr WORD kVertexPenFlagA = 0x2000;
constexpr WORD kVertexPenFlagB = 0x4000;

// Regen requests tools send.
constexpr int kRequestPickable = 44;
constexpr int kRequestChildPickable = 38;
constexpr int kRequestPlain = 114;

// Whether the graphic's regen method is one of the registered classes named.
bool IsOneOf(GraphicStruct* graphic, std::initializer_list<const char*> names) {
    // A graphic without a regen method has id 0 and leaves here, so it can never match a name
    // whose lookup also gives 0.
    const LONG id = graphic ? GraphicRecRegenID(graphic) : 0;
    if (!id) return false;
    AppStruct* app = AppGetCurrentApp();
    for (const char* n : names)
        if (RegenMethodFromName(app, n) == id) return true;
    return false;
}

// A method that answers the request 0 refuses; one that does not handle it (-1) refuses nothing.
bool Refuses(GraphicStruct* graphic, int request) {
    return RegenMethodRequest(AppGetCurrentApp(), graphic, request, nullptr) == 0;
}

// One of the three layer states is enough to block. A graphic with no drawing or no layer has
// nothing to be blocked by and passes.
bool LayerBlocks(GraphicStruct* graphic) {
    DrawingStruct* drawing = GraphicGetDrawing(graphic);
    const TableEntry layer = GraphicGetLayer(graphic);
    if (!drawing || !layer) return false;
    return !LayerGetVisible(drawing, layer) || LayerGetFrozen(drawing, layer) ||
           LayerGetReadOnly(drawing, layer);
}

} // namespace

// The result is 1 when the tool must stop and 0 when it may go on, which also holds for a null or
// empty list. The first offending child ends the walk, so the user sees a single message however
// many there are. With `filter` 1, unchangeable children carrying kFlagUnbounded are passed over
// silently.
int CheckChangeable(GraphicStruct* list, int filter) {
    HostPosition pos = 0;
    for (GraphicStruct* g = list ? GraphicFirst(list, &pos) : nullptr; g; g = GraphicNext(list, &pos)) {
        if (GraphicIsChangable(g)) continue;
        if (filter == 1 && (GraphicRecFlags(g) & kFlagUnbounded)) continue;
        ResourceMessageBox(kStringNotChangeable, MB_OK | MB_ICONEXCLAMATION, 0);
        MessageBeep(MB_ICONEXCLAMATION);
        return 1;
    }
    return 0;
}

// Each vertex goes through the inverse of the view matrix first and then through `matrix`;
// swapping the two would give other points. A viewport without a matrix skips the first step. If
// the inversion fails, 0 is returned before any vertex has been touched.
int ViewportToUserVertices(ViewportStruct* viewport, const MatrixStruct* matrix, GraphicStruct* graphic) {
    if (!viewport || !graphic) return 0;
    MatrixStruct* toWorld = nullptr;
    if (const MatrixStruct* view = ViewportGetMatrix(viewport)) {
        toWorld = MatrixInvert(view);
        if (!toWorld) return 0;
    }
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(graphic, &pos); v; v = GraphicVertexNext(graphic, &pos)) {
        if (toWorld) VertexTransform(v, toWorld);
        if (matrix) VertexTransform(v, matrix);
    }
    MatrixDispose(&toWorld);
    // The vertices were moved in place, so extents worked out earlier no longer fit them.
    GraphicSetExtentsDirty(graphic, 1);
    return 1;
}

// Every test can only refuse; a graphic that passes them all is pickable. A null viewport leaves
// out just the test for layers shown in that viewport. The parent is asked last and can refuse for
// its child, but only if it has a regen method.
BOOL IsGraphicPickable(GraphicStruct* graphic, ViewportStruct* viewport) {
    if (!graphic) return FALSE;
    const LONG method = GraphicRecRegenID(graphic);
    if (method && Refuses(graphic, kRequestPickable)) return FALSE;
    if (LayerBlocks(graphic)) return FALSE;
    // An unbounded graphic with a method has already had its chance to refuse above; one without a
    // method is turned down outright.
    if ((GraphicRecFlags(graphic) & kFlagUnbounded) && !method) return FALSE;
    if (viewport && !ViewportShowsLayer(viewport, GraphicGetDrawing(graphic), GraphicGetLayer(graphic)))
        return FALSE;
    GraphicStruct* parent = GraphicRecParent(graphic);
    if (parent && GraphicRecRegenID(parent) && Refuses(parent, kRequestChildPickable)) return FALSE;
    return TRUE;
}

BOOL IsPlainGraphic(GraphicStruct* graphic) {
    if (!graphic || LayerBlocks(graphic)) return FALSE;
    const DWORD flags = GraphicRecFlags(graphic);
    if ((flags & kFlagUnbounded) && !(flags & kFlagPlainAnyway)) return FALSE;
    switch (GraphicRecKind(graphic)) {
    case GRAPHIC_KIND_ARC:
    case GRAPHIC_KIND_SURFACE:
        return TRUE;
    // A viewport with fewer than two vertices does not count as plain.
    case GRAPHIC_KIND_VIEWPORT:
        return GraphicVertexCount(graphic) >= 2;
    case GRAPHIC_KIND_CUSTOM: {
        if (!GraphicRecRegenID(graphic)) return TRUE;
        // These classes are refused by name before their method is asked, so its answer cannot let
        // them in.
        if (IsOneOf(graphic,
                    {"KVW40TEXT", "KVMultiText", "KVW60ACISSOLID", "KVW40LOFT", "KVW90Image", "KVBLOCKMARK"}))
            return FALSE;
        // Any positive answer will do here, while the default case insists on exactly 1: an answer
        // of 2 passes for a custom graphic and fails for other kinds. An unhandled request (-1)
        // fails in both.
        return RegenMethodRequest(AppGetCurrentApp(), graphic, kRequestPlain, nullptr) > 0;
    }
    default:
        return RegenMethodRequest(AppGetCurrentApp(), graphic, kRequestPlain, nullptr) == 1;
    }
}

// Compares every graphic's matrix with that of the first one. The answer is FALSE for an empty set
// and as soon as one graphic is not plain.
BOOL SameWorkPlane(DrawingStruct* drawing, int flag) {
    if (!drawing) return FALSE;
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    HostPosition pos = 0;
    // `first` and `next` share `pos` and must read the same list, so both choose by `flag`: the
    // drawing's EP graphics, or else the selected children of the model root.
    auto first = [&]() {
        return flag ? DrawingEPGraphicFirst(drawing, &pos)
                    : GraphicFirst(root, &pos, 0, GRAPHIC_CHILD_SELECTED);
    };
    auto next = [&]() {
        return flag ? DrawingEPGraphicNext(drawing, &pos)
                    : GraphicNext(root, &pos, 0, GRAPHIC_CHILD_SELECTED);
    };
    const MatrixStruct* plane = nullptr;
    bool any = false;
    // Takes the place of a missing matrix, so a graphic without one equals a graphic with an
    // explicit identity. `plane` may point to it, so it must live until the loop is over.
    MatrixStruct* identity = MatrixNewEx();
    BOOL same = TRUE;
    for (GraphicStruct* g = first(); g && same; g = next()) {
        if (!IsPlainGraphic(g)) {
            same = FALSE;
            break;
        }
        const MatrixStruct* m = GraphicGetMatrix(g);
        if (!m) m = identity;
        if (!any)
            plane = m;
        else if (!MatrixEqual(plane, m))
            same = FALSE;
        any = true;
    }
    MatrixDispose(&identity);
    return any && same;
}

// The order of the tests decides. Refusals by class name come first, then the two classes settled
// by name alone, and only then flags, kind and vertices. Moving the curve and helix lines below
// the flag test would make them subject to it.
BOOL CanExplodeToGeometry(GraphicStruct* graphic, int flag) {
    if (!graphic) return FALSE;
    if (IsOneOf(graphic,
                {"KVSYMBOL", "KV_Multiline", "KVW90Image", "KVDrafting", "KVW30POINT", "KVPOINTENTITY",
                 "KVW25DimLin", "KVW25DimAng", "KVW25DimRad", "KVW25DimDia", "KVW25DimLead", "KVW25DimDat",
                 "KVDimAEC", "KVTABLE", "KVSTAIR", "KVRAIL", "KVW60Wall", "KV2D3DBLOCK"}))
        return FALSE;
    if (IsOneOf(graphic, {"KVW30CURVE"})) return TRUE;
    if (IsOneOf(graphic, {"KVW160HELIX"})) return flag ? TRUE : FALSE;
    const DWORD flags = GraphicRecFlags(graphic);
    const bool method = GraphicRecRegenID(graphic) != 0;
    // A graphic with a regen method gets further only if it carries kFlagFlat; this holds for the
    // polyline class below too.
    if (method && !(flags & kFlagFlat)) return FALSE;
    const BYTE kind = GraphicRecKind(graphic);
    if (kind == GRAPHIC_KIND_MESH || kind == GRAPHIC_KIND_TEXT || kind == GRAPHIC_KIND_HIDDEN ||
        kind == GRAPHIC_KIND_SURFACE || kind == GRAPHIC_KIND_GROUP || (flags & kFlagUnbounded))
        return FALSE;
    HostPosition pos = 0;
    // One vertex with either pen flag is enough to refuse the whole polyline.
    if (IsOneOf(graphic, {"KVW50Polyline"})) {
        for (VertexStruct* v = GraphicVertexFirst(graphic, &pos); v; v = GraphicVertexNext(graphic, &pos))
            if (VertexGetFlags(v) & (kVertexPenFlagA | kVertexPenFlagB)) return FALSE;
        return TRUE;
    }
    // Without a method, each vertex after the first must have bit 1 of its flags set. The first is
    // exempt, so a graphic with one vertex or none passes.
    if (kind == GRAPHIC_KIND_CUSTOM && !method) {
        bool firstVertex = true;
        for (VertexStruct* v = GraphicVertexFirst(graphic, &pos); v; v = GraphicVertexNext(graphic, &pos)) {
            if (!firstVertex && !(VertexGetFlags(v) & 1)) return FALSE;
            firstVertex = false;
        }
        return TRUE;
    }
    return TRUE;
}
