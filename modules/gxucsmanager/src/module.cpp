// GxUcsManager: the server module of the named coordinate systems, created only as an aggregate of a
// Drawing object.
#include "nameducs.h"

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_XNamedUCSs, CNamedUCSsObject)
END_OBJECT_MAP()

} // namespace

extern "C" {

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module.Init(ObjectMap, instance, &LIBID_GXUCSMANAGERLib);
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
    return g_module.RegisterServer(TRUE);
}

GX_EXPORT HRESULT DllUnregisterServer() {
    return g_module.UnregisterServer(TRUE);
}

} // extern "C"
