// Builds from the bytes a VARIANT (a scalar, or an array of one or two dimensions of any element type,
// by value or by reference), a required type and a property's description with its stored text, and
// runs the property-value conversions, the VARIANT readers and the table-entry values on them: no
// crash or leak, and a success gives the type asked for.
#include "gxsupport.h"

#include <hostapp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint64_t Bits(size_t count) {
        uint64_t v = 0;
        for (size_t i = 0; i < count; ++i)
            v |= uint64_t(Byte()) << (8 * i);
        return v;
    }
    std::string Text(size_t max) {
        const size_t len = std::min<size_t>(Byte() % (max + 1), n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

constexpr VARTYPE kTypes[] = {VT_EMPTY,   VT_NULL, VT_I2,       VT_I4,      VT_R4,   VT_R8,      VT_CY,
                              VT_DATE,    VT_BSTR, VT_DISPATCH, VT_ERROR,   VT_BOOL, VT_VARIANT, VT_UNKNOWN,
                              VT_DECIMAL, VT_I1,   VT_UI1,      VT_UI2,     VT_UI4,  VT_I8,      VT_UI8,
                              VT_INT,     VT_UINT, VT_LPSTR,    VT_FILETIME};

VARTYPE AnyType(Bytes& in) {
    return kTypes[in.Byte() % (sizeof kTypes / sizeof kTypes[0])];
}

// A scalar VARIANT of type vt (objects are null, texts short).
VARIANT Scalar(Bytes& in, VARTYPE vt) {
    VARIANT v;
    std::memset(&v, 0, sizeof v);
    if (vt == VT_VARIANT) vt = AnyType(in); // an element of an array of VARIANTs
    if (vt == VT_VARIANT || vt == VT_LPSTR || vt == VT_FILETIME) vt = VT_I4;
    v.vt = vt;
    if (vt == VT_BSTR) {
        const std::string text = in.Text(12);
        v.bstrVal = SysAllocStringLen(nullptr, UINT(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            v.bstrVal[i] = char16_t(uint8_t(text[i]));
    } else if (vt == VT_DECIMAL) {
        v.decVal.Lo64 = in.Bits(8);
        v.decVal.scale = in.Byte() % 29;
    } else if (vt != VT_DISPATCH && vt != VT_UNKNOWN) {
        v.llVal = int64_t(in.Bits(8));
        if (vt == VT_ERROR && (in.Byte() & 1)) v.scode = DISP_E_PARAMNOTFOUND;
    }
    return v;
}

// An array of `vt` of one or two dimensions of at most 6 x 6 elements.
SAFEARRAY* MakeArray(Bytes& in, VARTYPE vt, UINT dims) {
    SAFEARRAYBOUND bounds[2];
    for (UINT d = 0; d < dims; ++d)
        bounds[d] = {ULONG(in.Byte() % 7), LONG(int8_t(in.Byte()))};
    SAFEARRAY* a = SafeArrayCreate(vt, dims, bounds);
    if (!a) return nullptr;
    for (ULONG j = 0; j < (dims == 2 ? bounds[1].cElements : 1); ++j)
        for (ULONG i = 0; i < bounds[0].cElements; ++i) {
            LONG idx[2] = {LONG(bounds[0].lLbound + LONG(i)), LONG(bounds[1 % dims].lLbound + LONG(j))};
            VARIANT e = Scalar(in, vt);
            if (vt == VT_VARIANT)
                SafeArrayPutElement(a, idx, &e);
            else if (vt == VT_BSTR)
                SafeArrayPutElement(a, idx, e.bstrVal);
            else if (vt != VT_DISPATCH && vt != VT_UNKNOWN)
                SafeArrayPutElement(a, idx, vt == VT_DECIMAL ? static_cast<void*>(&e.decVal) : &e.llVal);
            VariantClear(&e);
        }
    return a;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TableStruct* vars = [] {
        HostResetApplication();
        HostMeterSetQuiet(true);
        DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
        return DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES);
    }();
    Bytes in{data, size};
    const uint8_t shape = in.Byte();
    const UINT dims = shape % 3;
    const VARTYPE type = AnyType(in);

    // The value, and a reference to it.
    VARIANT value;
    std::memset(&value, 0, sizeof value);
    if (dims == 0) {
        value = Scalar(in, type);
    } else if (SAFEARRAY* a = MakeArray(in, type, dims)) {
        value.vt = VARTYPE(VT_ARRAY | type);
        value.parray = a;
    }
    VARIANT ref;
    std::memset(&ref, 0, sizeof ref);
    ref.vt = VARTYPE(VT_BYREF | value.vt);
    ref.byref = value.vt & VT_ARRAY      ? static_cast<void*>(&value.parray)
                : value.vt == VT_DECIMAL ? static_cast<void*>(&value.decVal)
                                         : static_cast<void*>(&value.llVal);
    VARIANT* arg = (shape & 0x80) && value.vt != VT_EMPTY && value.vt != VT_NULL ? &ref : &value;

    // The conversions: a success gives the type asked for.
    VARTYPE required = AnyType(in);
    const uint8_t flags = in.Byte();
    if (flags & 1) required |= VT_ARRAY;
    if (flags & 2) required |= VT_BYREF;
    VARIANT out;
    VariantInit(&out);
    if (SUCCEEDED(PutValueConvert(&out, arg, required))) {
        Check(out.vt == required);
        if (out.vt & VT_ARRAY) {
            VARTYPE own = VT_EMPTY;
            Check(SUCCEEDED(SafeArrayGetVartype(out.parray, &own)) && own == (required & VT_TYPEMASK));
        }
    }
    VariantClear(&out);
    if (SUCCEEDED(GetValueConvert(&out, arg, flags & 4)) && (out.vt & VT_ARRAY) && out.parray) {
        VARTYPE own = VT_EMPTY;
        Check(SUCCEEDED(SafeArrayGetVartype(out.parray, &own)) && own == (out.vt & VT_TYPEMASK));
    }
    VariantClear(&out);
    VarCoerceToVBType(&out, arg);
    VariantClear(&out);

    // The readers.
    int b;
    short s;
    LONG l;
    DWORD d;
    double r;
    BSTR text = nullptr;
    ULONG id;
    void* itf = nullptr;
    VarGetBoolean(arg, &b);
    VarGetShort(arg, &s, flags & 8);
    VarGetLong(arg, &l, flags & 8);
    VarGetDword(arg, &d);
    VarGetDouble(arg, &r, flags & 8);
    if (VarGetBSTR(arg, &text)) SysFreeString(text);
    if (VarQueryInterface(arg, IID_IUnknown, &itf)) static_cast<IUnknown*>(itf)->Release();
    VarGetEntryID(vars, arg, id);
    VarGraphicGetID(arg, &l);

    // A property of the variable table described and stored from the bytes.
    const int index = 1 + in.Byte();
    HostPropertyInfoDef info;
    info.type = VARTYPE(in.Bits(2));
    info.count = in.Byte() % 3;
    info.text = in.Text(40);
    info.writable = (flags & 16) == 0;
    HostSetPropertyInfo(vars, index, info);
    TableSetStringVar(vars, index, in.Text(255).c_str());
    short vt = 0;
    ImplTableEntryGetTypeEx(vars, vars, UINT(index), vt);
    VariantInit(&out);
    ImplTableEntryGetValueEx(vars, vars, UINT(index), out);
    VariantClear(&out);
    ImplTableEntryPutValueEx(vars, vars, UINT(index), *arg);
    char stored[300];
    TableGetStringVar(vars, index, stored, sizeof stored);
    Check(std::strlen(stored) <= 255);
    ImplTableEntryGetValueEx(vars, vars, UINT(index), out);
    VariantClear(&out);

    VariantClear(&value);
    return 0;
}
