// Property values between the host and clients: shaping a value for a client, converting a client's
// value to a property's type, and the typed values of host table entries kept as text.
#include "gxsupport.h"

#include <objbase.h>
#include <tracelib.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr WORD kListBits = VT_VECTOR | VT_ARRAY; // bits of a property type word: several elements
constexpr size_t kMaxText = 255;                 // a host string variable's room

void Trace(int line, const char* text) {
    if (g_bKVDebugEnable) KVDebugLine("gx_var", line, text);
}

// An initialised VARIANT cleared when it goes.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    // Moves the value into `dest`, which is cleared first.
    void MoveTo(VARIANT* dest) {
        VariantClear(dest);
        *dest = v;
        VariantInit(&v);
    }
};

// An array made here, destroyed unless handed over.
struct Array {
    SAFEARRAY* a = nullptr;
    ~Array() { SafeArrayDestroy(a); }
    void MoveTo(VARIANT* dest, VARTYPE elementType) {
        VariantClear(dest);
        dest->vt = VARTYPE(VT_ARRAY | elementType);
        dest->parray = a;
        a = nullptr;
    }
};

// The element type of an array VARIANT: its type without the array bit, which must be the array's own
// (a label that disagrees with the elements is refused rather than read with the wrong size).
HRESULT ElementType(const VARIANT& v, VARTYPE& type) {
    VARTYPE own = VT_EMPTY;
    if (!v.parray || FAILED(SafeArrayGetVartype(v.parray, &own)) || own != (v.vt & VT_TYPEMASK))
        return DISP_E_BADVARTYPE;
    type = own;
    return S_OK;
}

// Element `indices` of an array of `type` as a VARIANT of that type (the VARIANT itself for arrays of
// VARIANTs).
HRESULT ReadElement(SAFEARRAY* a, VARTYPE type, LONG* indices, VARIANT& out) {
    VariantInit(&out);
    if (type == VT_VARIANT) return SafeArrayGetElement(a, indices, &out);
    void* value = type == VT_DECIMAL ? static_cast<void*>(&out.decVal) : static_cast<void*>(&out.llVal);
    const HRESULT hr = SafeArrayGetElement(a, indices, value);
    if (FAILED(hr)) {
        VariantInit(&out);
        return hr;
    }
    out.vt = type; // after the value: a decimal's first bytes are where the type is kept
    return S_OK;
}

// Stores the value of `v` (of the array's element type) at `indices`.
HRESULT WriteElement(SAFEARRAY* a, VARTYPE type, LONG* indices, VARIANT& v) {
    switch (type) {
    case VT_VARIANT:
        return SafeArrayPutElement(a, indices, &v);
    case VT_BSTR:
        return SafeArrayPutElement(a, indices, v.bstrVal);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return SafeArrayPutElement(a, indices, v.punkVal);
    case VT_DECIMAL: {
        DECIMAL d = v.decVal;
        d.wReserved = 0;
        return SafeArrayPutElement(a, indices, &d);
    }
    default:
        return SafeArrayPutElement(a, indices, &v.llVal);
    }
}

// Lower bound and element count of each dimension (first dimension first).
bool Bounds(SAFEARRAY* a, UINT dims, SAFEARRAYBOUND* bounds) {
    for (UINT d = 0; d < dims; ++d) {
        LONG lo = 0, hi = 0;
        if (FAILED(SafeArrayGetLBound(a, d + 1, &lo)) || FAILED(SafeArrayGetUBound(a, d + 1, &hi)))
            return false;
        const int64_t count = int64_t(hi) - lo + 1;
        if (count < 0 || count > 0xFFFFFFFF) return false;
        bounds[d] = {ULONG(count), lo};
    }
    return true;
}

