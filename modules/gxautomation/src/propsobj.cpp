// The Properties and Attributes collections of a graphic, their enumerator, and the attribute texts of
// an insert.
#include "propsobj.h"

#include "application.h"
#include "grfobj.h"
#include "propobj.h"

#include <cstring>
#include <string>

namespace gxauto {

namespace {

// The n-th attribute text of an insert (n from 0), null when there is none.
GraphicStruct* PropsAttributeText(GraphicStruct* graphic, LONG n) {
    // The negative case is in use: NameAt passes index minus count, which falls below 0 for a
    // property entry that has no name.
    if (!graphic || GraphicRecKind(graphic) != GRAPHIC_KIND_INSERT || n < 0) return nullptr;
    HostPosition cursor = 0;
    for (GraphicStruct* c = GraphicFirst(graphic, &cursor, 0, 1); c; c = GraphicNext(graphic, &cursor, 0, 1))
        if (GraphicRecKind(c) == GRAPHIC_KIND_TEXT && GraphicTextIsAttribute(c) && n-- == 0) return c;
    // Reached when the insert has fewer than n + 1 attribute texts. n drops by one only on an
    // attribute text, so other children do not shift the numbering.
    return nullptr;
}

// The whole tag of an attribute text: its length first, then the text into a buffer one longer.
void PropsReadTag(GraphicStruct* text, std::string& tag) {
    // The call without a buffer yields the length alone. A tag of 5 characters gets a 6-byte
    // buffer, the second call returns 5, and the final resize cuts the spare byte off.
    const int length = GraphicTextGetAttribute(text, 0, nullptr, 0, 0, 0);
    tag.assign(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    const int n = length > 0 ? GraphicTextGetAttribute(text, 0, tag.data(), length + 1, 0, 0) : 0;
    // A second result outside 1 to length leaves the tag empty, so a failed read never passes on
    // half-filled bytes.
    tag.resize(static_cast<size_t>(n > 0 && n <= length ? n : 0));
}

} // namespace

// Counts with the same walk and the same tests as PropsAttributeText, so the numbers 0 to count -
// 1 each find a text. The two filters must change together.
LONG AttributeCount(GraphicStruct* graphic) {
    if (!graphic || GraphicRecKind(graphic) != GRAPHIC_KIND_INSERT) return 0;
    LONG count = 0;
    HostPosition cursor = 0;
    for (GraphicStruct* c = GraphicFirst(graphic, &cursor, 0, 1); c; c = GraphicNext(graphic, &cursor, 0, 1))
        if (GraphicRecKind(c) == GRAPHIC_KIND_TEXT && GraphicTextIsAttribute(c)) ++count;
    return count;
}

// On false `tag` keeps its old contents; callers go by the result alone.
bool GetAttributeTag(GraphicStruct* graphic, LONG n, CDbString* tag) {
    GraphicStruct* text = PropsAttributeText(graphic, n);
    if (!text) return false;
    std::string whole;
    PropsReadTag(text, whole);
    *tag = whole.c_str();
    return true;
}

// With duplicate tags the first text in walk order wins. The comparison is case-sensitive, so
// "Width" does not find "WIDTH".
GraphicStruct* FindAttributeText(GraphicStruct* graphic, const char* name) {
    if (!graphic || !name || GraphicRecKind(graphic) != GRAPHIC_KIND_INSERT) return nullptr;
    const size_t length = std::strlen(name);
    std::string tag;
    HostPosition cursor = 0;
    for (GraphicStruct* c = GraphicFirst(graphic, &cursor, 0, 1); c; c = GraphicNext(graphic, &cursor, 0, 1)) {
        if (GraphicRecKind(c) != GRAPHIC_KIND_TEXT || !GraphicTextIsAttribute(c)) continue;
        // The whole tag, however long: a tag read into a fixed buffer would be cut and never match.
        PropsReadTag(c, tag);
        // The size is compared as well because strcmp stops at the first zero byte and would take
        // a tag with an embedded zero for its shorter front part.
        if (tag.size() == length && std::strcmp(tag.c_str(), name) == 0) return c;
    }
    return nullptr;
}

// Measures first, then reads into a block of length + 1 bytes. `value` takes the block over, which
// is why no path here frees it. False means only that no attribute has the tag.
bool GetAttributeValue(GraphicStruct* graphic, const char* name, CDbString* value) {
    GraphicStruct* text = FindAttributeText(graphic, name);
    if (!text) return false;
    const int length = GraphicGetInfoString(text, nullptr, 0);
    char* block = static_cast<char*>(DBAPINewEx(static_cast<size_t>(length > 0 ? length : 0) + 1));
    if (block && length > 0) GraphicGetInfoString(text, block, length + 1);
    value->Adopt(block);
    return true;
}

bool SetAttributeValue(GraphicStruct* graphic, const char* name, const char* value) {
    GraphicStruct* text = FindAttributeText(graphic, name);
    if (!text) return false;
    // The value is the attribute text's own: undo gives that graphic its state back.
    const GraphicEdit edit(text);
    // A new value can change the space the text takes up, so its extents are marked stale, and the
    // regen comes last, when the new text and both marks are in place.
    GraphicSetInfoString(text, value, 0);
    GraphicSetExtentsDirty(text, 1);
    GraphicSetDirty(text, 1);
    GraphicRegen(text, 0);
    return true;
}

// The reference is taken before Init, so on failure one Release destroys the object and its
// destructor undoes whatever Init had already done. On success that same reference goes to the
// caller.
HRESULT CreatePropertiesObject(CGraphicObject* graphic, BOOL attributes, Properties** out) {
    CComObject<CGrfPropertiesObject>* made = nullptr;
    if (FAILED(NewObject(&made)) || !made) return E_FAIL;
    static_cast<Properties*>(made)->AddRef();
    const HRESULT hr = made->Init(graphic, attributes);
    if (FAILED(hr)) {
        static_cast<Properties*>(made)->Release();
        return hr;
    }
    *out = made;
    return S_OK;
}

// Splits the word into array bits and base, maps the base and joins them again. For example 0x1013
// is an array of VT_UI4 (0x13): the array part becomes VT_ARRAY (0x2000), the base VT_I4 (3), the
// result 0x2003. When it returns false, `out` is not written.
bool ScriptPropertyType(WORD host, bool variants, SHORT* out) {
    const WORD array = (host & (HOST_PROPERTY_ARRAY | HOST_PROPERTY_ARRAY_VALUE)) ? VT_ARRAY : 0;
    WORD base = host & WORD(~(HOST_PROPERTY_ARRAY | HOST_PROPERTY_ARRAY_VALUE));
    switch (base) {
    case VT_VARIANT:
        if (!variants) return false;
        break;
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_BOOL:
    case VT_UI1: break;
    // The three mapped types keep their width and change only in sign, so an element still takes
    // the same number of bytes.
    case VT_I1: base = VT_UI1; break;
    case VT_UI2: base = VT_I2; break;
    case VT_UI4: base = VT_I4; break;
    default: return false;
    }
    *out = SHORT(array | base);
    return true;
}

} // namespace gxauto

using gxauto::GraphicSource;

// ---- the collection -------------------------------------------------------------------------------

CGrfPropertiesObject::~CGrfPropertiesObject() {
    // Must come before m_main is let go: an Attributes collection has its entries in the main
    // collection's registry, and without m_main GetRegistry would return the own, unused one.
    DetachAll();
    if (CGrfPropertiesObject* main = m_main) {
        m_main = nullptr;
        static_cast<Properties*>(main)->Release();
    }
    if (CGraphicObject* graphic = m_graphic) {
        m_graphic = nullptr;
        // The Graphic holds this collection without a count, so its pointer has to be cleared
        // before the Release, which may destroy the Graphic.
        graphic->ForgetPropertiesObject(this);
        static_cast<IGraphic*>(graphic)->Release();
    }
}

// Each member is set as soon as its reference is taken, so after a failure part way the destructor
// gives back exactly what was acquired.
HRESULT CGrfPropertiesObject::Init(CGraphicObject* graphic, BOOL attributes) {
    if (!graphic || !graphic->Ref().App()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    static_cast<IGraphic*>(graphic)->AddRef();
    m_graphic = graphic;
    m_application = graphic->Ref().App();
    m_attributes = attributes ? 1 : 0;
    if (!attributes) return S_OK;
    Properties* main = nullptr;
    // Returns the Graphic's kept Properties collection or makes one. The reference that comes with
    // it becomes m_main's, so there is no AddRef here. The downcast holds because
    // GetPropertiesObject hands out what CreatePropertiesObject made.
    const HRESULT hr = graphic->GetPropertiesObject(&main);
    if (FAILED(hr)) return hr;
    m_main = static_cast<CGrfPropertiesObject*>(main);
    return S_OK;
}

// Asked anew on every call and not to be stored: the host graphic can go away while scripts still
// hold the collection.
GraphicStruct* CGrfPropertiesObject::GetGraphic() const {
    return m_graphic ? m_graphic->Ref().GetLiveGraphic() : nullptr;
}

// Sharing one registry means that an attribute reached through Properties and through Attributes
// is the same Property object.
PropertyRegistry& CGrfPropertiesObject::GetRegistry() {
    return m_main ? m_main->m_registry : m_registry;
}

// The registry may hold objects of both collections, so entries of the other one are stepped over.
// The index moves on only then, since erase shifts the next entry into place: with own, other,
// own, the first is erased at 0, the second is kept at 0, the third is erased at 1.
void CGrfPropertiesObject::DetachAll() {
    PropertyRegistry& registry = GetRegistry();
    for (size_t i = 0; i < registry.size();) {
        CGrfPropertyObject* object = registry[i].object;
        if (object && object->m_collection != this) {
            ++i;
            continue;
        }
        registry.erase(registry.begin() + static_cast<std::ptrdiff_t>(i));
        // Passes false because the entry is already erased; the object then just clears its link
        // and does not release this collection, which may be in its destructor.
        if (object) object->Detach(false);
    }
}

HRESULT CGrfPropertiesObject::ResolveName(GraphicStruct* graphic, const char* name, LONG* id) {
    *id = 0;
    const LONG regen = GraphicRecRegenID(graphic);
    int found = 0;
    // On a graphic with a regen method "%Size" is looked up as "Size" with that method. Without
    // one, the name goes to the graphic whole, percent sign included.
    if (name[0] == '%' && regen != 0)
        found = RegenMethodGetIDsOfNames(AppGetCurrentApp(), regen, graphic, name + 1, 1, 0, id);
    else
        found = GraphicGetIDsOfNames(graphic, name, 1, 0, id);
    // ID 0 counts as not found even when the call reports success; NameAt likewise treats a 0 in
    // the property map as no property.
    if (!found || *id == 0) return Err_Report_NotInCollection(GraphicSource(), __LINE__, __FILE__);
    return S_OK;
}

HRESULT CGrfPropertiesObject::ResolveIndex(VARIANT* index, PropertyNameRecord* out) {
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    CComVariant value;
    if (index) {
        // Follows a by-reference variant to its value, as scripts often pass variables that way. A
        // null index leaves `value` empty and ends in the wrong-type error below.
        const HRESULT hr = VariantCopyInd(&value, index);
        if (FAILED(hr)) return hr;
    }
    switch (value.vt) {
    case VT_I2:
    case VT_UI2:
    case VT_UI4: {
        // An unsigned value above 2147483647 fails to convert and returns that error, so it cannot
        // wrap round to a negative position.
        const HRESULT hr = VariantChangeType(&value, &value, 0, VT_I4);
        if (FAILED(hr)) return hr;
        break;
    }
    case VT_I4:
    case VT_BSTR: break;
    default: return Err_Report_WrongVariantType(GraphicSource(), __LINE__, __FILE__);
    }
    if (value.vt == VT_BSTR) {
        const gxauto::AnsiText name(value.bstrVal);
        const char* text = name.str().c_str();
        // Attribute tags are tried first, so a tag hides a property of the same name on the same
        // insert.
        if (gxauto::FindAttributeText(graphic, text)) {
            out->name = text;
            out->attribute = 1;
            return S_OK;
        }
        if (m_attributes) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
        // The ID only proves that the name resolves and is then dropped. The record keeps the
        // name, since a Property looks its ID up again on each call.
        LONG id = 0;
        const HRESULT hr = ResolveName(graphic, text, &id);
        if (FAILED(hr)) return hr;
        out->name = text;
        out->attribute = 0;
        return S_OK;
    }
    const LONG position = value.lVal;
    if (position < 0) return Err_Report_ArrayOutOfBounds(GraphicSource(), __LINE__, __FILE__);
    // With a count of 0, an Attributes collection starts at the first attribute. On an insert with
    // 3 properties and 2 attributes, position 3 of Properties and position 0 of Attributes name
    // the same text.
    const LONG count = m_attributes ? 0 : GraphicPropertyCount(graphic);
    // Filled with zeros, so an entry the map call leaves unset reads as ID 0 and gets no property
    // name.
    std::vector<LONG> map(static_cast<size_t>(count), 0);
    if (count > 0) GraphicPropertyMap(graphic, map.data(), count);
    const LONG total = count + gxauto::AttributeCount(graphic);
    return NameAt(position, count, total, count > 0 ? map.data() : nullptr, out);
}

// Positions below `count` are properties, those from `count` to total - 1 are attributes. The
// caller passes count, total and map from one reading, so that they agree with each other.
HRESULT CGrfPropertiesObject::NameAt(LONG index, LONG count, LONG total, const LONG* map,
                                     PropertyNameRecord* out) {
    if (index < 0 || index >= total) return Err_Report_ArrayOutOfBounds(GraphicSource(), __LINE__, __FILE__);
    GraphicStruct* graphic = GetGraphic();
    if (!m_attributes && index < count) {
        if (!map) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
        char name[128];
        if (map[index] != 0 && graphic && GraphicPropertyName(graphic, map[index], name, sizeof name, 0)) {
            out->name = name;
            out->attribute = 0;
            return S_OK;
        }
    }
    // An unnamed entry below the count gives a negative attribute number, which names none.
    CDbString tag;
    // An unnamed entry at index 1 of 3 asks for attribute -2 and fails with the out-of-bounds
    // error, which also ends an enumeration at that entry.
    if (!gxauto::GetAttributeTag(graphic, index - count, &tag))
        return Err_Report_ArrayOutOfBounds(GraphicSource(), __LINE__, __FILE__);
    out->name = std::move(tag);
    out->attribute = 1;
    return S_OK;
}

// Looks for a live object with an equal record before making one, which keeps one object per name.
// The result carries no reference, and a new object has a count of 0, so the caller must AddRef it
// at once.
HRESULT CGrfPropertiesObject::GetPropertyObject(const PropertyNameRecord& record, CGrfPropertyObject** out) {
    *out = nullptr;
    if (record.name.IsEmpty()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    for (const PropertyRegistryEntry& e : GetRegistry())
        if (e.record == record && e.object) {
            *out = e.object;
            return S_OK;
        }
    CComObject<CGrfPropertyObject>* made = nullptr;
    if (FAILED(gxauto::NewObject(&made)) || !made) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    // The null value marks a property that already exists, so nothing is added to the host. After
    // a failure the object is deleted directly, as it has no reference to release.
    const HRESULT hr = made->Init(this, record, nullptr);
    if (FAILED(hr)) {
        delete made; // unregisters it
        return hr;
    }
    *out = made; // without a reference
    return S_OK;
}

// The reference held during Init and QueryInterface is dropped at the end. On success the caller's
// reference keeps the enumerator alive; on failure the Release destroys it.
HRESULT CGrfPropertiesObject::CreateEnum(IUnknown** out) {
    CComObject<CEnumProperties>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e)) || !e) return Err_Report_OutOfMemory(GraphicSource(), __LINE__, __FILE__);
    e->AddRef();
    HRESULT hr = e->Init(this);
    if (SUCCEEDED(hr)) hr = e->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
    e->Release();
    return hr;
}

