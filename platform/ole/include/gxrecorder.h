// Support of the recorders gxidl generates for tests: the call log, reference counting, the type
// information behind IDispatch, and arguments copied into VARIANTs.
#pragma once

#include "gxdispatch.h"
#include "gxtypelib.h"
#include "oaidl.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <functional>
#include <vector>

namespace gx::ole {

struct RecordedCall {
    uint16_t slot = 0;
    std::string name; // "Interface.method"
    std::vector<VARIANT> args;
};

class RecorderBase : public ISupportErrorInfo {
public:
    explicit RecorderBase(ITypeInfo* info) : typeInfo(info) {
        if (typeInfo) typeInfo->AddRef();
    }
    virtual ~RecorderBase() {
        Clear();
        if (typeInfo) typeInfo->Release();
    }
    RecorderBase(const RecorderBase&) = delete;
    RecorderBase& operator=(const RecorderBase&) = delete;

    void Clear() {
        for (RecordedCall& c : calls)
            for (VARIANT& v : c.args)
                VariantClear(&v);
        calls.clear();
    }

    // ISupportErrorInfo (answered through QueryInterface only when supportsErrorInfo is set).
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

    std::vector<RecordedCall> calls;
    HRESULT hr = S_OK; // what every method answers
    bool supportsErrorInfo = false;
    std::function<void()> onCall; // run by every method as it is called (a test's error report ...)
    ITypeInfo* typeInfo = nullptr;

protected:
    void Record(uint16_t slot, const char* name, std::vector<VARIANT> args) {
        calls.push_back({slot, name, std::move(args)});
        if (onCall) onCall();
    }
    ULONG RecorderAddRef() { return ++m_refs; }
    // A recorder lives on the test's stack or heap: the count never frees it.
    ULONG RecorderRelease() { return --m_refs; }
    HRESULT RecorderTypeInfoCount(UINT* n) {
        if (!n) return E_INVALIDARG;
        *n = typeInfo ? 1 : 0;
        return S_OK;
    }
    HRESULT RecorderTypeInfo(UINT index, ITypeInfo** info) {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        if (index != 0 || !typeInfo) return DISP_E_BADINDEX;
        typeInfo->AddRef();
        *info = typeInfo;
        return S_OK;
    }

public:
    std::atomic<ULONG> m_refs{1};
};

inline VARIANT RecValue(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

inline VARIANT RecArg(int32_t x) {
    VARIANT v = RecValue(VT_I4);
    v.lVal = x;
    return v;
}
inline VARIANT RecArg(uint32_t x) {
    VARIANT v = RecValue(VT_UI4);
    v.ulVal = x;
    return v;
}
inline VARIANT RecArg(int16_t x) {
    VARIANT v = RecValue(VT_I2);
    v.iVal = x;
    return v;
}
inline VARIANT RecArg(uint16_t x) {
    VARIANT v = RecValue(VT_UI2);
    v.uiVal = x;
    return v;
}
inline VARIANT RecArg(int8_t x) {
    VARIANT v = RecValue(VT_I1);
    v.cVal = char(x);
    return v;
}
inline VARIANT RecArg(char x) {
    VARIANT v = RecValue(VT_I1);
    v.cVal = x;
    return v;
}
inline VARIANT RecArg(uint8_t x) {
    VARIANT v = RecValue(VT_UI1);
    v.bVal = x;
    return v;
}
inline VARIANT RecArg(int64_t x) {
    VARIANT v = RecValue(VT_I8);
    v.llVal = x;
    return v;
}
inline VARIANT RecArg(uint64_t x) {
    VARIANT v = RecValue(VT_UI8);
    v.ullVal = x;
    return v;
}
inline VARIANT RecArg(double x) {
    VARIANT v = RecValue(VT_R8);
    v.dblVal = x;
    return v;
}
inline VARIANT RecArg(float x) {
    VARIANT v = RecValue(VT_R4);
    v.fltVal = x;
    return v;
}
inline VARIANT RecArg(CY x) {
    VARIANT v = RecValue(VT_CY);
    v.cyVal = x;
    return v;
}
inline VARIANT RecArg(BSTR x) {
    VARIANT v = RecValue(VT_BSTR);
    v.bstrVal = x ? SysAllocStringLen(x, SysStringLen(x)) : nullptr;
    return v;
}
inline VARIANT RecArg(const VARIANT& x) {
    VARIANT v;
    VariantInit(&v);
    VariantCopy(&v, &x);
    return v;
}
inline VARIANT RecArg(VARIANT* x) {
    VARIANT v;
    VariantInit(&v);
    if (x) VariantCopy(&v, x);
    return v;
}
inline VARIANT RecArg(SAFEARRAY* x) {
    VARIANT v;
    VariantInit(&v);
    VARTYPE vt = VT_VARIANT;
    if (x && SUCCEEDED(SafeArrayGetVartype(x, &vt)) && SUCCEEDED(SafeArrayCopy(x, &v.parray)))
        v.vt = VARTYPE(VT_ARRAY | vt);
    return v;
}
template <class T>
VARIANT RecArg(T x) requires std::is_enum_v<T> {
    return RecArg(int32_t(x));
}
// Interfaces: the pointer, with a reference of the log's.
template <class T>
VARIANT RecArg(T* x) requires std::is_base_of_v<IUnknown, T> {
    VARIANT v = RecValue(VT_UNKNOWN);
    v.punkVal = x;
    if (x) x->AddRef();
    return v;
}
// Other pointers: the value pointed at, empty for a null pointer.
template <class T>
VARIANT RecArg(T* x) requires(!std::is_base_of_v<IUnknown, T> && !std::is_same_v<T, OLECHAR> &&
                              !std::is_same_v<T, VARIANT> && !std::is_same_v<T, SAFEARRAY>) {
    if (!x) return RecValue(VT_EMPTY);
    return RecArg(*x);
}

// Out parameters get values made from the slot number.
template <class T>
void RecFill(T* p, uint16_t slot) {
    if (!p) return;
    if constexpr (std::is_same_v<T, BSTR>) {
        SysFreeString(*p);
        std::u16string text = u"slot";
        for (char c : std::to_string(slot))
            text += char16_t(c);
        *p = SysAllocString(text.c_str());
    } else if constexpr (std::is_same_v<T, VARIANT>) {
        VariantClear(p);
        p->vt = VT_I4;
        p->lVal = slot;
    } else if constexpr (std::is_pointer_v<T>) {
        *p = nullptr;
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        *p = T(slot);
    } else if constexpr (std::is_floating_point_v<T>) {
        *p = T(slot) + T(0.5);
    }
}

} // namespace gx::ole

namespace gx::ole {

// Calls every function of a recorder's dispatch view by name (as written and in capitals), with
// arguments made from the parameter types, and checks that the name resolves to the function's id and
// that the recorder saw the function's slot with one recorded value per parameter. Answers the faults
// found, one line each ("Name: what"); empty when every member passed.
inline std::vector<std::string> CheckEveryMember(IDispatch* object, RecorderBase& recorder) {
    std::vector<std::string> faults;
    ITypeInfo* info = recorder.typeInfo;
    TYPEATTR* attr = nullptr;
    if (!info || FAILED(info->GetTypeAttr(&attr))) return {"no type information"};
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* fd = nullptr;
        info->GetFuncDesc(i, &fd);
        BSTR nameBstr = nullptr;
        UINT n = 0;
        info->GetNames(fd->memid, &nameBstr, 1, &n);
        const std::u16string name(nameBstr, SysStringLen(nameBstr));
        SysFreeString(nameBstr);
        std::string label;
        for (char16_t c : name)
            label += char(c);
        std::u16string upper = name;
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        for (const std::u16string& spelled : {name, upper}) {
            LPOLESTR p = const_cast<LPOLESTR>(spelled.c_str());
            DISPID id = DISPID_UNKNOWN;
            object->GetIDsOfNames(IID_NULL, &p, 1, 0, &id);
            if (id != fd->memid) faults.push_back(label + ": resolves to " + std::to_string(id));
        }
        // Arguments in source order for the visible parameters; storage for by-reference ones.
        std::vector<VARIANT> args, storage(size_t(fd->cParams) + 1);
        for (VARIANT& s : storage)
            VariantInit(&s);
        bool vararg = fd->cParamsOpt == -1;
        for (SHORT k = 0; k < fd->cParams; ++k) {
            const ELEMDESC& e = fd->lprgelemdescParam[k];
            const USHORT flags = e.paramdesc.wParamFlags;
            if (flags & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID)) continue;
            if (vararg &&
                k == fd->cParams - 1 - ((fd->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) ? 1 : 0))
                continue;
            VARIANT v;
            VariantInit(&v);
            // What the parameter holds, through aliases: 'v' VARIANT, 'i' interface, 'a' array, 's' other.
            auto kindOf = [&](const TYPEDESC* t) -> char {
                for (int depth = 0; depth < 8; ++depth) {
                    if (t->vt == VT_VARIANT) return 'v';
                    if (t->vt == VT_DISPATCH || t->vt == VT_UNKNOWN) return 'i';
                    if (t->vt == VT_SAFEARRAY) return 'a';
                    if (t->vt != VT_USERDEFINED) return 's';
                    ITypeInfo* ref = nullptr;
                    if (FAILED(info->GetRefTypeInfo(t->hreftype, &ref))) return 's';
                    TYPEATTR* ra = nullptr;
                    ref->GetTypeAttr(&ra);
                    const TYPEKIND kind = ra->typekind;
                    static thread_local TYPEDESC alias;
                    alias = ra->tdescAlias;
                    ref->ReleaseTypeAttr(ra);
                    ref->Release();
                    if (kind == TKIND_INTERFACE || kind == TKIND_DISPATCH) return 'i';
                    if (kind != TKIND_ALIAS) return 's';
                    t = &alias;
                }
                return 's';
            };
            const TYPEDESC* t = &e.tdesc;
            char kind;
            bool byref = false;
            if (t->vt == VT_PTR) {
                const char inner = kindOf(t->lptdesc);
                // IFoo* is an interface by value; any other pointer is by reference.
                if (inner == 'i' && t->lptdesc->vt == VT_USERDEFINED) {
                    kind = 'i';
                } else if (t->lptdesc->vt == VT_PTR && kindOf(t->lptdesc->lptdesc) == 'i') {
                    kind = 'i'; // IFoo**: an interface by reference
                    byref = true;
                } else {
                    kind = inner;
                    byref = true;
                }
            } else {
                kind = kindOf(t);
            }
            if (kind == 'v') {
                v.vt = VT_I4;
                v.lVal = k + 1;
                if (byref) {
                    storage[size_t(k)] = v;
                    VariantInit(&v);
                    v.vt = VT_BYREF | VT_VARIANT;
                    v.pvarVal = &storage[size_t(k)];
                }
            } else if (kind == 'i' && !byref) {
                v.vt = VT_DISPATCH;
                v.pdispVal = nullptr;
            } else if (kind == 'a') {
                v.vt = VT_ARRAY | VT_VARIANT;
                v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
                storage[size_t(k)] = v;
            } else if (kind == 'i') {
                // An interface by reference: a VARIANT the member may fill.
                v.vt = VT_BYREF | VT_VARIANT;
                v.pvarVal = &storage[size_t(k)];
            } else {
                v.vt = VT_I4; // numbers, Booleans, enums and texts convert from it
                v.lVal = k + 1;
            }
            args.push_back(v);
        }
        WORD flags = DISPATCH_METHOD;
        std::vector<DISPID> named;
        if (fd->invkind == INVOKE_PROPERTYGET) flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
        if (fd->invkind == INVOKE_PROPERTYPUT) flags = DISPATCH_PROPERTYPUT;
        if (fd->invkind == INVOKE_PROPERTYPUTREF) flags = DISPATCH_PROPERTYPUTREF;
        std::vector<VARIANT> rg;
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (!args.empty()) {
                rg.push_back(args.back());
                args.pop_back();
                named.push_back(DISPID_PROPERTYPUT);
            }
        }
        for (size_t j = args.size(); j-- > 0;)
            rg.push_back(args[j]);
        DISPPARAMS params{rg.data(), named.data(), UINT(rg.size()), UINT(named.size())};
        VARIANT result;
        VariantInit(&result);
        recorder.Clear();
        const HRESULT hr = object->Invoke(fd->memid, IID_NULL, 0, flags, &params, &result, nullptr, nullptr);
        if (hr != S_OK) {
            faults.push_back(label + ": Invoke answered " + std::to_string(hr));
        } else if (recorder.calls.size() != 1 || recorder.calls[0].slot != fd->oVft / 8) {
            faults.push_back(label + ": the recorder saw " +
                             (recorder.calls.empty() ? std::string("no call")
                                                     : "slot " + std::to_string(recorder.calls[0].slot)));
        } else if (recorder.calls[0].args.size() != size_t(fd->cParams)) {
            faults.push_back(label + ": " + std::to_string(recorder.calls[0].args.size()) +
                             " arguments recorded");
        }
        VariantClear(&result);
        for (VARIANT& s : storage)
            VariantClear(&s);
        info->ReleaseFuncDesc(fd);
    }
    info->ReleaseTypeAttr(attr);
    recorder.Clear();
    return faults;
}

} // namespace gx::ole

