// The provider's start: the DWG object framework, then the DWG modules of the module folder through
// the framework's dynamic linker, ".drx" before ".krx".
#include "dwgprovider.h"
#include "dwgproviderpe.h"
#include "hostsurface.h"

#include "dwgobj/dwgobj.h"

#include <gxwin.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The provider's starts not yet stopped.
int g_starts = 0;

bool EndsWithNoCase(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// The folder's modules of the extension, in name order.
std::vector<std::string> ModulesOf(const std::string& folder, const char* extension) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (EndsWithNoCase(name, extension) && e.is_regular_file(ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int Load(const std::string& what) {
    try {
        OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(gx::Utf8ToWide(what)), false);
        return module.isNull() ? eModuleNotFound : eOk;
    } catch (const OdError& e) {
        return e.code();
    }
}

} // namespace

int DwgProviderStart(const std::string& moduleDir, const std::vector<std::string>& only,
                     std::vector<DwgProviderModule>* modules) {
    char plugIns[1024] = "";
    GetPlugInDir(0, plugIns, sizeof plugIns - 1);
    std::error_code ec;
    const std::string setup = std::string(plugIns) + "adinit.dat";
    const bool haveSetup = plugIns[0] && fs::is_regular_file(setup, ec);
    if (const OdResult r = odInitialize(haveSetup ? setup.c_str() : nullptr); r != eOk) return r;
    // The protocol-extension base the modules attach to their classes, and the surface object the
    // extensions reach through the automation Graphic.
    if (g_starts++ == 0) {
        if (!OdDbEntityKvPE::desc()) OdDbEntityKvPE::rxInit();
        HostRegisterSurfaceClass();
    }
    std::vector<std::string> names;
    if (only.empty()) {
        for (const char* extension : {".drx", ".krx"})
            for (const std::string& name : ModulesOf(moduleDir, extension)) names.push_back(name);
    } else {
        names = only;
    }
    for (const std::string& name : names) {
        // A bare name is looked for in the module folder first.
        std::string what = name;
        if (gx::LastSeparator(name) == std::string::npos && fs::exists(fs::path(moduleDir) / name, ec))
            what = (fs::path(moduleDir) / name).string();
        const int result = Load(what);
        if (modules) modules->push_back(DwgProviderModule{name, result});
    }
    return 0;
}

void DwgProviderForgetGraphicIds();

void DwgProviderStop() {
    if (g_starts > 0 && --g_starts == 0) {
        DwgProviderForgetGraphicIds();
        // The modules detach their extensions as they unload, before the base class goes.
        if (odrxDynamicLinker()) odrxDynamicLinker()->unloadAll();
        if (OdDbEntityKvPE::desc()) OdDbEntityKvPE::rxUninit();
        HostRevokeSurfaceClass();
    }
    odUninitialize();
}
