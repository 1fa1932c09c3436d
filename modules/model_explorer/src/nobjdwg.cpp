// A drawing's named objects kept in step with its tables and graphics.
#include "nobjdwg.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "palettetable.h"

#include <coredb/drawingdb.h>

#include <oleauto.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nobjdwg {

// The kinds whose objects are tied to one graphic by its id, in the order FindByGraphic tries
// them. Categories are left out because their objects are attached with id 0 and found by name.
constexpr int kGraphicKinds[] = {NOBJ_KIND_LIGHT, NOBJ_KIND_CAMERA, NOBJ_KIND_GRAPHIC};
// Any one of these bits makes Reload redo lights, cameras, graphics and categories together, since
// a single walk over the drawing's graphics yields all four.
constexpr DWORD kGraphicsDirty = 0x40 | 0x100 | 0x400 | 0x800;
// Drawing variables: the work plane, the view, the current layer.
constexpr int kVarWorkPlaneFirst = 20549, kVarWorkPlaneLast = 20551;
// Both view ranges include their last number, and a change in either has the same effect in
// UpdateFromTableEntry.
constexpr int kVarViewFirst = 20582, kVarViewLast = 20585;
constexpr int kVarView2First = 20742, kVarView2Last = 20744;
constexpr int kVarCurrentLayer = 20669;
constexpr UINT kPropZoomTo = 10114;
constexpr UINT kPropGetWorkPlane = 10115;
constexpr UINT kPropViewByWorkPlane = 10116;

bool IsGraphicKind(int kind) {
    return kind == NOBJ_KIND_LIGHT || kind == NOBJ_KIND_CAMERA || kind == NOBJ_KIND_GRAPHIC;
}

// The property values this collection writes: VT_BOOL holding 1 or 0.
VARIANT Flag(bool on) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? 1 : 0;
    return v;
}

void SetFlag(CNamedObject* object, UINT property, bool on) {
    const VARIANT v = Flag(on);
    object->SetPropValue(property, v);
}

// The skip rule: the property is left alone only on the skip object and only while the skip flag is
// set.
struct Skip {
    // Nonzero turns the rule on; the object is then matched by pointer, not by name.
    int flag;
    CNamedObject* object;
    UINT property;
    bool operator()(CNamedObject* o, UINT p) const { return flag && o == object && p == property; }
};

// Clears a one-shot action property unless skipped.
void Reset(CNamedObject* object, UINT property, const Skip& skip) {
    if (!skip(object, property)) SetFlag(object, property, false);
}

std::string EntryName(TableStruct* table, TableEntry id) {
    // Zeroed first, so the name reads as empty if the call writes nothing.
    char name[260] = {};
    TableEntryGetName(table, id, name, sizeof name);
    return name;
}

bool IsHiddenName(const std::string& name) {
    // An empty name counts as visible; only a leading character code 2 hides an entry.
    return !name.empty() && name[0] == '\x02';
}

// What Reload hands to the walk's callback through its void pointer. It lives on Reload's stack
// and holds pointers to Reload's own locals, so it must not be kept after the walk returns.
struct WalkState {
    CNObjDwg* collection;
    bool full;
    CStringArray* names;
    // The graphics on the way down to the one last visited, each with its top graphic: the walk goes
    // depth first, so a graphic's top is its own or its parent's, found here without climbing to the
    // root (which would cost each graphic its depth).
    std::vector<std::pair<GraphicStruct*, GraphicStruct*>> path;

    // GetTopGraphic of the graphic the walk visits.
    GraphicStruct* TopOf(GraphicStruct* graphic) {
        GraphicStruct* parent = GraphicRecParent(graphic);
        // Leaves the parent on top of the stack, or nothing if the parent was not visited. With B
        // and C both under A, the path is A, B when C arrives; B is popped and C takes over A's
        // top graphic.
        while (!path.empty() && path.back().first != parent)
            path.pop_back();
        GraphicStruct* top = graphic;
        // A graphic whose parent has no parent of its own stays its own top. Deeper ones inherit
        // the top stored with the parent, and only an empty path falls back to the climb by
        // GetTopGraphic.
        if (!(GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT) && parent && GraphicRecParent(parent))
            top = path.empty() ? GetTopGraphic(graphic) : path.back().second;
        // Pushed even for a graphic without children, as the next visit pops whatever is not its
        // parent.
        path.emplace_back(graphic, top);
        return top;
    }
};

} // namespace nobjdwg

