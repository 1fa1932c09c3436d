// The UndoRecord object's members over the drawing's open host record.
#include "urecobj.h"

#include "appapi.h"
#include "application.h"
#include "dbapiex.h"
#include "drawing.h"

#include <vector>

namespace {

// Lets a script put changes to a drawing into the undo record open on it, read or set that
// record's title, and end or discard it. The object looks the record up again through its drawing
// on every use, so a member works on whichever record is current then. Members that act on the
// record refuse with error 5209 when there is none. Graphics must be direct children of the
// drawing's root, and accepted changes go to the notify engine, which is also told to end the
// record.
const GUID& kSource = CLSID_XDrawing;
const char* const kFile = "URecObj";

// The host record of a Graphic's _Handle: its failure as it comes, a null handle Unexpected.
HRESULT HandleOf(IGraphic* graphic, GraphicStruct** out) {
    *out = nullptr;
    LONG handle = 0;
    const HRESULT hr = graphic->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    *out = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    return *out ? S_OK : Err_Report_Unexpected(kSource, __LINE__, kFile);
}

} // namespace

// The drawing is stored even when Init refuses it; Host then gives null and later members find no
// record.
HRESULT CUndoRecordObject::Init(CDrawingObject* drawing) {
    m_drawing = drawing;
    if (!drawing || !drawing->HostDrawing()) return Error(5210, __LINE__);
    return S_OK;
}

DrawingStruct* CUndoRecordObject::Host() const {
    return m_drawing ? m_drawing->HostDrawing() : nullptr;
}

void* CUndoRecordObject::GetCurrentRecord() const {
    DrawingStruct* drawing = Host();
    return drawing ? UndoEngineGetCurrentRecord(drawing) : nullptr;
}

HRESULT CUndoRecordObject::Error(UINT id, int line) const {
    return GXError(gxauto::ResourceInstance(), kSource, id, IID_UndoRecord, gxauto::kObjectDeleted, line, kFile);
}

HRESULT CUndoRecordObject::NeedRecord(int line) const {
    return GetCurrentRecord() ? S_OK : Error(5209, line);
}

// Needs a successful NeedRecord first: a current record implies that m_drawing is set, and it is
// used here unchecked. A root that cannot be fetched counts as not top-level.
bool CUndoRecordObject::IsTopLevel(GraphicStruct* graphic) const {
    if (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT) return false;
    GraphicStruct* root = nullptr;
    if (FAILED(m_drawing->GetRootGraphic(&root)) || !root) return false;
    return GraphicRecParent(graphic) == root;
}

// The record is checked before the argument, so a null graphic without an open record gives 5209.
// After any failure the caller must not use *out.
HRESULT CUndoRecordObject::TopLevelGraphic(IGraphic* graphic, GraphicStruct** out) const {
    *out = nullptr;
    HRESULT hr = NeedRecord(__LINE__);
    if (FAILED(hr)) return hr;
    if (!graphic) return Err_Report_InvalidArg(kSource, __LINE__, kFile);
    hr = HandleOf(graphic, out);
    if (FAILED(hr)) return hr;
    if (!IsTopLevel(*out)) {
        *out = nullptr;
        return Error(5203, __LINE__);
    }
    return S_OK;
}

