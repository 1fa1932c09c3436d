// The View object's life (VptHook, the creators, the host's wrapper protocol), its cached parameters
// and the rule by which they reach the host, the coordinate conversions, zooming, space mode, matrix,
// camera, paper space and layer set. Redrawing, device contexts and drag outlines are in vptdraw.cpp.
#include "vptobj.h"

#include "camobj.h"
#include "dbapiex.h"
#include "matobj.h"
#include "namedviewsobj.h"

#include <gxsupport.h>

#include <coredb/cameras.h>
#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/geometry.h>
#include <coredb/layouts.h>
#include <coredb/properties.h>
#include <gxwin.h>

#include <cmath>
#include <cstring>

using namespace gxauto;

namespace {

// The code get_Camera fails with when the viewport has no camera.
const HRESULT kBlank = HRESULT(0x80040007u);

// A vertex of the host for one conversion, disposed at the end of the scope.
struct ScopedVertex {
    explicit ScopedVertex(VertexStruct* v) : v(v) {}
    ~ScopedVertex() { VertexDispose(&v); }
    // Two copies would dispose of the same vertex twice, so copying is forbidden.
    ScopedVertex(const ScopedVertex&) = delete;
    ScopedVertex& operator=(const ScopedVertex&) = delete;
    VertexStruct* v;
};

} // namespace

// ---- creation ---------------------------------------------------------------------------------------

CViewObject::~CViewObject() {
    // Comes first because it reads the open device from the viewport, which SetObject(nullptr)
    // takes away. SetObject then unregisters this View, so that the viewport does not keep a
    // pointer to a destroyed object.
    AbandonOpenDC();
    SetObject(nullptr);
    CameraDispose(&m_savedCamera);
    if (IUnknown* render = m_renderView) {
        // Cleared before the Release, so that code run by it finds no pointer to an object that is
        // going away.
        m_renderView = nullptr;
        render->Release();
    }
    SysFreeString(m_name);
    m_name = nullptr;
}

// Ties a new View to a viewport, making a fresh one if none is given, and to its application.
HRESULT CViewObject::Init(ViewportStruct* viewport, CApplicationObject* application) {
    if (!application) application = GetApplicationObject(TRUE);
    if (!application) return Err_Report_DbapiFail(kViewSource, __LINE__, __FILE__);
    m_application = application;
    if (viewport) {
        // With Update off, the SetPending inside SetObject only marks the View as initialised.
        // Wrapping a viewport that is already in use therefore neither changes nor redraws it;
        // from the next put on, Update is on.
        m_update = FALSE;
    } else {
        viewport = ViewportNewEx(nullptr, 0);
        if (!viewport) return Err_Report_DbapiFail(kViewSource, __LINE__, __FILE__);
    }
    const HRESULT hr = SetObject(viewport);
    if (FAILED(hr)) return hr;
    m_update = TRUE;
    // The result is not looked at: the View counts as made even if its Drawing cannot be found
    // now, and get_Drawing looks again on each call.
    ReadDrawing(TRUE);
    return S_OK;
}

// Makes a View, either standing alone or as an aggregate inside `outer`, and hands out the
// interface asked for.
HRESULT HookView(IUnknown* outer, REFIID iid, IUnknown** out, ViewportStruct* viewport) {
    *out = nullptr;
    CViewObject* object = nullptr;
    if (outer) {
        // COM lets an aggregate be created only through its IUnknown, since that is the one
        // interface that does not belong to the outer object.
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        auto* owned = new (std::nothrow) CGXObject<CViewObject>(outer);
        if (owned && FAILED(owned->_AtlInitialConstruct())) {
            delete owned;
            return E_OUTOFMEMORY;
        }
        object = owned;
    } else {
        CComObject<CViewObject>* plain = nullptr;
        if (SUCCEEDED(gxauto::NewObject(&plain))) object = plain;
    }
    if (!object) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    IUnknown* self = object->GetControllingUnknown();
    // Holds the object during Init and QueryInterface. The Release at the end leaves just the
    // caller's reference or, if none was handed out, destroys the View.
    self->AddRef();
    HRESULT hr = object->Init(viewport, nullptr);
    if (SUCCEEDED(hr)) hr = self->QueryInterface(iid, reinterpret_cast<void**>(out));
    // Takes the View off the viewport before the last Release, so that the viewport keeps no
    // wrapper after a failed start.
    if (FAILED(hr)) object->SetObject(nullptr);
    else if (outer) object->HookedByHost(true);
    self->Release();
    return hr;
}

GX_EXPORT HRESULT VptHook(ViewportStruct* viewport, IUnknown* outer, IUnknown** out) {
    if (!out) return E_POINTER;
    return HookView(outer, IID_IUnknown, out, viewport);
}

// Finds or makes the View of a viewport. One viewport keeps one View: a registered wrapper is
// returned as it is. The View comes back without a reference for the caller, who must take one, as
// get_ActiveView does with QueryInterface.
HRESULT ViewObjectFromHost(ViewportStruct* viewport, CViewObject** out, BOOL create, CApplicationObject* application) {
    if (!out) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *out = nullptr;
    if (IWrapperNotifySink* sink = viewport ? ViewportGetWrapper(viewport) : nullptr) {
        IUnknown* unknown = nullptr;
        // GetUnknown adds no reference, so there is none to release here.
        sink->GetUnknown(&unknown);
        // Only View objects register as a viewport's wrapper.
        *out = static_cast<CViewObject*>(static_cast<View*>(unknown));
        return S_OK;
    }
    if (!create) return E_FAIL;
    CComObject<CViewObject>* object = nullptr;
    if (FAILED(gxauto::NewObject(&object))) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    // Init and the host may take and drop references, and with a count of 0 the first drop would
    // destroy the object. The count of 1 prevents this; InternalRelease later lowers it without
    // destroying, so a new View leaves with count 0 and lives from the caller's first reference
    // on.
    object->InternalAddRef();
    const HRESULT hr = object->Init(viewport, application);
    if (FAILED(hr)) {
        // Detached first; the Release after it is the real one and destroys the half-made View.
        object->SetObject(nullptr);
        object->Release();
        return hr;
    }
    object->InternalRelease();
    *out = object;
    return S_OK;
}

// The same as ViewObjectFromHost with the result as an interface pointer, and likewise without a
// reference for the caller.
HRESULT ViewDispatchFromHost(ViewportStruct* viewport, View** out, BOOL create, CApplicationObject* application) {
    if (!out) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    CViewObject* object = nullptr;
    const HRESULT hr = ViewObjectFromHost(viewport, &object, create, application);
    *out = object;
    return hr;
}

// ---- the host's wrapper protocol -----------------------------------------------------------------------

STDMETHODIMP CViewObject::Notify(LONG code, LONG) {
    // Code 32 is the one notification accepted; it makes the View look up its Drawing anew. All
    // others are reported as unexpected.
    if (code != 32) return Err_Report_Unexpected(kViewSource, __LINE__, __FILE__);
    return ReadDrawing(TRUE);
}