using nobjdwg::Skip;

int GetGraphicKind(GraphicStruct* graphic) {
    // The order decides: a light or camera stays one even with an aux name, and a graphic with
    // both an aux name and categories is a NOBJ_KIND_GRAPHIC. Its categories are not lost, because
    // AddGraphic reads them whatever the kind. 0 means the graphic calls for no object.
    if (!graphic) return 0;
    // Only a graphic of a regen method other than the host's own can be a light or a camera.
    const LONG method = GraphicRecRegenID(graphic);
    if (method) {
        AppStruct* app = GraphicGetApp(graphic);
        if (method != AppRecBaseRegenID(app)) {
            if (method == RegenMethodFromName(app, "KVLight")) return NOBJ_KIND_LIGHT;
            if (method == RegenMethodFromName(app, "KVCamera")) return NOBJ_KIND_CAMERA;
        }
    }
    if (!GetGraphicAuxName(graphic).IsEmpty()) return NOBJ_KIND_GRAPHIC;
    if (!GetGraphicCategories(graphic).IsEmpty()) return NOBJ_KIND_CATEGORY;
    return 0;
}

int GetTableKind(DrawingStruct* drawing, TableStruct* table) {
    // 0 stands for any table without named objects. The drawing's variable table falls in this
    // group, which is how its changes get past the object branches of UpdateFromTableEntry.
    if (!drawing || !table) return 0;
    if (table == LayerGetHandle(drawing)) return NOBJ_KIND_LAYER;
    if (table == LSTableGetHandle(drawing)) return NOBJ_KIND_LAYERSET;
    if (table == UcsGetHandle(drawing)) return NOBJ_KIND_WORKPLANE;
    if (table == ViewGetHandle(drawing)) return NOBJ_KIND_VIEW;
    return 0;
}

CNObjDwg::CNObjDwg(DrawingStruct* drawing) : CNamedObjectsArray(1), m_drawing(drawing) {}

CNamedObject* CNObjDwg::CreateNamedObject(int kind) {
    // Makes a bare object with an empty name and no attachment, unlike the methods below that
    // build one from a graphic or table entry. An unknown kind gives null.
    switch (kind) {
    case NOBJ_KIND_LAYER:
        return new CNamedLayer("", 0, kind);
    case NOBJ_KIND_LAYERSET:
        return new CNamedLayersSet("", 0, kind);
    case NOBJ_KIND_WORKPLANE:
        return new CNamedWPlane("", 0, kind);
    case NOBJ_KIND_VIEW:
        return new CNamedView("", 0, kind);
    case NOBJ_KIND_CAMERA:
        return new CNamedCamera("", 0, kind);
    case NOBJ_KIND_CAMERASET:
        return new CNamedCamerasSet("", 0, kind);
    case NOBJ_KIND_LIGHT:
        return new CNamedLight("", 0, kind);
    case NOBJ_KIND_LIGHTSET:
        return new CNamedLightsSet("", 0, kind);
    case NOBJ_KIND_GRAPHIC:
        return new CNamedGraphic("", 0, kind);
    case NOBJ_KIND_CATEGORY:
        return new CNamedCategory("", 0, kind);
    default:
        return nullptr;
    }
}

// ---- lookups ------------------------------------------------------------------------------------

CNamedObject* CNObjDwg::GraphicObject(GraphicStruct* graphic, int kind) const {
    // Id 0 is answered with null without a lookup, as 0 is the id categories are attached with and
    // identifies no graphic.
    const LONG id = GraphicGetID(graphic);
    return id ? FromAttachment(m_drawing, static_cast<DWORD>(id), kind) : nullptr;
}

