// The host's viewport COM object: made for a viewport of a drawing, it hooks the application
// module's View into itself (VptHook with the object as owner), answers IHostView (a refresh is
// recorded, a layer set is stored in the viewport) and passes every other request to the View. The
// viewport record holds one reference; the View holds another as its owner while it lives.
#include "hookedowner.h"
#include "viewobjects.h"

#include "hostcom.h"

#include <hostapp.h>

#include <utility>

namespace {

bool g_viewportComObjects = true;

class ViewportComObject final
    : public hostdb::HookedOwner<ViewportComObject, IHostView, IID_IHostView, ViewportStruct> {
public:
    explicit ViewportComObject(ViewportStruct* viewport) : HookedOwner(viewport) {}

    STDMETHODIMP Refresh() override {
        if (!m_record) return E_UNEXPECTED;
        hostdb::RecordViewportCall("IHostView::Refresh", m_record, {});
        return S_OK;
    }
    STDMETHODIMP _slot4() override { return E_NOTIMPL; }
    STDMETHODIMP _slot5() override { return E_NOTIMPL; }
    STDMETHODIMP SetLayerSet(LONG id) override {
        if (!m_record) return E_UNEXPECTED;
        hostdb::RecordViewportCall("IHostView::SetLayerSet", m_record, {double(id)});
        m_record->layerSetId = id;
        return S_OK;
    }
};

} // namespace

namespace hostdb {

void GiveViewportComObject(ViewportStruct* viewport) {
    if (!g_viewportComObjects || !viewport || viewport->comObject) return;
    DrawingStruct* d = viewport->drawing;
    HINSTANCE module = d && d->app ? d->app->module : nullptr;
    if (!module) return;
    // A module without the hook gives the viewport no object.
    ViewportComObject::Make(viewport, viewport->comObject, module, "VptHook", false);
}

void DetachViewportComObject(ViewportStruct* viewport) {
    if (!viewport || !viewport->comObject) return;
    auto* object = static_cast<ViewportComObject*>(static_cast<IHostView*>(std::exchange(viewport->comObject, nullptr)));
    object->Detach();
    object->Release();
}

} // namespace hostdb

void HostSetViewportComObjects(bool on) {
    g_viewportComObjects = on;
}

IUnknown* HostViewportComObject(ViewportStruct* viewport) {
    return viewport ? viewport->comObject : nullptr;
}
