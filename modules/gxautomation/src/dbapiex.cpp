// The drawing database helpers the automation objects share.
#include "dbapiex.h"

#include "gxmodule.h"

#include <appapi.h>
#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/layouts.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <coredb/views.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Named, not anonymous: the module's sources are compiled in batches.
namespace gxauto::dbapiex {

const GUID& kSource = CLSID_XDrawing;
// What the errors of these helpers name as their place.
constexpr const char* kPlace = "dbapiex";
constexpr const char* kConstruction = "$CONSTRUCTION";

// Child classes of the insertion walks: the normal children, and every class but the host's own.
constexpr DWORD kNormalChildren = 0x1;
constexpr DWORD kListedChildren = 0xFE7E27FF;
constexpr DWORD kAllVertices = 0xFFFF;

// Bits of a drawing's state flags.
constexpr DWORD kDrawingModified = 0x1;
constexpr DWORD kDrawingUndoCleared = 0x8;

HRESULT Unexpected() {
    return Err_Report_Unexpected(kSource, __LINE__, kPlace);
}
HRESULT InvalidArg() {
    return Err_Report_InvalidArg(kSource, __LINE__, kPlace);
}
HRESULT WrongType() {
    return Err_Report_WrongVariantType(kSource, __LINE__, kPlace);
}

// A graphic's parent, none when the graphic says its parent link is not to be followed.
GraphicStruct* ParentOf(GraphicStruct* graphic) {
    // Null in gives null out, so the upward walks of GetGraphicWorldMatrix and FindRootGraphic can
    // run on this result until it ends them. A flagged graphic ends them too, even if its record
    // still has a parent link.
    if (!graphic || (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT)) return nullptr;
    return GraphicRecParent(graphic);
}

// A VARIANT copy that clears itself.
struct OwnedVariant {
    // VariantInit has to come first, because VariantCopyInd clears its destination before it
    // writes. The destructor frees the content on each early return of the ID readers below. Two
    // copies of one VARIANT would free its content twice, hence no copying.
    VARIANT v;
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

// The host record behind an insertion argument: the object itself when it answers Itf, else the
// collection's Item of the argument; its _Handle names the record.
template <class Itf, class Collection>
HRESULT RecordOfArgument(VARIANT* argument, const IID& iid, Collection* collection, void** record) {
    CComPtr<Itf> object;
    // An argument that is itself an object needs no collection; for the others a null collection
    // makes the argument invalid. The collection's own error is handed on unchanged, while a
    // success without an object counts as an invalid argument.
    if (!VarQueryInterface(argument, iid, reinterpret_cast<void**>(&object))) {
        if (!collection) return InvalidArg();
        const HRESULT hr = collection->get_Item(argument, &object);
        if (FAILED(hr)) return hr;
        if (!object) return InvalidArg();
    }
    LONG handle = 0;
    if (FAILED(object->get__Handle(&handle))) return InvalidArg();
    *record = I4ToHostHandle(handle);
    return *record ? S_OK : InvalidArg();
}

// Resolves the argument through RecordOfArgument, then checks that the graphic lies directly under
// parent; a grandchild is refused. *child is written before that check, so its value counts only
// after a success.
HRESULT ChildArgument(GraphicStruct* parent, Graphics* graphics, VARIANT* argument, GraphicStruct** child) {
    void* record = nullptr;
    const HRESULT hr = RecordOfArgument<IGraphic>(argument, IID_IGraphic, graphics, &record);
    if (FAILED(hr)) return hr;
    *child = static_cast<GraphicStruct*>(record);
    return GraphicRecParent(*child) == parent ? S_OK : InvalidArg();
}

// The vertex of an argument, which must be one of the graphic's: the cursor is left on it.
HRESULT VertexArgument(GraphicStruct* graphic, Vertices* vertices, VARIANT* argument, VertexStruct** vertex,
                       HostPosition* pos) {
    void* record = nullptr;
    const HRESULT hr = RecordOfArgument<IVertex>(argument, IID_IVertex, vertices, &record);
    if (FAILED(hr)) return hr;
    // The walk does two jobs: it proves that the vertex belongs to this graphic, and it leaves pos
    // on the match, from which ResolveVertexInsertPosition steps back.
    VertexStruct* v = GraphicVertexFirst(graphic, pos, nullptr, kAllVertices);
    while (v && v != record)
        v = GraphicVertexNext(graphic, pos, nullptr, kAllVertices);
    if (!v) return InvalidArg();
    *vertex = v;
    return S_OK;
}

// The Layer argument of ClearGraphics: its layer ID and host drawing.
HRESULT LayerTarget(Layer* layer, TableEntry* id, DrawingStruct** drawing) {
    LONG entry = 0;
    HRESULT hr = layer->get__TableEntryID(&entry);
    if (FAILED(hr)) return hr;
    CComPtr<IDrawing> owner;
    hr = layer->get_Drawing(&owner);
    if (FAILED(hr)) return hr;
    if (!owner) return Unexpected();
    LONG handle = 0;
    hr = owner->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    *id = entry;
    *drawing = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    return S_OK;
}

int FindGraphicVisitor(GraphicStruct* graphic, void* sought) {
    return graphic == sought ? GRAPHIC_WALK_STOP : GRAPHIC_WALK_CONTINUE;
}

} // namespace gxauto::dbapiex

namespace gxauto {

using namespace dbapiex;

// Works in two stages: the switch turns the kinds of object into a parent, a drawing and perhaps a
// layer ID, then the loop reports the selected children to the notify engine as deleted. Errors
// can come only from the first stage, before the notify record is opened, so an opened record is
// always closed.
HRESULT ClearGraphics(int kind, void* object, int filter) {
    GraphicStruct* parent = nullptr;
    DrawingStruct* drawing = nullptr;
    TableEntry layer = 0;
    switch (kind) {
    case kClearGraphic:
        parent = static_cast<GraphicStruct*>(object);
        if (!parent) return E_FAIL;
        drawing = GraphicGetDrawing(parent);
        // The current root given as a plain graphic is handled as its drawing, so its children get
        // the same notices whichever way the caller names them: the loop then passes 1 instead of
        // 0 with the delete notice.
        if (drawing && DrawingRecCurrentRoot(drawing) == parent) kind = kClearDrawing;
        break;
    case kClearDrawing:
        drawing = static_cast<DrawingStruct*>(object);
        if (!drawing) return E_FAIL;
        parent = DrawingRecCurrentRoot(drawing);
        break;
    case kClearLayer: {
        if (!object) return E_FAIL;
        const HRESULT hr = LayerTarget(static_cast<Layer*>(object), &layer, &drawing);
        if (FAILED(hr)) return hr;
        parent = drawing ? DrawingRecCurrentRoot(drawing) : nullptr;
        // A layer whose drawing is missing or has no current root has no children to delete. That
        // counts as success, and no notify record is opened for it.
        if (!parent) return S_OK;
        break;
    }
    default:
        return E_FAIL;
    }

    kvNotifyEngineStartNotifyRecord(drawing, nullptr, 0);
    HostPosition pos = 0;
    GraphicStruct* next = GraphicFirst(parent, &pos, 0, DWORD(filter));
    while (next) {
        GraphicStruct* child = next;
        next = GraphicNext(parent, &pos, 0, DWORD(filter)); // on before the child goes
        // Skipping with continue works because next was advanced above. The layer test comes on
        // top of the filter, which GraphicFirst and GraphicNext have already applied.
        if (kind == kClearLayer && GraphicGetLayer(child) != layer) continue;
        if (kind == kClearGraphic) {
            kvNotifyEngineAddGraphicDeleteNotify(drawing, child, 0, 0);
            // Outside a drawing no record keeps the child: it goes now, unless a Graphic
            // object still wraps it (the script's object keeps its graphic).
            if (!drawing && !GraphicGetWrapper(child)) GraphicDispose(&child);
        } else {
            kvNotifyEngineAddGraphicDeleteNotify(drawing, child, 1, 0);
        }
    }
    if (drawing) {
        DrawingRecSetFlags(drawing, DrawingRecFlags(drawing) | kDrawingModified);
        DrawingRecSetModTick(drawing, GetTickCount());
    }
    if (parent) GraphicSetExtentsDirty(parent, 1);
    kvNotifyEngineEndNotifyRecord(drawing);
    return S_OK;
}

BYTE GetUndoClearMode(DrawingStruct* drawing, GraphicStruct* graphic) {
    if (DrawingRecFlags(drawing) & kDrawingUndoCleared) return 4;
    switch (GraphicGetSpaceMode(ParentOf(graphic))) {
    case 1:
        return 2;
    case 0:
        return 1;
    default:
        return 0x9F;
    }
}

BOOL VarGetGraphicFilter(VARIANT* value, int* filter, BOOL allowMissing) {
    // An omitted argument overwrites *filter with 0, while a given one adds to what the caller put
    // there. A caller that wants just the argument's bits must start from 0. A refused argument
    // leaves *filter as it was.
    if (IsMissing(value)) {
        if (!allowMissing) return FALSE;
        *filter = 0;
        return TRUE;
    }
    DWORD bits = 0;
    if (!VarGetDword(value, &bits)) return FALSE;
    *filter |= int(bits & (0x1 | 0x2 | 0x4 | 0x80));
    // Starting from 0, a value of 0x185 first gives 0x85 from the bits kept in place and then
    // 0x285 with this one. A bit outside the accepted set, such as 0x8, is dropped without an
    // error.
    if (bits & 0x100) *filter |= 0x200;
    return TRUE;
}

HRESULT VarGetLineStyleID(DrawingStruct* drawing, VARIANT* value, BOOL required, int* id) {
    *id = required ? 0 : 1;
    OwnedVariant arg;
    // VariantCopyInd follows a by-reference argument, so the switch sees the plain type. No
    // conversion is tried: a type other than string, object or VT_I4 is reported as wrong, VT_I2
    // included.
    HRESULT hr = VariantCopyInd(&arg.v, value);
    if (FAILED(hr)) return hr;
    switch (arg.v.vt) {
    case VT_BSTR: {
        TableStruct* table = LineStyleGetHandle(drawing);
        if (!table) return Unexpected();
        if (SysStringLen(arg.v.bstrVal) == 0) break;
        const AnsiText name(arg.v.bstrVal);
        *id = LineStyleGetID(table, name.c_str());
        // The drawing's table is asked first, so a style found there wins over the special names
        // below. The lookup has also replaced the starting value: a name that matches nothing
        // leaves 0 and fails at the end, even where the argument was optional.
        if (*id != 0) break;
        if (lstrcmpiA(name.c_str(), kConstruction) == 0) {
            *id = GetConstructionLineStyleID(drawing);
            break;
        }
        char host[261];
        DBAPILoadString(HOST_STRING_BYLAYER_LINESTYLE, host, sizeof host);
        if (name.str() == host) {
            *id = HOST_LINESTYLE_BYLAYER;
            break;
        }
        DBAPILoadString(HOST_STRING_BYBLOCK_LINESTYLE, host, sizeof host);
        if (name.str() == host) *id = HOST_LINESTYLE_BYBLOCK;
        break;
    }
    case VT_DISPATCH: {
        if (!arg.v.pdispVal) return InvalidArg();
        CComPtr<LineStyle> style;
        hr = arg.v.pdispVal->QueryInterface(IID_LineStyle, reinterpret_cast<void**>(&style));
        if (FAILED(hr)) return hr;
        LONG entry = 0;
        hr = style->get__TableEntryID(&entry);
        if (FAILED(hr)) return hr;
        *id = int(entry);
        break;
    }
    case VT_I4: {
        CComPtr<IDispatch> object;
        object.p = DrawingGetDispatch(drawing); // comes with its reference
        if (!object) return Unexpected();
        CComPtr<IDrawing> owner;
        hr = object->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&owner));
        if (FAILED(hr)) return hr;
        CComPtr<LineStyles> styles;
        hr = owner->get_LineStyles(&styles);
        if (FAILED(hr)) return hr;
        if (!styles) return Unexpected();
        CComPtr<LineStyle> style;
        hr = styles->get_Item(&arg.v, &style);
        if (FAILED(hr)) return hr;
        if (!style) return Unexpected();
        LONG entry = 0;
        hr = style->get__TableEntryID(&entry);
        if (FAILED(hr)) return hr;
        *id = int(entry);
        break;
    }
    default:
        return WrongType();
    }
    // One test serves all three forms. An empty name keeps the starting value, so it passes as 1
    // when optional and fails as 0 when required.
    return *id != 0 ? hr : Unexpected();
}