CNamedObject* CNObjDwg::FindByGraphic(GraphicStruct* graphic, int* index) {
    if (index) *index = -1;
    if (!graphic) return nullptr;
    // The graphic's own kind first, then the others: a graphic that changed its kind is still found
    // through the object it had.
    const int own = GetGraphicKind(graphic);
    CNamedObject* found = nobjdwg::IsGraphicKind(own) ? GraphicObject(graphic, own) : nullptr;
    // A graphic whose aux name was cleared now has kind 0 or category, so the first lookup was
    // passed over and its old NOBJ_KIND_GRAPHIC object turns up here. UpdateGraphic needs that to
    // remove the stale object.
    for (int kind : nobjdwg::kGraphicKinds)
        if (!found && kind != own) found = GraphicObject(graphic, kind);
    if (found && index) *index = Find(found);
    return found;
}

CNamedObject* CNObjDwg::FindByTableEntry(TableStruct* table, TableEntry id, int* index) {
    if (index) *index = -1;
    const int kind = GetTableKind(m_drawing, table);
    // The kind is part of the key because ids repeat between tables: entry 1 exists for layers as
    // well as views.
    CNamedObject* found = kind ? FromAttachment(m_drawing, static_cast<DWORD>(id), kind) : nullptr;
    if (found && index) *index = Find(found);
    return found;
}

CNamedObject* CNObjDwg::FindByName(int kind, LPCSTR name) const {
    const CString wanted(name ? name : "");
    const int end = EndIndex(kind);
    // Objects of one kind sit together from StartIndex up to but not including EndIndex, so only
    // that stretch is searched. The first of several equal names wins, and a null name is looked
    // up as an empty one.
    for (int i = StartIndex(kind); i < end; ++i) {
        CNamedObject* object = GetAt(i);
        if (object->GetName() == wanted) return object;
    }
    return nullptr;
}

// ---- objects from graphics ----------------------------------------------------------------------

void CNObjDwg::TouchCategory(LPCSTR name) {
    if (CNamedObject* category = FindByName(NOBJ_KIND_CATEGORY, name)) {
        category->InitFromAttachment();
        return;
    }
    auto* category = new CNamedCategory(name, 0, NOBJ_KIND_CATEGORY);
    // A category has no graphic or table entry of its own, hence id 0; its name is what identifies
    // it.
    category->Attach(m_drawing, 0);
    Add(category);
}

CNamedObject* CNObjDwg::MakeLight(GraphicStruct* graphic, const RegenLightRecord& record, const CString& auxName) {
    CString name = auxName;
    if (name.IsEmpty()) {
        // Named from its type: "POINT        " is the third light "Point_3" when two are there.
        char text[64] = {};
        GetLightTypeName(record.type, text, sizeof text);
        CString type(text);
        // The type name can come padded: "POINT        " is trimmed to "POINT", then split into
        // "P" and "oint" to give "Point".
        type.Trim();
        const CString first = type.Left(1).MakeUpper();
        const CString rest = type.Mid(1).MakeLower();
        // The number counts lights of every type, so a first point light added after two others is
        // still "Point_3".
        name.Format("%s%s_%d", static_cast<LPCSTR>(first), static_cast<LPCSTR>(rest),
                    EndIndex(NOBJ_KIND_LIGHT) - StartIndex(NOBJ_KIND_LIGHT) + 1);
        // The made-up name is written back to the graphic, so the next pass reads it as the aux
        // name instead of numbering the light anew.
        SetGraphicAuxName(graphic, name);
    }
    auto* light = new CNamedLight(name, 0, NOBJ_KIND_LIGHT);
    light->Attach(m_drawing, static_cast<DWORD>(GraphicGetID(graphic)));
    return light;
}

CNamedObject* CNObjDwg::MakeGraphicObject(GraphicStruct* graphic, int kind, const CString& auxName,
                                          const RegenLightRecord& record) {
    switch (kind) {
    case NOBJ_KIND_LIGHT:
        return MakeLight(graphic, record, auxName);
    case NOBJ_KIND_CAMERA: {
        char* text = GraphicGetStringProperty(graphic, CAMERA_NAME_PROPERTY);
        auto* camera = new CNamedCamera(text ? text : "", 0, NOBJ_KIND_CAMERA);
        // The property text is this method's to release, and only after the constructor has been
        // given it. A graphic without the property yields null and a camera with an empty name.
        if (text) DBAPIDisposeEx(text);
        camera->Attach(m_drawing, static_cast<DWORD>(GraphicGetID(graphic)));
        return camera;
    }
    case NOBJ_KIND_GRAPHIC: {
        auto* named = new CNamedGraphic(auxName, 0, NOBJ_KIND_GRAPHIC);
        named->Attach(m_drawing, static_cast<DWORD>(GraphicGetID(graphic)));
        return named;
    }
    default:
        return nullptr;
    }
}

