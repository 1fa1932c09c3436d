// The Properties of a Style, its Property objects and their enumerator: the style tree's named
// properties through the host's graphic property calls.
#include "stlprops.h"

#include "propsobj.h"
#include "stlobj.h"

#include <coredb/drawingdb.h>
#include <coredb/graphicprops.h>
#include <coredb/properties.h>

#include <algorithm>

namespace {

// The property ID of a name in a tree, 0 when the host finds none.
LONG IdOfName(GraphicStruct* tree, const char* name) {
    // The host can say no in two ways, a failed call or an ID of -1; both become 0, so callers
    // test one value.
    LONG id = 0;
    if (!GraphicGetIDsOfNames(tree, name, 1, 0, &id) || id == -1) return 0;
    return id;
}

} // namespace

// ---- Properties ------------------------------------------------------------------------------------------

CStlPropertiesObject::~CStlPropertiesObject() {
    // The cached objects count the collection, so none is left; the Style is let go.
    for (auto& [name, object] : m_cache)
        object->ClearCollection();
    m_cache.clear();
    // The Style must forget this collection before its count is dropped: the Release can destroy
    // the Style, whose destructor calls ClearStyle on a Properties pointer it still holds.
    if (CStyleObject* style = m_style) {
        m_style = nullptr;
        style->ForgetProperties(this);
        static_cast<Style*>(style)->Release();
    }
}

// Takes the count that keeps the Style alive while this collection exists. The Style's pointer
// back is uncounted, since two counts would hold each other for good.
HRESULT CStlPropertiesObject::Bind(CStyleObject* style) {
    if (style) static_cast<Style*>(style)->AddRef();
    m_style = style;
    return S_OK;
}

// Looked up afresh on each call: the first listed child of the style's tree graphic. Null means
// that the Style or its tree is gone or that the tree has no such child, and callers have to test
// for it.
GraphicStruct* CStlPropertiesObject::Tree() const {
    GraphicStruct* defaults = m_style ? m_style->TreeGraphic() : nullptr;
    HostPosition cursor = 0;
    return defaults ? GraphicFirst(defaults, &cursor, 0, GRAPHIC_CHILD_LISTED) : nullptr;
}

// Lists the property IDs in the host's order, so a position in this vector is the collection's
// index. A missing tree or a count below 1 gives an empty map. Slots start at 0, which NameAt
// refuses, so a slot left unfilled doesn't pass as a property.
std::vector<LONG> CStlPropertiesObject::IdMap() const {
    GraphicStruct* tree = Tree();
    const int count = tree ? GraphicPropertyCount(tree) : 0;
    std::vector<LONG> map(size_t(std::max(count, 0)), 0);
    if (!map.empty()) GraphicPropertyMap(tree, map.data(), int(map.size()));
    return map;
}

// Positions count from 0: in a map of 3 entries, 2 is the last valid one and 3 is out of bounds.
// The map is passed in so that an enumerator can use the one it took at its start. A missing tree
// or an ID the host can't name gives the same error as a bad position.
HRESULT CStlPropertiesObject::NameAt(LONG position, const std::vector<LONG>& map, CDbString& name) {
    GraphicStruct* tree = Tree();
    char text[128] = {};
    if (!tree || position < 0 || size_t(position) >= map.size() || map[size_t(position)] == 0 ||
        GraphicPropertyName(tree, map[size_t(position)], text, sizeof text, 0) == 0)
        return Err_Report_ArrayOutOfBounds(CLSID_XDrawing, __LINE__, __FILE__);
    name = text;
    return S_OK;
}

// Turns a script's index into a property name: numbers go through the position map, strings are
// checked against the tree. A null index leaves the value VT_EMPTY and so ends as a wrong type.
HRESULT CStlPropertiesObject::IndexToName(const VARIANT* index, CDbString& name) {
    GraphicStruct* tree = Tree();
    if (!tree) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    CComVariant value;
    HRESULT hr = index ? VariantCopyInd(&value, index) : S_OK;
    if (FAILED(hr)) return gxauto::Bare(hr);
    switch (value.vt) {
    case VT_I2:
    case VT_UI2:
    case VT_UI4:
        // Widened to VT_I4 so that one range check serves these types. A VT_I2 of -1 stays -1 and
        // is refused below, while a VT_UI4 of 3000000000 doesn't fit and fails in the conversion.
        hr = VariantChangeType(&value, &value, 0, VT_I4);
        if (FAILED(hr)) return gxauto::Bare(hr);
        [[fallthrough]];
    case VT_I4:
        if (value.lVal < 0) return Err_Report_ArrayOutOfBounds(CLSID_XDrawing, __LINE__, __FILE__);
        return NameAt(value.lVal, IdMap(), name);
    case VT_BSTR: {
        // The caller's spelling is the name.
        const gxauto::AnsiText text(value.bstrVal);
        if (!IdOfName(tree, text.str().c_str())) return Err_Report_NotInCollection(CLSID_XDrawing, __LINE__, __FILE__);
        name = text.str().c_str();
        return S_OK;
    }
    default:
        return Err_Report_WrongVariantType(CLSID_XDrawing, __LINE__, __FILE__);
    }
}