STDMETHODIMP CGrfPropertiesObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    return m_application->QueryInterface(IID_IApplication, reinterpret_cast<void**>(pVal));
}

// The same sum as the total in ResolveIndex, so the valid Item positions run from 0 to Count - 1.
STDMETHODIMP CGrfPropertiesObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = 0;
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    *pVal = (m_attributes ? 0 : GraphicPropertyCount(graphic)) + gxauto::AttributeCount(graphic);
    return S_OK;
}

STDMETHODIMP CGrfPropertiesObject::get_Item(VARIANT* Index, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    PropertyNameRecord record;
    HRESULT hr = ResolveIndex(Index, &record);
    if (FAILED(hr)) return hr;
    CGrfPropertyObject* object = nullptr;
    hr = GetPropertyObject(record, &object);
    if (FAILED(hr)) return hr;
    object->AddRef();
    *pVal = object;
    return S_OK;
}

STDMETHODIMP CGrfPropertiesObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    return m_graphic->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CGrfPropertiesObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    return CreateEnum(pVal);
}

// Checks everything that can refuse the name before an object is made, as Init adds the property
// to the host at once. The two unnamed arguments are ignored.
STDMETHODIMP CGrfPropertiesObject::Add(BSTR Name, VARIANT* Value, VARIANT*, VARIANT*, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (m_attributes)
        return gxauto::Said(
            Err_Report_Unsupported(GraphicSource(), __LINE__, __FILE__),
            "Attributes come from the block's attribute definitions; Properties.Add adds a property.");
    const gxauto::AnsiText name(Name);
    if (name.str().empty())
        return gxauto::Said(Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__),
                            "A property needs a name.");
    if (const HRESULT refused = name.Held(GraphicSource()); FAILED(refused)) return refused;
    {
        // A name that resolves (a property or an attribute tag) exists already.
        VARIANT index;
        // A plain VARIANT that borrows the caller's string. It must not be cleared, nor become a
        // CComVariant, or Name would be freed here.
        VariantInit(&index);
        index.vt = VT_BSTR;
        index.bstrVal = Name;
        PropertyNameRecord existing;
        if (SUCCEEDED(ResolveIndex(&index, &existing)))
            return gxauto::Said(Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__),
                                "The graphic has a property \"" + name.str() + "\" already.");
    }
    // An omitted value stays VT_EMPTY, yet its address still goes to Init. The non-null pointer is
    // what makes Init add the property.
    CComVariant value;
    if (Value && !IsMissing(Value)) {
        const HRESULT hr = VariantCopyInd(&value, Value);
        if (FAILED(hr)) return hr;
    }
    CComObject<CGrfPropertyObject>* made = nullptr;
    if (FAILED(gxauto::NewObject(&made)) || !made) return E_FAIL;
    // This reference is the one the caller receives on success; on failure releasing it destroys
    // the object.
    made->AddRef();
    PropertyNameRecord record;
    record.name = static_cast<const WCHAR*>(Name);
    const HRESULT hr = made->Init(this, record, &value);
    if (FAILED(hr)) {
        made->Release(); // unregisters it
        return hr;
    }
    *pVal = made;
    return S_OK;
}

