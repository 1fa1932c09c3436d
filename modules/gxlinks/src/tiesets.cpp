// TieSets, TieSet and Tie: record conditions are reported with GxLinks' own texts and 0x80040007 (the
// Drawing coclass's id for TieSet and Tie, XTieSets' for TieSets), argument conditions with
// GxSupport's reports.
#include "tiesets.h"


using namespace gxlinks;

namespace {

// These numbers choose the text in Report. The TieSet and Tie methods pass 104 and 106 to 110 as
// plain literals, so a renumbering has to cover both places.
enum : UINT {
    kCannotAdd = 102,
    kNoDrawing = 104,
    kNoGraph = 105,
};

// The tie-set object of a record as `TieSet`, with the caller's reference.
HRESULT TieSetInterface(TieInfoStruct* set, DrawingStruct* drawing, TieSet** out) {
    // The object comes back without a reference of its own, so the query below supplies the one
    // the caller releases.
    CTieSetObject* object = nullptr;
    const HRESULT hr = TieSetObjectFromHost(set, drawing, &object, TRUE);
    if (FAILED(hr)) return hr;
    return object->QueryInterface(IID_TieSet, reinterpret_cast<void**>(out));
}

// The ID of a graphic argument: a number is the ID itself; a Graphic object gives its handle, and the
// ID is that graphic's, so that a pair of Graphic objects finds their tie set as their IDs do.
bool TieGraphicID(VARIANT* v, LONG* id) {
    LONG value = 0;
    // The number returned may be an ID or a handle, and it does not tell which. The argument's
    // type is therefore examined separately below.
    if (!VarGraphicGetID(v, &value)) return false;
    VARIANT plain;
    VariantInit(&plain);
    // VariantCopyInd follows a by-reference argument, so a script variable holding an object is
    // recognised as well as a direct one. The type is noted before VariantClear resets it.
    if (FAILED(VariantCopyInd(&plain, v))) return false;
    const bool object = plain.vt == VT_DISPATCH || plain.vt == VT_UNKNOWN;
    VariantClear(&plain);
    if (!object) {
        *id = value;
        return true;
    }
    // A handle that leads to no graphic makes the argument invalid; id is then not written.
    auto* graphic = static_cast<GraphicStruct*>(I4ToHostHandle(value));
    if (!graphic) return false;
    *id = GraphicGetID(graphic);
    return true;
}

} // namespace

// On success the caller owns the array and must destroy it or pass it on. On failure the array
// pointer is null, so nothing is left to free. Arrays and records are accepted, and every other
// type is refused.
bool VarGetTieData(VARIANT* data, SAFEARRAY** array) {
    *array = nullptr;
    if (IsMissing(data)) return false;
    // A bare reference is a raw address, which a script could make anything: refused.
    if (data->vt == VT_BYREF) return false;
    VARIANT copy;
    VariantInit(&copy);
    // The test above compares the whole type, so a typed reference such as VT_BYREF | VT_ARRAY |
    // VT_R8 gets this far, and the copy resolves it to the array itself.
    if (FAILED(VariantCopyInd(&copy, data))) return false;
    bool ok = false;
    if ((copy.vt & VT_ARRAY) && copy.parray) {
        // A second copy is needed because VariantClear below destroys the one held in the variant.
        // An array type with a null pointer skips this branch and fails.
        ok = SUCCEEDED(SafeArrayCopy(copy.parray, array));
    } else if (copy.vt == VT_RECORD) {
        // A record is kept as a one-element array of its type.
        SAFEARRAYBOUND one{1, 0};
        // The bound is one element starting at 0, so 0 is the only valid index.
        LONG first = 0;
        *array = SafeArrayCreateEx(VT_RECORD, 1, &one, copy.brecVal.pRecInfo);
        // SafeArrayPutElement copies the record into the array, so the variant's own record can be
        // cleared afterwards.
        ok = *array && SUCCEEDED(SafeArrayPutElement(*array, &first, copy.brecVal.pvRecord));
    }
    VariantClear(&copy);
    // This catches an array that was created but could not be filled with the record.
    if (!ok && *array) {
        SafeArrayDestroy(*array);
        *array = nullptr;
    }
    return ok;
}