HRESULT VarGetBlueprintStyleID(DrawingStruct* drawing, VARIANT* value, BOOL required, int* id) {
    *id = required ? 0 : 1;
    OwnedVariant arg;
    HRESULT hr = VariantCopyInd(&arg.v, value);
    if (FAILED(hr)) return hr;
    switch (arg.v.vt) {
    case VT_I2:
    case VT_I4:
    case VT_UI2:
    case VT_UI4: {
        hr = VariantChangeType(&arg.v, &arg.v, 0, VT_UI4);
        if (FAILED(hr)) return hr;
        char name[260];
        // A number for which the drawing has no style name leaves *id at its starting value: 0
        // then fails at the end, while the 1 of an optional argument is returned with success.
        if (DrawingGetBlueprintStyleName(drawing, LONG(arg.v.ulVal), name, sizeof name)) *id = int(arg.v.ulVal);
        break;
    }
    case VT_BSTR: {
        const AnsiText name(arg.v.bstrVal);
        // The check stands before the registration because registering can add a name to the
        // drawing; a refused string must not leave one behind.
        if (const HRESULT refused = name.Held(kSource); FAILED(refused)) return refused;
        *id = int(DrawingRegisterBlueprintStyleName(drawing, name.c_str() ? name.c_str() : ""));
        break;
    }
    default:
        return WrongType();
    }
    return *id != 0 ? S_OK : Unexpected();
}