STDMETHODIMP CGrfPropertiesObject::Edit() {
    if (m_attributes) return Err_Report_Unimplemented(GraphicSource(), __LINE__, __FILE__);
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    GraphicEditProperties(graphic);
    return S_OK;
}

STDMETHODIMP CGrfPropertiesObject::Enumerate(VARIANT* IDs, VARIANT* Names, VARIANT* Types) {
    // All three pointers are checked before the first is written, so a null among them leaves the
    // others untouched.
    for (VARIANT* v : {IDs, Names, Types})
        if (!v) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    for (VARIANT* v : {IDs, Names, Types})
        VariantInit(v);
    if (m_attributes) return Err_Report_Unsupported(GraphicSource(), __LINE__, __FILE__);
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    // A graphic without properties is reported as an error, not as empty arrays.
    if (GraphicPropertyCount(graphic) < 1) return Err_Report_DbapiFail(GraphicSource(), __LINE__, __FILE__);
    EnumerateGraphicProperties(graphic, IDs, Names, Types);
    return S_OK;
}

// ---- the enumerator -------------------------------------------------------------------------------

CEnumProperties::~CEnumProperties() {
    if (CGrfPropertiesObject* c = m_collection) {
        m_collection = nullptr;
        static_cast<Properties*>(c)->Release();
    }
}

