// The host's style-property factory: the application's COM object (AppRecComObject) answers
// IStylePropertyFactory, which makes the property object of a style: an IPropertyComposite, a
// dispatch collection of one item per property of the style. An item shows the property's name, id,
// type, group and value; putting its Value does not change the style itself: it raises notification
// 30 on the notify manager the factory was given, for the style's editor to carry out
// (DrawingSetStyleProperty). Without a manager the put goes to the style at once.
#pragma once

#include "coredb.h"

#include <objbase.h>
#include <oaidl.h>

DEFINE_GUID(IID_IStylePropertyFactory, 0x4CB51A80, 0x9DB9, 0x472F, 0xB2, 0x03, 0xCE, 0x7B, 0x4E, 0xD7, 0xA0, 0x58);
DEFINE_GUID(IID_IPropertyComposite, 0x6A481210, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);

// The factory property that names the drawing (operation 8).
inline constexpr LONG kStyleFactoryDrawing = 4;
// The notification a put of an item's Value raises: (the property object, the drawing, the style key,
// the property id, the value by address).
inline constexpr DWORD kStylePropertyChangeCode = 30;

// A property object: the properties of one style. Its IDispatch answers "Count" (property get) and
// "Item" (property get, DISPID_VALUE, one index from 0 as any integer VARIANT: a new reference to
// the item's IDispatch). An item's IDispatch answers, all property gets unless said: "Name" (BSTR),
// "ID" (I4), "Type" (I2: the property's VARTYPE), "Value" (get and put, VARIANT), "Category" (I4: -1,
// the host names the group: DrawingGetStylePropertyCategoryName), "CategoryName" (BSTR, ""),
// "Flags" (I4, 0), "ReadOnly" (BOOL, false). An item answers no IPropertyComposite (it has no
// sub-properties). A put of Value raises notification 30 on the factory's notify manager with five
// arguments: 0 VT_UNKNOWN holding this IPropertyComposite* (the pointer operation 16's object
// answered for IID_IPropertyComposite), 1 the drawing as operation 8 gave it (VT_BYREF, byref the
// DrawingStruct*), 2 VT_I4 the style key, 3 VT_I4 the property id, 4 VT_BYREF|VT_VARIANT pointing to
// the value.
struct IPropertyComposite : public IDispatch {
    // The sub-properties: their count, the first (-1 for all from 0; a preset value is left alone),
    // the most there are (the count) and a reserved value (a preset value is left alone).
    STDMETHOD(GetContext)(LONG* count, LONG* start, LONG* limit, LONG* reserved) PURE;
    // The item at an index from 0 (a new reference); E_INVALIDARG outside the count.
    STDMETHOD(GetItem)(LONG index, IDispatch** item) PURE;
};

// Operation numbers count the interface's slots from 1, IUnknown's three first; the unused ones
// answer E_NOTIMPL and keep the used ones at their numbers.
struct IStylePropertyFactory : public IUnknown {
    STDMETHOD(Unused4)() PURE;
    STDMETHOD(Unused5)() PURE;
    STDMETHOD(Unused6)() PURE;
    STDMETHOD(Unused7)() PURE;
    // 8: sets a factory property: kStyleFactoryDrawing takes the drawing (VT_BYREF with the
    // DrawingStruct* in byref, or VT_UI4/VT_I4 holding its handle). E_INVALIDARG for another id or
    // value.
    STDMETHOD(SetProperty)(LONG id, VARIANT* value, LONG reserved) PURE;
    STDMETHOD(Unused9)() PURE;
    STDMETHOD(Unused10)() PURE;
    STDMETHOD(Unused11)() PURE;
    // 12: the notify manager that the property objects made from now on raise notification 30 on
    // (VT_BYREF with the CNotifyManager* in byref; VT_EMPTY or a null pointer: none).
    STDMETHOD(SetNotifyManager)(VARIANT* manager) PURE;
    // 13: releases a property object the factory made (the factory's own reference: the object goes
    // once its other holders let go; its puts no longer raise notifications). S_FALSE for an object
    // the factory does not hold.
    STDMETHOD(ReleaseObject)(IUnknown* object) PURE;
    STDMETHOD(Unused14)() PURE;
    STDMETHOD(Unused15)() PURE;
    // 16: the property object of style (category, style id) of the factory's drawing, with a
    // reference for the caller; the factory keeps one more until operation 13. E_POINTER for no out
    // pointer, E_UNEXPECTED without a drawing, E_INVALIDARG for a style the drawing does not have.
    STDMETHOD(CreateObject)(LONG category, LONG styleId, IUnknown** object) PURE;
};

extern "C" {
// The COM object the application record holds (borrowed; null for no application): ask it for
// IStylePropertyFactory and release what you got. An application made without one (not by AppNewEx)
// is given one here, without an automation module behind it.
GX_API IUnknown* AppRecComObject(AppStruct* app);
}