LONG GetConstructionLineStyleID(DrawingStruct* drawing) {
    TableStruct* table = LineStyleGetHandle(drawing);
    if (!table) return 0;
    LONG id = LineStyleGetID(table, kConstruction);
    if (id == 0) {
        // The 4 passed along matches the number of entries in kDashes, so the two must change
        // together.
        static const double kDashes[] = {0.2, -0.05, 0.0, -0.05};
        id = LineStyleNew(table, kConstruction, 0, 0, 4, kDashes);
    }
    return id;
}

TableEntry GetConstructionLayerID(DrawingStruct* drawing) {
    // The line style is asked for only when the layer is missing, and as an argument of LayerNew
    // it is made before the layer that refers to it. Later calls find the layer by its name.
    TableEntry id = LayerGetID(drawing, kConstruction);
    if (id == 0)
        id = LayerNew(drawing, kConstruction, 1, 0, 0, 14211263, GetConstructionLineStyleID(drawing), 0, 0, -1);
    return id;
}

MatrixStruct* GetGraphicWorldMatrix(GraphicStruct* graphic, const MatrixStruct* matrix) {
    // Each level applies what was gathered below it first, then its own matrix; iterative, so that
    // a deep chain costs no stack.
    MatrixStruct* product = MatrixCopyEx(matrix);
    // For a graphic G under P under R the passes build G*matrix, then P*(G*matrix), then
    // R*(P*(G*matrix)). The old product is disposed of only after the new one is made from it, and
    // the caller owns the last one.
    for (GraphicStruct* g = graphic; g; g = ParentOf(g)) {
        MatrixStruct* next = MatrixMatrixMultiplyEx(GraphicGetMatrix(g), product);
        MatrixDispose(&product);
        product = next;
    }
    return product;
}

