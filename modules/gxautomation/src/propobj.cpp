// One named property or attribute text of a graphic.
#include "propobj.h"

#include "application.h"
#include "editscope.h"
#include "grfobj.h"

using gxauto::GraphicSource;

// Gives scripts access to one property or attribute text by name, reaching the graphic through the
// collection that made the object. Init takes a counted reference to the collection and enters the
// object in its registry; Detach undoes both, after which GetGraphic answers null and the members
// that need the graphic report a deleted object. Host IDs are not kept: ResolveID looks the name
// up on each use and detaches the object once the name is gone. Reads pass through m_cache, while
// changes to the graphic run inside a GraphicEdit scope.
CGrfPropertyObject::CGrfPropertyObject() {
    VariantInit(&m_cache);
}

CGrfPropertyObject::~CGrfPropertyObject() {
    // The registry holds a bare pointer to this object, so the entry has to be removed before the
    // memory goes.
    Detach(true);
    VariantClear(&m_cache);
}

HRESULT CGrfPropertyObject::Init(CGrfPropertiesObject* collection, const PropertyNameRecord& record,
                                 VARIANT* value) {
    // This reference keeps the collection, and through it the way to the graphic, alive as long as
    // the property object is attached. Detach gives it back.
    if (collection) static_cast<Properties*>(collection)->AddRef();
    m_collection = collection;
    m_application = collection ? collection->App() : nullptr;
    m_record = record;
    if (m_record.name.IsEmpty()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    // The entry adds no reference to this object. It is made before any value is put, so it stays
    // in place when the put below fails, until Detach removes it.
    if (m_collection) m_collection->GetRegistry().push_back({m_record, this});
    if (!value) return S_OK;
    // Tells put_Value to add the property to the graphic rather than set an existing one.
    m_pendingAdd = true;
    return put_Value(0, value);
}

GraphicStruct* CGrfPropertyObject::GetGraphic() const {
    return m_collection ? m_collection->GetGraphic() : nullptr;
}

void CGrfPropertyObject::Detach(bool unregister) {
    CGrfPropertiesObject* collection = m_collection;
    // Cleared before anything else, so a second Detach finds no collection and neither erases nor
    // releases again.
    m_collection = nullptr;
    // Without unregister the collection itself is going, and its registry with it.
    if (!unregister || !collection) return;
    // Only this object's own entry: another object of an equal record would keep its place.
    PropertyRegistry& registry = collection->GetRegistry();
    for (auto it = registry.begin(); it != registry.end(); ++it)
        if (it->object == this) {
            registry.erase(it);
            break;
        }
    // Released last, because this may be the collection's final reference and the registry
    // searched above belongs to it.
    static_cast<Properties*>(collection)->Release();
}

HRESULT CGrfPropertyObject::ResolveID(LONG* id) {
    *id = 0;
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    bool found = false;
    // For an attribute only its presence is checked, and the ID stays 0 on success. That is why
    // get_ID turns attributes away before calling here.
    if (m_record.attribute) {
        found = gxauto::FindAttributeText(graphic, m_record.name) != nullptr;
    } else {
        const char* name = m_record.name;
        const LONG regen = GraphicRecRegenID(graphic);
        // A leading % sends the name, without that sign, to the graphic's regen method: %Width is
        // looked up there as Width. When the graphic has no regen ID, the full %Width is looked up
        // on the graphic itself.
        if (name[0] == '%' && regen != 0)
            found = RegenMethodGetIDsOfNames(AppGetCurrentApp(), regen, graphic, name + 1, 1, 0, id) != 0;
        else
            found = GraphicGetIDsOfNames(graphic, name, 1, 0, id) != 0;
        // An ID of 0 counts as not found even when the lookup reports success.
        found = found && *id != 0;
    }
    if (found) return S_OK;
    *id = 0;
    // The call that finds the name missing reports a host failure; later calls find no graphic and
    // report a deleted object, even if the name has since returned.
    Detach(true); // for good
    return Err_Report_DbapiFail(GraphicSource(), __LINE__, __FILE__);
}

STDMETHODIMP CGrfPropertyObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    return m_application->QueryInterface(IID_IApplication, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CGrfPropertyObject::get_Builtin(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = VARIANT_FALSE;
    // An attribute is answered before the graphic is looked for, so this works on a detached
    // object too, unlike get_IsAttribute.
    if (m_record.attribute) return S_OK;
    if (!GetGraphic()) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    LONG id = 0;
    const HRESULT hr = ResolveID(&id);
    if (FAILED(hr)) return hr;
    *pVal = IsGraphicBuiltInProperty(id) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CGrfPropertyObject::get_Domain(ZemoDomain* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = ZemoDomain(0);
    if (!GetGraphic()) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    *pVal = zemoDomainGraphic;
    return S_OK;
}

STDMETHODIMP CGrfPropertyObject::get_ID(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = 0;
    if (m_record.attribute) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    return ResolveID(pVal);
}

STDMETHODIMP CGrfPropertyObject::get_Index(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    return gxauto::NotProvided(GraphicSource(), pVal);
}

STDMETHODIMP CGrfPropertyObject::get_Name(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    // The name comes from the stored record, so it can still be read after Detach.
    if (m_record.name.IsEmpty()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    *pVal = gxauto::AnsiToBstr(m_record.name, -1);
    return S_OK;
}

STDMETHODIMP CGrfPropertyObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_collection) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    return m_collection->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CGrfPropertyObject::get_ReadOnly(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CGrfPropertyObject::put_ReadOnly(ZEMO_BOOL) {
    return Err_Report_Unsupported(GraphicSource(), __LINE__, __FILE__);
}

STDMETHODIMP CGrfPropertyObject::get_Type(SHORT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = 0;
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    // Attribute texts are strings by definition here, so no host lookup is made and a missing
    // attribute goes unnoticed until its value is read.
    if (m_record.attribute) {
        *pVal = VT_BSTR;
        return S_OK;
    }
    LONG id = 0;
    const HRESULT hr = ResolveID(&id);
    if (FAILED(hr)) return hr;
    // A host type scripts have no equal for is E_UNEXPECTED without error information.
    return gxauto::ScriptPropertyType(GraphicPropertyType(graphic, id, 1), true, pVal) ? S_OK : E_UNEXPECTED;
}

STDMETHODIMP CGrfPropertyObject::get_Value(LONG, VARIANT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    VariantInit(pVal);
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    if (m_record.attribute) {
        if (m_record.name.IsEmpty()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
        CDbString text;
        if (!gxauto::GetAttributeValue(graphic, m_record.name, &text))
            return Err_Report_DbapiFail(GraphicSource(), __LINE__, __FILE__);
        pVal->vt = VT_BSTR;
        pVal->bstrVal = gxauto::AnsiToBstr(text, -1);
        return S_OK;
    }
    LONG id = 0;
    const HRESULT hr = ResolveID(&id);
    if (FAILED(hr)) return hr;
    // The cache never answers a later read: it is emptied and filled afresh each time, and
    // emptying it frees what the previous read left.
    VariantClear(&m_cache);
    // The return value is not looked at; whether m_cache is still empty afterwards decides if
    // there was a value.
    GraphicGetPropertyEx(graphic, id, 1, VT_VARIANT, &m_cache, 0, 0);
    // A property of the graphic's class that it holds no value of yet reads as the class's default; any
    // other empty host value is a failure, not an empty result.
    if (m_cache.vt == VT_EMPTY && (!GraphicPropertyDefault(graphic, id, &m_cache) || m_cache.vt == VT_EMPTY))
        return gxauto::Said(Err_Report_DbapiFail(GraphicSource(), __LINE__, __FILE__),
                            "The graphic holds no value of " + std::string(m_record.name) + ".");
    return GetValueConvert(pVal, &m_cache, TRUE);
}

STDMETHODIMP CGrfPropertyObject::put_Value(LONG, VARIANT* value) {
    if (!value) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    CComVariant converted;
    if (m_pendingAdd) {
        // Cleared before any step that can fail, so the add is tried once and a later put takes
        // the ordinary path. The add cannot go through ResolveID, which would detach the object
        // when the graphic does not have the name yet.
        m_pendingAdd = false;
        if (m_record.name.IsEmpty()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
        CComVariant own;
        // VariantCopyInd follows a by-reference value, so a VT_BYREF | VT_I4 argument is copied as
        // plain VT_I4 and own.vt is a type that can serve as the conversion target.
        HRESULT hr = VariantCopyInd(&own, value);
        if (SUCCEEDED(hr)) hr = PutValueConvert(&converted, &own, own.vt);
        if (FAILED(hr)) return hr;
        const gxauto::GraphicEdit edit(graphic);
        if (!GraphicAddProperty(graphic, m_record.name, &converted))
            return Err_Report_DbapiFail(GraphicSource(), __LINE__, __FILE__);
        return S_OK;
    }
    SHORT target = VT_BSTR;
    // A failed get_Type is not returned here but treated as an unknown type. If it failed because
    // the name is gone, the object is now detached and ResolveID below ends the call before
    // anything is set.
    if (!m_record.attribute && FAILED(get_Type(&target))) target = VT_EMPTY;
    HRESULT hr = S_OK;
    if (target == VT_EMPTY && !m_record.attribute) {
        // A free-typed property without a value takes the value's own type: converted to "empty",
        // the value put would be lost.
        CComVariant own;
        hr = VariantCopyInd(&own, value);
        if (FAILED(hr)) return hr;
        target = SHORT(own.vt);
    }
    hr = PutValueConvert(&converted, value, VARTYPE(target));
    if (FAILED(hr)) return hr;
    if (m_record.attribute) {
        // The next step reads bstrVal, which is valid only for this type.
        if (converted.vt != VT_BSTR) return Err_Report_InvalidArg(GraphicSource(), __LINE__, __FILE__);
        if (m_record.name.IsEmpty()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
        const gxauto::AnsiText text(converted.bstrVal);
        if (FAILED(hr = text.Held(GraphicSource()))) return hr;
        const gxauto::GraphicEdit edit(graphic);
        if (!gxauto::SetAttributeValue(graphic, m_record.name, text.str().c_str()))
            return Err_Report_DbapiFail(GraphicSource(), __LINE__, __FILE__);
        // S_FALSE is a success code, so callers have to test with FAILED or SUCCEEDED; a
        // comparison with S_OK would take a stored attribute text for an error. Init passes the
        // code on unchanged.
        return S_FALSE;
    }
    LONG id = 0;
    hr = ResolveID(&id);
    if (FAILED(hr)) return hr;
    // A value the graphic refuses (a layer the drawing lacks) is reported, not taken as set; one it
    // refuses before it is set changes nothing.
    auto refused = [&] {
        return gxauto::Said(
            Err_Report_InvalidArg(GraphicSource(), __LINE__, __FILE__),
            std::string(m_record.name) + " takes no " + gxauto::ShownValue(value) +
                (id == HOST_PROPERTY_LAYER ? ": no layer of the drawing has that name or number." : "."));
    };
    // Asked before the edit scope opens, so a value turned down here starts no edit. The set below
    // can still refuse, and is reported with the same message.
    if (!GraphicPropertyTakes(graphic, id, &converted)) return refused();
    const gxauto::GraphicEdit edit(graphic);
    if (!GraphicSetProperty(graphic, id, VT_VARIANT, &converted, 0)) return refused();
    return S_OK;
}

STDMETHODIMP CGrfPropertyObject::Delete() {
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    if (m_record.attribute || m_record.name.IsEmpty()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    // The collection (and with it the graphic's object) lives until the property is gone.
    CComPtr<Properties> keep(m_collection);
    // Detaching comes before the host call, so the object is cut off even when the deletion fails.
    // The name is still available below because Detach leaves m_record alone.
    Detach(true);
    const gxauto::GraphicEdit edit(graphic);
    if (!GraphicDeleteProperty(graphic, m_record.name)) return Err_Report_DbapiFail(GraphicSource(), __LINE__, __FILE__);
    return S_OK;
}

STDMETHODIMP CGrfPropertyObject::Duplicate(BSTR, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    return gxauto::NotProvided(GraphicSource(), pVal);
}

STDMETHODIMP CGrfPropertyObject::get_IsAttribute(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(GraphicSource(), __LINE__, __FILE__);
    *pVal = VARIANT_FALSE;
    if (!GetGraphic()) return Err_Report_ObjectDeleted(GraphicSource(), __LINE__, __FILE__);
    // The answer comes from the record, but only while the graphic can be reached; a detached
    // object has already reported an error above.
    if (!m_record.attribute) return S_OK;
    if (m_record.name.IsEmpty()) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    *pVal = VARIANT_TRUE;
    return S_OK;
}