// ---- binding -------------------------------------------------------------------------------------------

HRESULT TieSetObjectFromHost(TieInfoStruct* set, DrawingStruct* drawing, CTieSetObject** out, BOOL create) {
    // Returns the one view of a set, existing or new. The pointer carries no added reference, so
    // callers query an interface from it at once.
    if (!out) return Err_Report_InvalidPointer(TieSource(), __LINE__, "TieSet");
    *out = nullptr;
    // The cast relies on CTieSetObject being the only class that is registered as the wrapper of a
    // set record.
    if (IWrapperNotifySink* sink = TieInfoGetWrapper(set)) {
        *out = static_cast<CTieSetObject*>(sink);
        return S_OK;
    }
    // With create false the function only looks up, and a set without a view counts as an error.
    if (!create) return Err_Report_Unexpected(TieSource(), __LINE__, "TieSet");
    CComObject<CTieSetObject>* object = nullptr;
    if (FAILED(gxauto::NewObject(&object))) return Err_Report_OutOfMemory(TieSource(), __LINE__, "TieSet");
    const HRESULT hr = object->Init(set, drawing);
    if (FAILED(hr)) {
        // No interface has been handed out, so the object is deleted directly. Init links the
        // record only after its check, so a failed Init leaves no pointer to it there.
        delete object;
        return hr;
    }
    *out = object;
    return S_OK;
}

HRESULT TieObjectFromHost(TieInfoStruct* set, TieDataStruct* tie, DrawingStruct* drawing, CTieObject** out,
                          BOOL create) {
    if (!out) return Err_Report_InvalidPointer(TieSource(), __LINE__, "Tie");
    *out = nullptr;
    // Same scheme as for sets, on the tie record's own wrapper. An existing view is returned as it
    // is, and the set and drawing arguments are then not used.
    if (IWrapperNotifySink* sink = TieGetWrapper(tie)) {
        *out = static_cast<CTieObject*>(sink);
        return S_OK;
    }
    if (!create) return Err_Report_Unexpected(TieSource(), __LINE__, "Tie");
    CComObject<CTieObject>* object = nullptr;
    if (FAILED(gxauto::NewObject(&object))) return Err_Report_OutOfMemory(TieSource(), __LINE__, "Tie");
    const HRESULT hr = object->Init(set, tie, drawing);
    if (FAILED(hr)) {
        delete object;
        return hr;
    }
    *out = object;
    return S_OK;
}

// ---- TieSets --------------------------------------------------------------------------------------------

HRESULT CTieSetsObject::InitFromOwner() {
    IDrawing* owner = nullptr;
    HRESULT hr = QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&owner));
    if (FAILED(hr)) return hr;
    hr = GxDrawingOf(owner, &m_drawing);
    // The drawing contains this object, so a kept reference would form a cycle and neither could
    // be freed. Only the host's drawing pointer is stored.
    owner->Release();
    if (FAILED(hr)) return hr;
    if (!m_drawing) return Report(CLSID_XTieSets, kNoDrawing, __LINE__, "TieSets");
    m_graph = TieGetGraph(m_drawing);
    if (!m_graph) return Report(CLSID_XTieSets, kNoGraph, __LINE__, "TieSets");
    return S_OK;
}

// InitFromOwner has already made these tests, but SetObject(nullptr) can clear both pointers later
// while a script still holds the collection.
HRESULT CTieSetsObject::Check() {
    if (!m_drawing) return Report(CLSID_XTieSets, kNoDrawing, __LINE__, "TieSets");
    if (!m_graph) return Report(CLSID_XTieSets, kNoGraph, __LINE__, "TieSets");
    return S_OK;
}

