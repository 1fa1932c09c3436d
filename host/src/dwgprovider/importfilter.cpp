// ImportFilter without an SKP reader: it tells a file it cannot open from one it cannot read, or hands
// the call to the hook a test installed.
#include "dwgprovider.h"

#include <gxwin.h>

#include <cstdio>
#include <utility>

namespace {

std::function<int(const HostImportFilterCall&)>& Hook() {
    static std::function<int(const HostImportFilterCall&)> hook;
    return hook;
}

constexpr int kFileNotOpen = -32765;
constexpr int kUnsupportedVersion = -32757;

} // namespace

void HostSetImportFilterHook(std::function<int(const HostImportFilterCall&)> hook) {
    Hook() = std::move(hook);
}

extern "C" {

int ImportFilter(const char* path, AppStruct* app, DrawingStruct* drawing, const BYTE* byLayerColor,
                 GSmartMeter* meter, const void*) {
    if (Hook()) return Hook()(HostImportFilterCall{path ? path : "", app, drawing, byLayerColor, meter});
    std::FILE* f = path ? std::fopen(gx::ToNativePath(path).c_str(), "rb") : nullptr;
    if (!f) return kFileNotOpen;
    std::fclose(f);
    return kUnsupportedVersion;
}

} // extern "C"
