// A tiny library that the module tests load by name. Built twice: GxWinTestMod exports a DllMain
// that forwards to the test program's GxWinTestDllMain, GxWinPlainMod has no DllMain.
#include "wintypes.h"
#include <dlfcn.h>

// An export the tests find with GetProcAddress, and an address inside this library.
GX_EXPORT int GxWinTestModValue() {
    return 42;
}

#if GXWIN_TESTMOD_DLLMAIN
// Passes an address of this library's own code, so that the test can ask which module holds it
// while the library is still attaching.
GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    using Hook = BOOL (*)(HINSTANCE, DWORD, LPVOID, const void*);
    auto hook = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "GxWinTestDllMain"));
    return hook ? hook(instance, reason, reserved, reinterpret_cast<const void*>(&GxWinTestModValue)) : TRUE;
}
#endif
