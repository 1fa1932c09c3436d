// The Layer object's own members: the drawing it finds through its collection, its display settings
// (each change one notify record of the drawing), the drawing's current brush style, and Delete. An
// object without an entry (never bound, or after its layer was deleted) answers S_FALSE and touches
// no layer, so that a stale object cannot change a layer that later gets its id.
#include "layerobj.h"

#include "dbapiex.h"

#include <coredb/notify.h>

#include <algorithm>

namespace {

// Implements a layer's automation properties by going from the object to its collection, on to the
// owning drawing, and then to the host's layer functions with the drawing and the layer id. Plain
// reads share ReadLayer and plain writes share ChangeLayer; both ask for the drawing first and the
// id second, so a missing drawing is an error even for an object without an entry. The brush style
// members bypass both helpers, because their value lives in a drawing variable and not in the
// layer. Delete unbinds the object once the host's table no longer holds the id.
const GUID& kLayerSource = CLSID_XDrawing;

// The graphics filter of the layer walks: the root's normal children.
constexpr DWORD kLayerWalkFilter = GRAPHIC_CHILD_NORMAL;

// The layers that automation never deletes, besides layer 1.
bool IsProtectedLayerName(const std::string& name) {
    // lstrcmpiA ignores case, so "$construction" is protected as well.
    return lstrcmpiA(name.c_str(), "$CONSTRUCTION") == 0 || lstrcmpiA(name.c_str(), "$CONSTRAINTS") == 0;
}

} // namespace

// ---- the drawing of the layer ---------------------------------------------------------------------

IDrawing* CLayerObject::GetDrawingObject() {
    // The reference that GetOwner hands out passes to the caller, who must release it as
    // GetDrawingHandle does.
    return m_pCollection ? m_pCollection->GetOwner() : nullptr;
}

DrawingStruct* CLayerObject::GetDrawingHandle() {
    IDrawing* owner = GetDrawingObject();
    if (!owner) return nullptr;
    // Starts null and the result of GxDrawingOf is not looked at, so a call that writes no handle
    // makes this method return null.
    DrawingStruct* drawing = nullptr;
    GxDrawingOf(owner, &drawing);
    // Gives back the reference from GetDrawingObject. The handle is used after this point without
    // holding the Drawing object.
    owner->Release();
    return drawing;
}

HRESULT CLayerObject::GetRootGraphic(DrawingStruct** drawing, GraphicStruct** root) {
    *root = nullptr;
    *drawing = GetDrawingHandle();
    // A failure can leave *drawing set and *root null, when the drawing exists but has no current
    // root. Callers must go by the HRESULT, not by the drawing pointer.
    if (*drawing) *root = DrawingRecCurrentRoot(*drawing);
    return *root ? S_OK : Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
}

// Starts a walk and leaves the position in *cursor for NextOnLayer. With children on layers 3, 5
// and 5 and layer 5 wanted, GraphicFirst yields the child on 3, which does not match, so
// NextOnLayer moves on and returns the second child. Id 0 ends the walk at once, so an object
// without an entry matches no graphic.
GraphicStruct* CLayerObject::FirstOnLayer(GraphicStruct* root, HostPosition* cursor, TableEntry layer) {
    if (!layer) return nullptr;
    GraphicStruct* g = GraphicFirst(root, cursor, 0, kLayerWalkFilter);
    return g && GraphicGetLayer(g) != layer ? NextOnLayer(root, cursor, layer) : g;
}

GraphicStruct* CLayerObject::NextOnLayer(GraphicStruct* root, HostPosition* cursor, TableEntry layer) {
    if (!layer) return nullptr;
    GraphicStruct* g = GraphicNext(root, cursor, 0, kLayerWalkFilter);
    // Skips children of other layers; the loop also ends when the walk runs out, and the null it
    // then returns is the callers' end mark.
    while (g && GraphicGetLayer(g) != layer)
        g = GraphicNext(root, cursor, 0, kLayerWalkFilter);
    return g;
}

STDMETHODIMP CLayerObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    *pVal = 0;
    DrawingStruct* drawing = nullptr;
    GraphicStruct* root = nullptr;
    // Without a drawing or a root the call fails here, with the count already cleared to 0.
    const HRESULT hr = GetRootGraphic(&drawing, &root);
    if (FAILED(hr)) return hr;
    HostPosition cursor = 0;
    LONG count = 0;
    // Nothing caches the number, so each call walks all the root's children that pass the filter.
    // An object without an entry gets 0 with S_OK here, not S_FALSE, because FirstOnLayer returns
    // null for id 0.
    for (GraphicStruct* g = FirstOnLayer(root, &cursor, m_id); g; g = NextOnLayer(root, &cursor, m_id))
        ++count;
    *pVal = count;
    return S_OK;
}

