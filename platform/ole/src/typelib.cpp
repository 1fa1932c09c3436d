// Type libraries: ITypeLib and ITypeInfo over the model read from a "GXTL" blob, loading from files
// and module resources (copied out, so the module may unload), the cache of loaded libraries, and
// registration under HKCR\TypeLib and HKCR\Interface.
//
// A dual interface has two views: the dispatch view (what the library and IDispatch hand out; its
// functions are those of the interface and of its dual bases) and the vtable view (its own functions),
// reached through GetRefTypeOfImplType(-1). A reference (HREFTYPE) is a type's index shifted left by
// one with the vtable view in bit 0, or kImportBit with an import's index.
#include "typelib.h"

#include "gxole.h"
#include "gxtypelib.h"
#include "gxwin.h"
#include "objbase.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace gx::ole {

namespace {

using namespace gx::ole::tlb;

// Lowers A to Z and the Latin-1 capitals, whose small forms lie 32 higher: U+00C9 becomes U+00E9.
// U+00D7 sits among the capitals but is the multiplication sign and has no case. Other characters
// come back unchanged, so beyond Latin-1 names compare case-sensitively.
char16_t Fold(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 32);
    return c;
}

// Compares a counted string with a zero-terminated one. Testing b[i] inside the loop stops at b's
// terminator, and the final test rejects a b that is longer: "Add" doesn't match "AddRef". A null
// b matches nothing.
bool SameName(std::u16string_view a, const OLECHAR* b) {
    if (!b) return false;
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (!b[i] || Fold(a[i]) != Fold(b[i])) return false;
    return b[i] == 0;
}

// The length is passed explicitly, so zero characters inside the text survive. The caller owns the
// result and frees it with SysFreeString.
BSTR Bstr(const std::u16string& s) {
    return SysAllocStringLen(s.data(), UINT(s.size()));
}

class TypeLib;

// One view of one type. The object is owned by its TypeLib and has no count of its own; a
// reference to it is a reference to the whole library, which avoids a cycle between the two.
class TypeInfo final : public ITypeInfo {
public:
    TypeInfo(TypeLib* lib, uint32_t index, bool vtableView);

    // IUnknown: the library's count, so a type info keeps its library alive.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetTypeAttr(TYPEATTR** attr) override;
    STDMETHODIMP GetTypeComp(ITypeComp** comp) override {
        if (comp) *comp = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** desc) override;
    STDMETHODIMP GetVarDesc(UINT index, VARDESC** desc) override;
    STDMETHODIMP GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override;
    STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
    STDMETHODIMP GetImplTypeFlags(UINT index, INT* flags) override;
    STDMETHODIMP GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
    STDMETHODIMP Invoke(PVOID instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argErr) override;
    STDMETHODIMP GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext,
                                  BSTR* helpFile) override;
    STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;
    STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, PVOID* object) override;
    STDMETHODIMP GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainingTypeLib(ITypeLib** lib, UINT* index) override;
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* attr) override;
    STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* desc) override;
    STDMETHODIMP_(void) ReleaseVarDesc(VARDESC* desc) override;

    // Defined after TypeLib, because the body needs the complete class.
    const Library& Lib() const;
    const Type& T() const;
    bool IsDispatchView() const { return m_dispatchView; }
    uint32_t Index() const { return m_index; }
    // The functions of this view, in order (bases first in a dual's dispatch view), listed on first use.
    const std::vector<uint32_t>& Funcs() const;
    // The interface whose invokers serve this view's functions.
    const GUID& Guid() const { return T().guid; }
    TypeLib* Owner() const { return m_lib; }

private:
    const Func* FindFunc(MEMBERID memid) const;

    // A plain back pointer that holds no reference. It stays valid because the library destroys
    // its type infos along with itself.
    TypeLib* m_lib;
    uint32_t m_index;
    bool m_dispatchView; // a dispinterface, or the dispatch view of a dual
    // Guards the one-time fill of m_funcs; type infos are shared between callers, so two threads
    // may ask for the list at once.
    mutable std::once_flag m_listed;
    // Indices into Library::funcs, not the functions themselves. A position in this list is the
    // index GetFuncDesc takes.
    mutable std::vector<uint32_t> m_funcs;
};

