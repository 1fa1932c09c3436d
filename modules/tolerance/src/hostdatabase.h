// The three functions of the host's drawing database library that the tolerance tool calls directly,
// bound at run time from the library already in the process (never loaded by the tool).
#pragma once

#include <wintypes.h>

struct AppStruct;
struct GraphicStruct;
struct MatrixStruct;

namespace frameplacer {

// The library's current module name, then its older names, newest first.
inline constexpr const char* kHostDatabaseNames[] = {"coredb", "coredb8", "coredb7", "coredb6"};

struct HostDatabase {
    using DoAutoPageProc = int (*)(AppStruct*, LONG, LONG, GraphicStruct*, int, int, int);
    using CurrentAppProc = AppStruct* (*)();
    using SetMatrixProc = void (*)(GraphicStruct*, const MatrixStruct*, int);

    HMODULE module = nullptr;
    DoAutoPageProc doAutoPage = nullptr;
    CurrentAppProc currentApp = nullptr;
    SetMatrixProc setMatrix = nullptr;
    // RegenMethodDoAutoPage and AppGetCurrentApp were both found.
    bool autoPage = false;
};

// Looks the library up by its names (GetModuleHandleA) and takes the three functions from it.
HostDatabase BindHostDatabase();

} // namespace frameplacer