// The graphic is checked before the collection is referenced, so a failed Init leaves the
// destructor nothing to release.
HRESULT CEnumProperties::Init(CGrfPropertiesObject* collection) {
    GraphicStruct* graphic = collection->GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    static_cast<Properties*>(collection)->AddRef();
    m_collection = collection;
    m_position = 0;
    m_count = collection->IsAttributes() ? 0 : GraphicPropertyCount(graphic);
    m_map.assign(static_cast<size_t>(m_count), 0);
    // The count becomes the number of IDs the map call returned, so that attributes follow
    // directly. If 5 were announced, 4 returned and there are 2 attributes, the total is 6 and
    // position 4 is the first attribute.
    if (m_count > 0) m_count = GraphicPropertyMap(graphic, m_map.data(), m_count);
    m_total = m_count + gxauto::AttributeCount(graphic);
    return S_OK;
}

// Only a request for one element may leave `fetched` null, since otherwise the caller could not
// tell how many came back. With 3 left, a request for 5 gives 3 elements and S_FALSE.
STDMETHODIMP CEnumProperties::Next(ULONG count, VARIANT* elements, ULONG* fetched) {
    if (!elements || (!fetched && count != 1)) return E_POINTER;
    if (fetched) *fetched = 0;
    ULONG produced = 0;
    while (produced < count && m_collection) {
        PropertyNameRecord record;
        CGrfPropertyObject* object = nullptr;
        // Names are read live although the counts are a snapshot, so an attribute removed since
        // then ends the run here. The position moves only after an element is stored.
        if (FAILED(m_collection->NameAt(m_position, m_count, m_total, m_map.empty() ? nullptr : m_map.data(),
                                        &record)) ||
            FAILED(m_collection->GetPropertyObject(record, &object)))
            break;
        VariantClear(&elements[produced]);
        elements[produced].vt = VT_DISPATCH;
        elements[produced].pdispVal = object;
        // The element's own reference, given back when the caller clears the variant;
        // GetPropertyObject adds none.
        object->AddRef();
        ++produced;
        ++m_position;
    }
    if (fetched) *fetched = produced;
    return produced == count ? S_OK : S_FALSE;
}