class TypeLib final : public ITypeLib {
public:
    // The model is moved into m_lib before the body runs, and it has to be: each TypeInfo
    // constructor reads its type through Lib(). The default views are all made here, while
    // m_vtables gets empty slots that Info fills on demand.
    TypeLib(Library lib, std::string key) : m_lib(std::move(lib)), m_key(std::move(key)) {
        m_infos.reserve(m_lib.types.size());
        for (uint32_t i = 0; i < m_lib.types.size(); ++i)
            m_infos.push_back(std::make_unique<TypeInfo>(this, i, false));
        m_vtables.resize(m_lib.types.size());
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ITypeLib)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<ITypeLib*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP_(UINT) GetTypeInfoCount() override { return UINT(m_lib.types.size()); }
    // Hands out the default view, so a dual interface appears as its dispatch view. The added
    // reference belongs to the caller.
    STDMETHODIMP GetTypeInfo(UINT index, ITypeInfo** info) override {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        if (index >= m_lib.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *info = Info(index, false);
        (*info)->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetTypeInfoType(UINT index, TYPEKIND* kind) override {
        if (!kind) return E_INVALIDARG;
        if (index >= m_lib.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        // Matches the view GetTypeInfo returns: a dual is stored as an interface but reported as
        // TKIND_DISPATCH. RegisterTypeLib relies on this to pick the types it registers.
        const Type& t = m_lib.types[index];
        *kind = (t.flags & TYPEFLAG_FDUAL) ? TKIND_DISPATCH : TYPEKIND(t.kind);
        return S_OK;
    }
    // The first type with the GUID wins. GUID_NULL finds nothing, as otherwise it would match the
    // first type that has no GUID.
    STDMETHODIMP GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        for (uint32_t i = 0; i < m_lib.types.size(); ++i)
            if (IsEqualGUID(m_lib.types[i].guid, guid) && !IsEqualGUID(guid, GUID_NULL))
                return GetTypeInfo(i, info);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // The caller gives the block back through ReleaseTLibAttr, which deletes it; it must not be
    // freed any other way.
    STDMETHODIMP GetLibAttr(TLIBATTR** attr) override {
        if (!attr) return E_INVALIDARG;
        *attr = new (std::nothrow)
            TLIBATTR{m_lib.libid, m_lib.lcid, SYSKIND(m_lib.syskind), m_lib.major, m_lib.minor, 0};
        return *attr ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetTypeComp(ITypeComp** comp) override {
        if (comp) *comp = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext,
                                  BSTR* helpFile) override {
        // Index -1 asks about the library itself. Each out pointer is optional, and a missing help
        // text gives a null BSTR rather than an empty one.
        if (index == -1) {
            if (name) *name = Bstr(m_lib.Text(m_lib.name));
            if (doc) *doc = m_lib.help == kNone ? nullptr : Bstr(m_lib.Text(m_lib.help));
            if (helpContext) *helpContext = 0;
            if (helpFile) *helpFile = nullptr;
            return S_OK;
        }
        if (index < 0 || size_t(index) >= m_lib.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        return Info(uint32_t(index), false)->GetDocumentation(MEMBERID_NIL, name, doc, helpContext, helpFile);
    }
    STDMETHODIMP IsName(LPOLESTR name, ULONG, BOOL* found) override {
        if (!name || !found) return E_INVALIDARG;
        ITypeInfo* info;
        MEMBERID id;
        // The capacity passed to FindName; one hit is enough to answer. FindName adds a reference
        // for that hit, so it is released here, and info is left unset when n comes back 0.
        USHORT n = 1;
        FindName(name, 0, &info, &id, &n);
        if (n) info->Release();
        *found = n ? TRUE : FALSE;
        return S_OK;
    }
    // Types by name, then members (functions, constants) of every type.
    STDMETHODIMP FindName(LPOLESTR name, ULONG, ITypeInfo** infos, MEMBERID* ids, USHORT* found) override {
        if (!name || !infos || !ids || !found) return E_INVALIDARG;
        const USHORT max = *found;
        USHORT n = 0;
        auto add = [&](uint32_t type, MEMBERID id) {
            if (n >= max) return;
            infos[n] = Info(type, false);
            infos[n]->AddRef();
            ids[n++] = id;
        };
        for (uint32_t i = 0; i < m_lib.types.size(); ++i) {
            const Type& t = m_lib.types[i];
            if (SameName(m_lib.Text(t.name), name)) add(i, MEMBERID_NIL);
            for (uint32_t f = t.firstFunc; f < t.firstFunc + t.funcCount; ++f)
                if (SameName(m_lib.Text(m_lib.funcs[f].name), name)) {
                    add(i, m_lib.funcs[f].memid);
                    break;
                }
            for (uint32_t v = t.firstVar; v < t.firstVar + t.varCount; ++v)
                if (SameName(m_lib.Text(m_lib.vars[v].name), name)) {
                    // A constant's id is its position within its type, the same id GetVarDesc,
                    // GetNames and GetDocumentation use. With firstVar 10, the constant at 12 has
                    // id 2.
                    add(i, MEMBERID(v - t.firstVar));
                    break;
                }
        }
        *found = n;
        return S_OK;
    }
    STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

    const Library& Lib() const { return m_lib; }
    // The result is borrowed, so a caller that hands it out must call AddRef. Asking for the
    // vtable view of a type that isn't dual gives the ordinary one. m_infos doesn't change after
    // construction and needs no lock, whereas a slot of m_vtables may be filled by two threads at
    // once.
    TypeInfo* Info(uint32_t index, bool vtableView) {
        const Type& t = m_lib.types[index];
        if (!vtableView || !(t.flags & TYPEFLAG_FDUAL)) return m_infos[index].get();
        std::lock_guard lock(m_vtableMutex);
        if (!m_vtables[index]) m_vtables[index] = std::make_unique<TypeInfo>(this, index, true);
        return m_vtables[index].get();
    }
    HRESULT RefInfo(HREFTYPE ref, ITypeInfo** info);
    const std::string& Key() const { return m_key; }

    // Starts at 1 for whoever creates the library. It is public because the loaders raise it
    // directly while they hold the cache's mutex.
    std::atomic<ULONG> m_refs{1};

private:
    Library m_lib;
    std::string m_key;
    std::vector<std::unique_ptr<TypeInfo>> m_infos;
    std::mutex m_vtableMutex;
    std::vector<std::unique_ptr<TypeInfo>> m_vtables;
};

// ---- the cache of loaded libraries ------------------------------------------------------------------

struct Cache {
    std::mutex mutex;
    std::map<std::string, TypeLib*> libs;
};

// Allocated once and not destroyed, so a library released while the process is ending still finds
// a usable mutex and map.
Cache& C() {
    static Cache* c = new Cache;
    return *c;
}

// The count is lowered under the cache's mutex, the one LoadTypeLibEx holds while it looks a
// library up and raises its count. Lowered outside it, the count could reach 0 while another
// thread takes the same pointer from the map. For the same reason nobody may call Release while
// holding that mutex, since it isn't recursive.
ULONG TypeLib::Release() {
    Cache& c = C();
    std::unique_lock lock(c.mutex);
    const ULONG left = --m_refs;
    if (left == 0) {
        auto it = c.libs.find(m_key);
        // The entry goes only if it is this object. Libraries made with an empty key aren't in the
        // map, so for them the search finds nothing.
        if (it != c.libs.end() && it->second == this) c.libs.erase(it);
        lock.unlock();
        delete this;
    }
    return left;
}

DEFINE_GUID(kStdOle, 0x00020430, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// IUnknown and IDispatch as the library stdole describes them, so that a walk up the base interfaces
// of a dual ends there. Made once and kept.
HRESULT StdOle(ITypeLib** lib) {
    // The initializer of a local static runs once even with several threads. The first reference
    // stays with the static pointer, so releases by callers don't bring the count to 0.
    static TypeLib* std = [] {
        Library l;
        auto S = [&](const char16_t* t) {
            l.strings.emplace_back(t);
            return uint32_t(l.strings.size() - 1);
        };
        // A nested call runs before the outer one appends, so inner descriptors get lower indices.
        // This keeps the rule Read enforces on blobs, which this model doesn't go through.
        auto D = [&](VARTYPE vt, uint32_t inner = kNone) {
            l.typeDescs.push_back({vt, inner, kNone});
            return uint32_t(l.typeDescs.size() - 1);
        };
        auto P = [&](const char16_t* name, uint32_t type, uint16_t flags) {
            Param p;
            p.name = S(name);
            p.type = type;
            p.flags = flags;
            l.params.push_back(p);
        };
        auto F = [&](const char16_t* name, uint16_t slot, uint32_t ret, uint32_t first, uint32_t count) {
            Func f;
            // Slots 0 to 2 get ids 0x60000000 to 0x60000002, and slots 3 to 6 start again at
            // 0x60000000. The ids overlap without harm, because FindFunc searches one type's
            // functions: GetTypeInfo, in slot 4, is 0x60000001 within IDispatch.
            f.memid = 0x60000000 + (slot < 3 ? slot : slot - 3);
            f.slot = slot;
            f.name = S(name);
            f.ret = ret;
            f.firstParam = first;
            f.paramCount = count;
            f.flags = FUNCFLAG_FRESTRICTED;
            l.funcs.push_back(f);
        };
        l.libid = kStdOle;
        l.major = 2;
        l.name = S(u"stdole");
        const uint32_t hr = D(VT_HRESULT), ul = D(VT_UI4), voidPtr = D(VT_PTR, D(VT_VOID));
        const uint32_t guidPtr = D(VT_PTR, D(VT_USERDEFINED)); // the GUID record is not described
        // Turns the pointer's target into VT_VOID, so the descriptor no longer claims a type
        // reference that couldn't be resolved.
        l.typeDescs[l.typeDescs[guidPtr].inner].vt = VT_VOID;
        const uint32_t in = PARAMFLAG_FIN, out = PARAMFLAG_FOUT;
        // The order of these calls is part of the data: F is given literal parameter indices. riid
        // and ppvObj are 0 and 1, pctinfo is 2, GetTypeInfo has 3 to 5 and GetIDsOfNames 6 to 10.
        // A parameter inserted here shifts the numbers of the functions after it.
        P(u"riid", guidPtr, in);
        P(u"ppvObj", D(VT_PTR, voidPtr), out);
        F(u"QueryInterface", 0, hr, 0, 2);
        // No parameters: the first index is where the next parameter will land, and the count of 0
        // keeps it from being used.
        F(u"AddRef", 1, ul, 2, 0);
        F(u"Release", 2, ul, 2, 0);
        const uint32_t uintPtr = D(VT_PTR, D(VT_UINT)), i4 = D(VT_I4);
        P(u"pctinfo", uintPtr, out);
        F(u"GetTypeInfoCount", 3, hr, 2, 1);
        P(u"itinfo", D(VT_UINT), in);
        P(u"lcid", ul, in);
        P(u"pptinfo", D(VT_PTR, voidPtr), out);
        F(u"GetTypeInfo", 4, hr, 3, 3);
        P(u"riid", guidPtr, in);
        P(u"rgszNames", D(VT_PTR, D(VT_PTR, D(VT_I1))), in);
        P(u"cNames", D(VT_UINT), in);
        P(u"lcid", ul, in);
        P(u"rgdispid", D(VT_PTR, i4), out);
        F(u"GetIDsOfNames", 5, hr, 6, 5);
        const uint32_t invokeFirst = uint32_t(l.params.size());
        for (const char16_t* name : {u"dispidMember", u"riid", u"lcid", u"wFlags", u"pdispparams",
                                     u"pvarResult", u"pexcepinfo", u"puArgErr"})
            P(name, voidPtr, in);
        F(u"Invoke", 6, hr, invokeFirst, 8);
        Type unknown;
        unknown.kind = TKIND_INTERFACE;
        unknown.flags = TYPEFLAG_FHIDDEN;
        unknown.guid = IID_IUnknown;
        unknown.name = S(u"IUnknown");
        unknown.firstFunc = 0;
        unknown.funcCount = 3;
        l.types.push_back(unknown);
        // The single base link, to type 0, which is IUnknown. IDispatch uses it through firstImpl
        // 0, so IUnknown must remain the first type.
        l.impls.push_back({0, 0});
        // Its functions are 3 to 6, after the three of IUnknown. Neither type carries
        // TYPEFLAG_FDUAL, so DualBase ends a chain of duals below them and their functions don't
        // show up in a dispatch view.
        Type dispatch;
        dispatch.kind = TKIND_INTERFACE;
        dispatch.guid = IID_IDispatch;
        dispatch.name = S(u"IDispatch");
        dispatch.firstImpl = 0;
        dispatch.implCount = 1;
        dispatch.firstFunc = 3;
        dispatch.funcCount = 4;
        l.types.push_back(dispatch);
        // The empty key marks a library that isn't in the cache.
        auto* made = new TypeLib(std::move(l), {});
        return made;
    }();
    std->AddRef();
    *lib = std;
    return S_OK;
}

// Turns the references given out by GetRefTypeOfImplType and the type descriptors back into a type
// info, with one reference added for the caller. *info is null on failure.
HRESULT TypeLib::RefInfo(HREFTYPE ref, ITypeInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (ref & kImportBit) {
        const uint32_t i = ref & ~kImportBit;
        if (i >= m_lib.imports.size()) return TYPE_E_ELEMENTNOTFOUND;
        const Import& im = m_lib.imports[i];
        ITypeLib* other = nullptr;
        // stdole is answered from the built-in model, so it needs no registration. Other libraries
        // are found through the registry, by version and with the neutral language.
        HRESULT hr = IsEqualGUID(im.libid, kStdOle) ? StdOle(&other)
                                                    : LoadRegTypeLib(im.libid, im.major, im.minor, 0, &other);
        if (FAILED(hr)) return hr;
        hr = other->GetTypeInfoOfGuid(im.guid, info);
        // Drops the reference from loading. A type info found in that library holds one of its
        // own, so the library stays as long as the caller keeps the info; if nothing was found,
        // this may unload it.
        other->Release();
        return hr;
    }
    // Bit 0 selects the view and the rest is the index: 7 is the vtable view of type 3, and 6 its
    // default view.
    const uint32_t index = ref >> 1;
    if (index >= m_lib.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = Info(index, (ref & 1) != 0);
    (*info)->AddRef();
    return S_OK;
}

// ---- type information ---------------------------------------------------------------------------

TypeInfo::TypeInfo(TypeLib* lib, uint32_t index, bool vtableView) : m_lib(lib), m_index(index) {
    const Type& t = lib->Lib().types[index];
    // A dispinterface has the dispatch view whichever is asked for; a dual has it unless the
    // vtable view is requested. The flag is fixed here, and Funcs, GetTypeAttr and GetFuncDesc
    // follow it.
    m_dispatchView = t.kind == TKIND_DISPATCH || ((t.flags & TYPEFLAG_FDUAL) && !vtableView);
}

// Collects the chain from the type up to its last dual base, then lists it in reverse. For a dual
// with 3 functions over a base with 5, positions 0 to 4 are the base's and 5 to 7 its own. In the
// vtable view the chain is the type alone. The list doesn't change afterwards, so references to it
// stay good while the library lives.
const std::vector<uint32_t>& TypeInfo::Funcs() const {
    std::call_once(m_listed, [this] {
        const Library& l = Lib();
        std::vector<uint32_t> chain{m_index};
        // A dual's dispatch view: the chain of local dual interfaces up to IDispatch, bases first. The
        // reader has checked that the chain ends.
        if (m_dispatchView)
            for (uint32_t base = DualBase(l, m_index); base != kNone; base = DualBase(l, base))
                chain.push_back(base);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (uint32_t f = 0; f < l.types[*it].funcCount; ++f)
                m_funcs.push_back(l.types[*it].firstFunc + f);
    });
    return m_funcs;
}

const Library& TypeInfo::Lib() const {
    return m_lib->Lib();
}

const Type& TypeInfo::T() const {
    return Lib().types[m_index];
}

STDMETHODIMP TypeInfo::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ITypeInfo)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) TypeInfo::AddRef() {
    return m_lib->AddRef();
}

STDMETHODIMP_(ULONG) TypeInfo::Release() {
    return m_lib->Release();
}

// Returns the first function with the id. The getter and setter of a property share an id, so
// names and help come from whichever is listed first, and a base's function comes before one of
// the derived interface.
const Func* TypeInfo::FindFunc(MEMBERID memid) const {
    for (uint32_t f : Funcs())
        if (Lib().funcs[f].memid == memid) return &Lib().funcs[f];
    return nullptr;
}

// The block starts zeroed, so fields not set below read as 0. The caller returns it through
// ReleaseTypeAttr.
STDMETHODIMP TypeInfo::GetTypeAttr(TYPEATTR** attr) {
    if (!attr) return E_INVALIDARG;
    auto* a = new (std::nothrow) TYPEATTR{};
    if (!(*attr = a)) return E_OUTOFMEMORY;
    const Type& t = T();
    const Library& l = Lib();
    a->guid = t.guid;
    a->lcid = l.lcid;
    a->memidConstructor = MEMBERID_NIL;
    a->memidDestructor = MEMBERID_NIL;
    a->typekind = m_dispatchView ? TKIND_DISPATCH : TYPEKIND(t.kind);
    // Fits in 16 bits for libraries that came through Read, which limits the length of a dispatch
    // view to 0xFFFF.
    a->cFuncs = WORD(Funcs().size());
    a->cVars = WORD(t.varCount);
    a->cImplTypes = WORD(m_dispatchView ? 1 : t.implCount);
    a->cbAlignment = 8;
    a->cbSizeInstance = 8;
    a->wTypeFlags = t.flags;
    // Looks at the stored type and not at the view, so the vtable view of a dual is also marked
    // dispatchable.
    if (t.kind == TKIND_DISPATCH || (t.flags & TYPEFLAG_FDUAL)) a->wTypeFlags |= TYPEFLAG_FDISPATCHABLE;
    a->wMajorVerNum = l.major;
    a->wMinorVerNum = l.minor;
    if (m_dispatchView) {
        // A dispatch view is called through IDispatch, whose table has 7 entries of 8 bytes: three
        // of IUnknown and four of its own, 56 bytes.
        a->cbSizeVft = 7 * 8;
    } else if (t.kind == TKIND_INTERFACE) {
        WORD slots = 0;
        for (uint32_t f : Funcs())
            slots = std::max<WORD>(slots, WORD(l.funcs[f].slot + 1));
        a->cbSizeVft = WORD(slots * 8);
    }
    if (t.kind == TKIND_ALIAS) {
        const TypeDesc& d = l.typeDescs[t.alias];
        a->tdescAlias.vt = d.vt;
        // Converts a model index to an HREFTYPE: type 3 becomes 6, the default view, while an
        // import reference is passed on with its bit.
        if (d.vt == VT_USERDEFINED) a->tdescAlias.hreftype = (d.ref & kImportBit) ? d.ref : d.ref << 1;
    }
    return S_OK;
}

STDMETHODIMP_(void) TypeInfo::ReleaseTypeAttr(TYPEATTR* attr) {
    delete attr;
}

namespace {

// A FUNCDESC or VARDESC with the storage it points into; handed out as its first member.
struct FuncDescBlock {
    // Must stay the first member: GetFuncDesc hands out its address, and ReleaseFuncDesc casts
    // that address back to the block. Only descriptors made by GetFuncDesc may be released that
    // way.
    FUNCDESC fd{};
    std::vector<ELEMDESC> elems;
    // Lists, not vectors, because descriptors keep pointers to these elements while more are
    // appended, and a list doesn't move the ones it has.
    std::list<TYPEDESC> nodes;
    std::list<PARAMDESCEX> defaults;
    // Default values may own a BSTR, which deleting the list wouldn't free.
    ~FuncDescBlock() {
        for (PARAMDESCEX& d : defaults)
            VariantClear(&d.varDefaultValue);
    }
};

// The descriptor comes first here too, for the cast in ReleaseVarDesc. The value is a VT_I4 and
// owns nothing, so no destructor is needed.
struct VarDescBlock {
    VARDESC vd{};
    VARIANT value{};
};

// Rebuilds a chain of model descriptors as linked TYPEDESCs, with one extra node per pointer or
// SAFEARRAY level: a pointer to a pointer to VT_I4 adds two. The recursion ends because an inner
// index is lower than its outer one.
void FillTypeDesc(const Library& l, uint32_t index, TYPEDESC& out, std::list<TYPEDESC>& nodes) {
    const TypeDesc& d = l.typeDescs[index];
    // The full value is kept, with VT_BYREF or VT_ARRAY if present; just the choice of branch
    // below uses the masked type.
    out.vt = d.vt;
    const uint16_t vt = d.vt & VT_TYPEMASK;
    if (vt == VT_PTR || vt == VT_SAFEARRAY) {
        nodes.emplace_back();
        TYPEDESC& inner = nodes.back();
        FillTypeDesc(l, d.inner, inner, nodes);
        out.lptdesc = &inner;
    } else if (vt == VT_USERDEFINED) {
        out.hreftype = (d.ref & kImportBit) ? d.ref : d.ref << 1;
    }
}

} // namespace

// The index counts within this view, so for a dual's dispatch view the inherited functions come
// first. Everything the descriptor points to lives in one block, and ReleaseFuncDesc frees it
// together.
STDMETHODIMP TypeInfo::GetFuncDesc(UINT index, FUNCDESC** desc) {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    if (index >= Funcs().size()) return TYPE_E_ELEMENTNOTFOUND;
    const Library& l = Lib();
    const Func& f = l.funcs[Funcs()[index]];
    auto* b = new (std::nothrow) FuncDescBlock;
    if (!b) return E_OUTOFMEMORY;
    FUNCDESC& fd = b->fd;
    fd.memid = f.memid;
    fd.funckind = m_dispatchView ? FUNC_DISPATCH : FUNCKIND(f.funckind);
    fd.invkind = INVOKEKIND(f.invkind);
    fd.callconv = CC_STDCALL;
    fd.cParams = SHORT(f.paramCount);
    // Going through int16_t turns a stored 0xFFFF into -1, the value COM uses for a function with
    // a variable number of arguments.
    fd.cParamsOpt = SHORT(int16_t(f.optCount));
    // Byte offset in a vtable of 8-byte pointers: slot 7 is at 56.
    fd.oVft = SHORT(f.slot * 8);
    fd.wFuncFlags = f.flags;
    FillTypeDesc(l, f.ret, fd.elemdescFunc.tdesc, b->nodes);
    // Sized once before the loop, so the references taken to elements and the pointer handed out
    // below aren't invalidated by growth.
    b->elems.resize(f.paramCount);
    for (uint32_t i = 0; i < f.paramCount; ++i) {
        const Param& p = l.params[f.firstParam + i];
        ELEMDESC& e = b->elems[i];
        FillTypeDesc(l, p.type, e.tdesc, b->nodes);
        e.paramdesc.wParamFlags = p.flags;
        if (p.flags & PARAMFLAG_FHASDEFAULT) {
            b->defaults.emplace_back();
            PARAMDESCEX& d = b->defaults.back();
            d.cBytes = sizeof(PARAMDESCEX);
            VariantInit(&d.varDefaultValue);
            // The variant may receive a string of its own, which the block's destructor clears.
            ParamDefault(l, p, d.varDefaultValue);
            e.paramdesc.pparamdescex = &d;
        }
    }
    fd.lprgelemdescParam = b->elems.empty() ? nullptr : b->elems.data();
    *desc = &b->fd;
    return S_OK;
}

STDMETHODIMP_(void) TypeInfo::ReleaseFuncDesc(FUNCDESC* desc) {
    delete reinterpret_cast<FuncDescBlock*>(desc);
}

STDMETHODIMP TypeInfo::GetVarDesc(UINT index, VARDESC** desc) {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    const Type& t = T();
    if (index >= t.varCount) return TYPE_E_ELEMENTNOTFOUND;
    auto* b = new (std::nothrow) VarDescBlock;
    if (!b) return E_OUTOFMEMORY;
    // Constants have no stored id; their position serves, and GetNames and GetDocumentation accept
    // the same number.
    b->vd.memid = MEMBERID(index);
    b->value.vt = VT_I4;
    b->value.lVal = Lib().vars[t.firstVar + index].value;
    b->vd.lpvarValue = &b->value;
    b->vd.elemdescVar.tdesc.vt = VT_I4;
    b->vd.varkind = VAR_CONST;
    *desc = &b->vd;
    return S_OK;
}

STDMETHODIMP_(void) TypeInfo::ReleaseVarDesc(VARDESC* desc) {
    delete reinterpret_cast<VarDescBlock*>(desc);
}

// Fills in the member's name followed by its parameters' names, up to maxNames, and *count says
// how many. If there is less room than names, the rest is left out and the call still succeeds.
// The caller frees each BSTR.
STDMETHODIMP TypeInfo::GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const Library& l = Lib();
    const Type& t = T();
    if (t.kind == TKIND_ENUM) {
        if (memid < 0 || uint32_t(memid) >= t.varCount) return TYPE_E_ELEMENTNOTFOUND;
        if (maxNames) names[(*count)++] = Bstr(l.Text(l.vars[t.firstVar + uint32_t(memid)].name));
        return S_OK;
    }
    const Func* f = FindFunc(memid);
    if (!f) return TYPE_E_ELEMENTNOTFOUND;
    if (*count < maxNames) names[(*count)++] = Bstr(l.Text(f->name));
    for (uint32_t i = 0; i < f->paramCount && *count < maxNames; ++i) {
        const Param& p = l.params[f->firstParam + i];
        // Callers of IDispatch don't pass the lcid or the return value, so these are skipped. For
        // Add(a, b, retval sum) the names are Add, a and b.
        if (p.flags & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID)) continue;
        names[(*count)++] = Bstr(l.Text(p.name));
    }
    return S_OK;
}

STDMETHODIMP TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* ref) {
    if (!ref) return E_INVALIDARG;
    const Library& l = Lib();
    const Type& t = T();
    // Index -1 leads from the dispatch view of a dual to its vtable view: type 3 gives 7. In the
    // vtable view itself, or for a type that isn't dual, there is no such element.
    if (index == UINT(-1)) {
        if (!(t.flags & TYPEFLAG_FDUAL) || !m_dispatchView) return TYPE_E_ELEMENTNOTFOUND;
        *ref = (m_index << 1) | 1;
        return S_OK;
    }
    if (index >= t.implCount) return TYPE_E_ELEMENTNOTFOUND;
    const uint32_t r = l.impls[t.firstImpl + index].ref;
    // An import reference is already in HREFTYPE form and isn't shifted; RefInfo recognises it by
    // the bit.
    if (r & kImportBit) {
        *ref = r;
    } else {
        // The vtable view's base is the base's vtable view.
        const bool vtable =
            !m_dispatchView && t.kind == TKIND_INTERFACE && (l.types[r].flags & TYPEFLAG_FDUAL);
        *ref = (r << 1) | (vtable ? 1u : 0u);
    }
    return S_OK;
}

STDMETHODIMP TypeInfo::GetImplTypeFlags(UINT index, INT* flags) {
    if (!flags) return E_INVALIDARG;
    const Type& t = T();
    if (index >= t.implCount) return TYPE_E_ELEMENTNOTFOUND;
    *flags = t.kind == TKIND_COCLASS ? Lib().impls[t.firstImpl + index].flags : 0;
    return S_OK;
}

STDMETHODIMP TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Set before the search, so that names which aren't found are marked even when the call
    // returns early.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    const Library& l = Lib();
    // The first name is the member and the others are its parameters. The search covers the whole
    // view, so functions inherited from dual bases are found as well.
    const Func* found = nullptr;
    for (uint32_t f : Funcs())
        if (SameName(l.Text(l.funcs[f].name), names[0])) {
            found = &l.funcs[f];
            break;
        }
    if (!found) return DISP_E_UNKNOWNNAME;
    ids[0] = found->memid;
    bool all = true;
    for (UINT i = 1; i < count; ++i) {
        // The parameter's index among the visible ones (all but lcid and retval).
        LONG visible = 0;
        // Skipped parameters don't use up an index: with parameters lcid, a and b, the name b gets
        // 1. If no visible parameter matches, the entry keeps DISPID_UNKNOWN.
        for (uint32_t k = 0; k < found->paramCount; ++k) {
            const Param& p = l.params[found->firstParam + k];
            if (p.flags & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID)) continue;
            if (SameName(l.Text(p.name), names[i])) {
                ids[i] = visible;
                break;
            }
            ++visible;
        }
        // One unknown name doesn't stop the search: the others still get their ids, and the error
        // is reported at the end.
        all = all && ids[i] != DISPID_UNKNOWN;
    }
    return all ? S_OK : DISP_E_UNKNOWNNAME;
}

