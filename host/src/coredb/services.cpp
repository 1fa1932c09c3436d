// Data graphics, typed property values, the default property functions, a drawing's defaults graphic
// and the regen modules: libraries whose types the host registers and whose exports it calls.
#include "records.h"
#include "regenmodules.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

namespace {

// ---- the default property functions -------------------------------------------------------------

int DefaultFail(GraphicStruct*) {
    return 0;
}
int DefaultMap(GraphicStruct*, LONG*) {
    return 0;
}
int DefaultSetDefaults(GraphicStruct*, void*) {
    return 0;
}

// Resolves the first name only. With three names and a match, the ids come back as the match, -1,
// -1.
int DefaultGetIDsOfNames(GraphicStruct* g, const char* const* names, int count, int, LONG* ids) {
    if (!ids) return 0;
    // Runs before the other arguments are checked, so a failed lookup leaves -1 in every slot and
    // not stale ids.
    for (int i = 0; i < count; ++i)
        ids[i] = -1;
    if (!g || !names || count < 1) return 0;
    const LONG found = hostdb::StandardIdOfName(g, names[0]);
    if (!found) return 0;
    ids[0] = found;
    return 1;
}

int DefaultGetProperty(GraphicStruct* g, LONG id, int, VARTYPE type, void* out, int, int) {
    if (!g || !out) return 0;
    // Built-in ids go through the general property call below; the rest belong to the graphic's
    // type and are read by the standard handler.
    if (!IsGraphicBuiltInProperty(id)) return hostdb::StandardGetProperty(GraphicGetApp(g), g, id, type, out) ? 1 : 0;
    VARIANT v;
    // Must come before the read: the clear below runs even when the read fails, and needs a valid
    // variant then.
    VariantInit(&v);
    const bool ok = GraphicGetPropertyEx(g, id, 1, VT_VARIANT, &v) && hostdb::VariantToTyped(v, type, out);
    VariantClear(&v);
    return ok ? 1 : 0;
}

int DefaultSetProperty(GraphicStruct* g, LONG id, VARTYPE type, const void* value, int) {
    if (!g || !value) return 0;
    // The same split as in the getter, so an id is written by the same family of functions that
    // reads it.
    if (IsGraphicBuiltInProperty(id)) return GraphicSetProperty(g, id, type, value, 0);
    return hostdb::StandardSetProperty(GraphicGetApp(g), g->regenId, g, id, type, value, 0) ? 1 : 0;
}

int DefaultPropertyName(GraphicStruct* g, LONG id, char* buf, int size, int) {
    return hostdb::CopyText(g ? hostdb::StandardPropertyName(g, id) : std::string(), buf, size);
}

LONG DefaultPropertyType(GraphicStruct* g, LONG id, int) {
    return hostdb::StandardPropertyType(g, id);
}

// Filled by position, so the entries must follow the member order of HostPropertyFunctions.
const HostPropertyFunctions kDefaultFunctions = {
    DefaultFail,        DefaultGetIDsOfNames, DefaultGetProperty,  DefaultSetProperty,
    DefaultMap,         DefaultSetDefaults,   DefaultPropertyName, DefaultPropertyType,
};

// ---- regen modules ------------------------------------------------------------------------------

struct RegenType {
    std::string name;
    std::string caption;
    // Shared, so the copies of a type in the module list, in the callbacks and in the class record
    // all use one set of bound exports.
    std::shared_ptr<const HostRegenModuleOps> ops;
};
struct RegenModule {
    HMODULE module = nullptr;
    std::vector<RegenType> types;
};

// Modules stay loaded for the process: the applications hold their exports.
std::mutex g_modulesLock;
// Guarded by the lock above, as are the scanned folders. Each entry keeps the library reference
// taken when it was first loaded.
std::vector<RegenModule> g_modules;
std::set<std::string> g_scannedFolders;

// The export name is the type name with the operation appended: type "Foo" and "Regen" look up
// "FooRegen". An export that is absent gives null.
template <typename Proc>
Proc Bind(HMODULE module, const std::string& name, const char* operation) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, (name + operation).c_str())));
}

