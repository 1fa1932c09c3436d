// The named properties of one graphic as a collection: `Properties` (the host's properties of the
// graphic, then the attribute texts of an insert) and `Attributes` (the attribute texts alone, by tag),
// with their enumerator. Properties are addressed by name record; one name record has at most one live
// Property object per graphic, kept in the registry of the graphic's Properties collection.
#pragma once

#include "gxmodule.h"
#include "propertymembers.h"

#include <coredb/dbstring.h>

#include <vector>

class CApplicationObject;
class CGraphicObject;
class CGrfPropertyObject;

// A property's address: its name and whether it is an attribute tag of an insert.
struct PropertyNameRecord {
    CDbString name;
    LONG attribute = 0;
    bool operator==(const PropertyNameRecord& other) const {
        return attribute == other.attribute && name == other.name;
    }
};

// The live Property objects of a graphic (not counted).
struct PropertyRegistryEntry {
    PropertyNameRecord record;
    CGrfPropertyObject* object;
};
using PropertyRegistry = std::vector<PropertyRegistryEntry>;

class CGrfPropertiesObject : public CGXRoot,
                             public IDispatchImpl<Properties, &IID_Properties, &LIBID_ZEMOGX, 4, 0>,
                             public ISupportErrorInfo {
public:
    BEGIN_COM_MAP(CGrfPropertiesObject)
    COM_INTERFACE_ENTRY2(IDispatch, Properties)
    COM_INTERFACE_ENTRY(Properties)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    ~CGrfPropertiesObject();

    // For `graphic` (counted: a script that holds only the collection keeps the graphic's object), as
    // its Attributes collection when `attributes` is set (which then registers its objects with the
    // graphic's Properties collection).
    HRESULT Init(CGraphicObject* graphic, BOOL attributes);

    CApplicationObject* App() const { return m_application; }
    bool IsAttributes() const { return m_attributes != 0; }
    // The host graphic, null without a Graphic object or once the graphic is gone.
    GraphicStruct* GetGraphic() const;
    // The registry in use: the main collection's for Attributes, else the own one.
    PropertyRegistry& GetRegistry();
    // The name record an Item index names (an index, or a name of a property or attribute tag).
    HRESULT ResolveIndex(VARIANT* index, PropertyNameRecord* out);
    // The name record at a position of the property map snapshot; `map` holds `count` IDs.
    HRESULT NameAt(LONG index, LONG count, LONG total, const LONG* map, PropertyNameRecord* out);
    // The live object of a name record, made when there is none; no reference added.
    HRESULT GetPropertyObject(const PropertyNameRecord& record, CGrfPropertyObject** out);
    HRESULT CreateEnum(IUnknown** out);

    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override {
        return IsEqualIID(iid, IID_Properties) ? S_OK : S_FALSE;
    }

    // Properties
    GX_PROPERTIES_MEMBERS

private:
    // Detaches the objects this collection made and drops their entries.
    void DetachAll();
    // The ID a property name resolves to on the graphic (the '%' names through its regen method).
    HRESULT ResolveName(GraphicStruct* graphic, const char* name, LONG* id);
    friend class CGrfPropertyObject;

    CApplicationObject* m_application = nullptr;
    CGraphicObject* m_graphic = nullptr;    // counted; the Graphic keeps the collection uncounted
    CGrfPropertiesObject* m_main = nullptr; // counted, Attributes only
    PropertyRegistry m_registry;
    LONG m_attributes = 0;
};

// The enumerator of a Properties or Attributes collection over a snapshot of the property map.
class CEnumProperties : public CGXRoot, public IEnumVARIANT {
public:
    BEGIN_COM_MAP(CEnumProperties)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    ~CEnumProperties();
    HRESULT Init(CGrfPropertiesObject* collection);

    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** out) override;

private:
    CGrfPropertiesObject* m_collection = nullptr; // counted
    LONG m_position = 0;
    LONG m_count = 0; // ordinary properties in the snapshot
    std::vector<LONG> m_map;
    LONG m_total = 0;
};

namespace gxauto {

// A host property type word as a script's VARTYPE: the array bit when the word has 0x1000 or 0x2000,
// the base unchanged or mapped (VT_I1 to VT_UI1, VT_UI2 to VT_I2, VT_UI4 to VT_I4); false for a base
// scripts have no equal for. `variants` admits VT_VARIANT as a base.
bool ScriptPropertyType(WORD host, bool variants, SHORT* out);

// Attribute texts of an insert (its direct children that are attribute texts, in walk order); other
// graphics have none.
LONG AttributeCount(GraphicStruct* graphic);
// The whole tag of the n-th attribute text; false when there is none.
bool GetAttributeTag(GraphicStruct* graphic, LONG n, CDbString* tag);
// The first attribute text whose whole tag equals `name` byte for byte; null when none.
GraphicStruct* FindAttributeText(GraphicStruct* graphic, const char* name);
// The value (text) of the attribute of a tag; false when there is none.
bool GetAttributeValue(GraphicStruct* graphic, const char* name, CDbString* value);
bool SetAttributeValue(GraphicStruct* graphic, const char* name, const char* value);

// Makes the Properties (attributes 0) or Attributes (1) collection of a Graphic object, with one
// reference for the caller.
HRESULT CreatePropertiesObject(CGraphicObject* graphic, BOOL attributes, Properties** out);

} // namespace gxauto