STDMETHODIMP TypeInfo::Invoke(PVOID instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excepInfo, UINT* argErr) {
    return DispatchInvoke(this, instance, memid, flags, params, result, excepInfo, argErr);
}

STDMETHODIMP TypeInfo::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext,
                                        BSTR* helpFile) {
    const Library& l = Lib();
    const Type& t = T();
    uint32_t nameId = t.name, helpId = t.help;
    // MEMBERID_NIL asks about the type itself. Otherwise the id is a position for an enum and a
    // function's memid for other kinds. The lookup comes before any out parameter is written, so
    // an unknown id leaves them untouched.
    if (memid != MEMBERID_NIL) {
        if (t.kind == TKIND_ENUM) {
            if (memid < 0 || uint32_t(memid) >= t.varCount) return TYPE_E_ELEMENTNOTFOUND;
            nameId = l.vars[t.firstVar + uint32_t(memid)].name;
            helpId = l.vars[t.firstVar + uint32_t(memid)].help;
        } else {
            const Func* f = FindFunc(memid);
            if (!f) return TYPE_E_ELEMENTNOTFOUND;
            nameId = f->name;
            helpId = f->help;
        }
    }
    if (name) *name = Bstr(l.Text(nameId));
    if (doc) *doc = helpId == kNone ? nullptr : Bstr(l.Text(helpId));
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
}

