// The Styles collection and Style: a drawing's property trees, which of them is active and their
// properties.
#include "stlobj.h"

#include <coredb/drawingdb.h>
#include <coredb/properties.h>

#include <cstring>
#include <string>

namespace {

// The kind of tool a tree belongs to ("" when it names none).
std::string KindOf(GraphicStruct* tree) {
    char kind[260] = {};
    PropertyTreeGetKind(tree, kind, sizeof kind);
    return kind;
}

HRESULT NotValidForTool() {
    return GXError(gxauto::ResourceInstance(), CLSID_XDrawing, 5215, IID_Style, gxauto::kOleBlank, __LINE__, __FILE__);
}

// Whether the drawing's host object answers the host drawing interface.
bool HasHostDrawing(DrawingStruct* drawing) {
    IDispatch* object = DrawingGetDispatch(drawing);
    if (!object) return false;
    IHostDrawing* host = nullptr;
    const bool answers = SUCCEEDED(object->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(&host))) && host;
    if (host) host->Release();
    object->Release();
    return answers;
}

} // namespace

HRESULT CreateStylesObject(IDrawing* owner, Styles** out) {
    return CreateTableCollection<CStylesObject>(CLSID_XDrawing, gxauto::OwnerTable(owner, DrawingGetPropertyTrees),
                                                out);
}

STDMETHODIMP CStylesObject::Add(BSTR, VARIANT*, VARIANT*, Style** pVal) {
    if (pVal) *pVal = nullptr;
    return gxauto::NotProvided(CLSID_XDrawing);
}

// ---- Style -----------------------------------------------------------------------------------------------

CStyleObject::~CStyleObject() {
    // The Properties count the Style: none is left when it goes.
    if (CComObject<CStlPropertiesObject>* properties = m_properties) {
        m_properties = nullptr;
        properties->ClearStyle();
    }
}

GraphicStruct* CStyleObject::TreeGraphic() const {
    TableStruct* table = Table();
    return table && m_id ? BlockGetGraphic(table, m_id) : nullptr;
}

STDMETHODIMP CStyleObject::get_Active(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    TableStruct* table = Table();
    if (!table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(table));
    GraphicStruct* tree = TreeGraphic();
    *pVal = tree && tree == DrawingGetDefaultTree(drawing) ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CStyleObject::get_Properties(Properties** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    if (m_properties) {
        m_properties->AddRef();
        *pVal = m_properties;
        return S_OK;
    }
    CComObject<CStlPropertiesObject>* made = nullptr;
    if (FAILED(gxauto::NewObject(&made)) || !made) return gxauto::Bare(E_FAIL);
    made->AddRef(); // the caller's
    const HRESULT hr = made->Bind(this);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    m_properties = made;
    *pVal = made;
    return S_OK;
}

STDMETHODIMP CStyleObject::get__Defaults(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = HostHandleToI4(TreeGraphic());
    return S_OK;
}

STDMETHODIMP CStyleObject::AddGraphicProperties(IGraphic*) {
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    return gxauto::NotProvided(CLSID_XDrawing);
}

STDMETHODIMP CStyleObject::Delete() {
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    return gxauto::NotProvided(CLSID_XDrawing);
}

STDMETHODIMP CStyleObject::Duplicate(BSTR, Style** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    return gxauto::NotProvided(CLSID_XDrawing);
}

// Makes the style's tree the drawing's current default tree and records its name as the active style
// of its kind. With the host's drawing object, only a tree of the current tree's kind may be.
STDMETHODIMP CStyleObject::Activate() {
    TableStruct* table = Table();
    if (!table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(table));
    GraphicStruct* tree = TreeGraphic();
    GraphicStruct* current = DrawingGetDefaultTree(drawing);
    if (tree == current) return S_OK;
    if (!current) return NotValidForTool();
    if (HasHostDrawing(drawing) && KindOf(current) != KindOf(tree)) return NotValidForTool();
    DrawingInsertDefaultTree(drawing, tree, 1);
    if (!tree) return S_OK;
    TableStruct* styles = DrawingGetPropertyStyles(drawing);
    const TableEntry entry = PropertyStyleGetID(drawing, KindOf(tree).c_str());
    if (!entry) return S_OK; // a tree of no kind has no record
    char name[256] = {};
    TableEntryGetName(table, m_id, name, sizeof name);
    const size_t length = std::strlen(name);
    if (auto* data = static_cast<char*>(DBAPIRenewEx(TableEntryGetData(styles, entry), length + 1))) {
        std::memcpy(data, name, length + 1);
        TableEntrySetData(styles, entry, data);
    }
    return S_OK;
}