STDMETHODIMP CUndoRecordObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, kFile);
    *pVal = nullptr;
    // The answer comes from the current app and not from the drawing, so it does not depend on
    // m_drawing.
    AppStruct* app = AppGetCurrentApp();
    if (!app) return Error(5204, __LINE__);
    IWrapperNotifySink* wrapper = AppGetWrapper(app);
    if (!wrapper) return Err_Report_Unexpected(kSource, __LINE__, kFile);
    return wrapper->QueryInterface(IID_IApplication, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CUndoRecordObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, kFile);
    *pVal = nullptr;
    if (!m_drawing) return Err_Report_Unexpected(kSource, __LINE__, kFile);
    // Asked through the controlling unknown, so that an aggregating outer object, if there is one,
    // answers.
    return m_drawing->GetControllingUnknown()->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CUndoRecordObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, kFile);
    *pVal = nullptr;
    if (!m_drawing) return Err_Report_Unexpected(kSource, __LINE__, kFile);
    return m_drawing->GetControllingUnknown()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CUndoRecordObject::get_MenuText(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, kFile);
    *pVal = nullptr;
    void* record = GetCurrentRecord();
    if (!record) return Error(5209, __LINE__);
    char title[64] = {};
    UndoEngineGetRecordTitle(record, title, sizeof title);
    *pVal = gxauto::AnsiToBstr(title, -1);
    return *pVal ? S_OK : Err_Report_OutOfMemory(kSource, __LINE__, kFile);
}

STDMETHODIMP CUndoRecordObject::put_MenuText(BSTR value) {
    void* record = GetCurrentRecord();
    if (!record) return Error(5209, __LINE__);
    const gxauto::AnsiText title(value);
    // A value that AnsiText refuses is reported here, before the record's title is touched.
    if (const HRESULT refused = title.Held(kSource); FAILED(refused)) return refused;
    UndoEngineSetRecordTitle(record, title.str().c_str(), 1);
    return S_OK;
}

STDMETHODIMP CUndoRecordObject::AddGraphic(IGraphic* Graphic) {
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = TopLevelGraphic(Graphic, &graphic);
    if (FAILED(hr)) return hr;
    // The graphic must already sit under the root, as TopLevelGraphic demands: this call announces
    // an addition, and the method inserts nothing itself.
    kvNotifyEngineAddGraphicAddNotify(Host(), graphic, nullptr, 1);
    return S_OK;
}

STDMETHODIMP CUndoRecordObject::AddGraphicForModify(IGraphic* Graphic) {
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = TopLevelGraphic(Graphic, &graphic);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = Host();
    // The copy is made before the engine is told anything, so a failed copy leaves no
    // half-recorded change.
    GraphicStruct* copy = GraphicCopyEx(graphic, nullptr, nullptr, 7);
    if (!copy) return Err_Report_OutOfMemory(kSource, __LINE__, kFile);
    kvNotifyEngineAddGraphicChangeNotify(drawing, graphic, nullptr, nullptr, 1);
    // The source's wrapper is taken first: leaving normal use tells it (Notify 16), which lets go of
    // its registration.
    IWrapperNotifySink* wrapper = GraphicGetWrapper(graphic);
    if (wrapper) wrapper->AddRef();
    // Taking the source out of normal use and putting the copy in are announced as a deletion and an
    // addition, so that the step's undo brings the source back and takes the copy out.
    kvNotifyEngineAddGraphicDeleteNotify(drawing, graphic, 0, 1);
    // The source's parent is read after its deletion was announced, and its selection further
    // down, so the source must outlive that announcement. The copy goes in before its own addition
    // is announced.
    GraphicInsert(GraphicRecParent(graphic), graphic, copy);
    kvNotifyEngineAddGraphicAddNotify(drawing, copy, nullptr, 1);
    kvNotifyEngineAddGraphicChangeNotify(drawing, copy, nullptr, nullptr, 1);
    // The script's Graphic object goes on with the copy.
    if (wrapper) {
        // The wrapper switches only now that the copy is in place; the extra reference taken above
        // kept it alive until here.
        wrapper->SetObject(copy);
        wrapper->Release();
    }
    GraphicSetSelected(copy, GraphicGetSelected(graphic));
    return S_OK;
}

STDMETHODIMP CUndoRecordObject::DeleteGraphic(IGraphic* Graphic) {
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = TopLevelGraphic(Graphic, &graphic);
    if (FAILED(hr)) return hr;
    kvNotifyEngineAddGraphicDeleteNotify(Host(), graphic, 1, 1);
    return S_OK;
}

