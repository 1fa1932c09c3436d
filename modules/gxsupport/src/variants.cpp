// The VARIANT readers: each works on a private VariantCopyInd copy, answers 1 or 0 and leaves its
// output alone on failure.
#include "gxsupport.h"

#include <zemogx.h>

#include <atomic>
#include <initializer_list>
#include <string>

namespace {

// A VariantCopyInd copy of the caller's VARIANT, cleared when it goes.
struct Copy {
    // Every reader that holds a Copy tests and converts this private VARIANT, so the caller's one
    // is never changed.
    VARIANT v;
    HRESULT hr;
    explicit Copy(const VARIANT* src) {
        // Must come before the copy: VariantCopyInd clears its destination first, and clearing an
        // uninitialised VARIANT would free whatever garbage it held.
        VariantInit(&v);
        // Follows VT_BYREF, so the type tests after it see plain types such as VT_I4 and never
        // VT_BYREF | VT_I4.
        hr = VariantCopyInd(&v, src);
    }
    ~Copy() { VariantClear(&v); }
    // Two Copy objects sharing one string or interface pointer would both clear it.
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    bool ok() const { return SUCCEEDED(hr); }
};

bool OneOf(VARTYPE vt, std::initializer_list<VARTYPE> types) {
    for (VARTYPE t : types)
        if (vt == t) return true;
    return false;
}

// The copy of a number changed to `target`: direct when it has that type, converted from one of
// `from`. Anything else (texts, Booleans, currency, dates, decimals) is refused before converting.
bool Number(VARTYPE target, std::initializer_list<VARTYPE> from, Copy& c) {
    // Covers the failed copy for the callers, which test ok() themselves only where they look at
    // the copy before coming here.
    if (!c.ok()) return false;
    if (c.v.vt == target) return true;
    if (!OneOf(c.v.vt, from)) return false;
    // Converts in place. A value outside the target's range fails here: a VT_I4 of 70000 does not
    // fit VT_I2, so VarGetShort answers FALSE.
    return SUCCEEDED(VariantChangeType(&c.v, &c.v, 0, target));
}

// The omitted-argument answer of the getters that may allow one.
BOOL Omitted(BOOL allowMissing, auto* out) {
    if (!allowMissing) return FALSE;
    *out = 0;
    return TRUE;
}

using TableEntryGetIDFirstFn = TableEntry (*)(TableStruct*, HostPosition*, const char*);

// TableEntryGetIDFirst of the already loaded "coredb", looked up once; null when it is not loaded.
TableEntryGetIDFirstFn EntryLookup() {
    // Two threads may both find it empty and both look the function up; they store the same
    // address, so no lock is needed.
    static std::atomic<TableEntryGetIDFirstFn> cached{nullptr};
    TableEntryGetIDFirstFn fn = cached.load(std::memory_order_acquire);
    if (!fn) {
        // GetModuleHandleA neither loads the module nor adds a reference to it. A miss is not
        // stored, so a call made after coredb is loaded still finds it.
        if (HMODULE coredb = GetModuleHandleA("coredb"))
            fn = reinterpret_cast<TableEntryGetIDFirstFn>(
                reinterpret_cast<void*>(GetProcAddress(coredb, "TableEntryGetIDFirst")));
        if (fn) cached.store(fn, std::memory_order_release);
    }
    return fn;
}

} // namespace

