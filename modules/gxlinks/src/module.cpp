// GxLinks: the server module of tie methods (aggregated into the Application) and tie sets (into every
// Drawing), with the type library of the tie-method servers' interface as its second library.
#include "tiemethods.h"
#include "tiesets.h"

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_XTieMethods, CTieMethodsObject)
OBJECT_ENTRY(CLSID_XTieSets, CTieSetsObject)
END_OBJECT_MAP()

// Registers (or unregisters) the module's type library 2.
HRESULT RegisterSecondLibrary(bool on) {
    const std::u16string path = gx::AnsiToWide(g_module.ModulePath() + "\\2");
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), on ? REGKIND_REGISTER : REGKIND_NONE, &lib);
    if (FAILED(hr) || on) {
        if (lib) lib->Release();
        return hr;
    }
    TLIBATTR* attr = nullptr;
    hr = lib->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
        hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
        lib->ReleaseTLibAttr(attr);
    }
    lib->Release();
    return hr;
}

} // namespace

extern "C" {

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module.Init(ObjectMap, instance, &LIBID_GXLINKSLib);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        g_module.Term();
    }
    return TRUE;
}

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    return g_module.GetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    return g_module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

GX_EXPORT HRESULT DllRegisterServer() {
    const HRESULT hr = g_module.RegisterServer(TRUE);
    return FAILED(hr) ? hr : RegisterSecondLibrary(true);
}

GX_EXPORT HRESULT DllUnregisterServer() {
    const HRESULT hr = g_module.UnregisterServer(TRUE);
    return FAILED(hr) ? hr : RegisterSecondLibrary(false);
}

} // extern "C"