STDMETHODIMP CLayerObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    *pVal = nullptr;
    IDispatch* parent = nullptr;
    // The result is not tested here: ParentDrawing receives it together with the pointer, which is
    // still null if get_Parent wrote nothing.
    const HRESULT hr = get_Parent(&parent);
    return gxauto::ParentDrawing(parent, hr, pVal);
}

// ---- display settings -----------------------------------------------------------------------------

template <class Set>
HRESULT CLayerObject::ChangeLayer(Set set) {
    // The checks come before the record is opened, so a call that ends in Unexpected or S_FALSE
    // adds no change notification.
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    if (!m_id) return S_FALSE;
    // The record must be open before the notification is added and stays open across the setter;
    // it closes when the method returns. Nothing is read back from `set`, so S_OK means that the
    // setter was called.
    CDbnfNotifyRecord record(drawing);
    kvNotifyEngineAddLayerChangeNotify(drawing);
    set(drawing, m_id);
    return S_OK;
}

namespace {

// The shape of the plain getters: the out value cleared (`clear` false: written only on success),
// Unexpected without a drawing, S_FALSE without an entry, else the host's value through `read`.
template <class T, class Read>
HRESULT ReadLayer(CLayerObject* layer, T* out, bool clear, Read read) {
    if (!out) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    // Clearing before the drawing and entry checks gives the caller a defined zero value on
    // Unexpected and S_FALSE too. With `clear` false the caller's variable keeps its old content
    // in those cases.
    if (clear) *out = T{};
    DrawingStruct* drawing = layer->GetDrawingHandle();
    if (!drawing) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    // S_FALSE counts as success for SUCCEEDED, so a caller has to compare with S_OK to know that a
    // value was read.
    if (!layer->LayerID()) return S_FALSE;
    *out = read(drawing, layer->LayerID());
    return S_OK;
}

// Automation's True is -1, with all bits set, so a host value of 1 becomes -1 and every other
// nonzero value does too.
ZEMO_BOOL AsBool(int value) {
    return value ? ZEMO_BOOL(-1) : ZEMO_BOOL(0);
}

} // namespace

STDMETHODIMP CLayerObject::get_Color(ZEMO_COLOR* pVal) {
    return ReadLayer(this, pVal, true,
                     [](DrawingStruct* d, TableEntry id) { return ZEMO_COLOR(LayerGetColor(d, id)); });
}

STDMETHODIMP CLayerObject::put_Color(ZEMO_COLOR value) {
    return ChangeLayer([&](DrawingStruct* d, TableEntry id) { LayerSetColor(d, id, LONG(value)); });
}

STDMETHODIMP CLayerObject::get_Editable(ZEMO_BOOL* pVal) {
    // The host stores the opposite flag: read-only 0 reads as True (-1), and read-only 1 reads as
    // False (0).
    return ReadLayer(this, pVal, true,
                     [](DrawingStruct* d, TableEntry id) { return AsBool(!LayerGetReadOnly(d, id)); });
}

STDMETHODIMP CLayerObject::put_Editable(ZEMO_BOOL value) {
    // Inverted in the same way as the getter. Any nonzero value, not just -1, makes the layer
    // editable, and 0 sets the read-only flag to 1.
    return ChangeLayer([&](DrawingStruct* d, TableEntry id) { LayerSetReadOnly(d, id, value == 0 ? 1 : 0); });
}

STDMETHODIMP CLayerObject::get_Frozen(ZEMO_BOOL* pVal) {
    return ReadLayer(this, pVal, true,
                     [](DrawingStruct* d, TableEntry id) { return AsBool(LayerGetFrozen(d, id)); });
}

STDMETHODIMP CLayerObject::put_Frozen(ZEMO_BOOL value) {
    // The value goes to the host as given, so True arrives as -1; get_Frozen turns whatever
    // nonzero value comes back into -1 again.
    return ChangeLayer([&](DrawingStruct* d, TableEntry id) { LayerSetFrozen(d, id, value); });
}

STDMETHODIMP CLayerObject::get_Visible(ZEMO_BOOL* pVal) {
    return ReadLayer(this, pVal, true,
                     [](DrawingStruct* d, TableEntry id) { return AsBool(LayerGetVisible(d, id)); });
}