// The collection serves only to find the parent: what gets deleted is the root's children that
// pass the filter, whether or not the collection lists them. An empty collection gives S_FALSE and
// deletes nothing.
STDMETHODIMP CUndoRecordObject::DeleteGraphics(Graphics* pGrs, VARIANT* pvarFlags) {
    HRESULT hr = NeedRecord(__LINE__);
    if (FAILED(hr)) return hr;
    if (!pGrs) return Err_Report_InvalidArg(kSource, __LINE__, kFile);
    LONG count = 0;
    hr = pGrs->get_Count(&count);
    if (FAILED(hr)) return hr;
    if (count == 0) return S_FALSE;
    int filter = 0;
    if (pvarFlags && !gxauto::VarGetGraphicFilter(pvarFlags, &filter, TRUE))
        return Err_Report_WrongVariantType(kSource, __LINE__, kFile);
    // A missing flags argument and a filter of 0 both end as filter 1.
    if (filter == 0) filter = 1;
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = 0;
    IGraphic* first = nullptr;
    hr = pGrs->get_Item(&index, &first);
    if (FAILED(hr)) return hr;
    if (!first) return Err_Report_Unexpected(kSource, __LINE__, kFile);
    GraphicStruct* graphic = nullptr;
    hr = HandleOf(first, &graphic);
    first->Release();
    if (FAILED(hr)) return hr;
    GraphicStruct* parent = GraphicRecParent(graphic);
    if (!parent) return Err_Report_Unexpected(kSource, __LINE__, kFile);
    GraphicStruct* root = nullptr;
    if (FAILED(m_drawing->GetRootGraphic(&root)) || parent != root) return Error(5203, __LINE__);
    // The children are collected first: a deleted graphic is never the walk's position.
    std::vector<GraphicStruct*> children;
    HostPosition pos = 0;
    for (GraphicStruct* c = GraphicFirst(parent, &pos, 0, DWORD(filter)); c; c = GraphicNext(parent, &pos, 0, DWORD(filter)))
        children.push_back(c);
    DrawingStruct* drawing = Host();
    for (GraphicStruct* c : children)
        kvNotifyEngineAddGraphicDeleteNotify(drawing, c, 1, 1);
    return S_OK;
}

STDMETHODIMP CUndoRecordObject::CustomAction(VARIANT* pvarUndoSink) {
    const HRESULT hr = NeedRecord(__LINE__);
    if (FAILED(hr)) return hr;
    IUnknown* sink = nullptr;
    if (!pvarUndoSink || !VarQueryInterface(pvarUndoSink, IID_IUnknown, reinterpret_cast<void**>(&sink)) || !sink)
        return Err_Report_InvalidArg(kSource, __LINE__, kFile);
    kvNotifyEngineAddCustomActionNotify(Host(), sink);
    // This drops only the reference obtained above; the engine needs its own if it keeps the sink.
    sink->Release();
    return S_OK;
}

STDMETHODIMP CUndoRecordObject::Close() {
    const HRESULT hr = NeedRecord(__LINE__);
    if (FAILED(hr)) return hr;
    // update lives until the method returns, so its destructor runs after the record has ended.
    CRenderSceneUpdate update;
    kvNotifyEngineEndNotifyRecord(Host());
    return S_OK;
}

STDMETHODIMP CUndoRecordObject::Delete() {
    const HRESULT hr = NeedRecord(__LINE__);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = Host();
    // Ended inside a frozen notify record, the undo record leaves its changes and no step.
    CDbnfDrawingNotifyRecord scope(drawing, nullptr);
    // The scope is opened before the freeze, and its m_freeze is set only after the freeze call.
    // It closes on return, once the undo record has ended inside it.
    NotifyEngineFreezeDbNotify(drawing, 1, 0);
    scope.m_freeze = 1;
    kvNotifyEngineEndNotifyRecord(drawing);
    return S_OK;
}