STDMETHODIMP TypeInfo::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) {
    return m_lib->RefInfo(ref, info);
}

STDMETHODIMP TypeInfo::CreateInstance(IUnknown* outer, REFIID riid, PVOID* object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    if (T().kind != TKIND_COCLASS) return TYPE_E_WRONGTYPEKIND;
    // Through the registry only: an unregistered class fails as it does on Windows.
    return CoCreateInstance(T().guid, outer, CLSCTX_INPROC_SERVER, riid, object);
}

STDMETHODIMP TypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
    if (!lib) return E_INVALIDARG;
    *lib = m_lib;
    m_lib->AddRef();
    if (index) *index = m_index;
    return S_OK;
}

// ---- loading ------------------------------------------------------------------------------------

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "file\N" or "file/N" naming resource N of the file, when the whole is no file.
void SplitResource(std::string& path, unsigned& resource) {
    resource = 1;
    if (IsFile(path)) return;
    const size_t sep = gx::LastSeparator(path);
    // The length counts the separator too, so at most five digits follow. That is enough for 65535
    // and too few to overflow n.
    if (sep == std::string::npos || sep + 1 == path.size() || path.size() - sep > 6) return;
    unsigned n = 0;
    for (size_t i = sep + 1; i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') return;
        n = n * 10 + unsigned(path[i] - '0');
    }
    if (n == 0 || n > 0xFFFF || !IsFile(path.substr(0, sep))) return;
    path.resize(sep);
    resource = n;
}