int CNObjDwg::AddGraphic(GraphicStruct* graphic, BOOL fromAttachment, CStringArray* names) {
    // Answers 1 only when the graphic has a light, camera or graphic object afterwards. A graphic
    // that merely carries categories answers 0, although its categories are still handled.
    const int kind = GetGraphicKind(graphic);
    if (!kind) return 0;
    (void)fromAttachment; // objects are found through the collection's attachment index either way
    const CString auxName = GetGraphicAuxName(graphic);
    int answer = 0;
    if (nobjdwg::IsGraphicKind(kind)) {
        // A light's parameters are asked for and a light or camera regenerated first.
        RegenLightRecord record;
        if (kind == NOBJ_KIND_LIGHT) RegenMethodRequest(GraphicGetApp(graphic), graphic, kRegenRequestLightRecord, &record);
        if (kind != NOBJ_KIND_GRAPHIC) GraphicRegen(graphic);
        // An object already tied to this graphic is refreshed in place, so adding the same graphic
        // twice does not make a second one.
        if (CNamedObject* existing = GraphicObject(graphic, kind)) {
            existing->InitFromAttachment();
            answer = 1;
        } else {
            if (CNamedObject* made = MakeGraphicObject(graphic, kind, auxName, record)) {
                Add(made);
                answer = 1;
            }
        }
    }
    // The categories, whatever the kind.
    const CString list = GetGraphicCategories(graphic);
    if (!list.IsEmpty()) {
        CStringArray pieces;
        // A list such as "A|B" gives two pieces, each a category of its own. With a names array
        // they are only collected, so that Reload can settle each name once after its walk;
        // without one each category is refreshed or made at once.
        SplitString(list, pieces, FALSE, FALSE, "|");
        for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
            if (names)
                names->Add(pieces[i]);
            else
                TouchCategory(pieces[i]);
        }
    }
    return answer;
}

int CNObjDwg::AddFromGraphic(GraphicStruct* graphic, BOOL fromAttachment) {
    return AddGraphic(graphic, fromAttachment, nullptr);
}

int CNObjDwg::RemoveByGraphic(GraphicStruct* graphic) {
    CNamedObject* object = FindByGraphic(graphic, nullptr);
    if (!object) return 0;
    // A category may be shared by many graphics, so losing one of them must not remove it.
    if (object->GetKind() != NOBJ_KIND_CATEGORY) Remove(object);
    return 1;
}

int CNObjDwg::UpdateGraphic(GraphicStruct* graphic, CStringArray* names) {
    if (!graphic) return 0;
    const int kind = GetGraphicKind(graphic);
    CNamedObject* object = FindByGraphic(graphic, nullptr);
    // Same kind as before: the object is kept and reread, so pointers to it stay valid.
    if (object && kind == object->GetKind()) {
        object->InitFromAttachment();
        return 1;
    }
    // An object of another kind than the graphic now has (an aux name cleared, a class changed)
    // goes; the graphic then gets what its kind asks for.
    if (object) RemoveByGraphic(graphic);
    if (kind) AddGraphic(graphic, FALSE, names);
    // 1 when there was an object or the graphic now has a kind. If the aux name was cleared and no
    // categories remain, the kind is 0 but the old object was removed, so the answer is still 1.
    return object || kind ? 1 : 0;
}

int CNObjDwg::UpdateFromGraphic(GraphicStruct* graphic) {
    return UpdateGraphic(graphic, nullptr);
}

// ---- objects from table entries -----------------------------------------------------------------

