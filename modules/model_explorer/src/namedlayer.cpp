// Named layers over a drawing's layer table, and layer sets of unattached layer copies.
#include "namedlayer.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "kindhelpers.h"
#include "notifysinks.h"
#include "objectoperation.h"
#include "resource.h"

#include <gxole.h>

#include <cstring>
#include <strings.h>

namespace layerkind {

// Names of layers that are never deleted or renamed, in any case.
bool IsProtectedName(const CString& name) {
    // Whole names are compared, so "$Constraints" is protected but "$CONSTRAINTS2" is not.
    return strcasecmp(name, "$CONSTRUCTION") == 0 || strcasecmp(name, "$CONSTRAINTS") == 0;
}

// Any one of these drawing flags blocks deletion: flags 0x11 share 0x10 with the mask 0x38 and
// block, flags 0x07 share nothing. Renaming does not look at them.
constexpr DWORD kDeleteBlockingBits = 0x08 | 0x10 | 0x20;

} // namespace layerkind

// ---- CNamedLayer --------------------------------------------------------------------------------

CNamedLayer::CNamedLayer(LPCSTR name, LONG, int kind) : CShownKind(kind ? kind : NOBJ_KIND_LAYER, name) {
    CNamedLayer::CommonConstruct();
    CNamedLayer::InitProps();
}

void CNamedLayer::CommonConstruct() {
    CNamedObject::CommonConstruct();
    m_visible = 1;
    m_colour = 0;
    m_lock = 0;
    m_order = 0;
    m_drawing = nullptr;
    // -1 marks an object without a layer; CreateCopy, IsChangeable and DeleteAttachment test for
    // it.
    m_layerId = -1;
    m_defaultLayer = 0;
}

void CNamedLayer::InitProps() {
    CNamedObject::InitProps();
    // The order the list's columns follow.
    AddNumbers({NOBJ_PROP_VISIBLE, NOBJ_PROP_LOCK, NOBJ_PROP_COLOR, NOBJ_PROP_ORDER});
}

BOOL CNamedLayer::OnSetPropValue(UINT id, const VARIANT& value) {
    BOOL answer = FALSE;
    // The range test relies on the visible, colour, lock and order ids lying next to each other:
    // an id inside it that is not one of the first three is stored as the order.
    if (id >= NOBJ_PROP_VISIBLE && id <= NOBJ_PROP_ORDER) {
        LONG number = 0;
        if (!ToI4(value, &number)) return FALSE;
        switch (id) {
        case NOBJ_PROP_VISIBLE: m_visible = number; break;
        case NOBJ_PROP_COLOR: m_colour = number; break;
        case NOBJ_PROP_LOCK: m_lock = number; break;
        default: m_order = static_cast<WORD>(number); break;
        }
        m_nLastPropId = id;
        VARIANT stored = I4Value(number);
        if (m_pProps) m_pProps->SetValue(id, stored);
        answer = TRUE;
    } else {
        answer = CNamedObject::OnSetPropValue(id, value);
    }
    // Each accepted value, a name included, goes straight to the layer. An object without a
    // drawing, such as a member of a layer set, just keeps it, because UpdateAttachment then
    // returns at once.
    if (answer) UpdateAttachment();
    return answer;
}

bool CNamedLayer::NumberOf(UINT id, LONG* out) const {
    return FindNumber(id, {{NOBJ_PROP_LOCK, m_lock}, {NOBJ_PROP_ORDER, m_order}}, out) ||
           CShownKind::NumberOf(id, out);
}

CNamedLayer* CNamedLayer::CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) {
    // An attached object overrides the caller's drawing and id with its own; an unattached one
    // passes the arguments through.
    if (m_drawing && m_layerId != -1) {
        drawing = m_drawing;
        id = static_cast<DWORD>(m_layerId);
    }
    // The copy makes its own host layer, never shares this one's.
    return NewCopy<CNamedLayer>(name, flags, drawing, id);
}

void CNamedLayer::CopyValuesTo(CShownKind* target) const {
    // The cast is unchecked, so the target has to be a CNamedLayer.
    auto* layer = static_cast<CNamedLayer*>(target);
    layer->m_lock = m_lock;
    layer->m_order = m_order;
}

BOOL CNamedLayer::OnChangeName(LPCSTR name) {
    if (!CheckAttachment()) return FALSE;
    // At most 259 characters are accepted, which with the terminator fills the 260-byte buffer
    // InitFromAttachment reads names into.
    if (name && std::strlen(name) < 260) return CNamedObject::OnChangeName(name);
    // Refused: the old name stays (the framework keeps a name only when this answers TRUE).
    RefuseName(this);
    return FALSE;
}

