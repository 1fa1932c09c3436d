// The Drawing's views: its Views and NamedViews collections (made on first use and kept) and the
// interactive pick, which the host runs and the View of the picked viewport answers.
#include "drawing.h"

#include "namedviewsobj.h"
#include "vptobj.h"
#include "vptsobj.h"

#include <gxsupport.h>

#include <utility>

namespace {

// The host's interactive pick answers *kind 2 for a point, 3 for a rectangle, in *extents (X1, Y1,
// and X2, Y2 for a rectangle) of *viewport of *drawing.
constexpr LONG kPickAsync = 4;
constexpr LONG kPickedPoint = 2, kPickedRect = 3;

// The checks of the Drawing's members: a null out, then an unbound Drawing; the out cleared.
template <class T>
HRESULT DrawingChecks(T** out, DrawingStruct* drawing) {
    if (!out) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    return S_OK;
}

} // namespace

STDMETHODIMP CDrawingObject::get_Views(Views** pVal) {
    const HRESULT hr = DrawingChecks(pVal, m_drawing);
    if (FAILED(hr)) return hr;
    if (!m_views) {
        CViewsObject* views = nullptr;
        const HRESULT made = CreateViewsObject(this, &views);
        if (FAILED(made)) return made;
        m_views = views;
        gxauto::OwnerAddRef(m_views);
    }
    m_views->AddRef();
    *pVal = m_views;
    return S_OK;
}

STDMETHODIMP CDrawingObject::get_NamedViews(NamedViews** pVal) {
    const HRESULT hr = DrawingChecks(pVal, m_drawing);
    if (FAILED(hr)) return hr;
    IDrawing* self = this;
    return KeptChildObject(m_namedViews, [self](NamedViews** made) { return CreateNamedViewsObject(self, made); },
                           pVal);
}

void CDrawingObject::ReleaseViews(bool release) {
    if (m_namedViews) static_cast<CNamedViewsObject*>(m_namedViews)->DetachTable();
    if (!release) return;
    if (NamedViews* named = std::exchange(m_namedViews, nullptr)) gxauto::OwnerRelease(named);
    if (Views* views = std::exchange(m_views, nullptr)) {
        static_cast<CViewsObject*>(views)->DrawingGone(); // a client may hold it longer
        gxauto::OwnerRelease(views);
    }
}

STDMETHODIMP CDrawingObject::PickInteractive(ZemoPickType Type, VARIANT* TopLevel, VARIANT* Arcs, VARIANT* Text,
                                             VARIANT* Segments, VARIANT* Blocks, VARIANT* Invisible,
                                             PickResult** pVal) {
    HRESULT hr = DrawingChecks(pVal, m_drawing);
    if (FAILED(hr)) return hr;
    if (!m_application) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    IHostApplication* host = nullptr;
    if (FAILED(m_application->HostInterface(&host)) || !host) return E_FAIL;
    LONG kind = 0, reserved = 0;
    void *drawing = nullptr, *viewport = nullptr, *extents = nullptr;
    hr = host->InteractivePick(LONG(Type), &kind, &drawing, &viewport, &extents, &reserved);
    host->Release();
    if (FAILED(hr)) return hr;
    if (LONG(Type) & kPickAsync) return S_OK;
    if (drawing == m_drawing && extents && (kind == kPickedPoint || kind == kPickedRect)) {
        CViewObject* view = nullptr;
        if (SUCCEEDED(ViewObjectFromHost(static_cast<ViewportStruct*>(viewport), &view, TRUE, m_application)) &&
            view) {
            view->GetControllingUnknown()->AddRef();
            const auto* e = static_cast<const ExtentsStruct*>(extents);
            VARIANT aperture = gxauto::vtMissing;
            if (kind == kPickedPoint)
                hr = view->PickPoint(ExtentsGetX1(e), ExtentsGetY1(e), &aperture, TopLevel, Arcs, Text, Segments,
                                     Blocks, Invisible, pVal);
            else
                hr = view->PickRect(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetX2(e), ExtentsGetY2(e), TopLevel,
                                    Arcs, Text, Segments, Blocks, Invisible, pVal);
            view->GetControllingUnknown()->Release();
        }
    }
    if (!*pVal) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    return S_OK;
}