extern "C" {

BOOL IsMissing(const VARIANT* v) {
    // A null pointer counts as omitted too. scode is read only once vt says VT_ERROR, and any
    // other error code is a value, not an omission.
    return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

HRESULT VarCoerceToVBType(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    // Maps the integer types that VB lacks to the one of the same width. The conversion keeps the
    // value, not the bits: a VT_UI2 of 40000 does not fit VT_I2, and the failing HRESULT is
    // returned. A by-reference type matches no case and is copied as it stands.
    switch (src->vt) {
    case VT_I1:
        return VariantChangeType(dest, src, 0, VT_UI1);
    case VT_UI2:
        return VariantChangeType(dest, src, 0, VT_I2);
    case VT_UI4:
        return VariantChangeType(dest, src, 0, VT_I4);
    default:
        return VariantCopy(dest, src);
    }
}

BOOL VarGetBoolean(const VARIANT* v, int* out) {
    if (!out || IsMissing(v)) return FALSE;
    Copy c(v);
    // IsMissing is asked again because a by-reference VARIANT shows its omitted argument only once
    // the copy has followed it. The conversion skips Number, so texts and other types that Number
    // refuses can be read here.
    if (!c.ok() || IsMissing(&c.v) || FAILED(VariantChangeType(&c.v, &c.v, 0, VT_BOOL))) return FALSE;
    *out = c.v.boolVal; // widened with its sign: true is -1
    return TRUE;
}

BOOL VarGetShort(const VARIANT* v, short* out, BOOL allowMissing) {
    if (!out) return FALSE;
    if (IsMissing(v)) return Omitted(allowMissing, out);
    Copy c(v);
    // An omitted argument passed by reference gets the same answer as a direct one; a failed copy
    // falls through to Number, which refuses it.
    if (c.ok() && IsMissing(&c.v)) return Omitted(allowMissing, out);
    // VT_I2 is not listed because Number accepts the target type before it looks at the list.
    if (!Number(VT_I2, {VT_I4, VT_R4, VT_R8, VT_I1, VT_UI1, VT_UI2, VT_UI4}, c)) return FALSE;
    *out = c.v.iVal;
    return TRUE;
}

BOOL VarGetLong(const VARIANT* v, LONG* out, BOOL allowMissing) {
    if (!out) return FALSE;
    if (IsMissing(v)) return Omitted(allowMissing, out);
    Copy c(v);
    if (c.ok() && IsMissing(&c.v)) return Omitted(allowMissing, out);
    if (!Number(VT_I4, {VT_I2, VT_R4, VT_R8, VT_I1, VT_UI1, VT_UI2, VT_UI4}, c)) return FALSE;
    *out = c.v.lVal;
    return TRUE;
}

BOOL VarGetDouble(const VARIANT* v, double* out, BOOL allowMissing) {
    if (!out) return FALSE;
    if (IsMissing(v)) return Omitted(allowMissing, out);
    Copy c(v);
    if (c.ok() && IsMissing(&c.v)) return Omitted(allowMissing, out);
    if (!Number(VT_R8, {VT_I2, VT_I4, VT_R4, VT_I1, VT_UI1, VT_UI2, VT_UI4}, c)) return FALSE;
    *out = c.v.dblVal;
    return TRUE;
}

BOOL VarGetDword(const VARIANT* v, DWORD* out) {
    if (!out || IsMissing(v)) return FALSE;
    Copy c(v);
    // Floating-point types are not accepted here, unlike in the signed readers. An omitted
    // argument behind a reference needs no test: VT_ERROR is not in the list.
    if (!Number(VT_UI4, {VT_I2, VT_I4, VT_I1, VT_UI1, VT_UI2}, c)) return FALSE;
    *out = c.v.ulVal;
    return TRUE;
}

BOOL VarGetBSTR(const VARIANT* v, BSTR* out) {
    if (!out || IsMissing(v)) return FALSE;
    Copy c(v);
    // No conversion to text takes place: a number is refused, not formatted.
    if (!c.ok() || c.v.vt != VT_BSTR) return FALSE;
    *out = c.v.bstrVal; // handed over: the copy no longer owns it
    // Without this the destructor would free the string just given out. The caller now owns it and
    // frees it with SysFreeString.
    c.v.vt = VT_EMPTY;
    return TRUE;
}

BOOL VarQueryInterface(const VARIANT* v, REFIID iid, void** out) {
    if (!out || IsMissing(v)) return FALSE;
    Copy c(v);
    // punkVal serves both types, since IDispatch derives from IUnknown and the two pointers share
    // the union.
    if (!c.ok() || (c.v.vt != VT_DISPATCH && c.v.vt != VT_UNKNOWN) || !c.v.punkVal) return FALSE;
    void* itf = nullptr;
    // The result goes to a local first, so a failing QueryInterface cannot touch the caller's
    // pointer. The reference gained here passes to the caller, while the copy's own is released on
    // return.
    if (FAILED(c.v.punkVal->QueryInterface(iid, &itf)) || !itf) return FALSE;
    *out = itf;
    return TRUE;
}

BOOL VarGetEntryID(void* table, VARIANT* v, ULONG& out) {
    if (IsMissing(v)) return FALSE;
    Copy c(v);
    if (!c.ok() || IsMissing(&c.v)) return FALSE;
    if (c.v.vt == VT_BSTR) {
        // Only a name needs the table; numeric ids are read without it.
        if (!table) return FALSE;
        const UINT units = SysStringLen(c.v.bstrVal);
        std::string name(size_t(units) * 2 + 1, '\0');
        // An empty string skips the call, which treats a length of zero as an error. A failed
        // conversion also leaves the name empty.
        const int n = units ? WideCharToMultiByte(CP_THREAD_ACP, 0, c.v.bstrVal, int(units), name.data(),
                                                  int(name.size()), nullptr, nullptr)
                            : 0;
        name.resize(size_t(n > 0 ? n : 0));
        TableEntry id = 0;
        // With coredb not loaded the id stays 0, and the answer is still TRUE.
        if (TableEntryGetIDFirstFn lookup = EntryLookup()) {
            HostPosition scratch = 0;
            id = lookup(static_cast<TableStruct*>(table), &scratch, name.c_str());
        }
        out = ULONG(id);
        return TRUE;
    }
    // Read directly, because Number would pass it through VT_I2 and refuse ids from 32768 to
    // 65535.
    if (c.v.vt == VT_UI2) {
        out = c.v.uiVal;
        return TRUE;
    }
    if (!Number(VT_I2, {VT_I4, VT_R4, VT_R8, VT_I1, VT_UI1, VT_UI4}, c)) return FALSE;
    out = ULONG(LONG(c.v.iVal)); // entry ids are positive: a negative number stays no entry's id
    return TRUE;
}

BOOL VarGraphicGetID(VARIANT* v, LONG* out) {
    if (!out || IsMissing(v)) return FALSE;
    Copy c(v);
    if (!c.ok() || IsMissing(&c.v)) return FALSE;
    if (c.v.vt == VT_DISPATCH || c.v.vt == VT_UNKNOWN) {
        IGraphic* graphic = nullptr;
        // A null object, or one that is not a graphic, is refused; neither is tried as a number.
        if (!c.v.punkVal ||
            FAILED(c.v.punkVal->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic))) || !graphic)
            return FALSE;
        LONG handle = 0;
        const HRESULT hr = graphic->get__Handle(&handle);
        // Released before hr is tested, so the failing path drops the reference as well.
        graphic->Release();
        if (FAILED(hr)) return FALSE;
        *out = handle;
        return TRUE;
    }
    // Anything but an object must be a number, which is taken as the id itself.
    if (!Number(VT_I4, {VT_I2, VT_R4, VT_R8, VT_I1, VT_UI1, VT_UI2, VT_UI4}, c)) return FALSE;
    *out = c.v.lVal;
    return TRUE;
}

} // extern "C"
