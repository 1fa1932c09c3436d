// A test extension server: one aggregatable class answering one interface (its Kind names the class),
// built twice (the tie methods, the renders). Requests for other interfaces go to the outer object.
#include "atlcom.h"
#include "atlproxy.h"

#include GX_TEST_EXT_HEADER

namespace {

class CExtension : public CComObjectRootEx<CComMultiThreadModel>,
                   public CComCoClass<CExtension, &GX_TEST_EXT_CLSID>,
                   public IDispatchImpl<GX_TEST_EXT_ITF, &GX_TEST_EXT_IID, &GX_TEST_EXT_LIBID>,
                   public ISupportErrorInfoImpl<&GX_TEST_EXT_IID> {
public:
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CExtension)
    COM_INTERFACE_ENTRY_IID(GX_TEST_EXT_IID, GX_TEST_EXT_ITF)
    COM_INTERFACE_ENTRY2(IDispatch, GX_TEST_EXT_ITF)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHODIMP get_Kind(BSTR* value) override {
        *value = SysAllocString(GX_TEST_EXT_KIND);
        return S_OK;
    }
};

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(GX_TEST_EXT_CLSID, CExtension)
END_OBJECT_MAP()

struct ModuleInit {
    ModuleInit() { _Module.Init(ObjectMap, nullptr, &GX_TEST_EXT_LIBID); }
    ~ModuleInit() { _Module.Term(); }
} const moduleInit;

} // namespace

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    return _Module.GetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

// The class's registration: its InprocServer32 key, so that the type information can make it.
GX_EXPORT HRESULT DllRegisterServer() {
    const std::string clsid = gx::ole::ProxyGuidText(GX_TEST_EXT_CLSID);
    std::string script = "HKCR { NoRemove CLSID { ForceRemove " + clsid +
                         " = s 'test extension' { InprocServer32 = s '%MODULE%' } } }";
    std::string expanded;
    gx::atl::ExpandRegistrarScript(script, {{"MODULE", _Module.ModulePath()}}, expanded);
    const HRESULT hr = gx::atl::RunRegistrarScript(expanded, true);
    return FAILED(hr) ? hr : _Module.RegisterServer(TRUE);
}

GX_EXPORT HRESULT DllUnregisterServer() {
    return S_OK;
}
