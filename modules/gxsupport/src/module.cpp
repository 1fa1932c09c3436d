// Process attach and detach: the language resource module from the host's language library.
#include "module.h"

#include <langpack.h>

#include <gxwin.h>

#include <mutex>

namespace {

struct State {
    std::mutex mutex;
    bool attached = false;
    HINSTANCE own = nullptr;
    HINSTANCE language = nullptr;
};

// Static storage, no allocation: the module may be loaded and unloaded many times.
State g_state;

State& S() {
    return g_state;
}

void Attach(State& s, HINSTANCE own) {
    s.own = own;
    s.language = LanguageResourceModule(own, 0);
    s.attached = true;
}

void Detach(State& s) {
    if (s.attached && s.language && s.language != s.own) FreeLibrary(s.language);
    s.language = nullptr;
    s.attached = false;
}

} // namespace

namespace gxsupport {

HINSTANCE OwnModule() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&OwnModule));
}

HINSTANCE LanguageModule() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.attached) Attach(s, OwnModule());
    return s.language;
}

} // namespace gxsupport

extern "C" GX_API BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    State& s = S();
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        std::lock_guard lock(s.mutex);
        Detach(s);
        Attach(s, instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        std::lock_guard lock(s.mutex);
        Detach(s);
    }
    return TRUE;
}