int CNObjDwg::AddFromTableEntry(TableStruct* table, TableEntry id, LONG, BOOL) {
    const int kind = GetTableKind(m_drawing, table);
    // Every path of this method answers 0, whether or not an object was made, so a caller that
    // needs to know must look the entry up afterwards, as UpdateFromTableEntry does.
    if (!kind || !IsTableEntryExists(table, id)) return 0;
    const std::string name = nobjdwg::EntryName(table, id);
    if (nobjdwg::IsHiddenName(name)) return 0;
    // Reread rather than made again, which keeps one object per table entry.
    if (CNamedObject* existing = FromAttachment(m_drawing, static_cast<DWORD>(id), kind)) {
        existing->InitFromAttachment();
        return 0;
    }
    CNamedObject* made = nullptr;
    switch (kind) {
    case NOBJ_KIND_VIEW: {
        auto* view = new CNamedView(name.c_str(), 0, kind);
        // Entry 1 gets special treatment here for views and, below, for layers, but not for work
        // planes: callers must pass over plane entry 1 themselves.
        if (id == 1) view->SetReadOnly(1);
        made = view;
        break;
    }
    case NOBJ_KIND_LAYER: {
        auto* layer = new CNamedLayer(name.c_str(), 0, kind);
        if (id == 1) layer->SetDefaultLayer(1);
        made = layer;
        break;
    }
    case NOBJ_KIND_WORKPLANE:
        made = new CNamedWPlane(name.c_str(), 0, kind);
        break;
    default: // the layer-set table makes nothing here
        return 0;
    }
    // Attached before it is added, as in the graphic makers, so the object enters the collection
    // already tied to its entry.
    made->Attach(m_drawing, static_cast<DWORD>(id));
    // A drawing opened showing one of its views has it active.
    if (auto* view = dynamic_cast<CNamedView*>(made);
        view && view->ShownIn(DrawingGetActiveViewport(m_drawing)))
        view->SetActiveFlag(TRUE);
    Add(made);
    return 0;
}

int CNObjDwg::RemoveByTableEntry(TableStruct* table, TableEntry id) {
    CNamedObject* object = FindByTableEntry(table, id, nullptr);
    return object && Remove(object) ? 1 : 0;
}

int CNObjDwg::UpdateFromTableEntry(TableStruct* table, TableEntry id, LONG ignored, DWORD flags) {
    // An entry with an object is settled first, then one that may need an object, and last the
    // drawing variables, where the id is a variable number rather than an entry. Answers 1 when an
    // object was refreshed, removed or made, or the current layer was handled.
    const int kind = GetTableKind(m_drawing, table);
    if (CNamedObject* object = FindByTableEntry(table, id, nullptr)) {
        // An entry renamed to a host-internal name (character code 2 first) has no object.
        if (!IsTableEntryExists(table, id) || nobjdwg::IsHiddenName(nobjdwg::EntryName(table, id)))
            Remove(object);
        else
            object->InitFromAttachment();
        return 1;
    }
    if (kind == NOBJ_KIND_LAYER || kind == NOBJ_KIND_VIEW || (kind == NOBJ_KIND_WORKPLANE && id != 1)) {
        // An entry renamed from a host-internal name gets its object now (the host's own plane, entry
        // 1, as a reload passes over it).
        AddFromTableEntry(table, id, ignored, FALSE);
        // AddFromTableEntry's answer tells nothing, so the lookup is repeated. It finds nothing if
        // the entry is gone or its name is hidden.
        return FindByTableEntry(table, id, nullptr) ? 1 : 0;
    }
    CPaletteTable& palettes = GetPaletteTable();
    if (m_drawing && table && table == DrawingRecVarTable(m_drawing)) {
        if (id >= nobjdwg::kVarWorkPlaneFirst && id <= nobjdwg::kVarWorkPlaneLast) {
            const MatrixStruct* plane = DrawingGetWorkPlaneMatrix(m_drawing);
            // One pass per palette, each with that palette's own pending change, so the property
            // being set from a palette is not cleared by the variable change it caused. With no
            // palette in the table nothing is refreshed.
            for (int i = 0; i < palettes.GetCount(); ++i) {
                CPaletteWindowBase* p = palettes.GetAt(i);
                RefreshWorkPlaneStates(plane, p->GetPendingWorkPlaneChange(), p->GetPendingObject(),
                                       p->GetPendingProperty());
            }
        } else if ((id >= nobjdwg::kVarViewFirst && id <= nobjdwg::kVarViewLast) ||
                   (id >= nobjdwg::kVarView2First && id <= nobjdwg::kVarView2Last)) {
            ViewportStruct* viewport = GetActiveViewport();
            for (int i = 0; i < palettes.GetCount(); ++i) {
                CPaletteWindowBase* p = palettes.GetAt(i);
                RefreshViewStates(viewport, p->GetPendingViewChange(), p->GetPendingObject(), p->GetPendingProperty());
            }
        } else if (id == nobjdwg::kVarCurrentLayer) {
            // Null makes SetCurrentLayer ask the host for the name.
            return SetCurrentLayer(nullptr);
        }
    }
    // Calls settled by an object, a layer, a view, a work plane other than entry 1 or the
    // current-layer variable have returned by now and leave the pending changes alone.
    if (flags & 0x4)
        for (int i = 0; i < palettes.GetCount(); ++i)
            palettes.GetAt(i)->ClearPendingChanges();
    return 0;
}