std::string AbsolutePath(const std::string& path);

// The library's bytes: a library file, or resource TYPELIB `resource` of a module (`path` absolute).
HRESULT ReadBlob(const std::string& path, unsigned resource, std::string& blob) {
    gx::FileView view(path);
    if (!view.IsOpen()) return TYPE_E_CANTLOADLIBRARY;
    std::string_view head = view.Text().substr(0, 4);
    if (head == "GXTL") {
        // A plain library file holds a single library, so a resource number other than 1 names
        // nothing.
        if (resource != 1) return TYPE_E_CANTLOADLIBRARY;
        blob.assign(view.Text());
        return S_OK;
    }
    // The literal is in two pieces because E is a hexadecimal digit: written together, "\x7fE"
    // would be read as one longer escape.
    if (head != "\x7f"
                "ELF")
        return TYPE_E_CANTLOADLIBRARY;
    // The program's own library is read where it is: a program cannot be loaded as a module.
    HMODULE module = GetModuleHandleA(nullptr);
    char programPath[4096];
    const DWORD n = GetModuleFileNameA(module, programPath, sizeof programPath);
    // A name that fills the buffer may be cut off, so it isn't compared. Both sides have been
    // through AbsolutePath, so links and relative spellings don't hide that they are the same
    // file.
    const bool program = n && n < sizeof programPath && AbsolutePath(std::string(programPath, n)) == path;
    if (!program) module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return TYPE_E_CANTLOADLIBRARY;
    HRESULT hr = TYPE_E_CANTLOADLIBRARY;
    if (HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(resource), "TYPELIB")) {
        const void* data = LockResource(LoadResource(module, res));
        const DWORD size = SizeofResource(module, res);
        if (data) {
            blob.assign(static_cast<const char*>(data), size); // copied: the module may unload
            hr = S_OK;
        }
    }
    // Frees just what was loaded above. The handle of the program itself came from
    // GetModuleHandleA, which adds no reference to give back.
    if (!program) FreeLibrary(module);
    return hr;
}

