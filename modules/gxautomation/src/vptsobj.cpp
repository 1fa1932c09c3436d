// The Views collection and its enumerator: the host drawing's viewport list walked directly.
#include "vptsobj.h"

#include "vptobj.h"

#include <gxsupport.h>

#include <coredb/edits.h>

#include <algorithm>
#include <utility>

namespace {

// Presents the host drawing's viewports to automation as a collection that keeps no list of its
// own. Counting, indexing and searching walk the host's chain again on each call, using a cursor
// that the host functions advance. Enumeration moves that cursor into a separate object, which
// counts references on both the drawing and the collection so that it can outlive the caller's
// hold on them. Refresh and InvalidateObject run on top of that enumerator. The collection itself
// holds uncounted pointers, so once the drawing has detached, its members report an error instead
// of walking.
const GUID& kSource = CLSID_XDrawing;

// A View object with a reference, as IDispatch.
HRESULT ViewItem(ViewportStruct* viewport, CApplicationObject* application, View** out) {
    View* view = nullptr;
    const HRESULT hr = ViewDispatchFromHost(viewport, &view, TRUE, application);
    if (FAILED(hr)) return hr;
    if (!view) return E_FAIL;
    // This reference passes to whoever receives the item: the caller of get_Item, or the VARIANT
    // filled by Next, where VariantClear gives it back.
    view->AddRef();
    *out = view;
    return S_OK;
}

} // namespace

// The collection goes out with a count of zero. The receiver must take its own reference first,
// because a passing AddRef and Release pair would otherwise destroy it.
HRESULT CreateViewsObject(CDrawingObject* drawing, CViewsObject** out) {
    *out = nullptr;
    CComObject<CViewsObject>* views = nullptr;
    if (FAILED(gxauto::NewObject(&views)) || !views) return Err_Report_OutOfMemory(kSource, __LINE__, __FILE__);
    views->Init(drawing);
    *out = views;
    return S_OK;
}

HRESULT CViewsObject::Init(CDrawingObject* drawing) {
    m_drawing = drawing;
    // Copied once at binding time. Since neither pointer is counted, DrawingGone has to clear both
    // before the drawing is destroyed.
    m_application = drawing ? drawing->ApplicationObject() : nullptr;
    return S_OK;
}

HRESULT CViewsObject::CreateEnumerator(IEnumVARIANT** out) {
    if (!out) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *out = nullptr;
    CComObject<CEnumViews>* made = nullptr;
    if (FAILED(gxauto::NewObject(&made)) || !made) return Err_Report_OutOfMemory(kSource, __LINE__, __FILE__);
    // Taken before Init so that the Release on the failure path destroys the enumerator. On
    // success this same reference becomes the caller's.
    made->AddRef();
    const HRESULT hr = made->Init(m_drawing, this);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *out = made;
    return S_OK;
}

// Walks with an enumerator of its own, so a script's enumerator over the same collection keeps its
// place. Failures end or shorten the walk without being reported, and an item that does not answer
// to IID_View is passed over.
template <class Each>
void CViewsObject::ForEachView(Each each) {
    IEnumVARIANT* walk = nullptr;
    if (FAILED(CreateEnumerator(&walk))) return;
    if (SUCCEEDED(walk->Reset())) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        while (SUCCEEDED(walk->Next(1, &item, &fetched)) && fetched == 1) {
            View* view = nullptr;
            if (item.vt == VT_DISPATCH && item.pdispVal &&
                SUCCEEDED(item.pdispVal->QueryInterface(IID_View, reinterpret_cast<void**>(&view)))) {
                each(view);
                view->Release();
            }
            // Gives back the reference Next put into the item. QueryInterface added a second one
            // for the callback, which is released separately above.
            VariantClear(&item);
            fetched = 0;
        }
    }
    walk->Release();
}

STDMETHODIMP CViewsObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    *pVal = m_application;
    m_application->AddRef();
    return S_OK;
}

STDMETHODIMP CViewsObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = -1;
    // The output is already -1 here, so a failed call cannot be mistaken for an empty drawing,
    // which yields 0.
    if (!m_drawing) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    DrawingStruct* drawing = m_drawing->HostDrawing();
    LONG n = 0;
    HostPosition cursor = 0;
    for (ViewportStruct* vp = DrawingViewportFirst(drawing, &cursor); vp; vp = DrawingViewportNext(drawing, &cursor))
        ++n;
    *pVal = n;
    return S_OK;
}