// Moves the View to another viewport, or to none with null. It keeps both sides in step: the
// viewport's wrapper pointer and m_viewport.
STDMETHODIMP CViewObject::SetObject(void* record) {
    // If another wrapper has been registered on the viewport since, that one is left in place.
    if (m_viewport && ViewportGetWrapper(m_viewport) == static_cast<IWrapperNotifySink*>(this)) {
        ViewportSetWrapper(m_viewport, nullptr);
        // The Camera of this View stays with the View, not with a viewport it leaves behind.
        if (CameraStruct* camera = ViewportGetCamera(m_viewport)) CameraSetWrapper(camera, nullptr);
    }
    m_viewport = static_cast<ViewportStruct*>(record);
    if (!m_viewport) {
        m_drawing = nullptr;
        // The host's object lets go of its reference once the viewport is gone.
        HookedByHost(false);
        return S_OK;
    }
    ViewportSetWrapper(m_viewport, static_cast<IWrapperNotifySink*>(this));
    // Makes the SetPending below go on to ApplyParameters even with Update off, which sets the
    // mark again. Parameters put earlier stay pending and are applied to the new viewport once
    // Update allows it.
    m_initialised = FALSE;
    return SetPending(0, FALSE);
}

// Hands out the View interface without counting it. ViewObjectFromHost casts this pointer back to
// View and then to the class, so another interface of this object must not be returned here.
STDMETHODIMP CViewObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<View*>(this);
    return S_OK;
}

// Lets a query on the View for a camera interface be answered by its Camera. get_Camera returns a
// counted reference, as a query must.
HRESULT WINAPI CViewObject::CameraEntry(void* self, REFIID, void** out, DWORD_PTR) {
    return static_cast<CViewObject*>(self)->get_Camera(reinterpret_cast<ICamera**>(out));
}

HRESULT WINAPI CViewObject::RenderViewEntry(void* self, REFIID iid, void** out, DWORD_PTR) {
    auto* view = static_cast<CViewObject*>(self);
    // The extension is kept in m_renderView, and the destructor gives that reference up.
    return QueryCachedExtension(view, view->m_renderView, CLSID_XRenderView, iid, out);
}

// ---- services --------------------------------------------------------------------------------------------

HRESULT CViewObject::Deleted() {
    return Err_Report_ObjectDeleted(kViewSource, __LINE__, __FILE__);
}

// Looks up the Drawing object of the viewport's drawing. Without `force` a known one is kept; with
// it the question is asked again, since the viewport may have been given another drawing.
HRESULT CViewObject::ReadDrawing(BOOL force) {
    if (!m_viewport) return Deleted();
    if (!force && m_drawing) return S_OK;
    m_drawing = nullptr;
    DrawingStruct* drawing = ViewportGetDrawing(m_viewport);
    // A viewport without a drawing is no error. Callers that need a Drawing must test m_drawing
    // and not only the result.
    if (!drawing) return S_OK;
    return DrawingObjectFromHost(drawing, &m_drawing, TRUE, m_application);
}

HRESULT CViewObject::GetViews(Views** out) {
    if (!out) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *out = nullptr;
    const HRESULT hr = ReadDrawing(TRUE);
    if (FAILED(hr)) return hr;
    // Without a Drawing the answer is S_FALSE, which is not a failure, and a null collection;
    // callers must test the pointer, as get_Index does.
    return m_drawing ? m_drawing->get_Views(out) : S_FALSE;
}

HRESULT CViewObject::GetHostDrawing(DrawingStruct** out) {
    *out = m_viewport ? ViewportGetDrawing(m_viewport) : nullptr;
    // The output is null whenever this fails. The world conversions ignore the result and pass the
    // null on, while ScreenToView stops.
    return *out ? S_OK : E_FAIL;
}

bool CViewObject::IsRenderView() const {
    return (ViewportRecFlags(m_viewport) & VIEWPORT_FLAG_RENDERED) != 0;
}

// The opening test of the getters: the pointer, then the viewport. The output is set to zero or
// null before the viewport is tested, so a script that ignores the error of a deleted View reads
// no leftover value.
template <class T>
HRESULT CViewObject::Checked(T* out) {
    if (!out) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *out = T{};
    if (!m_viewport) return Deleted();
    return S_OK;
}
// The redraw members (vptdraw.cpp) check their handles with it, whichever unity batch they land in.
template HRESULT CViewObject::Checked<LONG>(LONG*);

// ---- deferred parameters ---------------------------------------------------------------------------

HRESULT CViewObject::SetPending(DWORD mask, BOOL force) {
    if (!m_viewport) return Deleted();
    m_pending |= mask;
    if (m_initialised && !m_update && !force) return S_OK;
    HRESULT hr = ApplyParameters();
    // Refresh itself calls SetPending, so the redraw is left out while one is running; otherwise
    // the two would recurse.
    if (m_update && !m_refreshing && SUCCEEDED(hr)) hr = Refresh();
    return hr;
}

