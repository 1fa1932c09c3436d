#include "langpack.h"

#include "gxwin.h"
#include "windows.h"

#include <map>
#include <mutex>

namespace {

// Module stems compare case-insensitively (ASCII), as module file names do.
struct StemLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    }
};

struct LanguageModules {
    std::mutex mutex;
    std::map<std::string, std::string, StemLess> byStem;
};

LanguageModules& Installed() {
    static LanguageModules modules;
    return modules;
}

// "dir/DgnTranslator.so" -> "DgnTranslator".
std::string FileStem(const std::string& path) {
    size_t sep = gx::LastSeparator(path);
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

} // namespace

HINSTANCE LoadResExtDLL(HINSTANCE module, int argument) {
    char path[4096];
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) return nullptr; // unknown module, or a truncated path
    std::string library;
    {
        LanguageModules& modules = Installed();
        std::lock_guard<std::mutex> lock(modules.mutex);
        auto it = modules.byStem.find(FileStem(std::string(path, length)));
        if (it == modules.byStem.end()) return nullptr;
        library = it->second;
    }
    return LoadLibraryA(library.c_str());
}

void HostSetLanguageModule(const std::string& moduleStem, const std::string& languageLibraryPath) {
    LanguageModules& modules = Installed();
    std::lock_guard<std::mutex> lock(modules.mutex);
    if (languageLibraryPath.empty())
        modules.byStem.erase(moduleStem);
    else
        modules.byStem[moduleStem] = languageLibraryPath;
}

void HostClearLanguageModules() {
    LanguageModules& modules = Installed();
    std::lock_guard<std::mutex> lock(modules.mutex);
    modules.byStem.clear();
}
