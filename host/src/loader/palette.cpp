// Palette libraries: the entries bound by name, their answers, and the scan of the module folder and
// its palette folder.
#include "hostpalette.h"

#include <gxwin.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace paletteloader {

template <typename Proc>
Proc Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::string Ansi(BSTR text) {
    std::string out = text ? gx::WideToAnsi(text) : std::string();
    SysFreeString(text);
    return out;
}

VARIANT Ask(PltQueryProc query, VARTYPE vt, LONG value) {
    return query(PltQuestion(vt, value));
}

// The libraries of a folder in file-name order.
std::vector<std::string> Libraries(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> libraries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->path().extension() == ".so" && it->path().filename().string().rfind("lib", 0) != 0 &&
            it->is_regular_file(typeError))
            libraries.push_back(it->path().string());
    }
    std::sort(libraries.begin(), libraries.end());
    return libraries;
}

} // namespace paletteloader

HostPalette::LoadResult HostPalette::Load(const std::string& path) {
    LoadResult result;
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        result.message = "cannot load " + path;
        return result;
    }
    std::unique_ptr<HostPalette> p(new HostPalette);
    p->path_ = path;
    p->module_ = module;
    p->query = paletteloader::Bind<PltQueryProc>(module, "PltQuery");
    if (!p->query) {
        result.status = LoadStatus::NotPalette;
        result.message = path + " exports no PltQuery";
        return result; // the object frees the library
    }
    p->getName = paletteloader::Bind<PltGetNameProc>(module, "PltGetName");
    p->getDescription = paletteloader::Bind<PltGetDescriptionProc>(module, "PltGetDescription");
    p->getHelpId = paletteloader::Bind<PltGetHelpIDProc>(module, "PltGetHelpID");
    p->getPicture = paletteloader::Bind<PltGetPictureProc>(module, "PltGetPicture");
    p->createWindow = paletteloader::Bind<PltCreateWindowProc>(module, "PltCreateWindow");
    p->initialize = paletteloader::Bind<PltInitializeProc>(module, "PltInitialize");
    p->terminate = paletteloader::Bind<PltTerminateProc>(module, "PltTerminate");
    p->queryDragSite = paletteloader::Bind<PltKVLQueryDragSiteProc>(module, "PltKVLQueryDragSite");
    result.status = LoadStatus::Loaded;
    result.palette = std::move(p);
    return result;
}

HostPalette::~HostPalette() {
    if (module_) FreeLibrary(module_);
}

HostPaletteInfo HostPalette::Describe() const {
    HostPaletteInfo info;
    info.file = std::filesystem::path(path_).filename().string();
    const std::string name = getName ? paletteloader::Ansi(getName()) : std::string();
    const size_t command = name.find("#CMD_");
    info.name = name.substr(0, command);
    if (command != std::string::npos) info.command = name.substr(command);
    if (getDescription) info.description = paletteloader::Ansi(getDescription());
    if (getHelpId) info.helpId = getHelpId();
    VARIANT version = paletteloader::Ask(query, VT_I4, 0);
    if (version.vt == VT_R4 || version.vt == VT_R8) {
        // A version number keeps its decimal point: 15.0, 7.1.
        char text[64];
        snprintf(text, sizeof text, "%g", version.vt == VT_R4 ? double(version.fltVal) : version.dblVal);
        info.version = text;
        if (info.version.find_first_of(".en") == std::string::npos) info.version += ".0";
    } else if (version.vt != VT_EMPTY) {
        VARIANT text;
        VariantInit(&text);
        if (SUCCEEDED(VariantChangeType(&text, &version, 0, VT_BSTR))) info.version = paletteloader::Ansi(text.bstrVal);
    }
    VariantClear(&version);
    for (LONG i = 0; i < 2; ++i) {
        VARIANT hint = paletteloader::Ask(query, VT_I2, i);
        if (hint.vt == VT_I4) info.paneHints[i] = hint.lVal;
        VariantClear(&hint);
    }
    return info;
}

PaletteScan ScanPalettes(const std::string& moduleFolder) {
    PaletteScan scan;
    const std::string palettes = (std::filesystem::path(moduleFolder) / kHostPaletteFolder).string();
    for (const std::string& folder : {moduleFolder, palettes})
        for (const std::string& path : paletteloader::Libraries(folder)) {
            HostPalette::LoadResult loaded = HostPalette::Load(path);
            if (loaded.status == HostPalette::LoadStatus::Loaded)
                scan.palettes.push_back(std::move(loaded.palette));
            else if (loaded.status == HostPalette::LoadStatus::NotPalette)
                scan.skipped.push_back(path);
            else
                scan.failures.push_back({path, loaded.message});
        }
    return scan;
}
