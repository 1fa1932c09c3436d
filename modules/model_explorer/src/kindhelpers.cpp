// What the palette's kinds share.
#include "kindhelpers.h"

#include <gxole.h>
#include <windows.h>

VARIANT I4Value(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

bool ToI4(const VARIANT& value, LONG* out) {
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, &value, 0, VT_I4))) return false;
    *out = number.lVal;
    return true;
}

void ShowNameProperty(CNamedObject* object, LPCSTR name) {
    if (!object->Props()) return;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = gx::BstrFromAnsi(name ? name : "");
    object->Props()->SetValue(NOBJ_PROP_NAME, v);
    VariantClear(&v);
}

void RefuseName(CNamedObject* object) {
    MessageBeep(0xFFFFFFFF);
    ShowNameProperty(object, object->GetName());
    object->FireChangeValue(NOBJ_PROP_NAME);
}
