// Arguments of calls by name and what a script sees of their results, for the tests of automation
// objects.
#pragma once

#include <gxdispatch.h>
#include <gxwin.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace varianttest {

inline VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}
inline VARIANT I4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
inline VARIANT I2(SHORT value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}
inline VARIANT Boolean(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
// An omitted optional argument.
inline VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}
// A new BSTR: the caller clears it.
inline VARIANT Text(const char16_t* text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
// An array VARIANT that calls its elements `said` while the array holds `made` ones (n in each of
// `dims` dimensions, zeroed), as only an in-process caller can pass: the caller clears it.
inline VARIANT Mislabelled(VARTYPE said, VARTYPE made, ULONG n, UINT dims = 1) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAYBOUND bounds[2] = {{n, 0}, {n, 0}};
    v.vt = VARTYPE(VT_ARRAY | said);
    v.parray = SafeArrayCreate(made, dims, bounds);
    return v;
}
// The failure a script sees: the exception's code for DISP_E_EXCEPTION, else the HRESULT.
inline HRESULT Code(const gx::ole::DispatchResult& r) {
    return r.hr == DISP_E_EXCEPTION ? r.excep.scode : r.hr;
}
inline std::string Description(const gx::ole::DispatchResult& r) {
    return r.excep.bstrDescription ? gx::WideToAnsi(r.excep.bstrDescription) : "";
}

// A get and a method call by name whose arguments are cleared afterwards.
inline gx::ole::DispatchResult Get(IDispatch* o, const char16_t* name, std::vector<VARIANT> args = {}) {
    auto r = gx::ole::DispatchGet(o, name, args);
    for (VARIANT& v : args)
        VariantClear(&v);
    return r;
}
inline gx::ole::DispatchResult Call(IDispatch* o, const char16_t* name, std::vector<VARIANT> args = {}) {
    auto r = gx::ole::DispatchCall(o, name, DISPATCH_METHOD, args);
    for (VARIANT& v : args)
        VariantClear(&v);
    return r;
}
// A numeric result as a double.
inline double Number(const gx::ole::DispatchResult& r) {
    VARIANT v;
    VariantInit(&v);
    VariantChangeType(&v, const_cast<VARIANT*>(&r.value), 0, VT_R8);
    return v.dblVal;
}

} // namespace varianttest