STDMETHODIMP CTieSetsObject::get_Application(IApplication** pVal) {
    GX_CHECKED(pVal, CLSID_XTieSets, "TieSets");
    *pVal = nullptr;
    return ApplicationOf(pVal, CLSID_XTieSets, "TieSets");
}

STDMETHODIMP CTieSetsObject::get_Drawing(IDrawing** pVal) {
    GX_CHECKED(pVal, CLSID_XTieSets, "TieSets");
    *pVal = nullptr;
    return DrawingAs(m_drawing, IID_IDrawing, reinterpret_cast<void**>(pVal), CLSID_XTieSets, "TieSets");
}

STDMETHODIMP CTieSetsObject::get_Parent(IDispatch** pVal) {
    GX_CHECKED(pVal, CLSID_XTieSets, "TieSets");
    *pVal = DrawingGetDispatch(m_drawing);
    return *pVal ? S_OK : Err_Report_Unexpected(CLSID_XTieSets, __LINE__, "TieSets");
}

STDMETHODIMP CTieSetsObject::get_Count(LONG* pVal) {
    GX_CHECKED(pVal, CLSID_XTieSets, "TieSets");
    *pVal = TieGraphGetCount(m_graph);
    return S_OK;
}

STDMETHODIMP CTieSetsObject::get_TieSet(VARIANT* varSbj, VARIANT* varSbd, TieSet** pVal) {
    GX_CHECKED(pVal, CLSID_XTieSets, "TieSets");
    *pVal = nullptr;
    LONG subject = 0, subordinate = 0;
    if (!TieGraphicID(varSbj, &subject) || !TieGraphicID(varSbd, &subordinate))
        return Err_Report_InvalidArg(CLSID_XTieSets, __LINE__, "TieSets");
    // The lookup takes the subject first and the subordinate second, matching the order of the
    // arguments.
    TieInfoStruct* set = dbTieGetInfoStruct(m_drawing, subject, subordinate);
    if (!set) return Err_Report_NotInCollection(CLSID_XTieSets, __LINE__, "TieSets");
    return TieSetInterface(set, m_drawing, pVal);
}

STDMETHODIMP CTieSetsObject::get_Item(VARIANT* varInd, TieSet** pVal) {
    GX_CHECKED(pVal, CLSID_XTieSets, "TieSets");
    *pVal = nullptr;
    LONG n = 0;
    if (!VarGetLong(varInd, &n, FALSE)) return Err_Report_InvalidArg(CLSID_XTieSets, __LINE__, "TieSets");
    // A negative index walks no step: the first set. While the graph is unchanged the walk goes on from
    // the last position asked, so that an indexed loop over the sets is linear.
    if (n < 0) n = 0;
    // The change count guards m_lastSet. A different count means the stored record may be gone, so
    // it is not followed.
    const LONG changes = TieGraphGetChanges(m_graph);
    TieInfoStruct* set = nullptr;
    LONG at = 0;
    // After item 5, item 7 takes two steps and item 5 again takes none. Item 3 lies behind the
    // stored position, so the walk starts over.
    if (m_lastSet && m_lastChanges == changes && m_lastIndex <= n) {
        set = m_lastSet;
        at = m_lastIndex;
        for (; set && at < n; ++at)
            set = TieInfoGetNext(set);
    } else {
        set = dbTieGetStartPosition(m_drawing);
        for (; set && at < n; ++at)
            set = dbTieGetNextPosition(m_drawing);
    }
    // Running past the last set ends the walk with null. The stored position is updated only
    // below, so a failed request keeps the previous one usable.
    if (!set) return Err_Report_ArrayOutOfBounds(CLSID_XTieSets, __LINE__, "TieSets");
    m_lastSet = set;
    m_lastIndex = n;
    m_lastChanges = changes;
    return TieSetInterface(set, m_drawing, pVal);
}

STDMETHODIMP CTieSetsObject::get__NewEnum(IUnknown** pVal) {
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;
    if (pVal) *pVal = nullptr;
    return Err_Report_Unimplemented(CLSID_XTieSets, __LINE__, "TieSets");
}