// Compares with what is left before adding, so a huge count cannot overflow the position. At
// position 4 of 6, skipping 2 gives S_OK and skipping 3 gives S_FALSE; both stop at 6.
STDMETHODIMP CEnumProperties::Skip(ULONG count) {
    const ULONG left = m_position < m_total ? ULONG(m_total - m_position) : 0;
    if (count > left) {
        m_position = m_total;
        return S_FALSE;
    }
    m_position += LONG(count);
    return S_OK;
}

// Starts again over the same snapshot; the property map and the counts are not read again.
STDMETHODIMP CEnumProperties::Reset() {
    m_position = 0;
    return S_OK;
}

STDMETHODIMP CEnumProperties::Clone(IEnumVARIANT** out) {
    if (!out) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *out = nullptr;
    if (!m_collection) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    IUnknown* made = nullptr;
    const HRESULT hr = m_collection->CreateEnum(&made);
    if (FAILED(hr)) return hr;
    const HRESULT qi = made->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(out));
    made->Release();
    return qi;
}

// ---- the Graphic's members ------------------------------------------------------------------------

// A collection the Graphic keeps without a count (the collection counts the Graphic): the kept one with
// a further reference, else a new one, kept from now on.
static HRESULT KeptPropertiesObject(CGraphicObject* graphic, Properties*& slot, BOOL attributes, Properties** out) {
    if (slot) {
        slot->AddRef();
        *out = slot;
        return S_OK;
    }
    const HRESULT hr = gxauto::CreatePropertiesObject(graphic, attributes, out);
    // Set only on success. The collection's destructor clears the slot again through
    // ForgetPropertiesObject, which keeps this uncounted pointer from outliving its object. Making
    // an Attributes collection fills the Properties slot too, because its Init asks for that one.
    if (SUCCEEDED(hr)) slot = *out;
    return hr;
}

HRESULT CGraphicObject::GetPropertiesObject(Properties** out) {
    return KeptPropertiesObject(this, m_properties, FALSE, out);
}

// Compares pointers, so a collection that never reached a slot, such as one whose Init failed,
// clears nothing.
void CGraphicObject::ForgetPropertiesObject(Properties* collection) {
    for (Properties** slot : {&m_properties, &m_attributes})
        if (*slot == collection) *slot = nullptr;
}

STDMETHODIMP CGraphicObject::get_Properties(Properties** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    GraphicStruct* g = nullptr;
    // Only the result matters here: a graphic that no longer resolves is an error even when a
    // collection is already kept.
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    *pVal = nullptr;
    return GetPropertiesObject(pVal);
}

STDMETHODIMP CGraphicObject::get_Attributes(Properties** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    *pVal = nullptr;
    return KeptPropertiesObject(this, m_attributes, TRUE, pVal);
}
