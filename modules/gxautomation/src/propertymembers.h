// The members of the Properties and Property interfaces, which the property collections of graphics,
// styles and tools and their Property objects declare alike.
#pragma once

#include <coredb.h>
#include <coredb/graphicprops.h>
#include <oleauto.h>

// Supplies the override declarations that property collections and property objects share, plus a
// helper that turns the host's property enumeration into three parallel script arrays. A class
// places the matching macro in its body and defines the members itself, so a member missing from
// the macro leaves the class abstract unless it is declared elsewhere. The helper returns nothing:
// a caller learns that there were no properties from VARIANTs that are still as it passed them.
#define GX_PROPERTIES_MEMBERS                                                                              \
    STDMETHODIMP get_Application(IApplication** pVal) override;                                            \
    STDMETHODIMP get_Count(LONG* pVal) override;                                                           \
    STDMETHODIMP get_Item(VARIANT* Index, Property** pVal) override;                                       \
    STDMETHODIMP get_Parent(IDispatch** pVal) override;                                                    \
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;                                                   \
    STDMETHODIMP Add(BSTR Name, VARIANT* Value, VARIANT* ReadOnly, VARIANT* ID, Property** pVal) override; \
    STDMETHODIMP Edit() override;                                                                          \
    STDMETHODIMP Enumerate(VARIANT* IDs, VARIANT* Names, VARIANT* Types) override;

// The macro sets no access level, so the members take that of the place where it stands. Lines are
// joined before comments are removed, so a line comment inside would swallow the declarations
// after it.
#define GX_PROPERTY_MEMBERS                                                                                \
    STDMETHODIMP get_Application(IApplication** pVal) override;                                            \
    STDMETHODIMP get_Builtin(ZEMO_BOOL* pVal) override;                                                    \
    STDMETHODIMP get_Domain(ZemoDomain* pVal) override;                                                    \
    STDMETHODIMP get_ID(LONG* pVal) override;                                                              \
    STDMETHODIMP get_Index(LONG* pVal) override;                                                           \
    STDMETHODIMP get_Name(BSTR* pVal) override;                                                            \
    STDMETHODIMP get_Parent(IDispatch** pVal) override;                                                    \
    STDMETHODIMP get_ReadOnly(ZEMO_BOOL* pVal) override;                                                   \
    STDMETHODIMP put_ReadOnly(ZEMO_BOOL value) override;                                                   \
    STDMETHODIMP get_Type(SHORT* pVal) override;                                                           \
    STDMETHODIMP get_Value(LONG lcid, VARIANT* pVal) override;                                             \
    STDMETHODIMP put_Value(LONG lcid, VARIANT* value) override;                                            \
    STDMETHODIMP Delete() override;                                                                        \
    STDMETHODIMP Duplicate(BSTR Name, Property** pVal) override;                                           \
    STDMETHODIMP get_IsAttribute(ZEMO_BOOL* pVal) override;

// What Enumerate answers for the properties of `graphic`: the arrays of their IDs, names and types in
// the three VARIANTs, which stay empty when the host enumerates none.
inline void EnumerateGraphicProperties(GraphicStruct* graphic, VARIANT* IDs, VARIANT* Names, VARIANT* Types) {
    SAFEARRAY *ids = nullptr, *names = nullptr, *types = nullptr;
    // The arrays start out null because this path destroys all three whether or not the host made
    // them; SafeArrayDestroy accepts null.
    if (GraphicEnumerateProperties(graphic, &ids, &names, &types, 7) <= 0) {
        SafeArrayDestroy(ids);
        SafeArrayDestroy(names);
        SafeArrayDestroy(types);
        return;
    }
    // From here the VARIANTs own the arrays, and the caller frees them with VariantClear. The old
    // contents are overwritten without being cleared, so the caller must pass VARIANTs that hold
    // nothing to release.
    IDs->vt = VT_ARRAY | VT_I4;
    IDs->parray = ids;
    Names->vt = VT_ARRAY | VT_BSTR;
    Names->parray = names;
    Types->vt = VT_ARRAY | VT_VARIANT;
    Types->parray = types;
}