STDMETHODIMP CViewsObject::get_Item(VARIANT* Index, View** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    VARIANT index;
    VariantInit(&index);
    // Follows a by-reference variant to its value, so an index passed as a script variable is
    // handled like a literal one.
    HRESULT hr = Index ? VariantCopyInd(&index, Index) : E_INVALIDARG;
    if (FAILED(hr)) return hr;
    if (!m_drawing) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    DrawingStruct* drawing = m_drawing->HostDrawing();
    const LONG n = DrawingViewportCount(drawing);
    // The other accepted integer types are brought to VT_I4. A VT_UI4 too large for a LONG, such
    // as 3000000000, fails in the conversion instead of turning negative. Strings and
    // floating-point values are not converted and are refused below.
    if (index.vt == VT_I2 || index.vt == VT_UI2 || index.vt == VT_UI4) {
        hr = VariantChangeType(&index, &index, 0, VT_I4);
        if (FAILED(hr)) {
            VariantClear(&index);
            return hr;
        }
    }
    if (index.vt != VT_I4) {
        VariantClear(&index);
        return Err_Report_WrongVariantType(kSource, __LINE__, __FILE__);
    }
    const LONG wanted = index.lVal;
    // Indexes start at zero: with three viewports, 0 to 2 are accepted, while -1 and 3 are out of
    // bounds.
    if (wanted < 0 || wanted >= n) return Err_Report_ArrayOutOfBounds(kSource, __LINE__, __FILE__);
    HostPosition cursor = 0;
    ViewportStruct* vp = DrawingViewportFirst(drawing, &cursor);
    for (LONG i = 0; vp && i < wanted; ++i)
        vp = DrawingViewportNext(drawing, &cursor);
    // The walk can still end early if the chain yields fewer viewports than the count promised.
    if (!vp) return Err_Report_ArrayOutOfBounds(kSource, __LINE__, __FILE__);
    return ViewItem(vp, m_application, pVal);
}

STDMETHODIMP CViewsObject::get_Parent(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_drawing) return E_FAIL;
    // Asks the controlling unknown, so an aggregated drawing answers through its outer object.
    // QueryInterface adds the caller's reference.
    return m_drawing->GetControllingUnknown()->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CViewsObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    IEnumVARIANT* walk = nullptr;
    const HRESULT hr = CreateEnumerator(&walk);
    if (FAILED(hr)) return hr;
    *pVal = walk;
    return S_OK;
}

STDMETHODIMP CViewsObject::Add(VARIANT* HWND, VARIANT* hDC, View** pVal) {
    // HWND must be present even when only hDC is meant to be used; in that case it has to be a
    // variant that does not read as a number.
    if (!HWND) return E_INVALIDARG;
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    DrawingStruct* drawing = m_drawing ? m_drawing->HostDrawing() : nullptr;
    if (!drawing) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    ViewportStruct* viewport = ViewportNewEx(nullptr, 0);
    if (!viewport) return Err_Report_OutOfMemory(kSource, __LINE__, __FILE__);
    CViewObject* view = nullptr;
    HRESULT hr = ViewObjectFromHost(viewport, &view, TRUE, m_application);
    if (FAILED(hr) || !view) {
        ViewportDispose(&viewport);
        return FAILED(hr) ? hr : E_FAIL;
    }
    // Keeps the object alive through the steps below, including Delete on the failure path. On
    // success it is the caller's reference.
    view->GetControllingUnknown()->AddRef();
    DrawingViewportAdd(drawing, viewport);
    LONG handle = 0;
    // HWND wins when both arguments are numeric, and hDC is looked at only if HWND cannot be read
    // as a number. If neither can, hr is still a success and the view is added with no window or
    // device context set.
    if (VarGetLong(HWND, &handle, FALSE))
        hr = view->put_HWND(handle);
    else if (hDC && VarGetLong(hDC, &handle, FALSE))
        hr = view->put_DC(handle);
    // By now the viewport belongs to the drawing, so it is removed through the view and not
    // disposed of directly as above.
    if (FAILED(hr)) {
        view->Delete(); // the viewport goes with it
        view->GetControllingUnknown()->Release();
        return hr;
    }
    *pVal = view;
    return S_OK;
}

STDMETHODIMP CViewsObject::Refresh() {
    if (!m_drawing) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    // The outcome of a single view is not collected, so one that fails does not stop the others
    // from being refreshed.
    ForEachView([](View* view) { view->Refresh(); });
    return S_OK;
}