STDMETHODIMP CLayerObject::put_Visible(ZEMO_BOOL value) {
    return ChangeLayer([&](DrawingStruct* d, TableEntry id) { LayerSetVisible(d, id, value, 0); });
}

// The order is an unsigned 16-bit value: 0xFFFF reads 65535.
STDMETHODIMP CLayerObject::get_ZOrder(LONG* pVal) {
    // Passes false for `clear`, so without a drawing or an entry *pVal is left as the caller had
    // it. get_Width does the same, while the colour and flag getters write zero first.
    return ReadLayer(this, pVal, false,
                     [](DrawingStruct* d, TableEntry id) { return LONG(LayerGetOrder(d, id)); });
}

STDMETHODIMP CLayerObject::put_ZOrder(LONG value) {
    return ChangeLayer([&](DrawingStruct* d, TableEntry id) { LayerSetOrder(d, id, int(value)); });
}

STDMETHODIMP CLayerObject::get_Width(DOUBLE* pVal) {
    return ReadLayer(this, pVal, false, [](DrawingStruct* d, TableEntry id) { return LayerGetWidth(d, id); });
}

STDMETHODIMP CLayerObject::put_Width(DOUBLE value) {
    return ChangeLayer([&](DrawingStruct* d, TableEntry id) { LayerSetWidth(d, id, value); });
}

// ---- line style and brush style -------------------------------------------------------------------

STDMETHODIMP CLayerObject::get_LineStyle(LineStyle** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    *pVal = nullptr;
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    if (!m_id) return S_FALSE;
    const LONG style = LayerGetType(drawing, m_id);
    // Type 0 stands for no line style, so it is reported as an error instead of being looked up as
    // an id.
    if (!style) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    CComPtr<IDrawing> owner;
    CComPtr<LineStyles> styles;
    // The tests run left to right and stop at the first failure, so owner is used only after it is
    // known to be non-null. Both smart pointers release their references on every return path.
    if (FAILED(get_Drawing(&owner)) || !owner || FAILED(owner->get_LineStyles(&styles)) || !styles)
        return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    return styles->_ObjectFromID(style, pVal);
}

STDMETHODIMP CLayerObject::put_LineStyle(VARIANT* value) {
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    if (!m_id) return S_FALSE;
    int style = 0;
    // The argument is resolved before ChangeLayer opens its record, so a line style that cannot be
    // resolved leaves the layer and the notifications untouched. The drawing and entry checks
    // stand above because this lookup already needs the drawing.
    const HRESULT hr = gxauto::VarGetLineStyleID(drawing, value, TRUE, &style);
    if (FAILED(hr)) return hr;
    return ChangeLayer([&](DrawingStruct* d, TableEntry id) { LayerSetType(d, id, style); });
}

// The drawing's current brush style: the name in its variable, found in its BrushStyles.
STDMETHODIMP CLayerObject::get_BrushStyle(BrushStyle** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    *pVal = nullptr;
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    // Room for 32 characters and the terminator, matching the cut to 32 in put_BrushStyle.
    char name[33] = {};
    // An unreadable variable is not an error: the caller gets S_OK with a null BrushStyle and must
    // test the pointer. The layer id plays no part, so this also works on an object without an
    // entry as long as its drawing is found.
    if (!TableGetStringVar(DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES), DRAWING_VAR_BRUSH_STYLE, name,
                           sizeof name))
        return S_OK;
    const LONG id = BrushStyleGetID(BrushStyleGetHandle(drawing), name);
    // The variable holds a name, not an id, so it can name a style that the drawing's table does
    // not have; that ends here.
    if (!id) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    CComPtr<IDrawing> owner;
    CComPtr<BrushStyles> styles;
    if (FAILED(get_Drawing(&owner)) || !owner || FAILED(owner->get_BrushStyles(&styles)) || !styles)
        return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    if (FAILED(styles->_ObjectFromID(id, pVal)))
        return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    return S_OK;
}