// ---- states -------------------------------------------------------------------------------------

int CNObjDwg::SetCurrentLayer(LPCSTR name) {
    const CString current = name ? CString(name) : GetCurrentLayerName(TRUE);
    // An unchanged name ends here, so repeated notices fire no events.
    if (current == m_currentLayer) return 1;
    m_currentLayer = current;
    const int end = EndIndex(NOBJ_KIND_LAYER);
    for (int i = StartIndex(NOBJ_KIND_LAYER); i < end; ++i) {
        CNamedObject* layer = GetAt(i);
        // Each layer is visited, not just the new one, so the former current layer loses its flag.
        // The change is fired for all of them, including those whose flag stays the same.
        layer->SetActiveFlag(layer->GetName() == current);
        layer->FireChangeValue(NOBJ_PROP_ACTIVE);
    }
    return 1;
}

int CNObjDwg::RefreshViewStates(ViewportStruct* viewport, int skipFlag, CNamedObject* skipObject, UINT skipProperty) {
    const Skip skip{skipFlag, skipObject, skipProperty};
    // Only clearing obeys the skip rule in this method; a view or camera that the viewport shows
    // is switched on even if it is the skip object.
    for (int kind : {NOBJ_KIND_WORKPLANE, NOBJ_KIND_VIEW, NOBJ_KIND_CAMERA, NOBJ_KIND_GRAPHIC, NOBJ_KIND_CATEGORY}) {
        const int end = EndIndex(kind);
        for (int i = StartIndex(kind); i < end; ++i) {
            CNamedObject* object = GetAt(i);
            switch (kind) {
            case NOBJ_KIND_WORKPLANE:
                nobjdwg::Reset(object, nobjdwg::kPropViewByWorkPlane, skip);
                break;
            case NOBJ_KIND_VIEW: {
                // The view the viewport shows as stored is the active one.
                auto* view = dynamic_cast<CNamedView*>(object);
                if (view && view->ShownIn(viewport)) {
                    if (!object->IsActive()) nobjdwg::SetFlag(object, NOBJ_PROP_ACTIVE, true);
                } else {
                    nobjdwg::Reset(object, NOBJ_PROP_ACTIVE, skip);
                }
                break;
            }
            case NOBJ_KIND_CAMERA: {
                // The camera the viewport looks through is active in model space only.
                auto* camera = dynamic_cast<CNamedCamera*>(object);
                // The test for a nonzero id keeps a camera without a graphic from matching a
                // viewport whose camera id is 0 too.
                if (camera && viewport && camera->GetGraphicId() && camera->GetGraphicId() == ViewportGetCameraID(viewport)) {
                    const bool model = ViewportGetSpaceMode(viewport) == VIEWPORT_SPACE_MODEL;
                    // Set only on a difference: in paper space an active camera is switched off
                    // and an inactive one left alone, in model space the other way round.
                    if (model != bool(object->IsActive())) nobjdwg::SetFlag(object, NOBJ_PROP_ACTIVE, model);
                } else {
                    nobjdwg::Reset(object, NOBJ_PROP_ACTIVE, skip);
                }
                break;
            }
            case NOBJ_KIND_GRAPHIC:
                nobjdwg::Reset(object, nobjdwg::kPropZoomTo, skip);
                nobjdwg::Reset(object, nobjdwg::kPropViewByWorkPlane, skip);
                break;
            case NOBJ_KIND_CATEGORY:
                nobjdwg::Reset(object, nobjdwg::kPropZoomTo, skip);
                break;
            default:
                break;
            }
        }
    }
    return 1;
}

