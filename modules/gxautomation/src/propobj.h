// One named property of a graphic (or one attribute text of an insert) as a `Property` object. It
// is registered with its collection while it lives, finds its host property by name on every call,
// and detaches for good when the name no longer resolves, when it is deleted, or when its collection
// goes.
#pragma once

#include "propsobj.h"

class CGrfPropertyObject : public CGXRoot,
                           public IDispatchImpl<Property, &IID_Property, &LIBID_ZEMOGX, 4, 0>,
                           public ISupportErrorInfo {
public:
    BEGIN_COM_MAP(CGrfPropertyObject)
    COM_INTERFACE_ENTRY2(IDispatch, Property)
    COM_INTERFACE_ENTRY(Property)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    CGrfPropertyObject();
    ~CGrfPropertyObject();

    // Registers the object for `record`; with a value it is a new property, added to the host with
    // that value at once.
    HRESULT Init(CGrfPropertiesObject* collection, const PropertyNameRecord& record, VARIANT* value);
    const PropertyNameRecord& Record() const { return m_record; }
    // The collection's host graphic; null once detached.
    GraphicStruct* GetGraphic() const;
    // Clears the collection link; with `unregister` the collection first drops the object's entry and
    // the object lets the collection go.
    void Detach(bool unregister);

    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override {
        return IsEqualIID(iid, IID_Property) ? S_OK : S_FALSE;
    }

    // Property
    GX_PROPERTY_MEMBERS

private:
    // The property's ID on the graphic (0 for an attribute whose tag is found); a name that no longer
    // resolves detaches the object and reports DbapiFail.
    HRESULT ResolveID(LONG* id);
    friend class CGrfPropertiesObject;

    CApplicationObject* m_application = nullptr;
    CGrfPropertiesObject* m_collection = nullptr; // counted (the registry holds this object uncounted);
                                                  // null once detached
    bool m_pendingAdd = false;
    PropertyNameRecord m_record;
    VARIANT m_cache;
};
