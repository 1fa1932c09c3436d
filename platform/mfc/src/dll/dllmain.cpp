// The entry point the class library gives a library that has an application object (a static
// CWinApp): compiled into that library by linking platform_mfc_dllmain, so that its module state is
// the library's own.
#include <afxdisp.h>

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) return gx::mfc::AttachLibraryApp(AfxGetStaticModuleState(), instance);
    if (reason == DLL_PROCESS_DETACH) gx::mfc::DetachLibraryApp(AfxGetStaticModuleState());
    return TRUE;
}