// Resolves links and relative parts, so that different spellings of one file share a cache key. If
// realpath fails, the path is used as given.
std::string AbsolutePath(const std::string& path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    return path;
}

std::string GuidText(REFGUID g) {
    // A GUID in braces takes 38 characters and a terminator, so 40 suffices.
    OLECHAR t[40];
    StringFromGUID2(g, t, 40);
    return gx::WideToAnsi(t);
}

// Both numbers are hexadecimal: version 1.10 becomes "1.a". LoadRegTypeLib parses key names the
// same way, so the two must change together.
std::string VersionKey(WORD major, WORD minor) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x.%x", major, minor);
    return buf;
}

// Creates the key when it is missing. A null name sets the key's default value, and the size
// includes the terminator. Returns 0 on success, which lets RegisterTypeLib chain its writes.
LONG SetText(const std::string& key, const char* name, const std::string& value) {
    HKEY k;
    LONG e = RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &k);
    if (e != ERROR_SUCCESS) return e;
    e = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD(value.size() + 1));
    RegCloseKey(k);
    return e;
}

// Asks for the size first and then for the data. Values that aren't REG_SZ are refused, and the
// text is cut at its first zero, so the stored terminator doesn't end up in the string. value is
// meaningful only when the result is true.
bool ReadText(HKEY root, const std::string& key, const char* name, std::string& value) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    bool ok = RegQueryValueExA(k, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ;
    if (ok) {
        value.assign(size, '\0');
        ok = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
             ERROR_SUCCESS;
        value.resize(std::min<size_t>(size, value.size()));
        if (const size_t nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    }
    RegCloseKey(k);
    return ok;
}

void DeleteTree(HKEY parent, const std::string& name) {
    HKEY k;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    char sub[512];
    // Index 0 each time, because removing a child moves the next one into its place; counting up
    // would skip every other key. Children go first since RegDeleteKeyA refuses a key that still
    // has subkeys.
    while (RegEnumKeyA(k, 0, sub, sizeof sub) == ERROR_SUCCESS)
        DeleteTree(k, sub);
    RegCloseKey(k);
    RegDeleteKeyA(parent, name.c_str());
}

// Values count as well as subkeys, so a key that still carries data isn't taken for empty. A key
// that can't be opened counts as having none.
bool HasChildren(const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD subKeys = 0, values = 0;
    RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(k);
    return subKeys + values > 0;
}

} // namespace

// Overwrites out without clearing it, so it mustn't own anything on entry; afterwards the caller
// owns the result and clears it with VariantClear.
void ParamDefault(const Library& l, const Param& p, VARIANT& out) {
    VariantInit(&out);
    out.vt = p.defVt;
    switch (p.defVt) {
    case VT_R4:
        out.fltVal = float(p.defReal);
        break;
    case VT_R8:
        out.dblVal = p.defReal;
        break;
    case VT_BSTR:
        out.bstrVal = p.defText == kNone ? nullptr : Bstr(l.Text(p.defText));
        break;
    case VT_BOOL:
        // VARIANT_TRUE is -1, so any nonzero stored value is mapped to it rather than copied.
        out.boolVal = p.defInt ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_I8:
    case VT_UI8:
        // Serves both 64-bit types: the signed and unsigned members share the same storage, so the
        // bits carry over.
        out.llVal = p.defInt;
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // An object can't be stored in a library, so the default of an interface parameter is a
        // null pointer.
        out.punkVal = nullptr;
        break;
    default:
        // Types without a case above are handed out as VT_I4 with the low 32 bits, except that
        // VT_EMPTY stays empty.
        out.vt = p.defVt == VT_EMPTY ? VT_EMPTY : VT_I4;
        out.lVal = LONG(p.defInt);
        break;
    }
}