// Writes the pending values to the viewport in a fixed order: mapping mode, screen rectangle, view
// rectangle, flags, extents. Parts without a pending bit keep what the viewport has now. On an
// early failure the bits stay set, so the next call tries again.
HRESULT CViewObject::ApplyParameters() {
    if (!m_viewport) return E_FAIL;
    // With Update off the bits are kept, not dropped; only the mark that the View was initialised
    // is set.
    if (!m_update || !m_pending) {
        m_initialised = TRUE;
        return S_OK;
    }
    ExtentsStruct* extents = ViewportGetExtents(m_viewport);
    if (!extents) return E_FAIL;
    RECT rect{};
    ViewportGetRect(m_viewport, &rect);
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    auto readExtents = [&](ExtentsStruct* e) {
        // Invalid extents leave the numbers as they are: zero on the first reading, the earlier
        // values on the second.
        if (!ExtentsValid(e)) return;
        x1 = ExtentsGetX1(e);
        y1 = ExtentsGetY1(e);
        z1 = ExtentsGetZ1(e);
        x2 = ExtentsGetX2(e);
        y2 = ExtentsGetY2(e);
        z2 = ExtentsGetZ2(e);
    };
    readExtents(extents);
    // The three low bits are the display options: 1 centres on the extents, 2 fixes the aspect
    // ratio, 4 adds margins. The members hold either 0 or their own bit, so putting a fixed aspect
    // ratio onto 5 gives 7.
    DWORD options = ViewportRecFlags(m_viewport) & 7;
    if (m_pending & kPendMappingMode) {
        HWND window = ViewportGetWindow(m_viewport);
        HDC dc = ViewportGetDC(m_viewport);
        ViewportSetGDIStuff(m_viewport, window, dc, m_mappingMode, dc && !window ? 1 : 0);
    }
    if (m_pending & kPendFixedAspect) options = (options & ~DWORD{2}) | static_cast<DWORD>(m_fixedAspectRatio);
    if (m_pending & kPendCenter) options = (options & ~DWORD{1}) | static_cast<DWORD>(m_centerOnExtents);
    if (m_pending & kPendMargins) options = (options & ~DWORD{4}) | static_cast<DWORD>(m_margins);
    if (m_pending & kPendScreenRect) {
        // Width and height are taken before an edge changes, so a new Left moves the rectangle and
        // does not stretch it: 100 to 500 with Left 50 becomes 50 to 450. The sums are made in 64
        // bits and clamped to what a RECT can hold.
        int64_t width = int64_t{rect.right} - rect.left, height = int64_t{rect.bottom} - rect.top;
        if (m_pending & kPendScreenLeft) rect.left = m_screenLeft;
        if (m_pending & kPendScreenWidth) width = m_screenWidth;
        rect.right = static_cast<LONG>(std::clamp<int64_t>(rect.left + width, INT32_MIN, INT32_MAX));
        if (m_pending & kPendScreenTop) rect.top = m_screenTop;
        if (m_pending & kPendScreenHeight) height = m_screenHeight;
        rect.bottom = static_cast<LONG>(std::clamp<int64_t>(rect.top + height, INT32_MIN, INT32_MAX));
        ViewportSetRect(m_viewport, &rect);
        // The host adapts the extents to the new rectangle.
        extents = ViewportGetExtents(m_viewport);
        if (!extents) return E_FAIL;
        readExtents(extents);
    }
    if (m_pending & kPendViewRect) {
        // Left and Top are the fixed edges here, and Top is the larger y. With y from 0 to 5, a
        // ViewTop of 8 gives 3 to 8, and a ViewHeight of 2 alone gives 3 to 5.
        double w = x2 - x1, h = y2 - y1;
        if (m_pending & kPendViewLeft) x1 = m_viewLeft;
        if (m_pending & kPendViewWidth) w = m_viewWidth;
        x2 = x1 + w;
        if (m_pending & kPendViewTop) y2 = m_viewTop;
        if (m_pending & kPendViewHeight) h = m_viewHeight;
        y1 = y2 - h;
        if (m_pending & kPendZRange) {
            z1 = m_zMin;
            z2 = m_zMax;
            // A new depth range affects the camera too, so the camera bit is added for
            // NormalizeModelViewport, which receives the pending bits.
            m_pending |= kPendCamera;
        }
    }
    // The display options go to the viewport's flag word; the extents are given in the viewport's space.
    ViewportRecSetFlags(m_viewport, (ViewportRecFlags(m_viewport) & ~DWORD{7}) | options);
    ViewportSetExtentsEx(m_viewport, x1, y1, z1, x2, y2, z2,
                         ViewportGetSpaceMode(m_viewport) & VIEWPORT_SPACE_MODEL ? VIEWPORT_EXTENTS_MODEL
                                                                                  : VIEWPORT_EXTENTS_PAPER);
    const int viewportSpace = ViewportGetSpaceMode(m_viewport);
    int space = viewportSpace;
    // A view that follows its drawing is put into the drawing's space for the normalisation and
    // back again afterwards, so its own mode is unchanged when this returns.
    if (m_followDrawingSpace) {
        space = DrawingGetSpaceMode(ViewportGetDrawing(m_viewport));
        ViewportSetSpaceMode(m_viewport, space);
    }
    if (space == 1) NormalizeModelViewport(m_viewport, m_pending);
    if (m_followDrawingSpace) ViewportSetSpaceMode(m_viewport, viewportSpace);
    // Cleared only now, because the normalisation above still reads the bits.
    m_pending = 0;
    m_initialised = TRUE;
    return S_OK;
}

// ---- simple members -------------------------------------------------------------------------------------

STDMETHODIMP CViewObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *pVal = m_application;
    if (!m_application) return Err_Report_Unexpected(kViewSource, __LINE__, __FILE__);
    m_application->AddRef();
    return S_OK;
}

