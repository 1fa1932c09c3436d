// What the palette's fuzz targets share: a host of their own (its home in a folder of the temporary
// folder, a fresh application, the meter quiet, no log of database calls) with the palette's kinds registered from the target's
// own resources.
#pragma once

#include "registration.h"

#include <afxwin.h>
#include <gxwin.h>
#include <hostapp.h>

#include <filesystem>

namespace mefuzz {

// Once per process: `code` is an address in the target, whose module holds the resources. The kinds'
// templates, which live as long as the process.
inline CNamedObjectsArray& StartHost(const char* home, const void* code) {
    static CPropertiesInfo properties;
    static CNamedObjectsArray templates(1);
    const auto dir = std::filesystem::temp_directory_path() / home;
    std::filesystem::create_directories(dir);
    HostSetHomeDir(dir.string());
    HostResetApplication();
    HostMeterSetQuiet(true);
    HostSetDbCallLog(false); // a log of every call, which would grow with each input
    AfxSetResourceHandle(gx::ModuleFromAddress(code));
    RegisterModelExplorerKinds(&properties, &templates);
    return templates;
}

} // namespace mefuzz