// Calls `each(indices)` for every element of an array of one or two dimensions, the first index
// varying fastest; stops at the first failure and answers it.
template <class F>
HRESULT ForEachIndex(UINT dims, const SAFEARRAYBOUND* bounds, F each) {
    LONG indices[2] = {0, 0};
    const int64_t outer = dims == 2 ? bounds[1].cElements : 1;
    for (int64_t j = 0; j < outer; ++j) {
        if (dims == 2) indices[1] = LONG(bounds[1].lLbound + j);
        for (int64_t i = 0; i < int64_t(bounds[0].cElements); ++i) {
            indices[0] = LONG(bounds[0].lLbound + i);
            const HRESULT hr = each(indices);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

// What a scalar of `type` becomes for a client (VarCoerceToVBType's changes with coerce).
VARTYPE ClientType(VARTYPE type, BOOL coerce) {
    if (!coerce) return type;
    switch (type) {
    case VT_I1:
        return VT_UI1;
    case VT_UI2:
        return VT_I2;
    case VT_UI4:
        return VT_I4;
    default:
        return type;
    }
}

// A one-dimensional array whose elements each go through GetValueConvert; the result has the
// source's bounds and the converted elements' type.
HRESULT ConvertArrayForClient(VARIANT* dest, const VARIANT& src, BOOL coerce) {
    VARTYPE type;
    HRESULT hr = ElementType(src, type);
    if (FAILED(hr)) return E_FAIL;
    SAFEARRAYBOUND bound;
    if (SafeArrayGetDim(src.parray) != 1 || !Bounds(src.parray, 1, &bound)) return E_FAIL;
    Array out;
    VARTYPE resultType = ClientType(type, coerce);
    hr = ForEachIndex(1, &bound, [&](LONG* indices) {
        Var element, converted;
        HRESULT r = ReadElement(src.parray, type, indices, element.v);
        if (SUCCEEDED(r)) r = GetValueConvert(&converted.v, &element.v, coerce);
        if (FAILED(r)) return r;
        if (!out.a) {
            resultType = converted.v.vt; // the first element fixes the type
            if (!(out.a = SafeArrayCreate(resultType, 1, &bound))) return E_FAIL;
        } else if (converted.v.vt != resultType) {
            return E_UNEXPECTED;
        }
        return WriteElement(out.a, resultType, indices, converted.v);
    });
    if (FAILED(hr)) return hr;
    if (!out.a && !(out.a = SafeArrayCreate(resultType, 1, &bound))) return E_FAIL;
    out.MoveTo(dest, resultType);
    return S_OK;
}

// An array converted element by element to the array type `required`.
HRESULT ConvertArrayForProperty(VARIANT* dest, const VARIANT& src, VARTYPE required) {
    if ((required & ~VT_TYPEMASK) != VT_ARRAY) return DISP_E_BADVARTYPE;
    const VARTYPE elementType = required & VT_TYPEMASK;
    VARTYPE type;
    if (FAILED(ElementType(src, type))) return DISP_E_BADVARTYPE;
    const UINT dims = SafeArrayGetDim(src.parray);
    if (dims != 1 && dims != 2) {
        Trace(__LINE__, "Unsupprted property type");
        return DISP_E_BADVARTYPE;
    }
    SAFEARRAYBOUND bounds[2];
    if (!Bounds(src.parray, dims, bounds)) return DISP_E_BADVARTYPE;
    if (dims == 2 && bounds[0].cElements == 0) return DISP_E_BADVARTYPE;
    Array out;
    if (!(out.a = SafeArrayCreate(elementType, dims, bounds))) return E_FAIL;
    // Every element is converted or the whole value is refused with the element's failure.
    const HRESULT hr = ForEachIndex(dims, bounds, [&](LONG* indices) {
        Var element, converted;
        HRESULT r = ReadElement(src.parray, type, indices, element.v);
        if (FAILED(r)) {
            Trace(__LINE__, "Failed to get propety value from SafeArray");
            return r;
        }
        if (elementType == VT_VARIANT) {
            element.MoveTo(&converted.v); // any value is a VARIANT
        } else {
            r = PutValueConvert(&converted.v, &element.v, elementType);
            if (FAILED(r)) return r;
            if (converted.v.vt != elementType) return DISP_E_TYPEMISMATCH;
        }
        return WriteElement(out.a, elementType, indices, converted.v);
    });
    if (FAILED(hr)) return hr;
    out.MoveTo(dest, elementType);
    return S_OK;
}

// ---- table entries ---------------------------------------------------------------------------------

// A property's description, its text freed when it goes.
struct PropertyInfo {
    HostPropertyInfo record;
    DWORD flags = 0;
    bool found = false;
    PropertyInfo(TableStruct* table, UINT index) {
        found = TableGetPropertyInfo(table, int(index), &record, 0, &flags) != 0;
    }
    ~PropertyInfo() { CoTaskMemFree(record.text); }
    PropertyInfo(const PropertyInfo&) = delete;
    PropertyInfo& operator=(const PropertyInfo&) = delete;
    // The elements of the value: from the description's text, never from the value's.
    size_t Count() const {
        if (!record.text || record.count != 0) return 1;
        size_t n = 1;
        for (const char* p = record.text; *p; ++p)
            n += *p == ',';
        return n;
    }
    VARTYPE Type() const { return VARTYPE(record.type & ~kListBits); }
};

// `src` changed to `type` into `out` (replaced only on success).
HRESULT ChangeInto(VARIANT& out, const VARIANT& src, VARTYPE type) {
    Var changed;
    const HRESULT hr = VariantChangeType(&changed.v, &src, 0, type);
    if (SUCCEEDED(hr)) changed.MoveTo(&out);
    return hr;
}

// A vector (lower bound 0) of `count` elements of `type` from the comma-separated text; an element
// the text lacks is 0.
HRESULT ReadVector(VARIANT& out, VARTYPE type, size_t count, const char* text) {
    Array vector;
    if (!(vector.a = SafeArrayCreateVector(type, 0, ULONG(count)))) return E_OUTOFMEMORY;
    const char* p = text;
    for (size_t k = 0; k < count; ++k) {
        Var element;
        element.v.vt = type;
        element.v.llVal = 0; // an element the text lacks
        if (p) {
            switch (type) {
            case VT_R4:
                element.v.fltVal = float(StringToDouble('.', p, nullptr));
                break;
            case VT_R8:
                element.v.dblVal = StringToDouble('.', p, nullptr);
                break;
            case VT_I2:
                element.v.iVal = SHORT(std::strtol(p, nullptr, 10));
                break;
            case VT_I4:
                element.v.lVal = LONG(std::strtol(p, nullptr, 10));
                break;
            case VT_I1:
                element.v.cVal = CHAR(std::strtol(p, nullptr, 10));
                break;
            case VT_BOOL: // the parsed number as it is: 1 for the text 1
                element.v.boolVal = VARIANT_BOOL(std::strtoul(p, nullptr, 10));
                break;
            case VT_UI1:
                element.v.bVal = BYTE(std::strtoul(p, nullptr, 10));
                break;
            case VT_UI2:
                element.v.uiVal = USHORT(std::strtoul(p, nullptr, 10));
                break;
            default: // VT_UI4
                element.v.ulVal = ULONG(std::strtoul(p, nullptr, 10));
                break;
            }
            p = std::strchr(p, ',');
            if (p) ++p;
        }
        LONG index = LONG(k);
        const HRESULT hr = WriteElement(vector.a, type, &index, element.v);
        if (FAILED(hr)) return hr;
    }
    vector.MoveTo(&out, type);
    return S_OK;
}

std::string Decimal(LONGLONG value) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// A number written as a real; E_FAIL when it is none.
HRESULT RealText(const VARIANT& v, std::string& out) {
    Var c;
    if (FAILED(VariantChangeType(&c.v, &v, 0, VT_R8))) return E_FAIL;
    char text[32];
    out.assign(text, size_t(DoubleToString('.', c.v.dblVal, 10, text, 0, 0, 1)));
    return S_OK;
}

// An integer or Boolean by the property's declared type: an integer property gets its decimal text,
// a Boolean one "1" or "0", a real one the real, a text one the decimal text. Another declared type or
// a conversion that fails writes nothing.
HRESULT IntegerText(const VARIANT& v, VARTYPE declared, std::string& out) {
    Var c;
    HRESULT hr;
    switch (declared) {
    case VT_I2:
    case VT_I4:
    case VT_I1:
        if (FAILED(hr = VariantChangeType(&c.v, &v, 0, VT_I4))) return hr;
        out = Decimal(c.v.lVal);
        return S_OK;
    case VT_BOOL:
        if (FAILED(hr = VariantChangeType(&c.v, &v, 0, VT_BOOL))) return hr;
        out = c.v.boolVal ? "1" : "0";
        return S_OK;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        if (FAILED(hr = VariantChangeType(&c.v, &v, 0, VT_UI4))) return hr;
        out = Decimal(c.v.ulVal);
        return S_OK;
    case VT_R4:
    case VT_R8:
        return RealText(v, out);
    case VT_BSTR:
    case VT_LPSTR:
        if (FAILED(hr = VariantChangeType(&c.v, &v, 0, VT_I8))) return hr;
        out = Decimal(c.v.llVal);
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The text of one value, by its own type and the property's declared type. Nothing is written when
// this fails.
HRESULT ValueText(const VARIANT& v, VARTYPE declared, std::string& out) {
    switch (v.vt) {
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        return IntegerText(v, declared, out);
    case VT_R4:
    case VT_R8:
        return RealText(v, out);
    case VT_BSTR: {
        if (!v.bstrVal) return E_OUTOFMEMORY;
        const int units = int(SysStringLen(v.bstrVal));
        out.assign(size_t(units) * 3, '\0');
        const int n = units ? WideCharToMultiByte(CP_THREAD_ACP, 0, v.bstrVal, units, out.data(),
                                                  int(out.size()), nullptr, nullptr)
                            : 0;
        if (units && n <= 0) return E_OUTOFMEMORY;
        out.resize(size_t(n));
        return S_OK;
    }
    default:
        return E_UNEXPECTED;
    }
}

} // namespace

extern "C" {

HRESULT GetValueConvert(VARIANT* dest, const VARIANT* src, BOOL coerce) {
    if (!dest || !src) return E_POINTER;
    if (src->vt & VT_BYREF) return E_FAIL;
    const bool array = (src->vt & VT_ARRAY) != 0;
    if (src->vt & ~(VT_TYPEMASK | VT_ARRAY)) return E_FAIL;
    switch (src->vt & VT_TYPEMASK) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UI1:
        return VariantCopy(dest, src);
    case VT_BSTR:
    case VT_I1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_FILETIME:
        if (array) return ConvertArrayForClient(dest, *src, coerce);
        return coerce ? VarCoerceToVBType(dest, src) : VariantCopy(dest, src);
    default:
        return E_FAIL;
    }
}

HRESULT PutValueConvert(VARIANT* dest, const VARIANT* src, VARTYPE required) {
    if (!dest || !src) return E_POINTER;
    if (required & VT_BYREF) return DISP_E_BADVARTYPE;
    Var value;
    HRESULT hr = VariantCopyInd(&value.v, src);
    if (FAILED(hr)) return hr;
    if (value.v.vt == required) {
        value.MoveTo(dest);
        return S_OK;
    }
    if (!(value.v.vt & VT_ARRAY)) return ChangeInto(*dest, value.v, required);
    return ConvertArrayForProperty(dest, value.v, required);
}

HRESULT ImplTableEntryGetTypeEx(TableStruct*, TableStruct* info, UINT index, short& vt) {
    PropertyInfo property(info, index);
    if (!property.found) return E_UNEXPECTED;
    VARTYPE type = property.Type();
    switch (type) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_BOOL:
    case VT_UI1:
        break;
    case VT_I1:
        type = VT_UI1;
        break;
    case VT_UI2:
        type = VT_I2;
        break;
    case VT_UI4:
        type = VT_I4;
        break;
    default:
        return E_UNEXPECTED;
    }
    if (property.record.type & kListBits) type |= VT_ARRAY;
    vt = short(type);
    return S_OK;
}

HRESULT ImplTableEntryGetValueEx(TableStruct* values, TableStruct* info, UINT index, VARIANT& out) {
    PropertyInfo property(info, index);
    if (!property.found) return E_UNEXPECTED;
    const size_t count = property.Count();
    char text[kMaxText + 1];
    TableGetStringVar(values, int(index), text, sizeof text);
    const VARTYPE type = property.Type();
    VARIANT scalar;
    VariantInit(&scalar);
    switch (type) {
    case VT_EMPTY:
        return S_OK;
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_I1:
        if (count > 1) return ReadVector(out, type, count, text);
        scalar.vt = VT_R8;
        scalar.dblVal = StringToDouble('.', text, nullptr);
        return ChangeInto(out, scalar, type);
    case VT_BSTR:
    case VT_LPSTR: {
        if (count > 1) return E_FAIL;
        const int units = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
        BSTR bstr = SysAllocStringLen(nullptr, UINT(units > 0 ? units - 1 : 0));
        if (!bstr) return E_OUTOFMEMORY;
        if (units > 1) MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, bstr, units);
        VariantClear(&out);
        out.vt = VT_BSTR;
        out.bstrVal = bstr;
        return S_OK;
    }
    case VT_BOOL:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        if (count > 1) return ReadVector(out, type, count, text);
        scalar.vt = VT_UI4;
        scalar.ulVal = ULONG(std::strtoul(text, nullptr, 10));
        return ChangeInto(out, scalar, type);
    default:
        return E_UNEXPECTED;
    }
}

HRESULT ImplTableEntryPutValueEx(TableStruct* values, TableStruct* info, UINT index, const VARIANT& value) {
    PropertyInfo property(info, index);
    if (!property.found) return E_UNEXPECTED;
    if (!(property.flags & 1)) return S_FALSE;
    Var v;
    HRESULT hr = VariantCopyInd(&v.v, &value);
    if (FAILED(hr)) return hr;
    const VARTYPE declared = property.Type();
    std::string text;
    if (!(v.v.vt & VT_ARRAY)) {
        if (FAILED(hr = ValueText(v.v, declared, text))) return hr;
        if (text.size() > kMaxText) text.resize(kMaxText);
    } else {
        // A list: its elements' texts joined by commas, each converted or none written, and refused
        // when it would not fit the host's text.
        VARTYPE type;
        if (FAILED(ElementType(v.v, type))) return E_UNEXPECTED;
        SAFEARRAYBOUND bound;
        if (SafeArrayGetDim(v.v.parray) != 1 || !Bounds(v.v.parray, 1, &bound)) return E_FAIL;
        bool first = true;
        hr = ForEachIndex(1, &bound, [&](LONG* indices) {
            Var element;
            HRESULT r = ReadElement(v.v.parray, type, indices, element.v);
            std::string piece;
            if (SUCCEEDED(r)) r = ValueText(element.v, declared, piece);
            if (FAILED(r)) return r;
            if (!first) text += ',';
            first = false;
            text += piece;
            return text.size() > kMaxText ? E_INVALIDARG : S_OK;
        });
        if (FAILED(hr)) return hr;
    }
    return TableSetStringVar(values, int(index), text.c_str()) ? S_OK : E_FAIL;
}

HRESULT ImplTableEntryGetType(TableStruct* table, UINT index, short& vt) {
    return ImplTableEntryGetTypeEx(table, table, index, vt);
}

HRESULT ImplTableEntryGetValue(TableStruct* table, UINT index, VARIANT& out) {
    return ImplTableEntryGetValueEx(table, table, index, out);
}

HRESULT ImplTableEntryPutValue(TableStruct* table, UINT index, const VARIANT& value) {
    return ImplTableEntryPutValueEx(table, table, index, value);
}

} // extern "C"