// Makes a property object, enters it in the cache through Bind and, when a value is given, writes
// it to the tree through put_Value. With a null value the tree isn't touched. noObject lets each
// caller choose the error for a failed creation.
HRESULT CStlPropertiesObject::NewProperty(const CDbString& name, const VARIANT* value, HRESULT (*noObject)(),
                                          CStlPropertyObject** out) {
    *out = nullptr;
    CComObject<CStlPropertyObject>* made = nullptr;
    if (FAILED(gxauto::NewObject(&made)) || !made) return noObject();
    made->AddRef(); // the caller's
    HRESULT hr = made->Bind(this, name, value != nullptr);
    if (SUCCEEDED(hr) && value) hr = made->put_Value(0, const_cast<VARIANT*>(value));
    // Bind may have cached the object before the failure, and the cache holds plain pointers, so
    // the entry goes before the object does.
    if (FAILED(hr)) {
        Forget(made);
        made->Release();
        return hr;
    }
    *out = made;
    return S_OK;
}

// Erases the entry without a Release, because the cache holds no count on its objects. An object
// that isn't cached is no error: NewProperty and the property's destructor can both call this for
// the same one.
void CStlPropertiesObject::Forget(CStlPropertyObject* object) {
    const auto it = std::find_if(m_cache.begin(), m_cache.end(), [&](const auto& e) { return e.second == object; });
    if (it != m_cache.end()) m_cache.erase(it);
}

// Answers the same object for a name while one is cached, with a reference added for the caller.
// The name isn't checked against the tree here; get_Item and the enumerator have done that through
// IndexToName and NameAt.
HRESULT CStlPropertiesObject::NameToObject(const CDbString& name, CStlPropertyObject** out) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *out = nullptr;
    if (name.IsEmpty()) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    for (auto& [cached, object] : m_cache)
        if (cached == name) {
            static_cast<Property*>(object)->AddRef();
            *out = object;
            return S_OK;
        }
    return NewProperty(name, nullptr, [] { return gxauto::Bare(E_FAIL); }, out);
}

// Drops the objects cached under the name; there can be several, as NewProperty makes one without
// looking in the cache. Entries are taken out first and released after, so no Release runs while
// the cache is being walked.
void CStlPropertiesObject::RemoveEntries(const CDbString& name) {
    std::vector<CStlPropertyObject*> leaving;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->first == name) {
            leaving.push_back(it->second);
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
    // Each leaving object lets the collection go (the caller keeps it for the call).
    for (CStlPropertyObject* object : leaving) {
        // The Release returns the count the object took in Bind. ClearCollection has to go with
        // it, because the property's destructor releases m_collection itself when it is still set.
        object->ClearCollection();
        static_cast<Properties*>(this)->Release();
    }
}

STDMETHODIMP CStlPropertiesObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_style) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    return m_style->get_Application(pVal);
}

STDMETHODIMP CStlPropertiesObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    GraphicStruct* tree = Tree();
    *pVal = tree ? GraphicPropertyCount(tree) : 0;
    return S_OK;
}

STDMETHODIMP CStlPropertiesObject::get_Item(VARIANT* Index, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    CDbString name;
    HRESULT hr = IndexToName(Index, name);
    if (FAILED(hr)) return hr;
    CStlPropertyObject* object = nullptr;
    hr = NameToObject(name, &object);
    if (FAILED(hr)) return hr;
    *pVal = object; // with NameToObject's reference
    return S_OK;
}

STDMETHODIMP CStlPropertiesObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_style) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = static_cast<Style*>(m_style);
    (*pVal)->AddRef();
    return S_OK;
}