MatrixStruct* GetGraphicInverseWorldMatrix(GraphicStruct* graphic, const MatrixStruct* matrix) {
    MatrixStruct* world = GetGraphicWorldMatrix(graphic, matrix);
    MatrixStruct* inverse = MatrixOrthoInvertEx(world);
    MatrixDispose(&world);
    return inverse;
}

VertexStruct* GetGraphicReferencePoint(GraphicStruct* graphic) {
    if (const VertexStruct* point = GraphicGetReferencePoint(graphic)) return VertexNewFromEx(point);
    // Without a point of its own: the centre of its hot points, in its own coordinates.
    ExtentsStruct* extents = ExtentsNewEx();
    VertexStruct* centre = nullptr;
    if (graphic && GraphicGetHotPointsExtents(graphic, extents, nullptr, 1, 0, 0) && ExtentsValid(extents)) {
        centre = VertexNewEx((ExtentsGetX1(extents) + ExtentsGetX2(extents)) / 2,
                             (ExtentsGetY1(extents) + ExtentsGetY2(extents)) / 2,
                             (ExtentsGetZ1(extents) + ExtentsGetZ2(extents)) / 2);
        // The centre has to pass through the inverse world matrix to reach the graphic's own
        // coordinates. With no inverse it is returned as the extents gave it.
        MatrixStruct* inverse = GetGraphicInverseWorldMatrix(graphic, nullptr);
        if (inverse) VertexTransform(centre, inverse);
        MatrixDispose(&inverse);
    }
    ExtentsDispose(&extents);
    return centre;
}