int CNObjDwg::RefreshWorkPlaneStates(const MatrixStruct* matrix, int skipFlag, CNamedObject* skipObject,
                                     UINT skipProperty) {
    const Skip skip{skipFlag, skipObject, skipProperty};
    // A plane equal to the drawing's matrix is preferred; the candidate is the first that passes
    // only the looser IsMatrixOnWorkPlane test, and it is used after the loop if no equal one was
    // met.
    CNamedObject* exact = nullptr;
    CNamedObject* candidate = nullptr;
    for (int i = 0; i < GetSize(); ++i) {
        CNamedObject* object = GetAt(i);
        switch (object->GetKind()) {
        case NOBJ_KIND_WORKPLANE: {
            auto* plane = dynamic_cast<CNamedWPlane*>(object);
            // A skipped plane takes no part at all: its flag is not touched and it counts neither
            // as exact nor as candidate.
            if (plane && !skip(object, NOBJ_PROP_ACTIVE)) {
                MatrixStruct* own = MatrixNewEx();
                if (own) {
                    plane->GetMatrix(own);
                    if (MatrixEqual(own, matrix)) {
                        if (!object->IsActive()) nobjdwg::SetFlag(object, NOBJ_PROP_ACTIVE, true);
                        exact = object;
                        // An equal plane met later still beats a candidate noted earlier. The loop
                        // goes on, since the remaining planes have to be switched off.
                        candidate = nullptr;
                    } else {
                        if (!exact && !candidate && IsMatrixOnWorkPlane(matrix, own, 1)) candidate = object;
                        // This also switches off a candidate that was active; it is switched on
                        // again after the loop when no equal plane turns up.
                        if (object->IsActive()) nobjdwg::SetFlag(object, NOBJ_PROP_ACTIVE, false);
                    }
                    MatrixDispose(&own);
                }
            }
            nobjdwg::Reset(object, nobjdwg::kPropViewByWorkPlane, skip);
            break;
        }
        case NOBJ_KIND_VIEW:
        case NOBJ_KIND_CAMERA:
        case NOBJ_KIND_CATEGORY:
            nobjdwg::Reset(object, nobjdwg::kPropViewByWorkPlane, skip);
            break;
        // Graphics have a different one-shot property cleared here than the other kinds; their
        // view-by-work-plane flag is cleared by RefreshViewStates.
        case NOBJ_KIND_GRAPHIC:
            nobjdwg::Reset(object, nobjdwg::kPropGetWorkPlane, skip);
            break;
        default:
            break;
        }
    }
    if (!exact && candidate) nobjdwg::SetFlag(candidate, NOBJ_PROP_ACTIVE, true);
    return 1;
}

// ---- whole groups -------------------------------------------------------------------------------

BOOL CNObjDwg::RemoveKinds(int kind1, int kind2, int kind3, int kind4) {
    BOOL removed = FALSE;
    for (int kind : {kind1, kind2, kind3, kind4}) {
        // 0 marks an unused argument, which lets a caller name fewer than four kinds.
        if (!kind) continue;
        // From the end of the kind's range, so that nothing moves.
        for (int i = EndIndex(kind) - 1; i >= StartIndex(kind); --i) {
            // For a range from 5 up to 8 this removes 7, 6 and 5, so the indexes still to come
            // stay right.
            RemoveAt(i);
            removed = TRUE;
        }
    }
    return removed;
}