// Sets the drawing's current brush style, given by name, BrushStyle object or index; no notify record.
STDMETHODIMP CLayerObject::put_BrushStyle(VARIANT* value) {
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    CComVariant copy;
    // VariantCopyInd follows a by-reference argument, so the switch below sees the type of the
    // value itself. A null argument becomes E_POINTER without being dereferenced.
    HRESULT hr = value ? VariantCopyInd(&copy, value) : E_POINTER;
    if (FAILED(hr)) return gxauto::Bare(hr);
    std::string name;
    // All three accepted types are reduced to a name, since a name is what the variable stores.
    // The match on type is exact: an index passed as VT_I2 goes to the default branch and is
    // refused.
    switch (copy.vt) {
    case VT_BSTR: {
        TableStruct* styles = BrushStyleGetHandle(drawing);
        if (!styles) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
        name = gxauto::AnsiText(copy.bstrVal).str();
        if (!BrushStyleGetID(styles, name.c_str()))
            return Err_Report_NotInCollection(kLayerSource, __LINE__, __FILE__);
        break;
    }
    case VT_DISPATCH: {
        CComPtr<BrushStyle> style;
        // A VT_DISPATCH can carry a null pointer, which is treated like an object of the wrong
        // kind.
        hr = copy.pdispVal ? copy.pdispVal->QueryInterface(IID_BrushStyle, reinterpret_cast<void**>(&style))
                           : E_NOINTERFACE;
        if (FAILED(hr)) return hr;
        CComBSTR text;
        hr = style->get_Name(&text);
        if (FAILED(hr)) return hr;
        name = gxauto::AnsiText(text).str();
        break;
    }
    case VT_I4: {
        CComPtr<IDrawing> owner;
        CComPtr<BrushStyles> styles;
        if (FAILED(get_Drawing(&owner)) || !owner || FAILED(owner->get_BrushStyles(&styles)) || !styles)
            return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
        CComPtr<BrushStyle> style;
        hr = styles->get_Item(&copy, &style);
        if (FAILED(hr)) return hr;
        CComBSTR text;
        // Covers a get_Item that succeeds but delivers no object.
        hr = style ? style->get_Name(&text) : E_UNEXPECTED;
        if (FAILED(hr)) return hr;
        name = gxauto::AnsiText(text).str();
        break;
    }
    default:
        return Err_Report_WrongVariantType(kLayerSource, __LINE__, __FILE__);
    }
    // The variable holds 32 characters at most.
    name.resize(std::min<size_t>(name.size(), 32));
    if (!TableSetStringVar(DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES), DRAWING_VAR_BRUSH_STYLE,
                           name.c_str()))
        return Err_Report_DbapiFail(kLayerSource, __LINE__, __FILE__);
    return S_OK;
}

// ---- members the layer does not provide -----------------------------------------------------------

STDMETHODIMP CLayerObject::get_Properties(Properties** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::get_Style(Style** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::put_Style(VARIANT*) {
    return Unprovided();
}

STDMETHODIMP CLayerObject::Duplicate(BSTR, Layer** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::get_PrintStyle(VARIANT* pVal) {
    // The pointer is checked but not handed on, so the caller's VARIANT is left unwritten.
    if (!pVal) return Err_Report_InvalidPointer(kLayerSource, __LINE__, __FILE__);
    return Unprovided();
}

STDMETHODIMP CLayerObject::put_PrintStyle(VARIANT*) {
    return Unprovided();
}

// ---- Delete ---------------------------------------------------------------------------------------

// Refused for layer 1, "$CONSTRUCTION" and "$CONSTRAINTS" and while the drawing's flags block deletes.
// After the host disposed of the layer the object has no entry.
STDMETHODIMP CLayerObject::Delete() {
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return Err_Report_Unexpected(kLayerSource, __LINE__, __FILE__);
    if (!m_id) return S_FALSE;
    // This flag belongs to the whole drawing and blocks the deletion of every layer in it,
    // whatever the layer's id or name.
    if (DrawingRecFlags(drawing) & DRAWING_FLAGS_NO_DELETE)
        return Err_Report_CanotDeleteObject(kLayerSource, __LINE__, __FILE__);
    if (m_id == 1) return Err_Report_CanotDeleteObject(kLayerSource, __LINE__, __FILE__);
    CComBSTR name;
    if (SUCCEEDED(get_Name(&name)) && IsProtectedLayerName(gxauto::AnsiText(name).str()))
        return Err_Report_CanotDeleteObject(kLayerSource, __LINE__, __FILE__);
    {
        // The inner block closes the record before the table is examined below. The delete
        // notification is added ahead of LayerDispose, while the entry is still in the table.
        CDbnfNotifyRecord record(drawing);
        kvNotifyEngineAddLayerDeleteNotify(drawing);
        LayerDispose(drawing, m_id);
    }
    // The object is unbound only if the entry has really gone. If the host kept the layer, the
    // object stays bound to it, and the result is S_OK in both cases.
    if (m_id && !IsTableEntryExists(Table(), m_id)) SetObject(nullptr);
    return S_OK;
}
