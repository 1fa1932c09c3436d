// The extension registry: classes found in the type libraries of the "zemogxaddins" folder, by class
// id (the file) and by "library.coclass" in lower case (the class id).
#include "extensions.h"

#include "gxmodule.h"

#include <tracelib.h>

#include <gxwin.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// Orders ids by their raw bytes, which gives the map a consistent order but not the order of their
// printed form. On a little-endian machine an id whose first field is 0x100 (bytes 00 01 00 00)
// sorts before one whose first field is 1 (bytes 01 00 00 00).
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// Names compare as VarBstrCmp compares them in the user's default locale, without flags.
struct NameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        BSTR x = SysAllocStringLen(a.data(), UINT(a.size()));
        BSTR y = SysAllocStringLen(b.data(), UINT(b.size()));
        // Only VARCMP_LT counts as less, so any other result, an error code included, reads as
        // "not less".
        const bool less = VarBstrCmp(x, y, LOCALE_USER_DEFAULT, 0) == VARCMP_LT;
        SysFreeString(x);
        SysFreeString(y);
        return less;
    }
};

// The mutex guards both maps. `files` holds bare file names, so the folder must be put in front
// again before loading one.
struct Registry {
    std::mutex mutex;
    std::map<GUID, std::string, GuidLess> files;
    std::map<std::u16string, GUID, NameLess> names;
};

// Destroyed with the module: the module may be unloaded.
Registry& Reg() {
    static Registry r;
    return r;
}

// Folds ASCII letters only: 'A' (65) becomes 'a' (97), while an accented capital stays as it is.
// Scanning and lookup both fold through here, so their keys agree.
std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return s;
}

// The coclasses of one file's type library (a file that is none is passed over).
void ScanFile(const std::string& folder, const std::string& file, Registry& r) {
    const std::u16string path = gx::AnsiToWide(folder + file);
    ITypeLib* lib = nullptr;
    // REGKIND_REGISTER also registers the library, which is why the caller remaps the classes root
    // around the scan.
    if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &lib)) || !lib) return;
    BSTR libName = nullptr;
    lib->GetDocumentation(-1, &libName, nullptr, nullptr, nullptr);
    const UINT count = lib->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS) continue;
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info)) || !info) continue;
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
            // A coclass that lists no interfaces gets no entry in either map.
            if (attr->cImplTypes > 0) {
                BSTR name = nullptr;
                info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
                // Library "Tools" with coclass "Shape" gives "tools.shape"; a name that could not
                // be read counts as empty, giving "tools.".
                std::u16string key = Lower(std::u16string(libName ? libName : u"") + u"." + (name ? name : u""));
                r.names[key] = attr->guid;
                r.files[attr->guid] = file;
                SysFreeString(name);
            }
            info->ReleaseTypeAttr(attr);
        }
        info->Release();
    }
    SysFreeString(libName);
    lib->Release();
}

// Loads the type library of a server module (the module's own file) and has its type information
// make the object; else its DllGetClassObject.
HRESULT CreateFromModule(HMODULE module, REFCLSID clsid, IUnknown* outer, REFIID iid, void** out) {
    char path[4096];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    HRESULT hr = E_FAIL;
    // A return equal to the buffer size means the path was cut off, so it is treated like a
    // failure and the type library is skipped.
    if (n > 0 && n < sizeof path) {
        ITypeLib* lib = nullptr;
        const std::u16string wide = gx::AnsiToWide(std::string(path, n));
        hr = LoadTypeLibEx(wide.c_str(), REGKIND_REGISTER, &lib);
        if (SUCCEEDED(hr)) {
            ITypeInfo* info = nullptr;
            hr = lib->GetTypeInfoOfGuid(clsid, &info);
            if (SUCCEEDED(hr)) {
                hr = info->CreateInstance(outer, iid, out);
                info->Release();
            }
            lib->Release();
            if (SUCCEEDED(hr)) return hr;
        }
    }
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    // Without the export, the answer is the failure left by the type library attempt.
    if (!get) return hr;
    IClassFactory* factory = nullptr;
    HRESULT got = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(got)) return got;
    got = factory->CreateInstance(outer, iid, out);
    factory->Release();
    return got;
}

} // namespace

namespace gxauto {

std::string ExtensionFolder() {
    const std::string folder = ModuleFolder();
    if (folder.empty()) {
        if (g_bKVDebugEnable) KVDebugLine("ZEMOGX", __LINE__, "Can't read the module's path: no extensions");
        return {};
    }
    // The closing slash lets callers append a file name directly.
    return folder + "zemogxaddins/";
}

void LoadExtensionRegistry() {
    const std::string folder = ExtensionFolder();
    if (folder.empty()) return;
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            struct stat st;
            // The entry name is bare, so the folder is added for stat; the regular file test drops
            // ".", ".." and subfolders.
            if (stat((folder + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(e->d_name);
        }
        closedir(dir);
    }
    if (files.empty()) return;
    // readdir promises no order, and on a clash the last file scanned wins. The sort compares
    // bytes, so "B.so" comes before "a.so" and the latter's entries stay.
    std::sort(files.begin(), files.end());
    DWORD state = 0;
    DBAPIRemapHKCR(TRUE, &state);
    Registry& r = Reg();
    {
        // Held for the whole scan, so a lookup from another thread waits and never sees a
        // half-filled registry.
        std::lock_guard lock(r.mutex);
        for (const std::string& file : files)
            ScanFile(folder, file, r);
    }
    DBAPIRemapHKCR(FALSE, &state);
}

std::string ExtensionFileOf(REFCLSID clsid) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.files.find(clsid);
    return it == r.files.end() ? std::string() : it->second;
}

HRESULT CreateExtensionObject(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const std::string file = ExtensionFileOf(clsid);
    if (file.empty()) return dbCoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, iid, out);
    // A module already loaded under this name is used as it is; the folder matters only when it
    // must be loaded.
    HMODULE module = GetModuleHandleA(file.c_str());
    if (!module) {
        const std::u16string path = gx::AnsiToWide(ExtensionFolder() + file);
        // CoLoadLibrary takes a non-const string, hence the writable copy.
        std::u16string copy = path;
        module = CoLoadLibrary(copy.data(), TRUE);
    }
    if (!module) return E_FAIL;
    return CreateFromModule(module, clsid, outer, iid, out);
}

HRESULT CreateExtensionByName(const OLECHAR* name, REFIID iid, void** out) {
    // S_FALSE passes SUCCEEDED and leaves *out untouched, so callers must compare with S_OK before
    // using the object.
    if (!name) return S_FALSE;
    GUID clsid;
    {
        // The id is copied out and the lock dropped before creation, because CreateExtensionObject
        // locks the same non-recursive mutex through ExtensionFileOf.
        Registry& r = Reg();
        std::lock_guard lock(r.mutex);
        auto it = r.names.find(Lower(name));
        if (it == r.names.end()) return S_FALSE;
        clsid = it->second;
    }
    if (IsEqualCLSID(clsid, CLSID_XDrawing)) return S_FALSE;
    return CreateExtensionObject(clsid, nullptr, iid, out);
}

} // namespace gxauto
