// The Properties collection of a Style: the named properties of the style's property tree (the first
// child of the style's tree graphic), read and written through the host's graphic property calls,
// with a cache of the Property objects it handed out, by name.
#pragma once

#include "gxmodule.h"
#include "propertymembers.h"

#include <coredb/dbstring.h>

#include <utility>
#include <vector>

class CStyleObject;
class CStlPropertyObject;

class CStlPropertiesObject : public CGXRoot,
                             public IDispatchImpl<Properties, &IID_Properties, &LIBID_ZEMOGX, 4, 0>,
                             public ISupportErrorInfoImpl<&IID_Properties> {
public:
    BEGIN_COM_MAP(CStlPropertiesObject)
    COM_INTERFACE_ENTRY2(IDispatch, Properties)
    COM_INTERFACE_ENTRY(Properties)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    ~CStlPropertiesObject();

    // Binds the collection to its Style (counted: a script that holds only the collection keeps the
    // Style; the Style keeps the collection without a count).
    HRESULT Bind(CStyleObject* style);
    void ClearStyle() { m_style = nullptr; }

    // The style's property tree, fetched anew; null when the Style, its tree graphic or the tree is
    // missing.
    GraphicStruct* Tree() const;
    // The name of an index (a position or a name, as Item takes it) into `name`.
    HRESULT IndexToName(const VARIANT* index, CDbString& name);
    // The name at a position of an ID map (ArrayOutOfBounds when there is none).
    HRESULT NameAt(LONG position, const std::vector<LONG>& map, CDbString& name);
    // The cached object of a name, else a new one entering the cache; with a reference.
    HRESULT NameToObject(const CDbString& name, CStlPropertyObject** out);
    // The number of properties of the tree and its ID map (empty without a tree).
    std::vector<LONG> IdMap() const;
    // Takes the entries of a name out of the cache; their objects lose the collection.
    void RemoveEntries(const CDbString& name);

    GX_PROPERTIES_MEMBERS

private:
    friend class CStlPropertyObject;
    // Makes a property object of a name bound to this collection (in the cache) and, with a value,
    // gives it that value as a new property; `noObject` answers an allocation failure. The caller
    // receives one reference.
    HRESULT NewProperty(const CDbString& name, const VARIANT* value, HRESULT (*noObject)(),
                        CStlPropertyObject** out);
    // Takes one object's entry out of the cache.
    void Forget(CStlPropertyObject* object);

    CStyleObject* m_style = nullptr; // counted
    // The live objects handed out, by name, uncounted: each counts the collection and leaves the
    // cache when it goes, so that one name has one object while a script holds it.
    std::vector<std::pair<CDbString, CStlPropertyObject*>> m_cache;
};

class CStlPropertyObject : public CGXRoot,
                           public IDispatchImpl<Property, &IID_Property, &LIBID_ZEMOGX, 4, 0>,
                           public ISupportErrorInfoImpl<&IID_Property> {
public:
    BEGIN_COM_MAP(CStlPropertyObject)
    COM_INTERFACE_ENTRY2(IDispatch, Property)
    COM_INTERFACE_ENTRY(Property)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    ~CStlPropertyObject();
    // Binds the object to its collection (counted) under a name; a given value makes it a new
    // property.
    HRESULT Bind(CStlPropertiesObject* collection, const CDbString& name, bool newProperty);
    // Leaves the collection without letting it go (the collection is going itself).
    void ClearCollection() { m_collection = nullptr; }
    const CDbString& Name() const { return m_name; }

    GX_PROPERTY_MEMBERS

private:
    GraphicStruct* Tree() const { return m_collection ? m_collection->Tree() : nullptr; }
    // The property's host ID; a failed lookup takes the object out of the cache.
    HRESULT PropertyID(LONG* id);
    void LeaveCache();

    CStlPropertiesObject* m_collection = nullptr; // counted; null once out of the cache
    CDbString m_name;
    bool m_newProperty = false;
    CComVariant m_last; // the last value read
};

// The enumerator of a Style's Properties: the count and ID map are taken once, when it is made.
class CEnumStlProperties : public CGXRoot, public IEnumVARIANT {
public:
    BEGIN_COM_MAP(CEnumStlProperties)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    ~CEnumStlProperties();
    // Binds to the collection (counted) at a position; ObjectDeleted when its tree is missing.
    HRESULT Bind(CComObject<CStlPropertiesObject>* collection, LONG position);

    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** copy) override;

private:
    CComObject<CStlPropertiesObject>* m_collection = nullptr; // counted
    LONG m_position = 0;
    std::vector<LONG> m_map;
};

// A new enumerator of a collection at a position, with one reference.
HRESULT CreateStlPropertiesEnum(CComObject<CStlPropertiesObject>* collection, LONG position, IEnumVARIANT** out);
