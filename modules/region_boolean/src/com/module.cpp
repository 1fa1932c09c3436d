// RegionBoolean's server entry points: its one class, PlaneFigure, created in process by its CLSID.
// Registration writes the class (in-process server, apartment threaded, its type library) and the
// module's type library 1; the class has no program id.
#include "planefigure.h"

#include <windows.h>

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_PlaneFigure, regionbool::CPlaneFigure)
END_OBJECT_MAP()

} // namespace

extern "C" {

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module.Init(ObjectMap, instance, &LIBID_Area);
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

} // extern "C"
