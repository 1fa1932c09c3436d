// Modules: the module object every DWG module makes (OdRxModule, through the OdRxWin32Module
// template), the two entry points the dynamic linker calls, and the dynamic linker.
#pragma once

#include "dwgobj/rxobject.h"

#include <windows.h>

// The release of the module interface: what odrxGetAPIVersion answers.
enum { kOdRxApiMajor = 2, kOdRxApiMinor = 6, kOdRxApiBuild = 1, kOdRxApiPatch = 0 };

class DWGOBJ_API OdRxModule : public OdRxObject {
    DWGOBJ_DECLARE_MEMBERS(OdRxModule)
public:
    ~OdRxModule() override;
    // Slots after OdRxObject's, in this order.
    virtual void* sysData() = 0;                // the module data: the module's instance handle
    virtual void deleteModule() = 0;            // empties the module-wide pointer, deletes the object
    virtual void initApp() = 0;                 // the module's start-up
    virtual void uninitApp() = 0;               // its shut-down
    virtual OdString moduleName() const = 0;    // the full path of the module file
};
using OdRxModulePtr = OdSmartPtr<OdRxModule>;

// The module object of a module class T (which supplies initApp and uninitApp): a counter of its
// own that never deletes it, the module's instance handle, and the module-wide pointer to the one
// object of the module.
template <class T>
class OdRxWin32Module : public T {
public:
    explicit OdRxWin32Module(HINSTANCE instance) : m_instance(instance) {}

    void addRef() override { ++m_refs; }
    // Never deletes the object, whatever the count: only deleteModule does.
    void release() override { --m_refs; }
    long numRefs() const override { return m_refs; }
    void* sysData() override { return m_instance; }
    void deleteModule() override {
        s_module = nullptr;
        delete this;
    }
    OdString moduleName() const override {
        char16_t path[260] = {};
        GetModuleFileNameW(m_instance, path, 260);
        return OdString(path);
    }

    // The module's odrxCreateModuleObject: the object of the module-wide pointer when there is one
    // (the argument untouched); else a new object that takes over the instance handle (the argument
    // is set to null), or null when there is no memory (the argument set to null all the same).
    static OdRxModule* createModuleObject(HINSTANCE& instance) {
        if (s_module) return s_module;
        const HINSTANCE handle = instance;
        instance = nullptr;
        void* memory = ::odrxAlloc(sizeof(OdRxWin32Module));
        if (!memory) return nullptr;
        s_module = new (memory) OdRxWin32Module(handle);
        return s_module;
    }
    static OdRxModule* moduleObject() { return s_module; }

private:
    inline static OdRxWin32Module* s_module = nullptr;
    HINSTANCE m_instance;
    int m_refs = 0;
};

// The two entry points of a DWG module whose module class is ModuleClass, exported unmangled.
#define DWGOBJ_MODULE_ENTRY_POINTS(ModuleClass)                                                        \
    extern "C" DWGOBJ_API void odrxGetAPIVersion(int& major, int& minor, int& build, int& patch) {    \
        major = kOdRxApiMajor;                                                                         \
        minor = kOdRxApiMinor;                                                                         \
        build = kOdRxApiBuild;                                                                         \
        patch = kOdRxApiPatch;                                                                         \
    }                                                                                                  \
    extern "C" DWGOBJ_API OdRxModule* odrxCreateModuleObject(HINSTANCE& instance) {                    \
        return OdRxWin32Module<ModuleClass>::createModuleObject(instance);                              \
    }

typedef void (*OdRxGetApiVersionFn)(int&, int&, int&, int&);
typedef OdRxModule* (*OdRxCreateModuleObjectFn)(HINSTANCE&);

// The dynamic linker: loads modules by file name ("CustomEntities.drx", mapped by the platform's
// module table, or a path) and counts the loads of each.
class DWGOBJ_API OdRxDynamicLinker : public OdRxObject {
    DWGOBJ_DECLARE_MEMBERS(OdRxDynamicLinker)
public:
    ~OdRxDynamicLinker() override;
    // A module already loaded counts one more load and is answered. Otherwise the library is loaded
    // (LoadLibraryA), its odrxGetAPIVersion must answer 2, 6, 1, 0, its odrxCreateModuleObject makes
    // the module object and initApp runs. A failure answers null when silent, else throws OdError
    // (eModuleNotFound, eNotAModule, eIncompatibleModule, eOutOfMemory); what initApp throws is
    // thrown in either case, after the module is deleted and its library freed.
    OdRxModulePtr loadModule(const OdString& moduleFileName, bool silent = true);
    // Counts one load off; with the last, runs uninitApp, the delete-module operation and
    // FreeLibrary. False for a module that is not loaded. What uninitApp throws is thrown, and the
    // module then stays loaded.
    bool unloadModule(const OdString& moduleFileName);
    // The loaded module of the name, or null.
    OdRxModulePtr getModule(const OdString& moduleFileName) const;
    long loadCount(const OdString& moduleFileName) const;
    // The loaded modules in the order they were loaded.
    OdUInt32 numModules() const;
    OdRxModulePtr moduleAt(OdUInt32 index) const;
    // Unloads every module, the last loaded first, each however many loads it counts (what uninitApp
    // throws is dropped: the framework is ending).
    void unloadAll();

private:
    friend class OdRxFramework;
    OdRxDynamicLinker() = default;
    struct Loaded;
    Loaded* find(const OdString& moduleFileName) const;
    void unload(Loaded* loaded);
    struct State;
    State* m_state = nullptr;
};

// The framework's dynamic linker (null before odInitialize).
DWGOBJ_API OdRxDynamicLinker* odrxDynamicLinker();