STDMETHODIMP CViewObject::get_Camera(ICamera** pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    CameraStruct* camera = ViewportGetCamera(m_viewport);
    // A view switched to paper space has no camera, since put_SpaceMode takes it off the viewport.
    if (!camera) return GXError(ResourceInstance(), kViewSource, 5200, IID_View, kBlank, __LINE__, __FILE__);
    CCameraObject* object = nullptr;
    const HRESULT made = CameraObjectFromHost(camera, this, &object, TRUE);
    if (FAILED(made)) return made;
    return static_cast<ICamera*>(object)->QueryInterface(IID_ICamera, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CViewObject::put_Camera(ICamera* value) {
    if (!m_viewport) return Deleted();
    if (!value) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    IWrapperNotifySink* sink = nullptr;
    // The interface is not used; the query only tests that the object is one of the wrapper kind
    // before it is treated as a Camera of this library.
    const HRESULT hr = value->QueryInterface(IID_IWrapperNotifySink, reinterpret_cast<void**>(&sink));
    if (FAILED(hr)) return hr;
    sink->Release();
    CCameraObject* given = CameraImplementation(value);
    if (!given) return Err_Report_InvalidArg(kViewSource, __LINE__, __FILE__);
    // The settings come from the camera the given Camera's View has now.
    CameraStruct* source = given->GetHostCamera();
    if (!source) return Deleted();
    CameraStruct* own = ViewportGetCamera(m_viewport);
    // The settings are copied, so each View keeps a camera of its own and a later change to one
    // does not show in the other. When both are the same camera the copy is skipped, but the view
    // is still marked for an update.
    if (own != source) CameraCopyFrom(source, own);
    return SetPending(kPendCamera, FALSE);
}

// Reads an option from the viewport, not from the cache, and then brings the cache in line.
// Clearing the pending bit means that a value put while Update was off and not yet applied is
// dropped by reading it; the other getters of cached parameters follow the same rule.
HRESULT CViewObject::GetOption(ZEMO_BOOL* out, DWORD flag, DWORD bit) {
    const HRESULT hr = Checked(out);
    if (FAILED(hr)) return hr;
    const bool on = (ViewportRecFlags(m_viewport) & flag) != 0;
    // The cache holds the flag's own bit rather than -1, because ApplyParameters combines it with
    // the other options by OR.
    const auto stored = static_cast<SHORT>(on ? flag : 0);
    if (bit == kPendCenter) m_centerOnExtents = stored;
    if (bit == kPendFixedAspect) m_fixedAspectRatio = stored;
    if (bit == kPendMargins) m_margins = stored;
    m_pending &= ~bit;
    *out = on ? -1 : 0;
    return S_OK;
}

HRESULT CViewObject::PutOption(ZEMO_BOOL value, SHORT set, DWORD bit) {
    if (!m_viewport) return Deleted();
    // `set` is the bit of the option itself: 1, 2 or 4, matching the masks in ApplyParameters. Any
    // value other than 0 counts as true.
    const SHORT stored = value ? set : 0;
    if (bit == kPendCenter) m_centerOnExtents = stored;
    if (bit == kPendFixedAspect) m_fixedAspectRatio = stored;
    if (bit == kPendMargins) m_margins = stored;
    return SetPending(bit, FALSE);
}

STDMETHODIMP CViewObject::get_CenterOnExtents(ZEMO_BOOL* pVal) {
    return GetOption(pVal, VIEWPORT_FLAG_CENTER_ON_EXTENTS, kPendCenter);
}
STDMETHODIMP CViewObject::put_CenterOnExtents(ZEMO_BOOL value) {
    return PutOption(value, 1, kPendCenter);
}
STDMETHODIMP CViewObject::get_FixedAspectRatio(ZEMO_BOOL* pVal) {
    return GetOption(pVal, VIEWPORT_FLAG_FIXED_ASPECT, kPendFixedAspect);
}
STDMETHODIMP CViewObject::put_FixedAspectRatio(ZEMO_BOOL value) {
    return PutOption(value, 2, kPendFixedAspect);
}
STDMETHODIMP CViewObject::get_Margins(ZEMO_BOOL* pVal) {
    return GetOption(pVal, VIEWPORT_FLAG_MARGINS, kPendMargins);
}
STDMETHODIMP CViewObject::put_Margins(ZEMO_BOOL value) {
    return PutOption(value, 4, kPendMargins);
}

STDMETHODIMP CViewObject::get_DC(LONG* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    *pVal = static_cast<LONG>(reinterpret_cast<intptr_t>(ViewportGetDC(m_viewport)));
    return S_OK;
}

STDMETHODIMP CViewObject::get_HWND(LONG* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    *pVal = static_cast<LONG>(reinterpret_cast<intptr_t>(ViewportGetWindow(m_viewport)));
    return S_OK;
}

STDMETHODIMP CViewObject::get_Drawing(IDrawing** pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    hr = ReadDrawing(TRUE);
    if (FAILED(hr)) return hr;
    if (m_drawing) {
        *pVal = m_drawing;
        m_drawing->GetControllingUnknown()->AddRef();
    }
    // A viewport without a drawing gives null and S_OK here, whereas get_Parent reports it as an
    // error.
    return S_OK;
}

STDMETHODIMP CViewObject::get_Parent(IDrawing** pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    hr = ReadDrawing(TRUE);
    if (FAILED(hr)) return hr;
    if (!m_drawing) return Err_Report_Unexpected(kViewSource, __LINE__, __FILE__);
    *pVal = m_drawing;
    // Counted on the controlling unknown, which is the object that lives or dies when the Drawing
    // is aggregated.
    m_drawing->GetControllingUnknown()->AddRef();
    return S_OK;
}

STDMETHODIMP CViewObject::get_Index(LONG* pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    Views* views = nullptr;
    hr = GetViews(&views);
    // GetViews can succeed with S_FALSE and no collection, so the pointer is tested and that case
    // becomes E_FAIL.
    if (!views) return FAILED(hr) ? hr : E_FAIL; // no collection: a bare failure
    hr = views->_FindIndex(HostHandleToI4(m_viewport), pVal);
    views->Release();
    return hr;
}

STDMETHODIMP CViewObject::get_MappingMode(LONG* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    // The host's present mode replaces the cached one, and a put still waiting is dropped.
    m_mappingMode = ViewportGetMapMode(m_viewport);
    m_pending &= ~DWORD{kPendMappingMode};
    *pVal = m_mappingMode;
    return S_OK;
}

STDMETHODIMP CViewObject::put_MappingMode(LONG value) {
    if (!m_viewport) return Deleted();
    m_mappingMode = value;
    return SetPending(kPendMappingMode, FALSE);
}

STDMETHODIMP CViewObject::get_Name(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *pVal = SysAllocStringLen(m_name, SysStringLen(m_name));
    return *pVal ? S_OK : Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
}

STDMETHODIMP CViewObject::put_Name(BSTR value) {
    // Copied before the old name is freed, so the old one survives when memory runs out. The
    // length is passed on explicitly, which keeps null characters inside the name.
    BSTR copy = SysAllocStringLen(value, SysStringLen(value));
    if (!copy) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    SysFreeString(m_name);
    m_name = copy;
    return S_OK;
}

// Reads one side of the viewport's rectangle. `bit` names exactly one of the four values, and
// whatever is not left, top or width is treated as the height.
HRESULT CViewObject::GetScreen(DOUBLE* out, DWORD bit) {
    const HRESULT hr = Checked(out);
    if (FAILED(hr)) return hr;
    RECT r{};
    ViewportGetRect(m_viewport, &r);
    switch (bit) {
    case kPendScreenLeft:
        m_screenLeft = r.left;
        *out = r.left;
        break;
    case kPendScreenTop:
        m_screenTop = r.top;
        *out = r.top;
        break;
    case kPendScreenWidth:
        *out = double(r.right) - r.left;
        m_screenWidth = static_cast<LONG>(std::clamp(*out, double(INT32_MIN), double(INT32_MAX)));
        break;
    default:
        *out = double(r.bottom) - r.top;
        m_screenHeight = static_cast<LONG>(std::clamp(*out, double(INT32_MIN), double(INT32_MAX)));
        break;
    }
    m_pending &= ~bit;
    return S_OK;
}

// Stores one value and marks only its bit, so ApplyParameters takes the rest from the viewport.
// 120.9 is stored as 120, 16000 is still accepted, and 16000.5 is refused.
HRESULT CViewObject::PutScreen(DOUBLE value, DWORD bit) {
    if (!m_viewport) return Deleted();
    // NaN and infinities fail the range check too; the value is truncated toward zero.
    if (!(std::fabs(value) <= 16000.0)) return E_INVALIDARG;
    const auto v = static_cast<LONG>(value);
    if (bit == kPendScreenLeft) m_screenLeft = v;
    if (bit == kPendScreenTop) m_screenTop = v;
    if (bit == kPendScreenWidth) m_screenWidth = v;
    if (bit == kPendScreenHeight) m_screenHeight = v;
    return SetPending(bit, FALSE);
}

STDMETHODIMP CViewObject::get_ScreenHeight(DOUBLE* pVal) {
    return GetScreen(pVal, kPendScreenHeight);
}
STDMETHODIMP CViewObject::put_ScreenHeight(DOUBLE value) {
    return PutScreen(value, kPendScreenHeight);
}
STDMETHODIMP CViewObject::get_ScreenLeft(DOUBLE* pVal) {
    return GetScreen(pVal, kPendScreenLeft);
}
STDMETHODIMP CViewObject::put_ScreenLeft(DOUBLE value) {
    return PutScreen(value, kPendScreenLeft);
}
STDMETHODIMP CViewObject::get_ScreenTop(DOUBLE* pVal) {
    return GetScreen(pVal, kPendScreenTop);
}
STDMETHODIMP CViewObject::put_ScreenTop(DOUBLE value) {
    return PutScreen(value, kPendScreenTop);
}
STDMETHODIMP CViewObject::get_ScreenWidth(DOUBLE* pVal) {
    return GetScreen(pVal, kPendScreenWidth);
}
STDMETHODIMP CViewObject::put_ScreenWidth(DOUBLE value) {
    return PutScreen(value, kPendScreenWidth);
}

STDMETHODIMP CViewObject::get_Update(ZEMO_BOOL* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    *pVal = m_update ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CViewObject::put_Update(ZEMO_BOOL value) {
    if (!m_viewport) return Deleted();
    m_update = value ? TRUE : FALSE;
    // Turning Update on forces a pass even if no parameter is waiting, so the view is also
    // redrawn. Turning it off touches nothing and just holds back later puts.
    return value ? SetPending(0, TRUE) : S_OK;
}

// Reads one value of the visible rectangle from the extents. Extents from (2, 1) to (12, 7) give
// left 2, top 7, width 10 and height 6.
HRESULT CViewObject::GetView(DOUBLE* out, DWORD bit) {
    HRESULT hr = Checked(out);
    if (FAILED(hr)) return hr;
    ExtentsStruct* e = ViewportGetExtents(m_viewport);
    // A view never shown or zoomed has no extents to read yet.
    if (!e || !ExtentsValid(e))
        return gxauto::Said(bit == kPendViewWidth ? gxauto::Bare(E_FAIL)
                                                  : Err_Report_DbapiFail(kViewSource, __LINE__, __FILE__),
                            "The view shows no part of the drawing yet: ZoomToExtents gives it one.");
    switch (bit) {
    case kPendViewLeft:
        *out = m_viewLeft = ExtentsGetX1(e);
        break;
    case kPendViewTop:
        *out = m_viewTop = ExtentsGetY2(e);
        break;
    case kPendViewWidth:
        *out = m_viewWidth = ExtentsGetX2(e) - ExtentsGetX1(e);
        break;
    default:
        *out = m_viewHeight = ExtentsGetY2(e) - ExtentsGetY1(e);
        break;
    }
    // The host's value is now the cached one, so a put that was still waiting no longer applies.
    m_pending &= ~bit;
    return S_OK;
}

STDMETHODIMP CViewObject::get_ViewHeight(DOUBLE* pVal) {
    return GetView(pVal, kPendViewHeight);
}
// Left alone, the top edge stays and the bottom edge moves, as ApplyParameters subtracts the
// height from the top.
STDMETHODIMP CViewObject::put_ViewHeight(DOUBLE value) {
    if (!m_viewport) return Deleted();
    m_viewHeight = value;
    return SetPending(kPendViewHeight, FALSE);
}
STDMETHODIMP CViewObject::get_ViewLeft(DOUBLE* pVal) {
    return GetView(pVal, kPendViewLeft);
}
// Moves the visible part sideways; the width is kept unless it is put as well.
STDMETHODIMP CViewObject::put_ViewLeft(DOUBLE value) {
    if (!m_viewport) return Deleted();
    m_viewLeft = value;
    return SetPending(kPendViewLeft, FALSE);
}
STDMETHODIMP CViewObject::get_ViewTop(DOUBLE* pVal) {
    return GetView(pVal, kPendViewTop);
}
STDMETHODIMP CViewObject::put_ViewTop(DOUBLE value) {
    if (!m_viewport) return Deleted();
    m_viewTop = value;
    return SetPending(kPendViewTop, FALSE);
}
STDMETHODIMP CViewObject::get_ViewWidth(DOUBLE* pVal) {
    return GetView(pVal, kPendViewWidth);
}
// The left edge stays where it is and the right edge moves.
STDMETHODIMP CViewObject::put_ViewWidth(DOUBLE value) {
    if (!m_viewport) return Deleted();
    m_viewWidth = value;
    return SetPending(kPendViewWidth, FALSE);
}

STDMETHODIMP CViewObject::get__Handle(LONG* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    *pVal = HostHandleToI4(m_viewport);
    return S_OK;
}

STDMETHODIMP CViewObject::Delete() {
    if (!m_viewport) return Deleted();
    // The View hears of the disposal through its sink and detaches.
    ViewportStruct* copy = m_viewport;
    // Works on a copy of the pointer, because the disposal can come back through SetObject and
    // clear m_viewport while this call is still running.
    ViewportDispose(&copy);
    // If that call back did not happen, the View is detached here, so that it is left without a
    // viewport either way.
    if (m_viewport) SetObject(nullptr);
    return S_OK;
}

// ---- picking: the other members are in vptpick.cpp ---------------------------------------------------------

STDMETHODIMP CViewObject::PickPolygon(IGraphic*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                      PickResult** pVal) {
    // The arguments are checked first, so a null result pointer or a deleted View is reported as
    // such and the result reads null before the call is refused as unimplemented.
    const HRESULT hr = Checked(pVal);
    return FAILED(hr) ? hr : Err_Report_Unimplemented(kViewSource, __LINE__, __FILE__);
}
STDMETHODIMP CViewObject::PickCube(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*,
                                   VARIANT*, VARIANT*, VARIANT*, PickResult** pVal) {
    const HRESULT hr = Checked(pVal);
    return FAILED(hr) ? hr : Err_Report_Unimplemented(kViewSource, __LINE__, __FILE__);
}

// ---- conversions -------------------------------------------------------------------------------------------

STDMETHODIMP CViewObject::ScreenToView(DOUBLE XScreen, DOUBLE YScreen, DOUBLE* XView, DOUBLE* YView) {
    // Both outputs read 0 whatever fails after.
    if (XView) *XView = 0;
    if (YView) *YView = 0;
    if (!XView || !YView) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    DrawingStruct* drawing = nullptr;
    const HRESULT hr = GetHostDrawing(&drawing);
    if (FAILED(hr)) return hr;
    ScopedVertex v(VertexNewEx(XScreen, YScreen, 0));
    if (!v.v) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    // Converts in place, with the same vertex as input and output.
    ViewportWVtoEV(m_viewport, v.v, v.v, 0);
    *XView = VertexGetX(v.v);
    *YView = VertexGetY(v.v);
    return S_OK;
}

namespace {

// A difference taken as 0 below the tolerance of ViewToScreen's visibility test.
double Tolerant(double d) {
    // Makes a point up to a tenth of a screen unit beyond an edge count as lying on it, which
    // absorbs rounding in the conversion.
    return std::fabs(d) < 0.1 ? 0.0 : d;
}

} // namespace

// Converts the point and, if pVal is given, tells whether it lies in the viewport's rectangle.
// pVal may be null, as in the calls from the redraw members. Unlike ScreenToView it needs no
// drawing.
STDMETHODIMP CViewObject::ViewToScreen(DOUBLE XView, DOUBLE YView, DOUBLE* XScreen, DOUBLE* YScreen,
                                       ZEMO_BOOL* pVal) {
    if (!XScreen || !YScreen) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    if (pVal) *pVal = 0;
    *XScreen = *YScreen = 0;
    ScopedVertex v(VertexNewEx(XView, YView, 0));
    if (!v.v) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    ViewportEVtoWV(m_viewport, v.v, v.v, 0);
    *XScreen = VertexGetX(v.v);
    *YScreen = VertexGetY(v.v);
    if (pVal) {
        RECT r{};
        ViewportGetRect(m_viewport, &r);
        // The product of the distances to two opposite edges is positive only outside both. For
        // edges 0 and 800, -1 gives -1 * -801 = 801 and is outside, while -0.05 counts as 0 and is
        // inside. The test does not care which edge is the larger, which suits top and bottom.
        if (Tolerant(*XScreen - r.left) * Tolerant(*XScreen - r.right) > 0) return S_OK;
        if (Tolerant(*YScreen - r.top) * Tolerant(*YScreen - r.bottom) <= 0) *pVal = -1;
    }
    return S_OK;
}

STDMETHODIMP CViewObject::WorldToView(DOUBLE XWorld, DOUBLE YWorld, DOUBLE ZWorld, DOUBLE* XView, DOUBLE* YView,
                                      DOUBLE* ZView) {
    if (!XView || !YView || !ZView) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    DrawingStruct* drawing = nullptr;
    GetHostDrawing(&drawing);
    ScopedVertex in(VertexNewEx(XWorld, YWorld, ZWorld)), out(VertexNewFromEx(nullptr));
    if (!in.v || !out.v) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    // The view's matrix stands in for that of a work plane. This direction takes world to view,
    // and ViewToWorld makes the opposite call with the same matrix, so the two must be changed
    // together.
    WorkPlaneToWorld(drawing, in.v, out.v, ViewportGetMatrix(m_viewport), m_viewport);
    *XView = VertexGetX(out.v);
    *YView = VertexGetY(out.v);
    *ZView = VertexGetZ(out.v);
    return S_OK;
}

STDMETHODIMP CViewObject::ViewToWorld(DOUBLE XView, DOUBLE YView, DOUBLE ZView, DOUBLE* XWorld, DOUBLE* YWorld,
                                      DOUBLE* ZWorld) {
    if (!XWorld || !YWorld || !ZWorld) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    DrawingStruct* drawing = nullptr;
    GetHostDrawing(&drawing);
    ScopedVertex in(VertexNewEx(XView, YView, ZView));
    // The output vertex starts as a copy of the input; the conversion then writes the result into
    // it.
    ScopedVertex out(VertexNewFromEx(in.v));
    if (!in.v || !out.v) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    WorldToWorkPlane(drawing, in.v, out.v, ViewportGetMatrix(m_viewport), m_viewport);
    *XWorld = VertexGetX(out.v);
    *YWorld = VertexGetY(out.v);
    *ZWorld = VertexGetZ(out.v);
    return S_OK;
}

// ---- zooming -------------------------------------------------------------------------------------------

STDMETHODIMP CViewObject::ZoomToExtents() {
    if (!m_viewport) return Deleted();
    ExtentsStruct* extents = nullptr;
    ExtentsStruct* exact = nullptr;
    DrawingStruct* drawing = nullptr;
    if (SUCCEEDED(GetHostDrawing(&drawing)))
        if (GraphicStruct* root = GetViewRootGraphic(drawing, m_viewport, m_followDrawingSpace)) {
            extents = GraphicGetExtents(root, nullptr, nullptr, 1, 0, 0, 0);
            MatrixStruct* matrix = ViewportGetMatrix(m_viewport);
            // The matrix is used in model space only. In paper space, or with no matrix, the
            // extents are measured flat.
            const bool seen = ViewportGetSpaceMode(m_viewport) == 1 && matrix;
            // What is drawn, seen through the view in model space: hidden graphics and layers that
            // are off do not count.
            exact = extents ? ExtentsNewEx() : nullptr;
            if (exact) {
                ExtentsCopyFrom(exact, extents);
                // A rendered view is measured from its render scene, other views from the graphics
                // under the root.
                if (seen && IsRenderView())
                    RenderSceneGetExtents(ViewportGetRenderScene(m_viewport), exact, matrix, 1);
                else
                    GraphicGetDrawnExtents(root, exact, seen ? matrix : nullptr);
                // If nothing drawn could be measured, the exact extents are dropped and the root's
                // own serve instead.
                if (ExtentsValid(exact))
                    extents = exact;
                else
                    ExtentsDispose(&exact);
            }
        }
    if (extents && ExtentsValid(extents)) {
        m_viewLeft = ExtentsGetX1(extents);
        m_viewTop = ExtentsGetY2(extents);
        m_viewWidth = ExtentsGetX2(extents) - ExtentsGetX1(extents);
        m_viewHeight = ExtentsGetY2(extents) - ExtentsGetY1(extents);
        m_zMin = ExtentsGetZ1(extents);
        m_zMax = ExtentsGetZ2(extents);
    } else {
        // For an empty drawing: a square of side 1 around the origin, from -0.5 to 0.5 in both
        // directions.
        m_viewLeft = -0.5;
        m_viewTop = 0.5;
        m_viewWidth = 1;
        m_viewHeight = 1;
    }
    // Zooming is meant to be seen, so it turns Update on; the SetPending below then applies the
    // values and redraws at once, along with puts that were still waiting.
    m_update = TRUE;
    // Disposed only here, because `extents` may point to the same object and was read just above.
    ExtentsDispose(&exact);
    return SetPending(kPendViewRect | kPendZRange, FALSE);
}

// Shows the rectangle of a named view, given by name, by index or as a NamedView object. All three
// ways lead to a table entry, and the entry to a viewport whose extents are copied.
STDMETHODIMP CViewObject::ZoomToNamedView(VARIANT* NamedView) {
    if (!NamedView) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    DrawingStruct* drawing = nullptr;
    HRESULT hr = GetHostDrawing(&drawing);
    if (FAILED(hr)) return hr;
    TableStruct* table = ViewGetHandle(drawing);
    if (!table) return E_FAIL;
    VARIANT arg;
    VariantInit(&arg);
    // Follows a reference and copies the value, so the script's variable stays untouched by the
    // conversion below.
    hr = VariantCopyInd(&arg, NamedView);
    if (FAILED(hr)) return hr;
    ViewportStruct* found = nullptr;
    TableEntry entry = 0;
    switch (arg.vt) {
    case VT_I2:
    case VT_I4:
    case VT_I1: {
        if (arg.vt != VT_I4) hr = VariantChangeType(&arg, &arg, 0, VT_I4);
        // Errors leave the switch with break and not with return, so that the copied argument is
        // always cleared below.
        if (FAILED(hr)) break;
        if (arg.lVal < 0) {
            hr = E_INVALIDARG;
            break;
        }
        HostPosition position{};
        entry = TableEntryFirst(table, &position);
        // The index counts from 0: 0 takes the first entry and 2 the third. Walking past the end
        // leaves 0, which is reported below as a view that was not found.
        for (LONG i = 0; i < arg.lVal && entry; ++i)
            entry = TableEntryNext(table, &position);
        break;
    }
    case VT_BSTR: {
        // A null string is treated as an empty name. The table is searched with narrow characters,
        // so the name is converted first.
        const std::string name = gx::WideToAnsi(arg.bstrVal ? arg.bstrVal : u"");
        HostPosition position{};
        entry = TableEntryGetIDFirst(table, &position, name.c_str());
        break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // A NamedView object of this drawing stands for its entry.
        ::NamedView* view = nullptr;
        // An object of either type can be queried through punkVal, because IDispatch begins with
        // IUnknown.
        if (!arg.punkVal ||
            FAILED(arg.punkVal->QueryInterface(IID_NamedView, reinterpret_cast<void**>(&view))) || !view) {
            hr = Said(Err_Report_WrongVariantType(kViewSource, __LINE__, __FILE__),
                      "NamedView takes a name, an index or a NamedView, not " + ShownValue(&arg) + ".");
            break;
        }
        IDrawing* owner = nullptr;
        DrawingStruct* ownerDrawing = nullptr;
        LONG id = 0;
        hr = view->get_Drawing(&owner);
        if (SUCCEEDED(hr) && owner) GxDrawingOf(owner, &ownerDrawing);
        if (owner) owner->Release();
        if (SUCCEEDED(hr)) hr = view->get__TableEntryID(&id);
        view->Release();
        // A table entry number has a meaning only within its own drawing; in another drawing the
        // same number could name a different view.
        if (SUCCEEDED(hr) && ownerDrawing != drawing)
            hr = Said(Err_Report_InvalidArg(kViewSource, __LINE__, __FILE__),
                      "NamedView is a named view of another drawing.");
        if (SUCCEEDED(hr)) entry = TableEntry(id);
        break;
    }
    default:
        hr = Err_Report_WrongVariantType(kViewSource, __LINE__, __FILE__);
        break;
    }
    // The text for the message has to be made before the argument is cleared.
    const std::string shown = ShownValue(&arg);
    VariantClear(&arg);
    if (FAILED(hr)) return hr;
    if (entry) found = ViewGetViewport(drawing, entry);
    if (!found)
        return Said(Bare(E_FAIL), "NamedView takes no " + shown +
                                      ": no named view of the drawing has that name or number.");
    ExtentsStruct* e = ViewportGetExtents(found);
    if (!e || !ExtentsValid(e)) return Said(Bare(E_FAIL), NoRectangleSaid(drawing, entry));
    // Only the rectangle is taken over. The depth range and the camera of this View stay as they
    // are, which is why kPendZRange is not set.
    m_viewLeft = ExtentsGetX1(e);
    m_viewTop = ExtentsGetY2(e);
    m_viewWidth = ExtentsGetX2(e) - ExtentsGetX1(e);
    m_viewHeight = ExtentsGetY2(e) - ExtentsGetY1(e);
    m_update = TRUE;
    return SetPending(kPendViewRect, FALSE);
}

STDMETHODIMP CViewObject::GetMouseClick(DOUBLE* X, DOUBLE* Y) {
    if (!X || !Y) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *X = *Y = 0;
    if (!m_application) return E_FAIL;
    IHostApplication* host = nullptr;
    if (FAILED(m_application->HostInterface(&host)) || !host) return E_FAIL;
    LONG kind = 0, reserved = 0;
    void* drawing = nullptr;
    void* viewport = nullptr;
    void* extents = nullptr;
    // The host runs the pick and reports the viewport it was made in.
    const HRESULT hr = host->InteractivePick(0, &kind, &drawing, &viewport, &extents, &reserved);
    host->Release();
    if (FAILED(hr)) return hr;
    // Only a point picked in this View's own viewport answers.
    if (!m_viewport || viewport != m_viewport || !extents) return E_FAIL;
    *X = ExtentsGetX1(static_cast<ExtentsStruct*>(extents));
    *Y = ExtentsGetY1(static_cast<ExtentsStruct*>(extents));
    return S_OK;
}

// ---- matrix, space, camera, paper space and layer set ----------------------------------------------------

STDMETHODIMP CViewObject::get__Matrix(IMatrix** pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    return NewMatrixObject(ViewportGetMatrix(m_viewport), m_application, pVal);
}

STDMETHODIMP CViewObject::put__Matrix(IMatrix* value) {
    if (!value) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    LONG handle = 0;
    const HRESULT hr = value->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    // The viewport gets a copy, since it disposes of the matrix it holds when another is set; the
    // script's Matrix object keeps its own. The change is written directly, without a pending bit
    // or a redraw.
    ViewportSetMatrix(m_viewport, MatrixCopyEx(static_cast<MatrixStruct*>(I4ToHostHandle(handle))));
    return S_OK;
}

STDMETHODIMP CViewObject::get_SpaceMode(ZemoSpaceModeType* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    const int mode = ViewportGetSpaceMode(m_viewport);
    if (mode == 0) *pVal = zemoPaperSpace;
    if (mode == 1) *pVal = zemoModelSpace;
    return S_OK;
}

// Keeps the camera settings for the way back from paper space. The store is made once and reused.
// Without a camera the earlier settings stay, so setting paper space twice does not lose them.
void CViewObject::SaveCamera() {
    CameraStruct* camera = ViewportGetCamera(m_viewport);
    if (!camera) return;
    if (!m_savedCamera) m_savedCamera = CameraNewEx(nullptr, 0);
    if (m_savedCamera) CameraCopyFrom(camera, m_savedCamera);
}

// Copies the saved settings back. As the switch to paper space took the camera off the viewport, a
// new one is made if needed; if nothing was ever saved, the viewport is left as it is.
void CViewObject::RestoreCamera() {
    if (!m_savedCamera) return;
    CameraStruct* camera = ViewportGetCamera(m_viewport);
    if (!camera) {
        camera = CameraNewEx(nullptr, 0);
        if (!camera) return;
        ViewportSetCamera(m_viewport, camera);
    }
    CameraCopyFrom(m_savedCamera, camera);
}

STDMETHODIMP CViewObject::put_SpaceMode(ZemoSpaceModeType value) {
    if (!m_viewport) return Deleted();
    // A script that sets the mode ends the following of the drawing's mode, and Refresh from then
    // on switches the drawing to this View's space instead.
    m_followDrawingSpace = FALSE;
    if (value == zemoPaperSpace) {
        // Must come before the next line, which takes the camera away from the viewport.
        SaveCamera();
        ViewportSetCamera(m_viewport, nullptr);
        ViewportSetMatrix(m_viewport, nullptr); // disposes the matrix it held
        ViewportSetSpaceMode(m_viewport, 0);
        // An ID of 0 means that no paper space was chosen, so the drawing's active one is taken.
        // One chosen earlier is kept.
        if (ViewportRecPaperSpaceID(m_viewport) == 0)
            ViewportRecSetPaperSpaceID(m_viewport, DrawingGetActivePaperSpace(ViewportGetDrawing(m_viewport)));
    } else if (value == zemoModelSpace) {
        ViewportSetSpaceMode(m_viewport, 1);
        RestoreCamera();
        // Last in the order: it works on the mode and the camera set just before.
        ViewportNormalize(m_viewport);
    }
    return S_OK;
}

STDMETHODIMP CViewObject::get_ExternalView(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    *pVal = m_externalView || IsRenderView() ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CViewObject::put_ExternalView(ZEMO_BOOL value) {
    if (!m_viewport) return Deleted();
    m_externalView = value ? TRUE : FALSE;
    return S_OK;
}

STDMETHODIMP CViewObject::get_AutoRedraw(ZEMO_BOOL* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    *pVal = m_autoRedraw ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CViewObject::put_AutoRedraw(ZEMO_BOOL value) {
    // Read by Refresh: on a window that is not the host's, it decides between redrawing the whole
    // client area and only the invalidated part. It needs no viewport to be set.
    m_autoRedraw = value ? TRUE : FALSE;
    return S_OK;
}

STDMETHODIMP CViewObject::get_RenderView(IDispatch** pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    // Asked through the controlling unknown, so the outer object of an aggregated View answers
    // first.
    return GetControllingUnknown()->QueryInterface(IID_IRenderView, reinterpret_cast<void**>(pVal));
}

namespace {

// Slot 9 (Item) of the paper-space collection and slot 11 (_TableEntryID) of its entries.
using ItemCall = HRESULT(STDMETHODCALLTYPE*)(IDispatch*, VARIANT*, IDispatch**);
using EntryIdCall = HRESULT(STDMETHODCALLTYPE*)(IDispatch*, LONG*);

// Calls Item through the method table, counted from 0: IUnknown has slots 0 to 2 and IDispatch 3
// to 6, so 9 is the third method of the collection itself. The order of those methods must stay
// fixed.
HRESULT PaperSpaceItem(IDispatch* collection, VARIANT* index, IDispatch** out) {
    *out = nullptr;
    auto call = reinterpret_cast<ItemCall>((*reinterpret_cast<void***>(collection))[9]);
    return call(collection, index, out);
}

} // namespace

// Goes from the ID in the viewport to the name in the table of paper spaces, and with the name to
// the object in the Drawing's collection.
STDMETHODIMP CViewObject::get_PaperSpace(IDispatch** pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    const LONG id = ViewportRecPaperSpaceID(m_viewport);
    if (id == 0) return Err_Report_Unexpected(kViewSource, __LINE__, __FILE__);
    IDrawing* drawing = nullptr;
    hr = get_Drawing(&drawing);
    if (FAILED(hr)) return hr;
    if (!drawing) return Err_Report_Unexpected(kViewSource, __LINE__, __FILE__);
    // Holds a name of up to 32 characters and its closing null.
    char name[33] = {};
    TableEntryGetName(PrintSpaceGetHandle(ViewportGetDrawing(m_viewport)), id, name, sizeof name);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = AnsiToBstr(name, -1);
    IDispatch* spaces = nullptr;
    hr = drawing->get_PaperSpaces(&spaces);
    if (SUCCEEDED(hr) && spaces) hr = PaperSpaceItem(spaces, &index, pVal);
    if (spaces) spaces->Release();
    // Also frees the string made for the name; it is reached whether or not the lookup succeeded.
    VariantClear(&index);
    drawing->Release();
    return hr;
}

// Looks up the given name or index in the Drawing's collection, reads the ID of the entry and sets
// it.
STDMETHODIMP CViewObject::put_PaperSpace(VARIANT* value) {
    if (!value) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    IDrawing* drawing = nullptr;
    HRESULT hr = get_Drawing(&drawing);
    if (FAILED(hr)) return hr;
    if (!drawing) return Err_Report_Unexpected(kViewSource, __LINE__, __FILE__);
    IDispatch* spaces = nullptr;
    IDispatch* entry = nullptr;
    LONG id = 0;
    hr = drawing->get_PaperSpaces(&spaces);
    if (SUCCEEDED(hr) && spaces) hr = PaperSpaceItem(spaces, value, &entry);
    if (SUCCEEDED(hr) && entry) {
        auto call = reinterpret_cast<EntryIdCall>((*reinterpret_cast<void***>(entry))[11]);
        hr = call(entry, &id);
    }
    // A call can succeed and still give no object; that must not pass on as ID 0.
    if (SUCCEEDED(hr) && (!spaces || !entry)) hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        IHostDrawing* host = nullptr;
        // When the Drawing offers the host's interface, the change goes through its method in slot
        // 18; otherwise the ID is written straight into the viewport.
        if (SUCCEEDED(drawing->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(&host))) && host) {
            using SetPaperSpace = HRESULT(STDMETHODCALLTYPE*)(IHostDrawing*, LONG);
            hr = reinterpret_cast<SetPaperSpace>((*reinterpret_cast<void***>(host))[18])(host, id);
            host->Release();
        } else {
            ViewportRecSetPaperSpaceID(m_viewport, id);
        }
    }
    if (entry) entry->Release();
    if (spaces) spaces->Release();
    drawing->Release();
    return hr;
}

STDMETHODIMP CViewObject::get_LayersSetID(LONG* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    *pVal = ViewportRecLayerSetID(m_viewport);
    return S_OK;
}

STDMETHODIMP CViewObject::put_LayersSetID(LONG value) {
    if (!m_viewport) return Deleted();
    DrawingStruct* drawing = nullptr;
    if (FAILED(GetHostDrawing(&drawing))) return E_FAIL;
    // 0 is accepted without a lookup. Any other number must be an entry of the drawing's layer set
    // table, which shows in a name at least one character long.
    if (value != 0 && TableEntryGetName(LSTableGetHandle(drawing), value, nullptr, 0) < 1) return E_INVALIDARG;
    IHostView* host = nullptr;
    // A host view makes the change itself; writing to the viewport is the way without one.
    if (SUCCEEDED(GetControllingUnknown()->QueryInterface(IID_IHostView, reinterpret_cast<void**>(&host))) && host) {
        host->SetLayerSet(value);
        host->Release();
        return S_OK;
    }
    const bool multi = ViewportIsMultiView(m_viewport) != 0;
    // A viewport in multi-view mode leaves it while the ID is written and returns to it
    // afterwards.
    if (multi) ViewportSetMultiView(m_viewport, 0);
    ViewportRecSetLayerSetID(m_viewport, value);
    if (multi) ViewportSetMultiView(m_viewport, 1);
    return S_OK;
}

// ---- the View of a viewport from the Drawing and the Application --------------------------------------------

STDMETHODIMP CDrawingObject::get_ActiveView(View** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!HostDrawing()) return Err_Report_ObjectDeleted(kViewSource, __LINE__, __FILE__);
    ViewportStruct* viewport = DrawingGetActiveViewport(HostDrawing());
    if (!viewport) return Err_Report_Unexpected(kViewSource, __LINE__, __FILE__);
    CViewObject* view = nullptr;
    const HRESULT hr = ViewObjectFromHost(viewport, &view, TRUE, ApplicationObject());
    if (FAILED(hr)) return hr;
    // The View comes from ViewObjectFromHost uncounted, so this query takes the caller's
    // reference, which for a new View is its first.
    return view->GetControllingUnknown()->QueryInterface(IID_View, reinterpret_cast<void**>(pVal));
}

// Gives the View of a viewport named by its number and, if ppDrawing is not null, its Drawing as
// well.
STDMETHODIMP CApplicationObject::_VDispatch(LONG hViewport, View** ppView, IDrawing** ppDrawing) {
    if (!ppView) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *ppView = nullptr;
    if (ppDrawing) *ppDrawing = nullptr;
    // A handle that names no viewport would make a View over a new viewport that nobody disposes.
    auto* viewport = static_cast<ViewportStruct*>(I4ToHostHandle(hViewport));
    if (!viewport) return Err_Report_InvalidArg(kViewSource, __LINE__, __FILE__);
    CViewObject* view = nullptr;
    HRESULT hr = ViewObjectFromHost(viewport, &view, TRUE, this);
    if (FAILED(hr)) return hr;
    hr = view->GetControllingUnknown()->QueryInterface(IID_View, reinterpret_cast<void**>(ppView));
    if (FAILED(hr) || !ppDrawing) return hr;
    hr = (*ppView)->get_Drawing(ppDrawing);
    // A failure on the Drawing takes the View back too, so the caller never has to release
    // anything after an error.
    if (FAILED(hr)) {
        (*ppView)->Release();
        *ppView = nullptr;
    }
    return hr;
}