// Gives null for a type info of another implementation, and also for a null pointer. The results
// are borrowed from the library and last as long as the caller keeps a reference to info.
const Library* LibraryOf(ITypeInfo* info, uint32_t* index, bool* dispatchView,
                         const std::vector<uint32_t>** funcs) {
    // Only this library's type infos reach the dispatcher; the vtable of TypeInfo identifies them.
    auto* t = dynamic_cast<TypeInfo*>(info);
    if (!t) return nullptr;
    if (index) *index = t->Index();
    if (dispatchView) *dispatchView = t->IsDispatchView();
    if (funcs) *funcs = &t->Funcs();
    return &t->Lib();
}

// Parses before it takes the lock, so a large blob doesn't hold up other loads. The new library's
// first reference passes to the caller. An empty key leaves the library out of the cache.
HRESULT LoadBlob(std::string_view blob, const std::string& key, ITypeLib** lib) {
    Library model;
    if (!Read(blob, model)) return TYPE_E_INVDATAREAD;
    auto* made = new (std::nothrow) TypeLib(std::move(model), key);
    if (!made) return E_OUTOFMEMORY;
    if (!key.empty()) {
        Cache& c = C();
        std::lock_guard lock(c.mutex);
        auto [it, fresh] = c.libs.emplace(key, made);
        // The rejected copy is deleted directly, not released: Release would lock the mutex this
        // thread already holds. Nobody else has seen the copy, so its count doesn't matter.
        if (!fresh) {
            // Another thread loaded it meanwhile: use that one.
            delete made;
            made = it->second;
            ++made->m_refs;
        }
    }
    *lib = made;
    return S_OK;
}

// Gives an empty string for a library of another implementation or a null pointer.
std::string TypeLibIdl(ITypeLib* lib) {
    auto* own = dynamic_cast<TypeLib*>(lib);
    return own ? DumpIdl(own->Lib()) : std::string();
}

// Without a key there is no sharing: loading the same bytes twice gives two independent libraries.
HRESULT LoadTypeLibFromBlob(std::string_view blob, ITypeLib** lib) {
    if (!lib) return E_INVALIDARG;
    *lib = nullptr;
    return LoadBlob(blob, {}, lib);
}

} // namespace gx::ole

using namespace gx::ole;

extern "C" {

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib) {
    return LoadTypeLibEx(file, REGKIND_DEFAULT, lib);
}

// Finds the library in the cache or reads it, then registers it unless kind is REGKIND_NONE.
// Registration also happens for a cached library. On success the caller holds one reference; on
// failure *lib is null.
HRESULT LoadTypeLibEx(LPCOLESTR file, REGKIND kind, ITypeLib** lib) {
    if (!file || !lib) return E_INVALIDARG;
    *lib = nullptr;
    const std::string given = gx::WideToAnsi(file);
    std::string path = gx::ToNativePath(given);
    unsigned resource = 1;
    SplitResource(path, resource);
    if (!IsFile(path)) return TYPE_E_CANTLOADLIBRARY;
    const std::string absolute = AbsolutePath(path);
    // The resource number is part of the key, since one module can hold several libraries.
    const std::string key = absolute + "\n" + std::to_string(resource);
    {
        Cache& c = C();
        std::lock_guard lock(c.mutex);
        auto it = c.libs.find(key);
        if (it != c.libs.end()) {
            // Raised before the lock is let go, so the library can't be deleted in between. The
            // lock isn't kept while reading; if two threads both miss, LoadBlob keeps the first
            // library and gives it to both.
            ++it->second->m_refs;
            *lib = it->second;
        }
    }
    HRESULT hr = S_OK;
    if (!*lib) {
        std::string blob;
        hr = ReadBlob(absolute, resource, blob);
        if (SUCCEEDED(hr)) hr = LoadBlob(blob, key, lib);
        if (FAILED(hr)) return hr;
    }
    if (kind != REGKIND_NONE) {
        // The form SplitResource understands, so that LoadRegTypeLib can find the same resource
        // again. Number 1 is the default and is left out.
        const std::string registered = resource == 1 ? absolute : absolute + "\\" + std::to_string(resource);
        const std::u16string wide = gx::AnsiToWide(registered);
        // Called without the cache's mutex, which it must be: registration releases type infos,
        // and each release takes that mutex.
        hr = RegisterTypeLib(*lib, wide.c_str(), nullptr);
        if (FAILED(hr)) {
            (*lib)->Release();
            *lib = nullptr;
            return hr;
        }
    }
    return S_OK;
}

// Picks a registered version, then a language, and loads the path stored there. The major version
// must match exactly; of the minor versions not below the requested one, the highest wins. With
// 2.0, 2.5 and 2.a registered, a request for 2.1 gets 2.a.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib) {
    if (!lib) return E_INVALIDARG;
    *lib = nullptr;
    const std::string base = "TypeLib\\" + GuidText(libid);
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, base.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return TYPE_E_LIBNOTREGISTERED;
    char name[64];
    long best = -1;
    for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        unsigned maj = 0, min = 0;
        char tail = 0;
        // The extra %c catches trailing text: "2.0" gives two fields and passes, "2.0x" gives
        // three and is ignored.
        if (std::sscanf(name, "%x.%x%c", &maj, &min, &tail) != 2) continue;
        if (maj == major && min >= minor && long(min) > best) best = long(min);
    }
    RegCloseKey(k);
    if (best < 0) return TYPE_E_LIBNOTREGISTERED;
    const std::string version = base + "\\" + VersionKey(major, WORD(best));
    std::string path;
    char lcidText[16];
    bool found = false;
    // Tries the exact language, then its primary language, then neutral: 409, 9 and 0 for an lcid
    // of 0x409.
    for (LCID tryLcid : {lcid, LCID(lcid & 0x3FF), LCID(0)}) {
        std::snprintf(lcidText, sizeof lcidText, "%x", tryLcid);
        if ((found = ReadText(HKEY_CLASSES_ROOT, version + "\\" + lcidText + "\\win32", nullptr, path)))
            break;
    }
    // With none of those present, any language will do. FLAGS and HELPDIR are enumerated too, but
    // RegisterTypeLib puts no win32 key under them, so they don't match.
    if (!found && RegOpenKeyExA(HKEY_CLASSES_ROOT, version.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        for (DWORD i = 0; !found && RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i)
            found = ReadText(HKEY_CLASSES_ROOT, version + "\\" + name + "\\win32", nullptr, path);
        RegCloseKey(k);
    }
    if (!found) return TYPE_E_LIBNOTREGISTERED;
    const std::u16string wide = gx::AnsiToWide(path);
    // Without registering, since the path has just come from the registry.
    return LoadTypeLibEx(wide.c_str(), REGKIND_NONE, lib);
}

