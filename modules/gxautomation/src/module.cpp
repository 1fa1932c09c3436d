// The server module: process attach and detach, the object map and its class objects, registration
// (the registry script, the type library, GxProxy and sdkaddon), the unload test and the running
// Application's export.
#include "gxmodule.h"

#include "application.h"
#include "drawing.h"
#include "grfobj.h"
#include "inet.h"
#include "matobj.h"
#include "vrtobj.h"

#include <gxsupport.h>
#include <langpack.h>
#include <tracelib.h>
#include <xmlsettings.h>

#include <gxwin.h>

#include <atomic>
#include <mutex>

// Runs the in-process COM server. The exported entry points work through one module object, which
// moduleInit sets up with the object map during static construction and takes down again at exit.
// A second piece of shared state, the resource handles behind R(), decides which module LoadText
// reads its strings from; DllMain sets it on attach, and the first use fills it in otherwise.
// Registration runs the registry script with the profile path filled in and then tries the
// companion libraries.
CZEMOGXModule _Module;

namespace {

constexpr UINT kProfileFile = 5000; // "zemogx.ini"

// DllGetClassObject can only hand out class objects listed here, so a new class that clients
// create by CLSID needs its entry.
BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_XApplication, CApplicationClass)
OBJECT_ENTRY(CLSID_XDrawing, CDrawingClass)
OBJECT_ENTRY(CLSID_XGraphic, CGraphicClass)
OBJECT_ENTRY(CLSID_XVertex, CVertexClass)
OBJECT_ENTRY(CLSID_XMatrix, CMatrixClass)
END_OBJECT_MAP()

struct Resources {
    // Guards the three fields below; the functions that use them hold it while reading or changing
    // them.
    std::mutex mutex;
    bool attached = false;
    HINSTANCE own = nullptr;
    // Either equal to own or a separately loaded module. Only in the second case is it freed, so
    // the comparison with own must come before each FreeLibrary.
    HINSTANCE language = nullptr;
};

// Built on the first call, so it is ready even when another static initialiser asks for a resource
// first.
Resources& R() {
    static Resources r;
    return r;
}

// Automation marks an omitted optional argument as VT_ERROR with this code, which differs from
// VT_EMPTY.
VARIANT MakeMissing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// The module object is initialised by its static construction, so that a module linked at load time
// (the tests) works as one loaded by LoadLibrary.
struct ModuleInit {
    ModuleInit() { _Module.Init(ObjectMap, gxauto::ModuleInstance(), &LIBID_ZEMOGX); }
    ~ModuleInit() {
        // The kept Application goes while the module object is still initialised, and Term
        // follows. DllMain's detach makes the first and last of these calls too, so both have to
        // stand being called twice.
        ReleaseKeptApplication();
        _Module.Term();
        gxauto::DetachResources();
    }
} const moduleInit;

// Registers a companion library of GxAutomation's folder: false when it cannot be loaded, lacks the
// export or fails (the HRESULT in *hr, E_FAIL for the first two).
enum class Companion { Registered, NotLoaded, Failed };
Companion RegisterCompanion(const std::string& file, HRESULT* hr) {
    *hr = E_FAIL;
    const std::string folder = gxauto::ModuleFolder();
    // Without a folder the bare file name would go through the loader's search path and might pick
    // up a library from elsewhere.
    if (folder.empty()) return Companion::NotLoaded;
    HMODULE module = LoadLibraryA((folder + file).c_str());
    if (!module) return Companion::NotLoaded;
    using Entry = HRESULT (*)();
    if (auto reg = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer"))))
        *hr = reg();
    // Freed only after the entry point has returned; what is kept from it is a plain HRESULT.
    FreeLibrary(module);
    return SUCCEEDED(*hr) ? Companion::Registered : Companion::Failed;
}

void Trace(const std::string& text) {
    if (g_bKVDebugEnable) KVDebugLine("ZEMOGX", __LINE__, text.c_str());
}

} // namespace

// Filled by a function call during static initialisation, so static initialisers in other source
// files cannot count on its value.
const VARIANT gxauto::vtMissing = MakeMissing();

HRESULT CZEMOGXModule::UpdateRegistry(BOOL bRegister) {
    // The map below keeps a pointer into this string, so it has to live until
    // UpdateRegistryFromResource returns.
    const std::u16string profile = gx::AnsiToWide(gxauto::ProfileNameVariable());
    // The script's %PROFNAME% is replaced by the path; the null pair ends the list.
    _ATL_REGMAP_ENTRY map[] = {{u"PROFNAME", profile.c_str()}, {nullptr, nullptr}};
    return UpdateRegistryFromResource(5102, bRegister, map);
}