HRESULT ResolveGraphicInsertPosition(GraphicStruct* parent, Graphics* graphics, VARIANT* before, VARIANT* after,
                                     GraphicStruct** out) {
    if (!IsMissing(before)) {
        GraphicStruct* child = nullptr;
        const HRESULT hr = ChildArgument(parent, graphics, before, &child);
        if (FAILED(hr)) return hr;
        HostPosition pos = 0;
        // Two walks are needed because the parent may hold listed children that are not normal
        // ones. Take S, A, B with just A and B normal. A is the first normal but not the first
        // listed child, so the step back uses the listed mask and finds S. For B it uses the
        // normal mask and finds A.
        const bool firstNormal = GraphicFirst(parent, &pos, 0, kNormalChildren) == child;
        const bool firstListed = GraphicFirst(parent, &pos, 0, kListedChildren) == child;
        if (firstNormal && firstListed) return S_OK; // at the start: *out as the caller set it
        // The GraphicFirst calls have used pos for their own walks, so the cursor is set anew on
        // the child before the step back.
        pos = GraphicCursorOn(child);
        *out = GraphicPrev(parent, &pos, 0, firstNormal ? kListedChildren : kNormalChildren);
        return S_OK;
    }
    if (!IsMissing(after)) return ChildArgument(parent, graphics, after, out);
    HostPosition pos = 0;
    *out = GraphicLast(parent, &pos, 0, kListedChildren);
    return S_OK;
}

HRESULT ResolveVertexInsertPosition(GraphicStruct* graphic, Vertices* vertices, VARIANT* before, VARIANT* after,
                                    VertexStruct** out) {
    HostPosition pos = 0;
    if (!IsMissing(before)) {
        VertexStruct* vertex = nullptr;
        const HRESULT hr = VertexArgument(graphic, vertices, before, &vertex, &pos);
        if (FAILED(hr)) return hr;
        // This test has its own cursor because pos stands on the found vertex, where the step back
        // must start.
        HostPosition first = 0;
        if (GraphicVertexFirst(graphic, &first, nullptr, kAllVertices) == vertex) return S_OK;
        *out = GraphicVertexPrev(graphic, &pos, nullptr, kAllVertices);
        return S_OK;
    }
    if (!IsMissing(after)) return VertexArgument(graphic, vertices, after, out, &pos);
    *out = GraphicVertexLast(graphic, &pos, nullptr, kAllVertices);
    return S_OK;
}

GraphicStruct* FindRootGraphic(GraphicStruct* graphic) {
    while (GraphicStruct* parent = ParentOf(graphic))
        graphic = parent;
    return graphic;
}