STDMETHODIMP CStlPropertiesObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    IEnumVARIANT* e = nullptr;
    // The cast holds because get_Properties makes this object through NewObject as a CComObject.
    // On failure e is null, and pVal with it.
    const HRESULT hr = CreateStlPropertiesEnum(static_cast<CComObject<CStlPropertiesObject>*>(this), 0, &e);
    *pVal = e;
    return hr;
}

// The name must be new: IndexToName finding it is the error, and its failure lets the call go on.
// The two unnamed arguments are ignored.
STDMETHODIMP CStlPropertiesObject::Add(BSTR Name, VARIANT* Value, VARIANT*, VARIANT*, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!Tree()) return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
    CComVariant asName(Name ? Name : u"");
    CDbString existing;
    if (SUCCEEDED(IndexToName(&asName, existing))) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    SetErrorInfo(0, nullptr); // the name's absence is no failure
    CComVariant value;
    const bool given = !IsMissing(Value);
    if (given) {
        const HRESULT hr = VariantCopyInd(&value, Value);
        if (FAILED(hr)) return gxauto::Bare(hr);
    }
    const gxauto::AnsiText name(Name);
    if (const HRESULT refused = name.Held(CLSID_XDrawing); FAILED(refused)) return refused;
    CStlPropertyObject* made = nullptr;
    const HRESULT hr = NewProperty(CDbString(name.str().c_str()), given ? &value : nullptr,
                                   [] { return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__); }, &made);
    if (FAILED(hr)) return hr;
    *pVal = made; // with the reference NewProperty took
    return S_OK;
}

STDMETHODIMP CStlPropertiesObject::Edit() {
    GraphicStruct* tree = Tree();
    if (!tree) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    GraphicEditProperties(tree);
    return S_OK;
}

STDMETHODIMP CStlPropertiesObject::Enumerate(VARIANT* IDs, VARIANT* Names, VARIANT* Types) {
    if (!IDs || !Names || !Types) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    // Set to VT_EMPTY before the tree is looked at, so the caller gets empty variants from the
    // failures below. VariantInit doesn't free earlier contents.
    VariantInit(IDs);
    VariantInit(Names);
    VariantInit(Types);
    GraphicStruct* tree = Tree();
    if (!tree) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    if (GraphicPropertyCount(tree) < 1) return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
    EnumerateGraphicProperties(tree, IDs, Names, Types);
    return S_OK;
}

// ---- Property --------------------------------------------------------------------------------------------

CStlPropertyObject::~CStlPropertyObject() {
    // The cache entry goes before the count: the Release may destroy the collection, whose
    // destructor calls ClearCollection on objects still cached.
    if (CStlPropertiesObject* collection = m_collection) {
        m_collection = nullptr;
        collection->Forget(this);
        static_cast<Properties*>(collection)->Release();
    }
}

// Ties the object to its collection with a count and puts an uncounted pointer to it in the cache.
// newProperty makes the first put_Value add the property instead of setting it.
HRESULT CStlPropertyObject::Bind(CStlPropertiesObject* collection, const CDbString& name, bool newProperty) {
    if (!collection) return Err_Report_OutOfMemory(CLSID_XDrawing, __LINE__, __FILE__);
    static_cast<Properties*>(collection)->AddRef();
    m_collection = collection;
    if (name.IsEmpty()) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    m_name = name;
    collection->m_cache.emplace_back(name, this);
    m_newProperty = newProperty;
    return S_OK;
}

void CStlPropertyObject::LeaveCache() {
    if (CStlPropertiesObject* collection = m_collection) {
        // Kept over the call: the objects leaving let it go, this one among them.
        CComPtr<Properties> keep(static_cast<Properties*>(collection));
        collection->RemoveEntries(m_name);
    }
}

// Resolves the name on each call and keeps no ID, so a property deleted by other means is noticed
// here. The object then leaves the cache, and a later lookup of the name can't answer it again.
HRESULT CStlPropertyObject::PropertyID(LONG* id) {
    *id = 0;
    GraphicStruct* tree = Tree();
    if (!tree) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    *id = IdOfName(tree, m_name.c_str());
    if (*id) return S_OK;
    LeaveCache();
    return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
}

STDMETHODIMP CStlPropertyObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_collection) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    return m_collection->get_Application(pVal);
}