STDMETHODIMP CTieSetsObject::Add(VARIANT* pvarTieName, IGraphic* pIGr1, IGraphic* pIGr2, LONG lFlg, LONG,
                                 TieSet** pVal) {
    GX_CHECKED(pVal, CLSID_XTieSets, "TieSets");
    if (!pIGr1 || !pIGr2 || !pvarTieName) return Err_Report_InvalidArg(CLSID_XTieSets, __LINE__, "TieSets");
    *pVal = nullptr;
    ULONG method = 0;
    if (!VarGetEntryID(MethodsTable(), pvarTieName, method))
        return Err_Report_InvalidArg(CLSID_XTieSets, __LINE__, "TieSets");
    LONG h1 = 0, h2 = 0;
    HRESULT hr = pIGr1->get__Handle(&h1);
    // The second handle is asked for only if the first call succeeded, so hr holds the first
    // failure.
    if (SUCCEEDED(hr)) hr = pIGr2->get__Handle(&h2);
    if (FAILED(hr)) return hr;
    auto* g1 = static_cast<GraphicStruct*>(I4ToHostHandle(h1));
    auto* g2 = static_cast<GraphicStruct*>(I4ToHostHandle(h2));
    if (!g1 || !g2) return Err_Report_ObjectDeleted(CLSID_XTieSets, __LINE__, "TieSets");
    const LONG id1 = GraphicGetID(g1), id2 = GraphicGetID(g2);
    // Only the low 16 bits are kept, so 0x10004 becomes 0x0004.
    const WORD flags = WORD(lFlg & 0xFFFF);
    // Noted before anything is created, because it decides both how the set is prepared and
    // whether a refused tie removes it again.
    const bool existed = TieGetInfoStruct(GraphicGetDrawing(g1), id1, id2) != nullptr;
    if (!existed) {
        TieNew(m_drawing, id1, id2, flags, nullptr, nullptr, 1);
    } else {
        for (GraphicStruct* g : {g1, g2})
            GraphicRecSetFlags(g, GraphicRecFlags(g) | GRAPHIC_FLAG_TIED);
    }
    if (!dbTieMethodAddTie(AppGetCurrentApp(), m_drawing, TableEntry(method), g1, g2, flags)) {
        // Refused: a set made here goes again; one that was there stays as it was.
        if (!existed) TieDelete(m_drawing, id1, id2, 0);
        return Report(CLSID_XTieSets, kCannotAdd, __LINE__, "TieSets");
    }
    VARIANT subject, subordinate;
    // As VT_I4 numbers the values count as graphic IDs in TieGraphicID, so the result takes the
    // same lookup and view as a script's own TieSet call. They own nothing that needs clearing.
    subject.vt = subordinate.vt = VT_I4;
    subject.lVal = id1;
    subordinate.lVal = id2;
    return get_TieSet(&subject, &subordinate, pVal);
}

STDMETHODIMP CTieSetsObject::SetObject(void* record) {
    // The views are detached first because the walk needs the old drawing. Each set's SetObject
    // passes the null on to its Tie objects, so one call here detaches the whole tree.
    if (m_drawing)
        for (TieInfoStruct* set = TieGetStartPosition(m_drawing); set; set = TieGetNextPosition(m_drawing))
            if (IWrapperNotifySink* sink = TieInfoGetWrapper(set)) sink->SetObject(nullptr);
    m_drawing = nullptr;
    m_graph = nullptr;
    // Clearing the set is enough to make get_Item start over; the stored index and change count
    // are not consulted without it.
    m_lastSet = nullptr;
    if (record) { // the Drawing object passes its host drawing, or null when it closes

        m_drawing = static_cast<DrawingStruct*>(record);
        // The graph belongs to the drawing, so both are replaced together. If the drawing has
        // none, Check reports it at the next call.
        m_graph = TieGetGraph(m_drawing);
    }
    return S_OK;
}

STDMETHODIMP CTieSetsObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<TieSets*>(this);
    return S_OK;
}