BOOL IsGraphicInDrawing(DrawingStruct* drawing, GraphicStruct* graphic) {
    return DrawingGraphicWalk(drawing, FindGraphicVisitor, 0, 1, 54, graphic) != 0;
}

GraphicStruct* GetViewRootGraphic(DrawingStruct* drawing, ViewportStruct* viewport, BOOL followDrawingSpace) {
    if (!viewport) return nullptr;
    if (!followDrawingSpace) {
        const int mode = ViewportGetSpaceMode(viewport);
        if (mode == 0) return DrawingGetPaperRoot(drawing);
        if (mode == 1) return DrawingGetModelRoot(drawing);
    }
    // The update comes before the read, since the current root in the record may be out of date.
    DrawingUpdateCurrentRoot(drawing);
    return DrawingRecCurrentRoot(drawing);
}

namespace dbapiex {

// A rendered view's camera gets the default renderer and quality where it has none.
void GiveRenderDefaults(CameraStruct* camera) {
    // The settings are read, filled where they are zero and written back whole, so values the
    // camera already has survive.
    CameraRenderSettings settings;
    CameraGetRenderSettings(camera, &settings);
    if (settings.kind == 0) {
        settings.kind = RenderGetDefaultRender();
        settings.mode = RenderGetDefaultMode(settings.kind);
    }
    if (settings.quality == 0) {
        settings.quality = RenderQualityGetDefaultTypeByMode(4);
        const DWORD word = CameraGetModeFlags(camera, CAMERA_MODES_RENDER);
        // Only bits 8 to 15 of the word change, and they become 4, the same mode the default
        // quality was asked for: 0x11203 turns into 0x10403.
        CameraSetModeFlags(camera, CAMERA_MODES_RENDER, (word & ~DWORD(0xFF00)) | 0x400);
    }
    CameraSetRenderSettings(camera, &settings);
}

// Moves a perspective camera back along its view so that the kept extents fit the new ones. A view
// without width or height, or a camera without angle, has no distance to keep: nothing moves.
void KeepExtentsInView(CameraStruct* camera, const ExtentsStruct* kept, const ExtentsStruct* now) {
    if (!ExtentsValid(kept) || !ExtentsValid(now)) return;
    const double w1 = ExtentsGetX2(now) - ExtentsGetX1(now), h1 = ExtentsGetY2(now) - ExtentsGetY1(now);
    const double w0 = ExtentsGetX2(kept) - ExtentsGetX1(kept), h0 = ExtentsGetY2(kept) - ExtentsGetY1(kept);
    const double t = std::tan(CameraGetAngle(camera) / 2);
    if (w1 == 0.0 || h1 == 0.0 || t == 0.0) return;
    // t is the tangent of half the camera angle and serves the height; k is its counterpart for
    // the width. A 4 by 2 view with an angle of 90 degrees has t = 1 and k = 2. Kept extents of 10
    // by 6 then need a distance of 2.5 for the width and 3 for the height, and the larger one, 3,
    // shows both.
    const double k = t * w1 / h1;
    const double distance = std::max(w0 / 2 / k, h0 / 2 / t);
    // The distance counts from the largest Z of the kept extents. The point lies on the view's
    // axis and is taken back to world coordinates; the camera then moves by the difference from
    // its present position.
    VertexStruct* point = VertexNewEx(0.0, 0.0, ExtentsGetZ2(kept) + distance);
    MatrixStruct* view = CameraGetMatrix(camera);
    VertexBackOrthoTransform(point, view);
    VertexStruct* offset = VertexNewEx(VertexGetX(point) - CameraGetPositionX(camera),
                                       VertexGetY(point) - CameraGetPositionY(camera),
                                       VertexGetZ(point) - CameraGetPositionZ(camera));
    CameraWorldMove(camera, offset);
    VertexDispose(&offset);
    MatrixDispose(&view);
    VertexDispose(&point);
}

} // namespace dbapiex