STDMETHODIMP CStlPropertyObject::get_Builtin(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = 0;
    LONG id = 0;
    const HRESULT hr = PropertyID(&id);
    if (FAILED(hr)) return hr;
    *pVal = IsGraphicBuiltInProperty(id) ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CStlPropertyObject::get_Domain(ZemoDomain* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = zemoDomainDrawing;
    return S_OK;
}

STDMETHODIMP CStlPropertyObject::get_ID(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    return PropertyID(pVal);
}

STDMETHODIMP CStlPropertyObject::get_Index(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    return gxauto::NotProvided<LONG>(CLSID_XDrawing, pVal, 0);
}

// Answers the stored name without looking at the tree, so it still works after the property is
// gone.
STDMETHODIMP CStlPropertyObject::get_Name(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (m_name.IsEmpty()) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = gxauto::AnsiToBstr(m_name.c_str(), -1);
    return *pVal ? S_OK : Err_Report_OutOfMemory(CLSID_XDrawing, __LINE__, __FILE__);
}

STDMETHODIMP CStlPropertyObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_collection) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = static_cast<Properties*>(m_collection);
    (*pVal)->AddRef();
    return S_OK;
}

STDMETHODIMP CStlPropertyObject::get_ReadOnly(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = 0;
    return S_OK;
}

STDMETHODIMP CStlPropertyObject::put_ReadOnly(ZEMO_BOOL) {
    return Err_Report_Unsupported(CLSID_XDrawing, __LINE__, __FILE__);
}

// The host's type word: an array bit makes VT_ARRAY; its base maps to a script's type.
STDMETHODIMP CStlPropertyObject::get_Type(SHORT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = 0;
    GraphicStruct* tree = Tree();
    if (!tree) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    LONG id = 0;
    const HRESULT hr = PropertyID(&id);
    if (FAILED(hr)) return hr;
    SHORT type = 0;
    if (!gxauto::ScriptPropertyType(GraphicPropertyType(tree, id, 1), false, &type)) return gxauto::Bare(E_UNEXPECTED);
    *pVal = type;
    return S_OK;
}

STDMETHODIMP CStlPropertyObject::get_Value(LONG, VARIANT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    VariantInit(pVal);
    GraphicStruct* tree = Tree();
    if (!tree) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    LONG id = 0;
    const HRESULT hr = PropertyID(&id);
    if (FAILED(hr)) return hr;
    // Emptied first so that VT_EMPTY after the call means the host gave no value; the call's own
    // result isn't used.
    m_last.Clear();
    GraphicGetPropertyEx(tree, id, 1, VT_VARIANT, &m_last, 0, 0);
    if (m_last.vt == VT_EMPTY) return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
    return GetValueConvert(pVal, &m_last, TRUE);
}

// A new property is added with the value's own type; an existing one takes the value converted to its
// type. Writing the drawing's current default tree refreshes the drawing.
STDMETHODIMP CStlPropertyObject::put_Value(LONG, VARIANT* value) {
    if (!value) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    GraphicStruct* tree = Tree();
    if (!tree) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    CComVariant converted;
    if (m_newProperty) {
        // Cleared before anything below can fail, so only the first write tries to add; later ones
        // set an existing property.
        m_newProperty = false;
        if (m_name.IsEmpty()) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
        // Masking VT_BYREF leaves the type itself: 0x4008, a by-reference string, becomes 8,
        // VT_BSTR.
        const HRESULT hr = PutValueConvert(&converted, value, VARTYPE(value->vt & ~VT_BYREF));
        if (FAILED(hr)) return hr;
        if (!GraphicAddProperty(tree, m_name.c_str(), &converted))
            return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
        return S_OK;
    }
    SHORT type = 0;
    // A type that can't be told goes on as 0, which is VT_EMPTY, and doesn't end the call here.
    if (FAILED(get_Type(&type))) type = 0;
    HRESULT hr = PutValueConvert(&converted, value, VARTYPE(type));
    if (FAILED(hr)) return hr;
    LONG id = 0;
    hr = PropertyID(&id);
    if (FAILED(hr)) return hr;
    if (!GraphicSetProperty(tree, id, VT_VARIANT, &converted, 0))
        return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
    DrawingStruct* drawing = GraphicGetDrawing(tree);
    HostPosition cursor = 0;
    GraphicStruct* current = drawing ? DrawingGetDefaultTree(drawing) : nullptr;
    // DrawingGetDefaultTree answers the outer tree graphic while tree is its first listed child,
    // so the child lookup of the collection's Tree is repeated before comparing.
    if (current && GraphicFirst(current, &cursor, 0, GRAPHIC_CHILD_LISTED) == tree) DrawingUpdateDefaultTree(drawing);
    return S_OK;
}

