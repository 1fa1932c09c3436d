// A hand-written in-process server for the activation tests: three classes (aggregatable, plain,
// aggregation only) of one interface, a module lock count, and self-registration.
#include "comsrv.h"
#include "testlib.h"

#include "gxres.h"
#include "gxwin.h"

#include <atomic>
#include <new>
#include <string>

namespace {

// Sums three things: living Thing objects, references to the static factories and LockServer
// calls. The module may be unloaded when it is zero.
std::atomic<LONG> g_locks{0};

// Supports aggregation by having two IUnknowns. The public interface forwards its IUnknown calls
// to m_outer, while m_inner holds the real reference count and answers for the interfaces.
class Thing final : public IGxTestThing {
public:
    // Without an outer, m_outer points at the object's own m_inner, so both cases share one path.
    // A given outer is not referenced, since it owns this object and a reference back would form a
    // cycle.
    explicit Thing(IUnknown* outer) : m_inner(this), m_outer(outer ? outer : &m_inner) { ++g_locks; }

    IUnknown* Inner() { return &m_inner; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return m_outer->QueryInterface(riid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_outer->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_outer->Release(); }
    STDMETHODIMP GetValue(LONG* value) override {
        if (!value) return E_POINTER;
        *value = m_value;
        return S_OK;
    }
    STDMETHODIMP SetValue(LONG value) override {
        m_value = value;
        return S_OK;
    }

private:
    // Private, so the object cannot be deleted or put on the stack from outside; it ends when the
    // inner count reaches zero.
    ~Thing() { --g_locks; }

    // The object's own IUnknown: the one an aggregating outer holds.
    struct InnerUnknown final : IUnknown {
        explicit InnerUnknown(Thing* self) : self(self) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
            if (!object) return E_POINTER;
            if (IsEqualIID(riid, IID_IUnknown))
                *object = static_cast<IUnknown*>(this);
            else if (IsEqualIID(riid, IID_IGxTestThing))
                *object = static_cast<IGxTestThing*>(self);
            else {
                *object = nullptr;
                return E_NOINTERFACE;
            }
            // Counts through the pointer being returned. For IUnknown that raises refs here; for
            // the Thing interface it goes through m_outer, so an aggregating outer gets the
            // reference.
            static_cast<IUnknown*>(*object)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
        STDMETHODIMP_(ULONG) Release() override {
            // The result is kept in a local because deleting self also destroys this member and
            // its counter.
            const ULONG left = --refs;
            if (left == 0) delete self;
            return left;
        }
        Thing* self;
        // Zero until CreateInstance takes the first reference.
        std::atomic<ULONG> refs{0};
    };

    InnerUnknown m_inner;
    IUnknown* m_outer;
    LONG m_value = 0;
};

// Whether a class may be created as part of an outer object, must not be, or has to be.
enum class Aggregation { Allowed, Refused, Required };

class Factory final : public IClassFactory {
public:
    explicit Factory(Aggregation aggregation) : m_aggregation(aggregation) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // Factories are static: they count as module locks while referenced.
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++g_locks); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--g_locks); }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // An aggregating caller must ask for IUnknown: that is the inner one, the handle through
        // which it controls the object's lifetime.
        if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        if (outer && m_aggregation == Aggregation::Refused) return CLASS_E_NOAGGREGATION;
        if (!outer && m_aggregation == Aggregation::Required) return E_FAIL;
        auto* thing = new (std::nothrow) Thing(outer);
        if (!thing) return E_OUTOFMEMORY;
        IUnknown* inner = thing->Inner();
        // Holds the object across the query. On success the count goes 1, 2, 1 and the caller
        // keeps the last reference; if the interface is refused it goes 1, 0 and the release
        // deletes the object.
        inner->AddRef();
        const HRESULT hr = inner->QueryInterface(riid, object);
        inner->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }

private:
    Aggregation m_aggregation;
};

Factory g_thingFactory(Aggregation::Allowed);
Factory g_soloFactory(Aggregation::Refused);
Factory g_innerFactory(Aggregation::Required);

// A GUID's text takes 39 units with its terminator, so a buffer of 40 holds it.
std::string Text(REFGUID guid) {
    OLECHAR text[40];
    StringFromGUID2(guid, text, 40);
    return gx::WideToAnsi(text);
}

// Looks the module up by the address of this function, so the result is the path of the server and
// not of the program that loaded it.
std::string ModulePath() {
    char path[1024];
    const DWORD n = GetModuleFileNameA(gx::ModuleFromAddress(reinterpret_cast<const void*>(&ModulePath)),
                                       path, sizeof path);
    return std::string(path, n);
}

// Creates or opens the key and writes one string value; a null name addresses the key's default
// value. The size includes the terminator, as REG_SZ data requires. Success is zero, which lets
// callers chain calls with ||.
LONG SetText(const std::string& key, const char* name, const std::string& value) {
    HKEY k;
    LONG e = RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &k);
    if (e != ERROR_SUCCESS) return e;
    e = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD(value.size() + 1));
    RegCloseKey(k);
    return e;
}

