// The host's viewport COM object: made for a viewport of a drawing, it hooks the application
// module's View into itself (VptHook with the object as owner), answers IHostView (a refresh is
// recorded, a layer set is stored in the viewport) and passes every other request to the View. The
// viewport record holds one reference; the View holds another as its owner while it lives.
#include "viewobjects.h"

#include "hostcom.h"

#include <hostapp.h>

#include <utility>

namespace {

bool g_viewportComObjects = true;

class ViewportComObject final : public IHostView {
public:
    explicit ViewportComObject(ViewportStruct* viewport) : m_viewport(viewport) {}

    // Hooks the module's View; false when the module has no hook or it fails.
    bool Hook(HINSTANCE module) {
        using VptHookFn = HRESULT (*)(ViewportStruct*, IUnknown*, IUnknown**);
        auto hook = reinterpret_cast<VptHookFn>(reinterpret_cast<void*>(GetProcAddress(module, "VptHook")));
        if (!hook) return false;
        AddRef(); // the module's calls through the owner cannot end the object meanwhile
        const HRESULT hr = hook(m_viewport, static_cast<IHostView*>(this), &m_view);
        Release();
        return SUCCEEDED(hr) && m_view;
    }

    // The viewport goes: the View is let go (it ends unless a client holds it).
    void Detach() {
        m_viewport = nullptr;
        if (IUnknown* view = std::exchange(m_view, nullptr)) view->Release();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IHostView)) {
            *ppv = static_cast<IHostView*>(this);
            AddRef();
            return S_OK;
        }
        // The View passes what it does not answer back to its owner, this object: asked once.
        if (!m_view || m_forwarding) return E_NOINTERFACE;
        m_forwarding = true;
        const HRESULT hr = m_view->QueryInterface(riid, ppv);
        m_forwarding = false;
        return hr;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(__atomic_add_fetch(&m_refs, 1, __ATOMIC_SEQ_CST)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = __atomic_sub_fetch(&m_refs, 1, __ATOMIC_SEQ_CST);
        if (left == 0) delete this;
        return ULONG(left);
    }

    STDMETHODIMP Refresh() override {
        if (!m_viewport) return E_UNEXPECTED;
        hostdb::RecordViewportCall("IHostView::Refresh", m_viewport, {});
        return S_OK;
    }
    STDMETHODIMP _slot4() override { return E_NOTIMPL; }
    STDMETHODIMP _slot5() override { return E_NOTIMPL; }
    STDMETHODIMP SetLayerSet(LONG id) override {
        if (!m_viewport) return E_UNEXPECTED;
        hostdb::RecordViewportCall("IHostView::SetLayerSet", m_viewport, {double(id)});
        m_viewport->layerSetId = id;
        return S_OK;
    }

private:
    ~ViewportComObject() {
        m_refs = 1; // the View's last calls through its owner must not come back here
        Detach();
    }

    ViewportStruct* m_viewport;
    IUnknown* m_view = nullptr; // the hooked View
    LONG m_refs = 1;            // the record's
    bool m_forwarding = false;
};

} // namespace

namespace hostdb {

void GiveViewportComObject(ViewportStruct* viewport) {
    if (!g_viewportComObjects || !viewport || viewport->comObject) return;
    DrawingStruct* d = viewport->drawing;
    HINSTANCE module = d && d->app ? d->app->module : nullptr;
    if (!module) return;
    auto* object = new ViewportComObject(viewport);
    viewport->comObject = static_cast<IHostView*>(object);
    if (!object->Hook(module)) {
        viewport->comObject = nullptr;
        object->Detach();
        object->Release();
    }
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
