// The LayersSets collection: the drawing's layer sets, and Add, which makes an empty one.
#include "lsetobj.h"

#include "drawing.h"

#include <appapi.h>

#include <utility>

namespace gxauto {

// Brackets changes to a drawing's layer sets in a host notify record and creates new, empty sets.
// LayerSetChange opens the record first and then adds the layer-set notification to it; its
// destructor ends the record, so the lifetime of the local object decides which host calls are
// covered. Add uses it around the creation alone and makes the automation object afterwards from
// the new id. ReleaseLayersSets cuts the Drawing's collection off from its table and, on request,
// drops the Drawing's reference.
LayerSetChange::LayerSetChange(DrawingStruct* drawing) : m_drawing(drawing) {
    kvNotifyEngineStartNotifyRecord(m_drawing, nullptr, 0);
    kvNotifyEngineAddLayerSetAddNotify(m_drawing);
}

LayerSetChange::~LayerSetChange() {
    kvNotifyEngineEndNotifyRecord(m_drawing);
}

HRESULT DrawingInvalid() {
    return GXError(ResourceInstance(), CLSID_XDrawing, 5210, GUID_NULL, kOleBlank, __LINE__, __FILE__);
}

} // namespace gxauto

HRESULT CreateLayersSetsObject(IDrawing* owner, LayersSets** out) {
    return CreateTableCollection<CLayersSetsObject>(CLSID_XDrawing, gxauto::OwnerTable(owner, LSTableGetHandle), out);
}

// The name is checked before any record is opened.
STDMETHODIMP CLayersSetsObject::Add(BSTR Name, LayersSet** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    const gxauto::AnsiText name(Name);
    if (const HRESULT refused = name.Held(CLSID_XDrawing); FAILED(refused)) return refused;
    HostPosition cookie = 0;
    // Existing names are refused here, before LSetNew, so a duplicate opens no notify record and
    // gets its own error.
    if (TableEntryGetIDFirst(m_table, &cookie, name.c_str() ? name.c_str() : ""))
        return Err_Report_AlreadyInCollection(CLSID_XDrawing, __LINE__, __FILE__);
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(m_table)); // a layer-set table's owner is a drawing
    if (!drawing) return gxauto::DrawingInvalid();
    TableEntry id = 0;
    {
        // The braces end the record as soon as the set exists, before the id is tested and the
        // object is made, so a failed creation closes it as well.
        gxauto::LayerSetChange change(drawing);
        id = LSetNew(m_table, name.c_str(), 0, 0);
    }
    if (!id) return gxauto::Bare(E_FAIL);
    return TableImpl::_ObjectFromID(LONG(id), IID_LayersSet, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CLayersSetsObject::Clear() {
    return gxauto::NotProvided(CLSID_XDrawing);
}

void CDrawingObject::ReleaseLayersSets(bool release) {
    // Detaching happens whatever release says, because a caller may still hold the collection
    // after the table is gone.
    if (m_layersSets) static_cast<CLayersSetsObject*>(m_layersSets)->DetachTable();
    if (!release) return;
    // The member is emptied before the reference is dropped, so code that runs during the release
    // does not find the old pointer in it.
    if (LayersSets* sets = std::exchange(m_layersSets, nullptr)) gxauto::OwnerRelease(sets);
}