namespace gx::ole {

// The dispatch ids a recorder's IDispatch answers for names, in order; DISPID_UNKNOWN for an unknown name.
inline std::vector<DISPID> IdsOf(IDispatch* object, const std::vector<std::u16string>& names) {
    std::vector<DISPID> ids;
    for (const std::u16string& n : names) {
        LPOLESTR p = const_cast<LPOLESTR>(n.c_str());
        DISPID id = DISPID_UNKNOWN;
        object->GetIDsOfNames(IID_NULL, &p, 1, 0, &id);
        ids.push_back(id);
    }
    return ids;
}

// The dispatch view of an interface of a type-library file.
inline ITypeInfo* TypeInfoFromFile(const char* path, REFIID iid) {
    ITypeLib* lib = nullptr;
    std::u16string wide;
    for (const char* c = path; *c; ++c)
        wide += char16_t(static_cast<unsigned char>(*c));
    if (FAILED(LoadTypeLibEx(wide.c_str(), REGKIND_NONE, &lib))) return nullptr;
    ITypeInfo* info = nullptr;
    lib->GetTypeInfoOfGuid(iid, &info);
    lib->Release();
    return info;
}

} // namespace gx::ole

namespace gx::ole {

// The library of a type-library file dumped as IDL (what `gxhost typelib` prints) and compiled again
// by gxidl in `dir`: the fingerprints of the original and of the result (0 when a step failed).
inline std::pair<uint64_t, uint64_t> DumpRoundTrip(const std::string& gxidl, const std::string& file,
                                                   const std::string& dir) {
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    tlb::Library original, again;
    if (!tlb::Read(slurp(file), original)) return {0, 0};
    std::ofstream(dir + "/dump.idl", std::ios::binary) << tlb::DumpIdl(original);
    const std::string cmd = gxidl + " " + dir + "/dump.idl " + dir + " dump";
    if (std::system(cmd.c_str()) != 0 || !tlb::Read(slurp(dir + "/dump.gxtlb"), again))
        return {original.fingerprint, 0};
    return {original.fingerprint, again.fingerprint};
}

} // namespace gx::ole
