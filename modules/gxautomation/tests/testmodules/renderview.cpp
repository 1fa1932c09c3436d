// A test render view: the aggregatable extension class a View makes for IRenderView. Its Refresh
// (slot 22) counts the calls, which the tests read through GxTestRenderViewRefreshes.
#include "atlcom.h"
#include "atlproxy.h"

#include "gxtestrenderview.h"

namespace {

// One count for the whole library, shared by every instance of the class and never set back, so a
// reader has to compare the values before and after a step.
int g_refreshes = 0;

// Slots 7 to 21 answer E_NOTIMPL and leave the count alone, so a call that lands in the wrong slot
// shows as a failure and not as a refresh.
class CRenderView : public CComObjectRootEx<CComMultiThreadModel>,
                    public CComCoClass<CRenderView, &CLSID_XRenderView>,
                    public IDispatchImpl<IRenderView, &IID_IRenderView, &LIBID_GXTESTRENDERVIEW>,
                    public ISupportErrorInfoImpl<&IID_IRenderView> {
public:
    // The class brings no registry script of its own; DllRegisterServer below writes its key.
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CRenderView)
    COM_INTERFACE_ENTRY(IRenderView)
    COM_INTERFACE_ENTRY2(IDispatch, IRenderView)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHODIMP Slot7() override { return E_NOTIMPL; }
    STDMETHODIMP Slot8() override { return E_NOTIMPL; }
    STDMETHODIMP Slot9() override { return E_NOTIMPL; }
    STDMETHODIMP Slot10() override { return E_NOTIMPL; }
    STDMETHODIMP Slot11() override { return E_NOTIMPL; }
    STDMETHODIMP Slot12() override { return E_NOTIMPL; }
    STDMETHODIMP Slot13() override { return E_NOTIMPL; }
    STDMETHODIMP Slot14() override { return E_NOTIMPL; }
    STDMETHODIMP Slot15() override { return E_NOTIMPL; }
    STDMETHODIMP Slot16() override { return E_NOTIMPL; }
    STDMETHODIMP Slot17() override { return E_NOTIMPL; }
    STDMETHODIMP Slot18() override { return E_NOTIMPL; }
    STDMETHODIMP Slot19() override { return E_NOTIMPL; }
    STDMETHODIMP Slot20() override { return E_NOTIMPL; }
    STDMETHODIMP Slot21() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() override {
        ++g_refreshes;
        return S_OK;
    }
};

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_XRenderView, CRenderView)
END_OBJECT_MAP()

struct ModuleInit {
    // The object map and _Module stand above moduleInit, so both exist when this constructor runs
    // as the library loads, and Term runs before _Module is destroyed.
    ModuleInit() { _Module.Init(ObjectMap, nullptr, &LIBID_GXTESTRENDERVIEW); }
    ~ModuleInit() { _Module.Term(); }
} const moduleInit;

} // namespace

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    return _Module.GetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

GX_EXPORT HRESULT DllRegisterServer() {
    const std::string clsid = gx::ole::ProxyGuidText(CLSID_XRenderView);
    // ForceRemove replaces the class's own key with everything under it, while NoRemove protects
    // the shared CLSID key.
    std::string script = "HKCR { NoRemove CLSID { ForceRemove " + clsid +
                         " = s 'test render view' { InprocServer32 = s '%MODULE%' } } }";
    std::string expanded;
    gx::atl::ExpandRegistrarScript(script, {{"MODULE", _Module.ModulePath()}}, expanded);
    const HRESULT hr = gx::atl::RunRegistrarScript(expanded, true);
    // The class key comes first; the type library is registered only once that has worked, and the
    // first failure is what the caller gets.
    return FAILED(hr) ? hr : _Module.RegisterServer(TRUE);
}

GX_EXPORT HRESULT DllUnregisterServer() {
    // Reports success and leaves the registry entries in place.
    return S_OK;
}

GX_EXPORT int GxTestRenderViewRefreshes() {
    return g_refreshes;
}
