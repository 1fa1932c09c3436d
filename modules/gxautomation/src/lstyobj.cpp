// The LineStyles collection and LineStyle: dash patterns of a drawing's line styles.
#include "lstyobj.h"

// Creates line styles from an array of doubles and reads their patterns back into a new array. Add
// checks and locks a private copy of the caller's array, lets the host make the table entry, then
// wraps the new id in an object and gives that object the description. GetDashes goes the other
// way: it asks the host for the item count, sizes an array to it and has the host fill it. The
// members that answer through NotProvided touch neither the table nor the entry.
HRESULT CreateLineStylesObject(IDrawing* owner, LineStyles** out) {
    return CreateTableCollection<CLineStylesObject>(CLSID_XDrawing, gxauto::OwnerTable(owner, LineStyleGetHandle),
                                                    out);
}

STDMETHODIMP CLineStylesObject::Add(BSTR Name, VARIANT* Dashes, VARIANT* Description, LineStyle** pVal) {
    if (!Dashes || !pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    CComVariant dashes;
    // Copies the array itself and follows a by-reference VARIANT, so locking and reading below do
    // not involve the caller's array.
    HRESULT hr = VariantCopyInd(&dashes, Dashes);
    if (FAILED(hr)) return gxauto::Bare(hr);
    // Exactly an array of doubles, as the VARIANT and the array itself say, of one dimension.
    if (dashes.vt != (VT_ARRAY | VT_R8) || !gxauto::HoldsElements(dashes.parray, VT_R8) ||
        SafeArrayGetDim(dashes.parray) != 1 || LONG(dashes.parray->rgsabound[0].cElements) <= 0)
        return Err_Report_WrongVariantType(CLSID_XDrawing, __LINE__, __FILE__);
    // Between 1 and 2147483647 after the test above: an empty array is refused, and a larger
    // element count would turn negative in the LONG.
    const LONG count = LONG(dashes.parray->rgsabound[0].cElements);
    if (!m_table) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    const gxauto::AnsiText name(Name);
    if (FAILED(hr = name.Held(CLSID_XDrawing))) return hr;
    void* data = nullptr;
    hr = SafeArrayAccessData(dashes.parray, &data);
    if (FAILED(hr)) return gxauto::Bare(hr);
    const gxauto::DrawingEdit edit(gxauto::TableDrawing(m_table)); // the new style is one undo step
    const LONG id = LineStyleNew(m_table, name.c_str(), 0, 1, int(count), static_cast<const double*>(data));
    // Unlocked before the id is tested, so success and failure both pass here. A locked array
    // could not be freed when dashes goes out of scope.
    SafeArrayUnaccessData(dashes.parray);
    if (!id) return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
    hr = _ObjectFromID(id, pVal);
    // The description needs the finished object, so it comes last. The edit opened above is still
    // in force here, as it lasts until the function returns.
    if (SUCCEEDED(hr)) gxauto::PutOptionalDescription(*pVal, Description);
    return hr;
}

STDMETHODIMP CLineStyleObject::get_Drawing(IDrawing** pVal) {
    return gxauto::NotProvided<IDrawing*>(CLSID_XDrawing, pVal, nullptr);
}

STDMETHODIMP CLineStyleObject::get_PatternLength(DOUBLE* pVal) {
    return gxauto::NotProvided<DOUBLE>(CLSID_XDrawing, pVal, 0.0);
}

STDMETHODIMP CLineStyleObject::Delete() {
    return gxauto::NotProvided(CLSID_XDrawing);
}

STDMETHODIMP CLineStyleObject::SetDashes(VARIANT*) {
    return gxauto::NotProvided(CLSID_XDrawing);
}

STDMETHODIMP CLineStyleObject::Duplicate(LineStyle** pVal) {
    return gxauto::NotProvided<LineStyle*>(CLSID_XDrawing, pVal, nullptr);
}

// The host's dash items, all of them: the count is the capacity the host may fill.
STDMETHODIMP CLineStyleObject::GetDashes(VARIANT* Dashes) {
    if (!Dashes) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    // Sets the result to VT_EMPTY without reading what was there, since an output VARIANT may be
    // uninitialised. The failures below leave it empty.
    VariantInit(Dashes);
    if (!m_id) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    TableStruct* table = Table();
    if (!table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    const LONG count = LineStyleGetDLItems(table, m_id);
    // A count of zero or less makes a vector without elements, bounds 0 to -1, and the host is not
    // asked to fill it. A pattern of three items gets indices 0 to 2.
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, ULONG(count > 0 ? count : 0));
    if (!array) return gxauto::Bare(E_FAIL);
    void* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return gxauto::Bare(hr);
    }
    if (count > 0) LineStyleGetPattern(table, m_id, static_cast<double*>(data), int(count));
    SafeArrayUnaccessData(array);
    // The type and pointer are set only once the array is filled and unlocked; from here the
    // caller owns the array and has to clear the VARIANT.
    Dashes->vt = VT_ARRAY | VT_R8;
    Dashes->parray = array;
    return S_OK;
}