STDMETHODIMP CViewsObject::_FindIndex(LONG vp, LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = -1;
    if (!m_drawing) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    // The handle is only compared with the viewports in the chain and never followed, so a stale
    // one ends in the out-of-bounds error with -1 as the result.
    auto* wanted = static_cast<ViewportStruct*>(I4ToHostHandle(vp));
    DrawingStruct* drawing = m_drawing->HostDrawing();
    LONG i = 0;
    HostPosition cursor = 0;
    for (ViewportStruct* each = DrawingViewportFirst(drawing, &cursor); each;
         each = DrawingViewportNext(drawing, &cursor), ++i)
        if (wanted && each == wanted) {
            *pVal = i;
            return S_OK;
        }
    return Err_Report_ArrayOutOfBounds(kSource, __LINE__, __FILE__);
}

STDMETHODIMP CViewsObject::InvalidateObject(IDispatch* Object) {
    if (!m_drawing) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    ForEachView([Object](View* view) { view->InvalidateObject(Object); });
    return S_OK;
}

// ---- the enumerator ------------------------------------------------------------------------------------

CEnumViews::~CEnumViews() {
    // The collection goes first, while the drawing that owns it is still held. Each member is
    // cleared before its release, so nothing called back from there finds a pointer about to
    // dangle.
    if (CViewsObject* views = std::exchange(m_views, nullptr)) views->Release();
    if (CDrawingObject* drawing = std::exchange(m_drawing, nullptr)) drawing->GetControllingUnknown()->Release();
}

HRESULT CEnumViews::Init(CDrawingObject* drawing, CViewsObject* views) {
    m_drawing = drawing;
    if (m_drawing) m_drawing->GetControllingUnknown()->AddRef();
    m_views = views;
    if (m_views) m_views->AddRef();
    m_application = drawing ? drawing->ApplicationObject() : nullptr;
    // -1 means before the first viewport, and Next and Skip then start with DrawingViewportFirst.
    // Any other value is the cursor of the last viewport passed.
    m_position = -1;
    return S_OK;
}

STDMETHODIMP CEnumViews::Next(ULONG count, VARIANT* items, ULONG* fetched) {
    // As COM prescribes, the fetched count may be omitted only when a single item is requested.
    if (!items || (count != 1 && !fetched)) return E_POINTER;
    DrawingStruct* drawing = HostDrawing();
    if (!drawing) return E_FAIL;
    ULONG remaining = 0;
    // Counts what is left on a copy of the cursor, so the enumerator itself does not move yet.
    HostPosition probe = m_position;
    for (ViewportStruct* vp = probe == -1 ? DrawingViewportFirst(drawing, &probe) : DrawingViewportNext(drawing, &probe);
         vp; vp = DrawingViewportNext(drawing, &probe))
        ++remaining;
    // Limiting the loop to what is left keeps m_position on a real viewport. Asking for 5 with 3
    // left delivers 3, sets fetched to 3 and returns S_FALSE.
    const ULONG n = std::min(count, remaining);
    if (fetched) *fetched = 0;
    for (ULONG i = 0; i < n; ++i) {
        ViewportStruct* vp =
            m_position == -1 ? DrawingViewportFirst(drawing, &m_position) : DrawingViewportNext(drawing, &m_position);
        View* view = nullptr;
        const HRESULT hr = vp ? ViewItem(vp, m_application, &view) : E_FAIL;
        // Items already delivered stay with the caller, and fetched tells how many of them must be
        // cleared.
        if (FAILED(hr)) return hr;
        VariantInit(&items[i]);
        items[i].vt = VT_DISPATCH;
        items[i].pdispVal = view;
        if (fetched) *fetched = i + 1;
    }
    return remaining < count ? S_FALSE : S_OK;
}

STDMETHODIMP CEnumViews::Skip(ULONG count) {
    DrawingStruct* drawing = HostDrawing();
    if (!drawing) return E_FAIL;
    for (ULONG i = 0; i < count; ++i) {
        // The step is tried on a copy and kept only if it found a viewport, so skipping too far
        // leaves the cursor on the last one.
        HostPosition next = m_position;
        ViewportStruct* vp = next == -1 ? DrawingViewportFirst(drawing, &next) : DrawingViewportNext(drawing, &next);
        if (!vp) return S_FALSE;
        m_position = next;
    }
    return S_OK;
}

STDMETHODIMP CEnumViews::Reset() {
    m_position = -1;
    return S_OK;
}

STDMETHODIMP CEnumViews::Clone(IEnumVARIANT** out) {
    if (!out) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!m_views) return E_FAIL;
    return m_views->CreateEnumerator(out);
}