namespace gxauto {

HINSTANCE ResourceInstance() {
    Resources& r = R();
    std::lock_guard lock(r.mutex);
    // When nothing has attached yet, the module serves as its own language module, and the flag
    // keeps this from being repeated.
    if (!r.attached) {
        r.own = ModuleInstance();
        r.language = r.own;
        r.attached = true;
    }
    return r.language;
}

void AttachResources(HINSTANCE own) {
    // Looked up before the lock is taken, so the mutex is not held while a library may be loading.
    const HINSTANCE language = LanguageResourceModule(own, 0);
    Resources& r = R();
    std::lock_guard lock(r.mutex);
    // A repeated attach gives back the language module of the previous one.
    if (r.attached && r.language && r.language != r.own) FreeLibrary(r.language);
    r.own = own;
    r.language = language;
    r.attached = true;
}

void DetachResources() {
    Resources& r = R();
    std::lock_guard lock(r.mutex);
    if (r.attached && r.language && r.language != r.own) FreeLibrary(r.language);
    // Falling back to own keeps ResourceInstance usable after the detach and makes a second detach
    // free nothing.
    r.language = r.own;
}

bool ModulePath(std::string& path) {
    std::string buffer(4096, '\0');
    const DWORD n = GetModuleFileNameA(ModuleInstance(), buffer.data(), DWORD(buffer.size()));
    // A return equal to the buffer size means the path was cut off; that counts as failure, so
    // callers never see half a path.
    if (n == 0 || n >= buffer.size()) return false;
    path.assign(buffer.data(), n);
    return true;
}

std::string ModuleFolder() {
    std::string path;
    if (!ModulePath(path)) return {};
    const size_t sep = gx::LastSeparator(path);
    // The trailing separator stays, so a file name can be appended directly: "C:\gx\a.dll" gives
    // "C:\gx\".
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string LoadText(UINT id) {
    char text[1024];
    const int n = LoadStringA(ResourceInstance(), id, text, sizeof text);
    return n > 0 ? std::string(text, size_t(n)) : std::string();
}

std::string ProfileNameVariable() {
    if (ModuleFolder().empty()) return {};
    // Asked once for the length, then with room for all of it: the folder may be of any length.
    char probe[1];
    // The return value is taken as the full length without the terminator: 12 leads to a buffer of
    // 13 characters, cut back to 12 after the second call. Zero or a negative value gives an empty
    // folder.
    const int length = kvMakeCurrentProfilesPath(nullptr, probe, sizeof probe);
    std::string folder(size_t(length > 0 ? length : 0) + 1, '\0');
    kvMakeCurrentProfilesPath(nullptr, folder.data(), int(folder.size()));
    folder.resize(size_t(length > 0 ? length : 0));
    return folder + "/" + LoadText(kProfileFile);
}

HRESULT ReadVersionValue(const char* file, WORD language, WORD codePage, const char* name, char* buffer,
                         size_t length) {
    if (!file || !name || !buffer || length == 0) return E_INVALIDARG;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &handle);
    if (size == 0) return E_FAIL;
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(file, handle, size, block.data())) return E_FAIL;
    void* p = nullptr;
    UINT bytes = 0;
    // Each translation is a pair of WORDs, language then code page, so fewer than 4 bytes hold
    // none.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &bytes) || bytes < 4) return E_FAIL;
    const auto* pairs = static_cast<const WORD*>(p);
    const size_t count = bytes / 4;
    size_t chosen = 0;
    if (language != 0) {
        // The value count stands for "none found". With the pairs 0409/04B0, 0407/04E4 and
        // 0407/04B0, asking for 0407/04B0 picks the third, 0407 with an unlisted code page the
        // second, and an unlisted language the first.
        size_t sameLanguage = count;
        for (size_t i = 0; i < count; ++i) {
            if (pairs[2 * i] != language) continue;
            if (sameLanguage == count) sameLanguage = i;
            if (codePage == 0 || pairs[2 * i + 1] == codePage) {
                sameLanguage = i;
                break;
            }
        }
        chosen = sameLanguage == count ? 0 : sameLanguage;
    }
    char path[256];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\%s", pairs[2 * chosen], pairs[2 * chosen + 1],
                  name);
    if (!VerQueryValueA(block.data(), path, &p, &bytes) || !p) return E_FAIL;
    const char* text = static_cast<const char*>(p);
    // A longer text is cut to length - 1 characters, which leaves room for the terminator; the
    // call still succeeds.
    const size_t n = std::min(std::strlen(text), length - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return S_OK;
}

HRESULT ReadOwnVersionValue(const char* name, char* buffer, size_t length) {
    std::string path;
    if (!ModulePath(path)) return E_FAIL;
    return ReadVersionValue(path.c_str(), 0, 0, name, buffer, length);
}

// Splits at the last dot: "4.1.250" gives "4.1" for part 1 and "250" for other non-zero parts.
// Part 0, or a text without a dot, gives the whole text.
std::string VersionPart(const std::string& text, int part) {
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || part == 0) return text;
    return part == 1 ? text.substr(0, dot) : text.substr(dot + 1);
}

} // namespace gxauto

extern "C" {

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        gxauto::AttachResources(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        // The Application is released first, while the language module and the Internet binding
        // are still there for it.
        ReleaseKeptApplication();
        gxauto::DetachResources();
        gxauto::InetUnbind();
    }
    return TRUE;
}

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    return _Module.GetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

GX_EXPORT HRESULT DllRegisterServer() {
    const HRESULT hr = _Module.RegisterServer(TRUE);
    // The companions are tried only once the server itself is registered.
    if (FAILED(hr)) return hr;
    // The companions of GxAutomation's folder; neither changes the result.
    HRESULT companion;
    if (RegisterCompanion("GxProxy16.dll", &companion) != Companion::Registered)
        Trace("Can't register GxProxy16.dll");
    char file[32];
    std::snprintf(file, sizeof file, "sdkaddon%d.dll", 16);
    switch (RegisterCompanion(file, &companion)) {
    case Companion::NotLoaded:
        Trace(std::string("Can't load ") + file);
        break;
    case Companion::Failed:
        Trace(std::string("Cant't register ") + file);
        break;
    case Companion::Registered:
        break;
    }
    return hr;
}

GX_EXPORT HRESULT DllUnregisterServer() {
    // FALSE leaves the type library registered. The result is dropped, so the caller gets S_OK
    // even when entries could not be removed.
    _Module.UnregisterServer(FALSE);
    return S_OK;
}

GX_EXPORT HRESULT ZEMOGXGetXApplication(IApplication** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CApplicationObject* app = GetApplicationObject(TRUE);
    if (!app) return E_FAIL;
    // QueryInterface adds the reference that the caller has to release.
    return app->QueryInterface(IID_IApplication, reinterpret_cast<void**>(out));
}

} // extern "C"