// Writes the version's keys first and then one Interface key per dispatch type. It works through
// ITypeLib alone, so the library need not be a TypeLib. The first failed write sets e, which skips
// the remaining ones.
HRESULT RegisterTypeLib(ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
    if (!lib || !fullPath) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = lib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    const TLIBATTR a = *attr;
    lib->ReleaseTLibAttr(attr);
    BSTR name = nullptr, doc = nullptr;
    lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    const std::string libName = gx::BstrToAnsi(name), libDoc = gx::BstrToAnsi(doc);
    SysFreeString(name);
    SysFreeString(doc);
    const std::string path = gx::WideToAnsi(fullPath);
    std::string dir = helpDir ? gx::WideToAnsi(helpDir) : std::string();
    if (!helpDir) {
        std::string file = path;
        unsigned resource;
        // Removes a resource number before the directory is taken: "/lib/a.so\2" gives "/lib", not
        // "/lib/a.so".
        SplitResource(file, resource);
        const size_t sep = gx::LastSeparator(file);
        dir = sep == std::string::npos ? std::string() : file.substr(0, sep);
    }
    const std::string libid = GuidText(a.guid);
    const std::string version = "TypeLib\\" + libid + "\\" + VersionKey(a.wMajorVerNum, a.wMinorVerNum);
    char lcidText[16];
    std::snprintf(lcidText, sizeof lcidText, "%x", a.lcid);
    // The version's default value is the library's help text, or its name when there is none.
    LONG e = SetText(version, nullptr, libDoc.empty() ? libName : libDoc);
    if (!e) e = SetText(version + "\\" + lcidText + "\\win32", nullptr, path);
    if (!e) e = SetText(version + "\\FLAGS", nullptr, "0");
    if (!e) e = SetText(version + "\\HELPDIR", nullptr, dir);
    char versionText[16];
    std::snprintf(versionText, sizeof versionText, "%u.%u", a.wMajorVerNum, a.wMinorVerNum);
    const UINT count = lib->GetTypeInfoCount();
    for (UINT i = 0; i < count && !e; ++i) {
        TYPEKIND kind;
        lib->GetTypeInfoType(i, &kind);
        // Dispinterfaces and duals report this kind; plain interfaces, coclasses, enums and the
        // rest get no Interface key.
        if (kind != TKIND_DISPATCH) continue;
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info))) continue;
        TYPEATTR* ta = nullptr;
        info->GetTypeAttr(&ta);
        BSTR typeName = nullptr;
        info->GetDocumentation(MEMBERID_NIL, &typeName, nullptr, nullptr, nullptr);
        const std::string key = "Interface\\" + GuidText(ta->guid);
        e = SetText(key, nullptr, gx::BstrToAnsi(typeName));
        if (!e) e = SetText(key + "\\ProxyStubClsid32", nullptr, "{00020424-0000-0000-C000-000000000046}");
        if (!e) e = SetText(key + "\\TypeLib", nullptr, libid);
        if (!e) e = SetText(key + "\\TypeLib", "Version", versionText);
        SysFreeString(typeName);
        info->ReleaseTypeAttr(ta);
        info->Release();
    }
    return e ? TYPE_E_REGISTRYACCESS : S_OK;
}

// Removes one language of one version, then whatever that leaves empty above it. The library must
// be registered under exactly this version and lcid, or nothing is touched.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND) {
    const std::string libidText = GuidText(libid);
    const std::string versionKey = "TypeLib\\" + libidText + "\\" + VersionKey(major, minor);
    char lcidText[16];
    std::snprintf(lcidText, sizeof lcidText, "%x", lcid);
    std::string path;
    if (!ReadText(HKEY_CLASSES_ROOT, versionKey + "\\" + lcidText + "\\win32", nullptr, path))
        return TYPE_E_REGISTRYACCESS;
    // The interfaces registered for this library go with it.
    ITypeLib* lib = nullptr;
    const std::u16string wide = gx::AnsiToWide(path);
    // Loaded while its path is still registered, because the library itself is the list of
    // interfaces to remove. If it can't be loaded, this step is skipped and the version's keys are
    // still removed.
    if (SUCCEEDED(LoadTypeLibEx(wide.c_str(), REGKIND_NONE, &lib))) {
        const UINT count = lib->GetTypeInfoCount();
        for (UINT i = 0; i < count; ++i) {
            TYPEKIND kind;
            lib->GetTypeInfoType(i, &kind);
            if (kind != TKIND_DISPATCH) continue;
            ITypeInfo* info = nullptr;
            if (FAILED(lib->GetTypeInfo(i, &info))) continue;
            TYPEATTR* ta = nullptr;
            info->GetTypeAttr(&ta);
            const std::string key = GuidText(ta->guid);
            std::string owner;
            // An interface may since have been registered by another library, so its key goes only
            // if its TypeLib value still names this one.
            if (ReadText(HKEY_CLASSES_ROOT, "Interface\\" + key + "\\TypeLib", nullptr, owner) &&
                owner == libidText) {
                HKEY interfaces;
                if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Interface", 0, KEY_ALL_ACCESS, &interfaces) ==
                    ERROR_SUCCESS) {
                    DeleteTree(interfaces, key);
                    RegCloseKey(interfaces);
                }
            }
            info->ReleaseTypeAttr(ta);
            info->Release();
        }
        lib->Release();
    }
    HKEY version;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, versionKey.c_str(), 0, KEY_ALL_ACCESS, &version) == ERROR_SUCCESS) {
        // Comes before the search for other languages, which would otherwise find the one being
        // removed.
        DeleteTree(version, lcidText);
        // Without another language the version goes, and the library's key when it held nothing else.
        DWORD subKeys = 0;
        RegQueryInfoKeyA(version, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
        char sub[64];
        bool languages = false;
        // Anything besides FLAGS and HELPDIR counts as a language. If 9 is left after 0 was
        // removed, the version stays.
        for (DWORD i = 0; RegEnumKeyA(version, i, sub, sizeof sub) == ERROR_SUCCESS; ++i)
            languages = languages || (std::strcmp(sub, "FLAGS") != 0 && std::strcmp(sub, "HELPDIR") != 0);
        // Closed before the version key itself is deleted through its parent.
        RegCloseKey(version);
        if (!languages) {
            HKEY libKey;
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("TypeLib\\" + libidText).c_str(), 0, KEY_ALL_ACCESS,
                              &libKey) == ERROR_SUCCESS) {
                DeleteTree(libKey, VersionKey(major, minor));
                RegCloseKey(libKey);
            }
            // Other versions keep the library's key alive: with 1.0 and 2.0 registered, removing
            // 1.0 leaves the key in place for 2.0.
            if (!HasChildren("TypeLib\\" + libidText)) {
                HKEY typeLibs;
                if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "TypeLib", 0, KEY_ALL_ACCESS, &typeLibs) ==
                    ERROR_SUCCESS) {
                    RegDeleteKeyA(typeLibs, libidText.c_str());
                    RegCloseKey(typeLibs);
                }
            }
        }
    }
    return S_OK;
}

} // extern "C"