// An operation the module doesn't export stays null here and is not an error, so callers must test
// each pointer before calling it.
std::shared_ptr<const HostRegenModuleOps> BindOperations(HMODULE module, const std::string& name) {
    auto ops = std::make_shared<HostRegenModuleOps>();
    ops->propertyCount = Bind<RegenPropertyCountProc>(module, name, "PropertyCount");
    ops->propertyMap = Bind<RegenPropertyMapProc>(module, name, "PropertyMap");
    ops->propertyName = Bind<RegenPropertyNameProc>(module, name, "PropertyName");
    ops->propertyType = Bind<RegenPropertyTypeProc>(module, name, "PropertyType");
    ops->getIDsOfNames = Bind<RegenGetIDsOfNamesProc>(module, name, "GetIDsOfNames");
    ops->getProperty = Bind<RegenGetPropertyProc>(module, name, "GetProperty");
    ops->setProperty = Bind<RegenSetPropertyProc>(module, name, "SetProperty");
    ops->setDefaults = Bind<RegenSetDefaultsProc>(module, name, "SetDefaults");
    ops->updateDefaults = Bind<RegenUpdateDefaultsProc>(module, name, "UpdateDefaults");
    ops->request = Bind<RegenRequestProc>(module, name, "Request");
    ops->regen = Bind<RegenRegenProc>(module, name, "Regen");
    ops->draw = Bind<RegenDrawProc>(module, name, "Draw");
    ops->canNodeEdit = Bind<RegenCanNodeEditProc>(module, name, "CanNODEED");
    return ops;
}

// The texts of a BSTR array from RegenInit: each BSTR holds ANSI bytes (its byte length counts).
std::vector<std::string> ByteTexts(SAFEARRAY* array) {
    std::vector<std::string> out;
    LONG lo = 0, hi = -1;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lo)) ||
        FAILED(SafeArrayGetUBound(array, 1, &hi)))
        return out;
    VARTYPE vt = VT_EMPTY;
    // The element read below writes through a BSTR pointer, so an array of another element type
    // can't be read this way.
    if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_BSTR) return out;
    for (LONG i = lo; i <= hi; ++i) {
        BSTR text = nullptr;
        if (FAILED(SafeArrayGetElement(array, &i, &text))) break;
        // The bytes are taken as they are, with no wide-character conversion: a BSTR of byte
        // length 3 gives a three-character string.
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "", text ? SysStringByteLen(text) : 0);
        // SafeArrayGetElement hands out a copy of the string, which the caller has to free.
        SysFreeString(text);
    }
    return out;
}

void RegisterType(AppStruct* app, const RegenType& type) {
    // A name the host has already (its own class, or another module's) stays as it is.
    if (!app || RegenMethodFromName(app, type.name.c_str())) return;
    std::shared_ptr<const HostRegenModuleOps> ops = type.ops;
    HostRegenClass cls;
    cls.name = type.name;
    cls.description = type.caption;
    // The callbacks are set only for exports that exist, as calling through a null pointer would
    // crash. They capture the shared pointer by value, so the bindings live as long as the class
    // does.
    if (ops->regen)
        cls.regen = [ops](GraphicStruct* g) { ops->regen(g); };
    if (ops->request)
        cls.request = [ops](GraphicStruct* g, int code, void* data) { return ops->request(g, code, data); };
    const LONG id = hostdb::RegisterRegenClass(app, cls);
    // Gives ModuleOpsOf a way to the remaining operations, which have no callback of their own in
    // the class.
    if (RegenClassRec* rec = hostdb::FindRegenClass(app, id)) rec->module = ops;
}

} // namespace

