// The framework's start and end, and the file and memory hooks it gives the DWG toolkit.
#include "dwgobj/dwgobj.h"

#include "framework.h"

#include "dwgobj/dbblock.h"
#include "dwgobj/dbcurves.h"
#include "dwgobj/dbhatch.h"
#include "dwgobj/dbmodeler.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The state shared by the functions below, held once per process by GetFramework.
struct Framework {
    // Counts the odInitialize calls not yet matched by odUninitialize.
    int uses = 0;
    bool starting = false;
    // Set only when odInitialize started the toolkit itself, so that odUninitialize leaves alone
    // one that was already running.
    bool ownsToolkit = false;
    OdRxDynamicLinker* linker = nullptr;
};

Framework& GetFramework() {
    static Framework framework;
    return framework;
}

// Puts the toolkit's file access on stdio and its memory on the odrx allocator. The void* file
// handle in each hook is the FILE* that open returned. Hooks not set here stay zero.
TkHooks FrameworkHooks() {
    TkHooks h{};
    h.file.open = [](const char* path, const char* mode) -> void* { return std::fopen(path, mode); };
    h.file.close = [](void* f) { return std::fclose(static_cast<FILE*>(f)); };
    h.file.puts = [](const char* s, void* f) { return std::fputs(s, static_cast<FILE*>(f)); };
    h.file.read = [](void* b, size_t s, size_t n, void* f) { return std::fread(b, s, n, static_cast<FILE*>(f)); };
    h.file.seek = [](void* f, int64_t o, int w) { return fseeko(static_cast<FILE*>(f), static_cast<off_t>(o), w); };
    h.file.tell = [](void* f) -> int64_t { return ftello(static_cast<FILE*>(f)); };
    h.file.write = [](const void* b, size_t s, size_t n, void* f) {
        return std::fwrite(b, s, n, static_cast<FILE*>(f));
    };
    // Both allocate hooks use odrxAlloc and both free hooks use odrxFree. They have to change
    // together, or a block would go back to the wrong allocator.
    h.memory.allocate = &odrxAlloc;
    h.memory.allocateBuffer = &odrxAlloc;
    h.memory.free = [](void* p) {
        odrxFree(p);
        return 0;
    };
    h.memory.freeBuffer = [](void* p) {
        odrxFree(p);
        return 1;
    };
    h.memory.copyInto = [](void* to, const void* from, size_t n) {
        std::memcpy(to, from, n);
        return 1;
    };
    h.memory.copyOutOf = h.memory.copyInto;
    h.memory.startupCheck = [] { return 1; };
    h.memory.shutdown = [] { return 1; };
    return h;
}

// "adinit.dat" of the module folder beside the framework's library folder (lib/../modules).
std::string DefaultSetupFile() {
    // dladdr names the library that holds this very function. A path of /opt/app/lib/libx.so gives
    // /opt/app/lib/../modules/adinit.dat. If the lookup fails, the bare file name is left to the
    // current folder.
    Dl_info info;
    if (!dladdr(reinterpret_cast<const void*>(&DefaultSetupFile), &info) || !info.dli_fname) return "adinit.dat";
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return folder + "/../modules/adinit.dat";
}