// With `move`, selected graphics on other layers are brought here and counted; without it, those
// already here are counted. If two of three selected graphics lie on this layer, the first mode
// answers 1 and the second 2. Only counted graphics are deselected.
int CNamedLayer::WalkSelected(bool deselect, bool move) {
    // The loop runs over a collected array, so deselecting graphics on the way does not disturb
    // it.
    CPtrArray selected;
    CollectSelectedGraphics(m_drawing, selected);
    int onLayer = 0;
    for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
        auto* g = static_cast<GraphicStruct*>(selected.GetAt(i));
        const bool here = GraphicGetLayer(g) == m_layerId;
        if (move) {
            if (here) continue;
            const LONG layer = m_layerId;
            GraphicSetPropertyUndo(g, HOST_UNDO_PROPERTY_LAYER, VT_I4, &layer);
            ++onLayer;
        } else {
            if (!here) continue;
            ++onLayer;
        }
        if (!deselect) continue;
        // The flag is cleared before the notification, so listeners already find the graphic
        // deselected.
        GraphicSetSelected(g, 0);
        CDbnfGraphicVariant drawing(m_drawing);
        CDbnfGraphicVariant graphic(g);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_SELECTION_CHANGED, 1, 2, &drawing, &graphic);
    }
    return onLayer;
}

BOOL CNamedLayer::OnActivate() {
    if (!m_drawing) return FALSE;
    // The selected graphics move onto this layer (and leave the selection when it is hidden).
    if (WalkSelected(!m_visible, true) > 0) {
        MarkDrawingModified(m_drawing);
        SendViewRefreshCommand();
        RefreshAllViews();
    }
    SetCurrentLayerName(m_strName);
    return CNamedObject::OnActivate();
}

BOOL CNamedLayer::OnDelete() {
    DeleteAttachment();
    return TRUE;
}

BOOL CNamedLayer::IsChangeable() const {
    // Id 1 is excluded here as well as through m_defaultLayer, so that layer stays fixed even if
    // SetDefaultLayer has not been called.
    return !m_defaultLayer && m_drawing && m_layerId != -1 && m_layerId != 1 && !layerkind::IsProtectedName(m_strName);
}

BOOL CNamedLayer::CanRename() {
    return IsChangeable();
}

BOOL CNamedLayer::CanDelete() {
    // IsChangeable has to come first: it rules out a null m_drawing before the flags are read.
    return IsChangeable() && !(DrawingRecFlags(m_drawing) & layerkind::kDeleteBlockingBits);
}

BOOL CNamedLayer::Attach(void* drawing, DWORD id) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    m_layerId = static_cast<TableEntry>(id);
    CNamedObject::Attach(drawing, id); // the collection finds it by its attachment
    InitFromAttachment(FALSE);
    return TRUE;
}

BOOL CNamedLayer::IsAttached(DrawingStruct* drawing, DWORD id, int kind) {
    // Only the low 16 bits of the kind count, and 0 there matches any kind: 0x10001 is compared as
    // 1, the layer kind.
    const int k = kind & 0xFFFF;
    return (k == 0 || k == m_nKind) && drawing == m_drawing && static_cast<TableEntry>(id) == m_layerId;
}

BOOL CNamedLayer::IsKind(DrawingStruct* drawing, GraphicStruct* graphic) {
    return drawing == m_drawing && graphic && GraphicGetLayer(graphic) == m_layerId;
}

BOOL CNamedLayer::CheckAttachment() {
    // Id 0 is what CreateAttachment is left with when LayerNew makes no layer.
    if (!m_drawing || m_layerId == 0) return FALSE;
    TableStruct* table = LayerGetHandle(m_drawing);
    if (!table) return TRUE;
    return IsTableEntryExists(table, m_layerId) && TableEntryGetData(table, m_layerId) != nullptr;
}

BOOL CNamedLayer::InitFromAttachment(BOOL fire) {
    if (!CheckAttachment()) return FALSE;
    int lock, visible;
    // A frozen layer reads as locked and hidden, whatever its separate switches say. This mirrors
    // UpdateAttachment, which freezes a layer that is both locked and hidden.
    if (LayerGetFrozen(m_drawing, m_layerId)) {
        lock = 1;
        visible = 0;
    } else {
        lock = LayerGetReadOnly(m_drawing, m_layerId) != 0;
        visible = LayerGetVisible(m_drawing, m_layerId) != 0;
    }
    char name[260] = "";
    LayerGetName(m_drawing, m_layerId, name, sizeof name);
    const int colour = LayerGetColor(m_drawing, m_layerId);
    const WORD order = LayerGetOrder(m_drawing, m_layerId);
    // Active: the current layer (an empty name matches none) is this one.
    const CString current = GetCurrentLayerName(TRUE);
    const BOOL active = !current.IsEmpty() && current == name;
    // The comparison has to precede the assignments below; afterwards no difference would be left
    // to fire a change for.
    const bool changed = m_strName != name || visible != m_visible || colour != m_colour || lock != m_lock ||
                         order != m_order || active != m_bActive;
    m_strName = name;
    m_visible = visible;
    m_colour = colour;
    m_lock = lock;
    m_order = order;
    // The flag and the Active value the palette's list shows, together.
    SetActiveFlag(active);
    ShowNameProperty(this, name);
    ShowNumbers({NOBJ_PROP_VISIBLE, NOBJ_PROP_LOCK, NOBJ_PROP_COLOR, NOBJ_PROP_ORDER});
    if (fire && changed) FireChangeValue(0);
    return TRUE;
}