namespace hostdb {

bool FileMentions(const std::string& path, std::string_view word) {
    // Also keeps the word's length less one, used below, from wrapping round at zero.
    if (word.empty()) return true;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // Blocks of the file with the word's length less one carried over, so that a word across two
    // blocks is found too. The buffer is small and not cleared: every module of a folder is looked
    // through at start, and a large cleared buffer each time cost more than the reading.
    constexpr size_t kBlock = size_t{64} << 10;
    // Room for a full block behind the carried bytes, which are always fewer than the word's
    // length.
    const std::unique_ptr<char[]> buffer(new char[kBlock + word.size()]);
    size_t kept = 0;
    bool found = false;
    for (;;) {
        const size_t n = std::fread(buffer.get() + kept, 1, kBlock, f);
        if (n == 0) break;
        const std::string_view text(buffer.get(), kept + n);
        if (text.find(word) != std::string_view::npos) {
            found = true;
            break;
        }
        // For "RegenInit" eight bytes are carried, so "Reg" at the end of one block meets "enInit"
        // at the start of the next. A short read may leave fewer bytes than that, hence the
        // minimum.
        kept = std::min(word.size() - 1, text.size());
        // Source and destination can overlap after a short read, which memcpy does not allow.
        std::memmove(buffer.get(), text.data() + text.size() - kept, kept);
    }
    std::fclose(f);
    return found;
}

// Returns a borrowed pointer that the class record keeps alive. An id of 0, an unknown id and a
// class with no module all give null.
const HostRegenModuleOps* ModuleOpsOf(AppStruct* app, LONG regenId) {
    RegenClassRec* cls = regenId ? FindRegenClass(app, regenId) : nullptr;
    return cls ? cls->module.get() : nullptr;
}

const HostRegenModuleOps* ModuleOpsOf(const GraphicStruct* g) {
    return g && g->regenId ? ModuleOpsOf(GraphicGetApp(const_cast<GraphicStruct*>(g)), g->regenId) : nullptr;
}

// Brings an application up to date with modules loaded earlier. The types are copied under the
// lock and registered after it is released, so registration never runs while holding it.
void RegisterLoadedRegenModules(AppStruct* app) {
    std::vector<RegenType> types;
    {
        std::lock_guard guard(g_modulesLock);
        for (const RegenModule& m : g_modules)
            types.insert(types.end(), m.types.begin(), m.types.end());
    }
    for (const RegenType& t : types)
        RegisterType(app, t);
}

} // namespace hostdb

// Returns how many types the module offers, including those whose names were already taken and so
// were not registered again.
int HostLoadRegenModule(const std::string& name) {
    HMODULE module = LoadLibraryA(name.c_str());
    if (!module) return 0;
    auto init = reinterpret_cast<RegenInitProc>(reinterpret_cast<void*>(GetProcAddress(module, "RegenInit")));
    if (!init) {
        FreeLibrary(module);
        return 0;
    }
    std::vector<RegenType> types;
    {
        std::unique_lock guard(g_modulesLock);
        // Loading a library that is already loaded yields the same handle, so the handle
        // identifies the module whatever path was given.
        auto known = std::find_if(g_modules.begin(), g_modules.end(),
                                  [&](const RegenModule& m) { return m.module == module; });
        if (known != g_modules.end()) {
            types = known->types;
            guard.unlock();
            FreeLibrary(module); // the first load holds it
        } else {
            // The module's own code runs without the lock: std::mutex is not recursive, and an
            // init that called back into these functions would block on itself.
            guard.unlock();
            SAFEARRAY* names = nullptr;
            SAFEARRAY* captions = nullptr;
            init(&names, &captions);
            const std::vector<std::string> typeNames = ByteTexts(names);
            const std::vector<std::string> typeCaptions = ByteTexts(captions);
            // The texts have been copied out by now, so the arrays can go.
            if (names) SafeArrayDestroy(names);
            if (captions) SafeArrayDestroy(captions);
            for (size_t i = 0; i < typeNames.size(); ++i) {
                const std::string& type = typeNames[i];
                // The name is later passed as a C string, where an embedded null would cut it
                // short. Captions are matched by the original index, so skipping a name does not
                // shift the ones after it.
                if (type.empty() || type.find('\0') != std::string::npos) continue;
                types.push_back({type, i < typeCaptions.size() ? typeCaptions[i] : std::string(),
                                 BindOperations(module, type)});
            }
            guard.lock();
            g_modules.push_back({module, types});
        }
    }
    // Only the current application gets the types here. With none, registration does nothing and
    // the types wait in the module list for RegisterLoadedRegenModules.
    AppStruct* app = AppGetCurrentApp();
    for (const RegenType& t : types)
        RegisterType(app, t);
    return static_cast<int>(types.size());
}

int HostLoadRegenModules(const std::string& folder) {
    namespace fs = std::filesystem;
    {
        std::lock_guard guard(g_modulesLock);
        // The folder is marked before it is scanned, and by its exact spelling. A second call
        // returns 0 even if libraries were added since.
        if (!g_scannedFolders.insert(folder).second) return 0;
    }
    std::vector<std::string> files;
    std::error_code ec;
    // The error-code forms don't throw: a folder that is missing or unreadable simply yields no
    // files.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".so" && it->is_regular_file(ec)) files.push_back(it->path().string());
    // Directory order is unspecified, and the first module to register a name keeps it; sorting
    // makes the winner the same on each run.
    std::sort(files.begin(), files.end());
    int types = 0;
    for (const std::string& file : files) {
        // Only a library whose bytes name the entry can export it: the others are never loaded (their
        // start-up would run in a process that has no use for them). One the process holds already
        // (gxhost opens its module folder first) answers from its exports without being read.
        if (!GetModuleHandleA(file.c_str()) && !hostdb::FileMentions(file, "RegenInit")) continue;
        HMODULE module = LoadLibraryA(file.c_str());
        if (!module) continue;
        if (GetProcAddress(module, "RegenInit")) types += HostLoadRegenModule(file);
        // Drops only the reference taken in this loop. A module that was registered holds another
        // from HostLoadRegenModule and stays loaded.
        FreeLibrary(module);
    }
    return types;
}