// The tree is fetched before LeaveCache, which cuts the object off from its collection. The object
// has left the cache even when the host then refuses the deletion.
STDMETHODIMP CStlPropertyObject::Delete() {
    GraphicStruct* tree = Tree();
    if (!tree) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    if (m_name.IsEmpty()) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    // The collection (and with it the tree's Style) lives until the property is gone.
    CComPtr<Properties> keep(static_cast<Properties*>(m_collection));
    LeaveCache();
    const int deleted = GraphicDeleteProperty(tree, m_name.c_str());
    return deleted ? S_OK : Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
}

STDMETHODIMP CStlPropertyObject::Duplicate(BSTR, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    return gxauto::NotProvided<Property*>(CLSID_XDrawing, pVal, nullptr);
}

STDMETHODIMP CStlPropertyObject::get_IsAttribute(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = 0;
    return S_OK;
}

// ---- the enumerator --------------------------------------------------------------------------------------

HRESULT CreateStlPropertiesEnum(CComObject<CStlPropertiesObject>* collection, LONG position, IEnumVARIANT** out) {
    *out = nullptr;
    CComObject<CEnumStlProperties>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e)) || !e) return gxauto::Bare(E_FAIL);
    e->AddRef();
    const HRESULT hr = e->Bind(collection, position);
    if (FAILED(hr)) {
        e->Release();
        return hr;
    }
    *out = e;
    return S_OK;
}

CEnumStlProperties::~CEnumStlProperties() {
    if (CComObject<CStlPropertiesObject>* collection = m_collection) {
        m_collection = nullptr;
        collection->Release();
    }
}

// Takes the position map once, so the walk keeps its order and length when properties are added
// meanwhile. The tree is checked before the count is taken, so a failed Bind leaves nothing to
// give back.
HRESULT CEnumStlProperties::Bind(CComObject<CStlPropertiesObject>* collection, LONG position) {
    if (!collection->Tree()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    collection->AddRef();
    m_collection = collection;
    m_map = collection->IdMap();
    m_position = position;
    return S_OK;
}

// The end of the list is found by the index check, which leaves its error information behind.
STDMETHODIMP CEnumStlProperties::Next(ULONG count, VARIANT* elements, ULONG* fetched) {
    // Only a request for one element may leave fetched null, since the return code alone then
    // tells whether it was produced.
    if (!elements || (count != 1 && !fetched)) return gxauto::Bare(E_POINTER);
    if (fetched) *fetched = 0;
    ULONG produced = 0;
    // Names and objects are resolved as the walk goes, and a failure of either ends it with what
    // was produced so far. With 3 properties, asking for 5 from the start yields 3 and S_FALSE;
    // asking for 3 yields S_OK.
    while (produced < count) {
        CDbString name;
        CStlPropertyObject* object = nullptr;
        if (FAILED(m_collection->NameAt(m_position, m_map, name)) ||
            FAILED(m_collection->NameToObject(name, &object)))
            break;
        VariantInit(&elements[produced]);
        elements[produced].vt = VT_DISPATCH;
        elements[produced].pdispVal = static_cast<Property*>(object); // with NameToObject's reference
        ++produced;
        ++m_position;
    }
    if (fetched) *fetched = produced;
    return produced == count ? S_OK : S_FALSE;
}

// Stops at the end of the map. With 5 entries at position 3, Skip(4) has 2 left, moves to 5 and
// answers S_FALSE, while Skip(2) also lands on 5 but answers S_OK.
STDMETHODIMP CEnumStlProperties::Skip(ULONG count) {
    const LONG left = std::max<LONG>(LONG(m_map.size()) - m_position, 0);
    const LONG skipped = LONG(std::min<ULONG>(count, ULONG(left)));
    m_position += skipped;
    return ULONG(skipped) == count ? S_OK : S_FALSE;
}

// Goes back to the start of the map taken in Bind; the tree isn't read again.
STDMETHODIMP CEnumStlProperties::Reset() {
    m_position = 0;
    return S_OK;
}

// The copy starts at this position but takes its own map in Bind, so it sees the properties as
// they are now and not as this enumerator found them.
STDMETHODIMP CEnumStlProperties::Clone(IEnumVARIANT** copy) {
    if (!copy) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *copy = nullptr;
    if (!m_collection) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    return CreateStlPropertiesEnum(m_collection, m_position, copy);
}
