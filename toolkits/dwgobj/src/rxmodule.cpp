// Modules and the dynamic linker: LoadLibraryA, the two entry points by their plain names, the
// interface release check, initApp; and the reverse on the last unload.
#include "dwgobj/rxmodule.h"

#include "framework.h"

#include <gxwin.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

DWGOBJ_DEFINE_ABSTRACT_MEMBERS(OdRxModule, OdRxObject)

OdRxModule::~OdRxModule() = default;

DWGOBJ_DEFINE_ABSTRACT_MEMBERS(OdRxDynamicLinker, OdRxObject)

struct OdRxDynamicLinker::Loaded {
    std::string key;  // the module file, resolved to its real path
    OdString name;    // as first given
    HMODULE library;
    OdRxModule* module;
    long loads;
};

struct OdRxDynamicLinker::State {
    std::vector<Loaded*> modules;  // in load order
};

namespace {

// The module file a name stands for, with its links resolved: empty when there is none.
std::string ModuleKey(const OdString& name) {
    const std::string path = gx::ResolveModulePath(name.toUtf8());
    if (path.empty()) return {};
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

} // namespace

OdRxDynamicLinker* OdRxFramework::MakeLinker() {
    auto* linker = new OdRxDynamicLinker();
    linker->m_state = new OdRxDynamicLinker::State;
    return linker;
}

OdRxDynamicLinker::~OdRxDynamicLinker() {
    if (!m_state) return;
    for (Loaded* l : m_state->modules) delete l;
    delete m_state;
}

OdRxDynamicLinker::Loaded* OdRxDynamicLinker::find(const OdString& moduleFileName) const {
    const std::string key = ModuleKey(moduleFileName);
    if (key.empty()) return nullptr;
    for (Loaded* l : m_state->modules)
        if (l->key == key) return l;
    return nullptr;
}

OdRxModulePtr OdRxDynamicLinker::loadModule(const OdString& moduleFileName, bool silent) {
    auto fail = [&](OdResult why) {
        if (!silent) throw OdError(why);
        return OdRxModulePtr();
    };
    const std::string key = ModuleKey(moduleFileName);
    if (key.empty()) return fail(eModuleNotFound);
    for (Loaded* l : m_state->modules)
        if (l->key == key) {
            ++l->loads;
            return OdRxModulePtr(l->module);
        }
    const HMODULE library = LoadLibraryA(key.c_str());
    if (!library) return fail(eModuleNotFound);
    // Through void* so that the cast between function types is not diagnosed.
    auto version =
        reinterpret_cast<OdRxGetApiVersionFn>(reinterpret_cast<void*>(GetProcAddress(library, "odrxGetAPIVersion")));
    auto create = reinterpret_cast<OdRxCreateModuleObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "odrxCreateModuleObject")));
    if (!version || !create) {
        FreeLibrary(library);
        return fail(eNotAModule);
    }
    int major = 0, minor = 0, build = 0, patch = 0;
    version(major, minor, build, patch);
    if (major != kOdRxApiMajor || minor != kOdRxApiMinor || build != kOdRxApiBuild || patch != kOdRxApiPatch) {
        FreeLibrary(library);
        return fail(eIncompatibleModule);
    }
    HINSTANCE instance = library;
    OdRxModule* module = create(instance);
    if (!module) {
        FreeLibrary(library);
        return fail(eOutOfMemory);
    }
    auto* loaded = new Loaded{key, moduleFileName, library, module, 1};
    m_state->modules.push_back(loaded);
    try {
        module->initApp();
    } catch (...) {
        std::erase(m_state->modules, loaded);
        delete loaded;
        module->deleteModule();
        FreeLibrary(library);
        throw;
    }
    return OdRxModulePtr(module);
}

bool OdRxDynamicLinker::unloadModule(const OdString& moduleFileName) {
    Loaded* l = find(moduleFileName);
    if (!l) return false;
    unload(l);
    return true;
}

void OdRxDynamicLinker::unload(Loaded* l) {
    if (--l->loads > 0) return;
    try {
        l->module->uninitApp();
    } catch (...) {
        l->loads = 1;
        throw;
    }
    std::erase(m_state->modules, l);
    l->module->deleteModule();
    FreeLibrary(l->library);
    delete l;
}

OdRxModulePtr OdRxDynamicLinker::getModule(const OdString& moduleFileName) const {
    Loaded* l = find(moduleFileName);
    return l ? OdRxModulePtr(l->module) : OdRxModulePtr();
}

long OdRxDynamicLinker::loadCount(const OdString& moduleFileName) const {
    Loaded* l = find(moduleFileName);
    return l ? l->loads : 0;
}

OdUInt32 OdRxDynamicLinker::numModules() const {
    return static_cast<OdUInt32>(m_state->modules.size());
}

OdRxModulePtr OdRxDynamicLinker::moduleAt(OdUInt32 index) const {
    return index < m_state->modules.size() ? OdRxModulePtr(m_state->modules[index]->module) : OdRxModulePtr();
}

void OdRxDynamicLinker::unloadAll() {
    while (!m_state->modules.empty()) {
        Loaded* l = m_state->modules.back();
        l->loads = 1;
        try {
            unload(l);
        } catch (...) {
            // The framework is ending: the module object goes all the same, but its library stays
            // mapped, since classes it could not remove may still name its code.
            std::erase(m_state->modules, l);
            l->module->deleteModule();
            delete l;
        }
    }
}
