// The Application an automation fuzz target drives: hooked once to the host's current application,
// in a home of the target's own under the temporary folder, and kept for the process.
#pragma once

#include "application.h"

#include <hostapp.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace gxfuzz {

// Makes the home "gx-fuzz-<name>", quiets the meter and the call log, and hooks the Application. The
// hook's unknown is handed to `unknown` when asked for, else kept: the Application lives while it is
// held.
inline CApplicationObject* StartApplication(const char* name, IUnknown** unknown = nullptr) {
    const std::string home = (std::filesystem::temp_directory_path() / (std::string("gx-fuzz-") + name)).string();
    std::filesystem::create_directories(home);
    HostSetHomeDir(home);
    HostMeterSetQuiet(true);
    HostSetDbCallLog(false);
    IUnknown* unk = nullptr;
    if (FAILED(HookApplication(nullptr, IID_IUnknown, &unk, AppGetCurrentApp()))) std::abort();
    if (unknown) *unknown = unk;
    return GetApplicationObject(FALSE);
}

} // namespace gxfuzz