BOOL CNamedLayer::UpdateAttachment() {
    if (!CheckAttachment()) return FALSE;
    // The old visibility and lock state must be read before LayerSet overwrites them.
    const bool wasVisible = LayerGetVisible(m_drawing, m_layerId) != 0;
    const bool lockChanged = (m_lock != 0) != (LayerGetReadOnly(m_drawing, m_layerId) != 0);
    // LayerSet takes the complete state, so the type, width and blueprint style that this object
    // does not hold are read and handed back unchanged.
    const LONG type = LayerGetType(m_drawing, m_layerId);
    const double width = LayerGetWidth(m_drawing, m_layerId);
    const LONG blueprint = LayerGetBlueprintStyle(m_drawing, m_layerId);
    // Frozen is derived, not stored: lock 1 with visible 0 gives 1, while lock 1 with visible 1
    // gives 0 and leaves the layer merely read-only.
    const int frozen = m_lock && !m_visible;
    LayerSet(m_drawing, m_layerId, m_strName, m_visible, frozen, m_lock, m_colour, type, m_order, width, blueprint);
    MarkDrawingModified(m_drawing);
    // Unlocking a visible layer also gets here. Nothing is deselected then, but selected graphics
    // on the layer still cause the view refresh.
    if ((wasVisible && !m_visible) || lockChanged) {
        // Graphics that can no longer be edited leave the selection.
        if (WalkSelected(!m_visible || m_lock, false) > 0) SendViewRefreshCommand();
    }
    return TRUE;
}

BOOL CNamedLayer::CreateAttachment(void* drawing, DWORD) {
    if (!drawing) return FALSE;
    m_drawing = static_cast<DrawingStruct*>(drawing);
    {
        // The sink lock covers only the creation of the layer; the block ends it before the base
        // class attaches.
        CNotifySinkLock lock(LayerGetHandle(m_drawing));
        // New layers take the line style of layer 1.
        m_layerId = LayerNew(m_drawing, m_strName, m_visible, m_lock && !m_visible, m_lock, m_colour,
                             LayerGetType(m_drawing, 1), m_order, 0.0, 0, -1);
    }
    // The base version is enough, since the fields already hold the values the layer was made with
    // and need no reading back. An id of 0 skips it and the call answers FALSE.
    if (m_layerId) CNamedObject::Attach(m_drawing, static_cast<DWORD>(m_layerId));
    return m_layerId != 0;
}

BOOL CNamedLayer::DeleteAttachment() {
    if (!m_drawing || m_layerId == -1) return FALSE;
    // The layer's disposal is heard by the palette, which takes this object out of its collection:
    // the removal waits until this call returns.
    const CObjectOperation operation(this);
    {
        TableStruct* layers = LayerGetHandle(m_drawing);
        // One undo step on the layer table covers the disposal. The three notification records
        // must be open before LayerDispose, and they close before the undo record does.
        CUndoRecord undo(AfxGetResourceHandle(), layers, IDS_MODIFY_LAYERS, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY_LAYERS));
        CDbnfDrawingNotifyRecord layerTable(layers, &argument);
        CDbnfDrawingNotifyRecord setTable(LSTableGetHandle(m_drawing), &argument);
        CDbnfDrawingNotifyRecord drawing(m_drawing, &argument);
        LayerDispose(m_drawing, m_layerId);
    }
    MarkDrawingModified(m_drawing);
    // FALSE is answered after a disposal too, so it does not signal failure; OnDelete ignores it
    // and answers TRUE.
    return FALSE;
}

// ---- CNamedLayersSet ----------------------------------------------------------------------------

// The switches in the order the property list shows them.
constexpr UINT kLayerSetSwitches[] = {NOBJ_PROP_SET_VISIBLE, NOBJ_PROP_SET_LOCK, NOBJ_PROP_SET_COLOR,
                                      NOBJ_PROP_SET_ORDER};

CNamedLayersSet::CNamedLayersSet(LPCSTR name, LONG, int kind)
    : CNamedSwitchesSet(kind ? kind : NOBJ_KIND_LAYERSET, name, kLayerSetSwitches) {}

CNamedLayersSet* CNamedLayersSet::CreateCopy(LPCSTR name, DWORD flags) {
    return CopySet<CNamedLayersSet>(name, flags);
}