// The first match in load order wins, and an unknown type gives an empty string. The caption is
// returned as a copy, so it outlives the lock.
std::string HostRegenTypeCaption(const std::string& type) {
    std::lock_guard guard(g_modulesLock);
    for (const RegenModule& m : g_modules)
        for (const RegenType& t : m.types)
            if (t.name == type) return t.caption;
    return {};
}

extern "C" {

const HostRegenModuleOps* RegenMethodModuleOps(AppStruct* app, LONG regenMethod) {
    return hostdb::ModuleOpsOf(app ? app : AppGetCurrentApp(), regenMethod);
}

const HostPropertyFunctions* GraphicGetVtbl(int) {
    // One static table serves whatever argument is given; the caller must not free it.
    return &kDefaultFunctions;
}

LONG GraphicDataGetSize(const GraphicStruct* g) {
    return g && g->kind == GRAPHIC_KIND_HIDDEN && g->rare ? g->rare->dataSize : 0;
}

void* GraphicDataGetBlock(const GraphicStruct* g) {
    return g && g->kind == GRAPHIC_KIND_HIDDEN && g->rare ? g->rare->data : nullptr;
}

int GraphicDataSet(GraphicStruct* g, void* block, LONG size) {
    if (!g || g->kind != GRAPHIC_KIND_HIDDEN) return 0;
    GraphicRare& rare = hostdb::RareOf(g);
    // The graphic takes over the block, so the one it replaces is disposed of. Passing the current
    // block again only changes the size; without this test it would be freed while still in use.
    if (rare.data != block) DBAPIDisposeEx(rare.data);
    rare.data = block;
    const size_t cap = DBAPIGetSize(block);
    // The size is held between 0 and what was allocated: for a 100-byte block, 150 is stored as
    // 100 and -5 as 0.
    rare.dataSize = block ? static_cast<LONG>(std::clamp<size_t>(static_cast<size_t>(std::max<LONG>(size, 0)), 0, cap)) : 0;
    return 1;
}

int GraphicGetPropertyConvertType(const VARIANT* value, VARTYPE type, void* out) {
    return value && hostdb::VariantToTyped(*value, type, out) ? 1 : 0;
}

int GraphicSetPropertyConvertType(VARTYPE given, const void* value, VARIANT* out) {
    if (!out) return 0;
    // The output's type is also an input, naming the type wanted, so it is read before the reset
    // below. That reset frees nothing, so the variant passed in must not own a value.
    const VARTYPE wanted = out->vt;
    VariantInit(out);
    VARIANT v;
    if (!hostdb::TypedToVariant(given, value, 0, v)) return 0;
    // No conversion is needed, so the value moves to the caller by plain copy. The local must not
    // be cleared on this path, as both would refer to the same string or object.
    if (wanted == VT_EMPTY || wanted == VT_VARIANT || v.vt == wanted) {
        *out = v;
        return 1;
    }
    // The conversion makes a value of its own in the output, so the local is cleared whether or
    // not it worked. On failure the caller gets an empty variant.
    const HRESULT hr = VariantChangeType(out, &v, 0, wanted);
    VariantClear(&v);
    if (FAILED(hr)) {
        VariantInit(out);
        return 0;
    }
    return 1;
}

GraphicStruct* DrawingGetDefaults(DrawingStruct* d) {
    if (!d) return nullptr;
    // Made on first request and then kept, so repeated calls return the same graphic. It is stored
    // only after it has been marked as owned and attached to the drawing.
    if (!d->defaultsGraphic) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        if (!g) return nullptr;
        g->owned = true; // the drawing's: disposed with it
        hostdb::SetAttached(g, d);
        d->defaultsGraphic = g;
    }
    return d->defaultsGraphic;
}

} // extern "C"
