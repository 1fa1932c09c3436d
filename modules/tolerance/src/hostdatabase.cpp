/*
 * Binds three functions of the host's database library from the first known module name already
 * loaded; with none loaded, the pointers stay null and autoPage false.
 */
#include "hostdatabase.h"

#include <windows.h>

namespace frameplacer {

namespace {

template <class Proc>
Proc Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

HostDatabase BindHostDatabase() {
    HostDatabase db;
    for (const char* name : kHostDatabaseNames)
        if ((db.module = GetModuleHandleA(name)) != nullptr) break;
    if (!db.module) return db;
    db.doAutoPage = Bind<HostDatabase::DoAutoPageProc>(db.module, "RegenMethodDoAutoPage");
    db.currentApp = Bind<HostDatabase::CurrentAppProc>(db.module, "AppGetCurrentApp");
    db.setMatrix = Bind<HostDatabase::SetMatrixProc>(db.module, "GraphicSetMatrix");
    // setMatrix is left out of this flag, so callers must test it separately.
    db.autoPage = db.doAutoPage && db.currentApp;
    return db;
}

} // namespace frameplacer
