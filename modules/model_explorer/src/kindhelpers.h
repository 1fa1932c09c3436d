// What the palette's kinds share: 32-bit property values, and the name shown in the property list.
#pragma once

#include <uictrls.h>

VARIANT I4Value(LONG value);
// The value as a 32-bit integer; false when it does not convert.
bool ToI4(const VARIANT& value, LONG* out);
// Puts the name into the object's property collection (as the name property's value).
void ShowNameProperty(CNamedObject* object, LPCSTR name);
// Refuses a new name: a simple beep, and the property list is told the current name again.
void RefuseName(CNamedObject* object);