// The framework's own classes, parents first.
struct BuiltIn {
    void (*init)();
    void (*uninit)();
};
// odUninitialize walks this table backwards, so a class goes before its parent. A new class
// belongs somewhere below its parent's row.
const BuiltIn kBuiltIns[] = {
    {&OdRxObject::rxInit, &OdRxObject::rxUninit},
    {&OdRxClass::rxInit, &OdRxClass::rxUninit},
    {&OdRxDictionary::rxInit, &OdRxDictionary::rxUninit},
    {&OdRxModule::rxInit, &OdRxModule::rxUninit},
    {&OdRxDynamicLinker::rxInit, &OdRxDynamicLinker::rxUninit},
    {&OdDbDatabase::rxInit, &OdDbDatabase::rxUninit},
    {&OdDbObject::rxInit, &OdDbObject::rxUninit},
    {&OdDbEntity::rxInit, &OdDbEntity::rxUninit},
    {&OdDbPoint::rxInit, &OdDbPoint::rxUninit},
    {&OdDbLine::rxInit, &OdDbLine::rxUninit},
    {&OdDbSolid::rxInit, &OdDbSolid::rxUninit},
    {&OdDbPolyline::rxInit, &OdDbPolyline::rxUninit},
    {&OdDb3dPolylineVertex::rxInit, &OdDb3dPolylineVertex::rxUninit},
    {&OdDb3dPolyline::rxInit, &OdDb3dPolyline::rxUninit},
    {&OdDbHatch::rxInit, &OdDbHatch::rxUninit},
    {&OdDbBlockReference::rxInit, &OdDbBlockReference::rxUninit},
    {&OdDb3dSolid::rxInit, &OdDb3dSolid::rxUninit},
    {&OdDbBody::rxInit, &OdDbBody::rxUninit},
    {&OdDbRegion::rxInit, &OdDbRegion::rxUninit},
    {&OdDbObjectIterator::rxInit, &OdDbObjectIterator::rxUninit},
    {&OdDbBlockTableRecord::rxInit, &OdDbBlockTableRecord::rxUninit},
    {&OdDbBlockTable::rxInit, &OdDbBlockTable::rxUninit},
};

} // namespace

namespace dwgobj {

// Counts the start-up phase as running: uses is still 0 while the built-in classes register, and
// the registry refuses new classes when this is false.
bool FrameworkRunning() {
    const Framework& f = GetFramework();
    return f.uses > 0 || f.starting;
}

// The registry reads this to mark a class as built in.
bool FrameworkStarting() {
    return GetFramework().starting;
}

} // namespace dwgobj

// Null until the first odInitialize has finished, and again after the last odUninitialize.
OdRxDynamicLinker* odrxDynamicLinker() {
    return GetFramework().linker;
}

// Only the first call does the work; later ones add a use and ignore the setup file. Each
// successful call needs its own odUninitialize.
OdResult odInitialize(const char* toolkitSetupFile) {
    Framework& f = GetFramework();
    if (f.uses > 0) {
        ++f.uses;
        return eOk;
    }
    // A toolkit that is already running keeps its own hooks and setup.
    if (!TkIsInitialized()) {
        const TkHooks hooks = FrameworkHooks();
        TkSetHooks(&hooks);
        const std::string setup = toolkitSetupFile ? toolkitSetupFile : DefaultSetupFile();
        int16_t error = 0;
        // The use count is still 0 here, so a later call can try again.
        if (!TkInitialize(setup.c_str(), &error)) return eFileError;
        f.ownsToolkit = true;
    }
    // Must be set before the built-in classes register, since the use count becomes 1 only at the
    // end.
    f.starting = true;
    dwgobj::MakeClassDictionary();
    for (const BuiltIn& b : kBuiltIns) b.init();
    f.starting = false;
    f.linker = OdRxFramework::MakeLinker();
    f.uses = 1;
    return eOk;
}

// Only the call that brings the count to 0 tears down, in the reverse order of the start; surplus
// calls do nothing.
void odUninitialize() {
    Framework& f = GetFramework();
    if (f.uses == 0 || --f.uses > 0) return;
    // Modules go first, while the built-in classes they may build on still exist. The use count is
    // already 0, so a module can remove classes here but not register new ones.
    f.linker->unloadAll();
    f.linker->release();
    f.linker = nullptr;
    // The test comes before the decrement, so index 0 is included and the unsigned counter does
    // not wrap inside the loop.
    for (size_t i = std::size(kBuiltIns); i-- > 0;) kBuiltIns[i].uninit();
    dwgobj::DropClassDictionary();
    if (f.ownsToolkit && TkIsInitialized()) TkShutdown();
    f.ownsToolkit = false;
}

// Unlike FrameworkRunning, this is still false while the first odInitialize is at work.
bool odIsInitialized() {
    return GetFramework().uses > 0;
}
