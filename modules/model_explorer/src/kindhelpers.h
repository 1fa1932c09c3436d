// What the palette's kinds share: 32-bit property values, and the name shown in the property list.
#pragma once

#include <uictrls.h>

#include <span>

VARIANT I4Value(LONG value);
// The value as a 32-bit integer; false when it does not convert.
bool ToI4(const VARIANT& value, LONG* out);
// Puts the name into the object's property collection (as the name property's value).
void ShowNameProperty(CNamedObject* object, LPCSTR name);
// Refuses a new name: a simple beep, and the property list is told the current name again.
void RefuseName(CNamedObject* object);

// A set kind whose properties are switches (32-bit integers) saying which of the members' recorded
// values its activation carries over; setting a switch touches nothing in the drawing.
class CNamedSwitchesSet : public CNamedObject {
public:
    using CNamedObject::CNamedObject;
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    void InitProps() override;

protected:
    // The switch properties in the order the property list shows them.
    virtual std::span<const UINT> SwitchIds() const = 0;
    virtual int* SwitchOf(UINT id) = 0;
    // Gives `target` (a set of the same kind) this set's switches.
    void CopySwitchesTo(CNamedSwitchesSet* target);
};
