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

void CNamedSwitchesSet::InitProps() {
    CNamedObject::InitProps();
    for (UINT id : SwitchIds()) {
        VARIANT v = I4Value(*SwitchOf(id));
        AddProperty(id, v);
    }
}

BOOL CNamedSwitchesSet::OnSetPropValue(UINT id, const VARIANT& value) {
    int* target = SwitchOf(id);
    if (!target) return CNamedObject::OnSetPropValue(id, value);
    LONG number = 0;
    if (!ToI4(value, &number)) return FALSE;
    *target = number;
    m_nLastPropId = id;
    VARIANT stored = I4Value(number);
    if (m_pProps) m_pProps->SetValue(id, stored);
    return TRUE; // the drawing is not touched until the set is activated
}

BOOL CNamedSwitchesSet::GetPropValue(UINT id, VARIANT* value) {
    const int* source = SwitchOf(id);
    if (!source) return CNamedObject::GetPropValue(id, value);
    if (!value) return FALSE;
    VariantClear(value);
    *value = I4Value(*source);
    return TRUE;
}

void CNamedSwitchesSet::CopySwitchesTo(CNamedSwitchesSet* target) {
    for (UINT id : SwitchIds())
        *target->SwitchOf(id) = *SwitchOf(id);
}
