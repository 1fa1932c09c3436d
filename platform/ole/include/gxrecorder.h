// Support of the recorders gxidl generates for tests: the call log, reference counting, the type
// information behind IDispatch, and arguments copied into VARIANTs.
#pragma once

#include "oaidl.h"

#include <atomic>
#include <string>
#include <type_traits>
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
    HRESULT hr = S_OK;            // what every method answers
    bool supportsErrorInfo = false;
    ITypeInfo* typeInfo = nullptr;

protected:
    void Record(uint16_t slot, const char* name, std::vector<VARIANT> args) {
        calls.push_back({slot, name, std::move(args)});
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

inline VARIANT RecArg(int32_t x) { VARIANT v = RecValue(VT_I4); v.lVal = x; return v; }
inline VARIANT RecArg(uint32_t x) { VARIANT v = RecValue(VT_UI4); v.ulVal = x; return v; }
inline VARIANT RecArg(int16_t x) { VARIANT v = RecValue(VT_I2); v.iVal = x; return v; }
inline VARIANT RecArg(uint16_t x) { VARIANT v = RecValue(VT_UI2); v.uiVal = x; return v; }
inline VARIANT RecArg(int8_t x) { VARIANT v = RecValue(VT_I1); v.cVal = char(x); return v; }
inline VARIANT RecArg(char x) { VARIANT v = RecValue(VT_I1); v.cVal = x; return v; }
inline VARIANT RecArg(uint8_t x) { VARIANT v = RecValue(VT_UI1); v.bVal = x; return v; }
inline VARIANT RecArg(int64_t x) { VARIANT v = RecValue(VT_I8); v.llVal = x; return v; }
inline VARIANT RecArg(uint64_t x) { VARIANT v = RecValue(VT_UI8); v.ullVal = x; return v; }
inline VARIANT RecArg(double x) { VARIANT v = RecValue(VT_R8); v.dblVal = x; return v; }
inline VARIANT RecArg(float x) { VARIANT v = RecValue(VT_R4); v.fltVal = x; return v; }
inline VARIANT RecArg(CY x) { VARIANT v = RecValue(VT_CY); v.cyVal = x; return v; }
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