// Removes the subkeys first, because RegDeleteKey refuses a key that still has some. A key that
// does not exist is passed over silently.
void DeleteTree(HKEY parent, const std::string& name) {
    HKEY k;
    if (RegOpenKeyA(parent, name.c_str(), &k) != ERROR_SUCCESS) return;
    char sub[256];
    // Index 0 is read each time: deleting a subkey moves the next one into its place, so a rising
    // index would skip entries.
    while (RegEnumKeyA(k, 0, sub, sizeof sub) == ERROR_SUCCESS)
        DeleteTree(k, sub);
    RegCloseKey(k);
    RegDeleteKeyA(parent, name.c_str());
}

struct ClassInfo {
    const CLSID* clsid;
    const char* name;
    const char* progId;
};
const ClassInfo kClasses[] = {{&CLSID_GxTestThing, "GxTest Thing", "GxTest.Thing"},
                              {&CLSID_GxTestSolo, "GxTest Solo", "GxTest.Solo"},
                              {&CLSID_GxTestInner, "GxTest Inner", "GxTest.Inner"}};

// The test type library as resources TYPELIB 1 and 2 of this module, as gx_typelib's output registers
// a generated one.
struct TypeLibResources {
    // Owns the bytes that the entries point into, so the strings must stay unchanged for as long
    // as the resources are registered.
    std::string blobs[2];
    gx::ResourceEntry entries[2];
    TypeLibResources() {
        for (int i = 0; i < 2; ++i) {
            // Library variant i + 1 is stored under resource id i + 1.
            gx::ole::tlb::Library lib = testlib::MakeTestLibrary(i + 1);
            blobs[i] = gx::ole::tlb::Write(lib);
            entries[i] = {"TYPELIB", 0, nullptr, uint16_t(i + 1), blobs[i].data(), uint32_t(blobs[i].size())};
        }
        gx::RegisterModuleResources(this, entries, 2, "comsrv");
    }
    ~TypeLibResources() { gx::UnregisterModuleResources(entries); }
};
// As a static object it registers the resources when the module is loaded and withdraws them when
// its statics are destroyed.
TypeLibResources g_typeLibResources;

} // namespace

#ifndef GX_COMSRV_NO_CLASS_OBJECT
GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    Factory* f = IsEqualCLSID(clsid, CLSID_GxTestThing)   ? &g_thingFactory
                 : IsEqualCLSID(clsid, CLSID_GxTestSolo)  ? &g_soloFactory
                 : IsEqualCLSID(clsid, CLSID_GxTestInner) ? &g_innerFactory
                                                          : nullptr;
    if (!f) return CLASS_E_CLASSNOTAVAILABLE;
    // The query adds a reference to the static factory, which also keeps the module from reporting
    // that it can be unloaded.
    return f->QueryInterface(riid, object);
}
#endif

GX_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks == 0 ? S_OK : S_FALSE;
}

// Writes the links in both directions for each class: from the class id to the server path and
// ProgIDs, and from the ProgIDs to the class id. For the first class, GxTest.Thing names
// GxTest.Thing.1 as its current version. The first failing write ends the chain with
// SELFREG_E_CLASS.
GX_EXPORT HRESULT DllRegisterServer() {
    const std::string path = ModulePath();
    for (const ClassInfo& c : kClasses) {
        const std::string key = "CLSID\\" + Text(*c.clsid);
        const std::string versioned = std::string(c.progId) + ".1";
        if (SetText(key, nullptr, c.name) || SetText(key + "\\InprocServer32", nullptr, path) ||
            SetText(key + "\\InprocServer32", "ThreadingModel", "Both") ||
            SetText(key + "\\ProgID", nullptr, versioned) ||
            SetText(key + "\\VersionIndependentProgID", nullptr, c.progId) ||
            SetText(versioned + "\\CLSID", nullptr, Text(*c.clsid)) || SetText(c.progId, nullptr, c.name) ||
            SetText(std::string(c.progId) + "\\CLSID", nullptr, Text(*c.clsid)) ||
            SetText(std::string(c.progId) + "\\CurVer", nullptr, versioned))
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

// Mirrors the registration by removing whole trees. Absent keys are ignored, so it also succeeds
// on a server that was not registered.
GX_EXPORT HRESULT DllUnregisterServer() {
    HKEY clsids;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID", &clsids) == ERROR_SUCCESS) {
        for (const ClassInfo& c : kClasses)
            DeleteTree(clsids, Text(*c.clsid));
        RegCloseKey(clsids);
    }
    for (const ClassInfo& c : kClasses) {
        DeleteTree(HKEY_CLASSES_ROOT, c.progId);
        DeleteTree(HKEY_CLASSES_ROOT, std::string(c.progId) + ".1");
    }
    return S_OK;
}