void NormalizeModelViewport(ViewportStruct* viewport, DWORD flags) {
    if (!viewport || ViewportGetSpaceMode(viewport) != 1) return;
    ExtentsStruct* kept = ExtentsNewEx();
    // A copy is needed because ViewportNormalize can change the viewport's own extents, and
    // KeepExtentsInView compares those from before with those from after.
    ExtentsCopyFrom(kept, ViewportGetExtents(viewport));
    CameraStruct* camera = ViewportGetCamera(viewport);
    const bool keep = (flags & kNormalizeKeepExtents) != 0;
    const DWORD mode = flags & 0xF;
    // A viewport without a camera is normalised whatever the mode says; with a camera, mode 0
    // skips this step.
    if (mode != 0 || !camera) ViewportNormalize(viewport);
    if (ViewportRecFlags(viewport) & VIEWPORT_FLAG_RENDERED) {
        if (camera && !DrawingStateIsFloatingModelSpace(ViewportGetDrawing(viewport))) GiveRenderDefaults(camera);
        // Without the normalisation above there are no new extents to fit, hence the test on mode:
        // flags of 0x2001 give mode 1 and can get here, 0x2000 alone cannot. The second
        // ViewportNormalize brings the viewport in line with the moved camera.
        if (keep && camera && CameraIsPerspective(camera) && std::fabs(CameraGetAngle(camera)) > 1e-7 &&
            mode != 0) {
            KeepExtentsInView(camera, kept, ViewportGetExtents(viewport));
            ViewportNormalize(viewport);
        }
    }
    ExtentsDispose(&kept);
}

TableEntry FindPropertyTreeEntry(DrawingStruct* drawing, GraphicStruct* tree) {
    TableStruct* trees = DrawingGetPropertyTrees(drawing);
    if (!trees) return 0;
    if (!tree) tree = DrawingGetDefaultTree(drawing);
    HostPosition pos = 0;
    for (TableEntry e = TableEntryFirst(trees, &pos); e; e = TableEntryNext(trees, &pos))
        if (TableEntryGetData(trees, e) == tree) return e;
    return 0;
}

void GraphicSetStyleTreeAttached(DrawingStruct* drawing, GraphicStruct* graphic, GraphicStruct* tree) {
    if (!tree) return;
    if (GraphicGetDrawing(graphic)) {
        GraphicSetStyleTree(graphic, tree);
        return;
    }
    GraphicAttach(graphic, drawing);
    GraphicSetStyleTree(graphic, tree);
    GraphicAttach(graphic, nullptr);
}

GraphicStruct* DrawingGetDefaultTreeRoot(DrawingStruct* drawing) {
    return DrawingRecDefaultTreeRoot(drawing);
}

BOOL IsPartRoot(DrawingStruct* drawing, GraphicStruct* graphic) {
    return ptGraphicIsPartRoot(drawing, graphic) != 0;
}

int AddPartEditContent(DrawingStruct* drawing, GraphicStruct* graphic) {
    const EditContentRecord record{graphic, ptStartPartEdit, ptEndPartEdit};
    return kvDrawingECAddGroup(drawing, nullptr, &record);
}

void NormalizeFromOrigin(const VertexStruct* origin, VertexStruct* point) {
    const double ox = origin ? VertexGetX(origin) : 0.0, oy = origin ? VertexGetY(origin) : 0.0,
                 oz = origin ? VertexGetZ(origin) : 0.0;
    // With origin (1, 1, 0) and point (4, 5, 0) the difference is (3, 4, 0) and its length 5. The
    // direction (0.6, 0.8, 0) is set first and then placed at the origin, giving (1.6, 1.8, 0).
    const double dx = VertexGetX(point) - ox, dy = VertexGetY(point) - oy, dz = VertexGetZ(point) - oz;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Too close to the origin for a direction: the point stays where it is.
    if (length <= 1e-7) return;
    VertexSet(point, dx / length, dy / length, dz / length);
    if (origin) VertexSetFrom(point, point, ox, oy, oz);
}

} // namespace gxauto
