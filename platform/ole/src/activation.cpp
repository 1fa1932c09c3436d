// Activation: the process's class table, in-process servers found through the registry and loaded
// through the module table, the sweep that unloads servers whose DllCanUnloadNow allows it, and the
// ProgID look-ups.
#include "objbase.h"

#include "gxwin.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Turns a class identifier into a live object. A request is looked up first among the class
// objects registered by the process, then against the built-in global interface table, and last in
// the registry, whose server module is loaded and asked for its class object. One mutex guards the
// lists of classes and servers, and foreign code such as Release, QueryInterface or
// DllCanUnloadNow is called after it is let go, since that code may call back in. Each listed
// server carries one module hold, which the sweep gives back when the server agrees to unload.
struct ClassEntry {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
};

struct Server {
    HMODULE module;
    bool sweep; // unloaded by the sweep once DllCanUnloadNow answers S_OK
};

// The mutex guards every other member. It is not recursive, so a thread that holds it must not
// call a function here that locks it again.
struct Activation {
    std::mutex mutex;
    std::vector<ClassEntry> classes;
    DWORD nextCookie = 1;
    std::vector<Server> servers;
};

Activation& A() {
    static Activation* a = new Activation; // outlives every module that may call in at exit
    return *a;
}

// Counts initialisations per thread, while the class and server lists are shared by the whole
// process.
thread_local int t_initCount = 0;

// A GUID in braces is 38 characters, 39 with its terminator, so 40 units are enough.
std::string GuidText(REFGUID guid) {
    OLECHAR text[40];
    StringFromGUID2(guid, text, 40);
    return gx::WideToAnsi(text);
}

// The default value of HKCR\<path> as text, false when the key or value is missing.
bool ReadClassesText(const std::string& path, std::string& value) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    // The first query passes no buffer and learns only type and size; a value that is not text
    // counts as missing.
    bool ok = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        value.assign(size, '\0');
        ok = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
             ERROR_SUCCESS;
        // The second read may report fewer bytes than the first, and registry text usually
        // includes its terminator. "Both" stored with its NUL reads as 5 bytes; cutting at the NUL
        // leaves 4, so that paths and names built from the value carry no stray zero.
        value.resize(std::min<size_t>(size, value.size()));
        if (const size_t nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    }
    RegCloseKey(key);
    return ok;
}

// Copies text into task-allocator memory that the receiver frees with CoTaskMemFree. The size is
// in bytes with room for the terminator: "ab" takes 6. Null means the allocation failed, which
// callers report as E_OUTOFMEMORY.
LPOLESTR TaskText(std::u16string_view text) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size() * sizeof(OLECHAR));
    out[text.size()] = 0;
    return out;
}

// Keeps one hold of the module table on each server; a second load gives its extra hold back.
void AddServer(HMODULE module, bool sweep) {
    Activation& a = A();
    std::unique_lock lock(a.mutex);
    auto it =
        std::find_if(a.servers.begin(), a.servers.end(), [&](const Server& s) { return s.module == module; });
    if (it == a.servers.end()) {
        a.servers.push_back({module, sweep});
        return;
    }
    // The flag can only be turned on: one load that asks for sweeping makes the server sweepable
    // for good.
    it->sweep = it->sweep || sweep;
    // Unlocked first because FreeLibrary can run the module's own exit code. The hold dropped is
    // the one the caller just took, so two loads of one module go from 2 holds back to the 1 the
    // list owns.
    lock.unlock();
    FreeLibrary(module);
}

using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID*);

// The process's global interface table and its class object, made on first use.
class GlobalInterfaceTable final : public IGlobalInterfaceTable {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IGlobalInterfaceTable)) return E_NOINTERFACE;
        *ppv = static_cast<IGlobalInterfaceTable*>(this);
        return S_OK;
    }
    // The table lives as long as the process: counting changes nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) override {
        if (!cookie) return E_INVALIDARG;
        *cookie = 0;
        if (!object) return E_INVALIDARG;
        IUnknown* held = nullptr;
        // Queried before locking, as this runs the object's code. The reference it returns is the
        // one the table keeps until the cookie is revoked.
        const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&held));
        if (FAILED(hr)) return hr;
        std::lock_guard lock(m_mutex);
        *cookie = m_next++;
        m_entries.push_back({*cookie, iid, held});
        return S_OK;
    }
    STDMETHODIMP RevokeInterfaceFromGlobal(DWORD cookie) override {
        IUnknown* held = nullptr;
        {
            std::lock_guard lock(m_mutex);
            auto it = Find(cookie);
            if (it == m_entries.end()) return E_INVALIDARG;
            held = it->object;
            m_entries.erase(it);
        }
        // The entry is already gone, so the table's reference is dropped outside the lock, where a
        // destructor may use the table again.
        held->Release();
        return S_OK;
    }
    STDMETHODIMP GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        IUnknown* held = nullptr;
        {
            std::lock_guard lock(m_mutex);
            auto it = Find(cookie);
            if (it == m_entries.end()) return E_INVALIDARG;
            held = it->object;
            // Taken under the lock so that a revoke on another thread cannot free the object
            // before the query below. The extra reference is dropped once the query has taken its
            // own.
            held->AddRef();
        }
        const HRESULT hr = held->QueryInterface(iid, out);
        held->Release();
        return hr;
    }

private:
    struct Entry {
        DWORD cookie;
        IID iid;
        IUnknown* object;
    };
    // The caller must hold m_mutex, and the iterator is valid only until the list next changes.
    std::vector<Entry>::iterator Find(DWORD cookie) {
        return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.cookie == cookie; });
    }
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    DWORD m_next = 1;
};

class GlobalInterfaceTableFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The factory is a static object, so the count is a fixed number and Release never deletes.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // Every call hands out this one table, so a cookie registered through one pointer is found
        // through another.
        static GlobalInterfaceTable* table = new GlobalInterfaceTable; // outlives every module
        return table->QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
using DllCanUnloadNowFn = HRESULT (*)();

} // namespace

extern "C" {

HRESULT CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID, DWORD) {
    // The first call on a thread answers S_OK and nested ones S_FALSE. Both are successes and both
    // need a matching CoUninitialize.
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // Surplus calls are ignored. Two initialisations count 1, 2 and two closings 1, 0; only the
    // last one starts the sweep.
    if (t_initCount > 0 && --t_initCount == 0) CoFreeUnusedLibraries();
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD, DWORD, LPDWORD cookie) {
    if (!classObject || !cookie) return E_INVALIDARG;
    Activation& a = A();
    std::lock_guard lock(a.mutex);
    classObject->AddRef();
    *cookie = a.nextCookie++;
    // A class may be registered twice. Look-ups take the oldest entry, and the later one takes
    // over when that is revoked.
    a.classes.push_back({*cookie, clsid, classObject});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IUnknown* object = nullptr;
    {
        Activation& a = A();
        std::lock_guard lock(a.mutex);
        auto it = std::find_if(a.classes.begin(), a.classes.end(),
                               [&](const ClassEntry& e) { return e.cookie == cookie; });
        if (it == a.classes.end()) return CO_E_OBJNOTREG;
        object = it->object;
        a.classes.erase(it);
    }
    object->Release();
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    IUnknown* registered = nullptr;
    {
        Activation& a = A();
        std::lock_guard lock(a.mutex);
        for (const ClassEntry& e : a.classes)
            if (IsEqualCLSID(e.clsid, clsid)) {
                registered = e.object;
                // Keeps the object alive after the lock is released, even if another thread
                // revokes its cookie meanwhile.
                registered->AddRef();
                break;
            }
    }
    // Reached only when nothing is registered under this identifier, so a class object registered
    // by the process takes precedence over the built-in one.
    if (!registered && IsEqualCLSID(clsid, CLSID_StdGlobalInterfaceTable)) {
        static GlobalInterfaceTableFactory factory;
        return factory.QueryInterface(riid, object);
    }
    if (registered) {
        const HRESULT hr = registered->QueryInterface(riid, object);
        registered->Release();
        return hr;
    }
    // The context limits only the registry path; registered and built-in classes have been
    // answered by now whatever it holds.
    if (!(context & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;
    std::string path;
    if (!ReadClassesText("CLSID\\" + GuidText(clsid) + "\\InprocServer32", path) || path.empty())
        return REGDB_E_CLASSNOTREG;
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return CO_E_DLLNOTFOUND;
    auto get = reinterpret_cast<DllGetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!get) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    // The list takes over the hold from LoadLibraryA before the server is called. If the server
    // then refuses the class, nothing is freed here; the module stays until a sweep.
    AddServer(module, true);
    return get(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, object);
    // The factory was needed for this one call; the new object lives on its own reference.
    factory->Release();
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

HINSTANCE CoLoadLibrary(LPOLESTR path, BOOL autoFree) {
    if (!path) return nullptr;
    HMODULE module = LoadLibraryA(gx::WideToAnsi(path).c_str());
    // With autoFree the hold passes to the server list and the sweep ends it. Without it the hold
    // stays with the caller, who ends it with CoFreeLibrary.
    if (module && autoFree) AddServer(module, true);
    return module;
}

void CoFreeLibrary(HINSTANCE module) {
    if (module) FreeLibrary(module);
}

void CoFreeUnusedLibraries() {
    std::vector<HMODULE> candidates;
    {
        Activation& a = A();
        std::lock_guard lock(a.mutex);
        for (const Server& s : a.servers)
            if (s.sweep) candidates.push_back(s.module);
    }
    // DllCanUnloadNow runs outside the lock: a server may call back in.
    for (HMODULE module : candidates) {
        auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
        // Compared with S_OK exactly, because S_FALSE is also a success code but means the server
        // is still in use. A module without the export stays loaded.
        if (!canUnload || canUnload() != S_OK) continue;
        {
            Activation& a = A();
            std::lock_guard lock(a.mutex);
            auto it = std::find_if(a.servers.begin(), a.servers.end(),
                                   [&](const Server& s) { return s.module == module; });
            // While the lock was open another thread may have swept this server and given its hold
            // back. Freeing again would take a hold that belongs to someone else.
            if (it == a.servers.end()) continue;
            a.servers.erase(it);
        }
        FreeLibrary(module);
    }
}

void CoFreeUnusedLibrariesEx(DWORD, DWORD) {
    CoFreeUnusedLibraries();
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    std::string text;
    if (!ReadClassesText(gx::WideToAnsi(progId) + "\\CLSID", text)) return CO_E_CLASSSTRING;
    const std::u16string wide = gx::AnsiToWide(text);
    // Registry text that does not parse as an identifier gets the same answer as a ProgID that is
    // not there.
    return CLSIDFromString(wide.c_str(), clsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (!progId) return E_INVALIDARG;
    *progId = nullptr;
    std::string text;
    if (!ReadClassesText("CLSID\\" + GuidText(clsid) + "\\ProgID", text)) return REGDB_E_CLASSNOTREG;
    *progId = TaskText(gx::AnsiToWide(text));
    return *progId ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text) return E_INVALIDARG;
    OLECHAR buffer[40];
    StringFromGUID2(clsid, buffer, 40);
    *text = TaskText(buffer);
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) {
    // Both identifiers are plain GUIDs with the same text form, and the caller frees the result in
    // the same way.
    return StringFromCLSID(iid, text);
}

} // extern "C"
