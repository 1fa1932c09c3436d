// The exports of an extension server module built on the object model's templates. Included once, by
// the module's own source, after it defined `g_module` (its CComModule), `ObjectMap`, the LIBID
// `kServerLibrary` and `ExtraLibraries(bool)`, which registers (true) or unregisters (false) what the
// module registers beyond its object map and type library 1.
#pragma once

extern "C" {

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module.Init(ObjectMap, instance, &kServerLibrary);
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

// The object map's entries with type library 1, then the rest; the first failure is answered.
GX_EXPORT HRESULT DllRegisterServer() {
    const HRESULT hr = g_module.RegisterServer(TRUE);
    return FAILED(hr) ? hr : ExtraLibraries(true);
}

GX_EXPORT HRESULT DllUnregisterServer() {
    const HRESULT hr = g_module.UnregisterServer(TRUE);
    return FAILED(hr) ? hr : ExtraLibraries(false);
}

} // extern "C"