int CNObjDwg::Reload(DWORD flags) {
    const bool full = (flags & NOBJ_RELOAD_FULL) != 0;
    if (full) {
        // A full reload empties every group here, but what is read back still depends on the bits
        // tested below.
        RemoveKinds(NOBJ_KIND_LAYER, NOBJ_KIND_WORKPLANE, NOBJ_KIND_VIEW, NOBJ_KIND_CAMERA);
        RemoveKinds(NOBJ_KIND_LIGHT, NOBJ_KIND_GRAPHIC, NOBJ_KIND_CATEGORY);
        m_dirtyMask = NOBJ_DIRTY_ALL;
    }
    const auto addEntries = [&](TableStruct* table, bool skipFirst) {
        if (!table) return;
        // The walk begins at position 0 and ends when the host returns entry 0.
        HostPosition pos = 0;
        for (TableEntry id = TableEntryFirst(table, &pos); id; id = TableEntryNext(table, &pos))
            if (!(skipFirst && id == 1)) AddFromTableEntry(table, id, 0, full);
    };
    if (flags & 0x1) {
        // In a partial reload each group drops its own objects just before rereading them; a full
        // one has done so already.
        if (!full) RemoveKinds(NOBJ_KIND_LAYER);
        addEntries(LayerGetHandle(m_drawing), false);
    }
    if (flags & 0x10) {
        if (!full) RemoveKinds(NOBJ_KIND_VIEW);
        addEntries(DrawingGetTableEx(m_drawing, DRAWING_TABLE_VIEWS), false);
    }
    if (flags & 0x4) {
        if (!full) RemoveKinds(NOBJ_KIND_WORKPLANE, NOBJ_KIND_WORKPLANE + 1);
        // Entry 1 is passed over, in step with the id test in UpdateFromTableEntry.
        addEntries(UcsGetHandle(m_drawing), true);
    }
    if (flags & nobjdwg::kGraphicsDirty) {
        if (!full) RemoveKinds(NOBJ_KIND_LIGHT, NOBJ_KIND_CAMERA, NOBJ_KIND_GRAPHIC, NOBJ_KIND_CATEGORY);
        // Collects category names with repeats while the walk runs, so that no category is
        // searched for once per graphic.
        CStringArray names;
        nobjdwg::WalkState state{this, full, &names, {}};
        DrawingGraphicWalk(
            m_drawing,
            [](GraphicStruct* graphic, void* data) {
                auto* walk = static_cast<nobjdwg::WalkState*>(data);
                // The flag is read from the top graphic, so a nested graphic is taken or left
                // together with the whole it belongs to.
                if (GraphicRecFlags(walk->TopOf(graphic)) & GRAPHIC_FLAG_NORMAL) {
                    if (walk->full)
                        walk->collection->AddGraphic(graphic, FALSE, walk->names);
                    else
                        walk->collection->UpdateGraphic(graphic, walk->names);
                }
                return int(GRAPHIC_WALK_CONTINUE);
            },
            1, int(GRAPHIC_CHILD_LISTED), 54, &state);
        // Each category name once, in the order met: its object refreshed, else made.
        std::unordered_map<std::string, CNamedObject*> categories;
        const int end = EndIndex(NOBJ_KIND_CATEGORY);
        // The categories present before any are added below. For equal names emplace keeps the
        // first, the same choice FindByName makes.
        for (int i = StartIndex(NOBJ_KIND_CATEGORY); i < end; ++i)
            categories.emplace(static_cast<LPCSTR>(GetAt(i)->GetName()), GetAt(i));
        std::unordered_set<std::string> seen;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            const std::string name = static_cast<LPCSTR>(names[i]);
            // For the names A, B, A the third is dropped here. This is also what prevents
            // duplicates of new categories, as they are not entered in the map.
            if (!seen.insert(name).second) continue;
            if (auto it = categories.find(name); it != categories.end()) {
                it->second->InitFromAttachment();
                continue;
            }
            auto* category = new CNamedCategory(name.c_str(), 0, NOBJ_KIND_CATEGORY);
            category->Attach(m_drawing, 0);
            Add(category);
        }
    }
    // Cleared whatever the flags were, so a partial reload also leaves nothing marked dirty.
    m_dirtyMask = 0;
    return 1;
}
