// TieSet and Tie: views of one tie-set record and one tie record.
#include "tiesets.h"


using namespace gxlinks;

// ---- TieSet ---------------------------------------------------------------------------------------------

HRESULT CTieSetObject::Init(TieInfoStruct* set, DrawingStruct* drawing) {
    // The fields are filled before Check because Check reads them. When it fails, the record has
    // not yet been pointed at this object, so the creating function can delete the object without
    // leaving a stale pointer behind.
    m_drawing = drawing;
    m_set = set;
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;
    // From here the record leads back to this object, and TieSetObjectFromHost returns it for the
    // same set instead of making a second view.
    TieInfoSetWrapper(m_set, this);
    return S_OK;
}

// The drawing is tested first. After SetObject(nullptr) both fields are null, so a detached view
// reports 104, not 106.
HRESULT CTieSetObject::Check() {
    if (!m_drawing) return Report(TieSource(), 104, __LINE__, "TieSet");
    if (!m_set) return Report(TieSource(), 106, __LINE__, "TieSet");
    return S_OK;
}

STDMETHODIMP CTieSetObject::SetObject(void* record) {
    // The old record is still read here, for its wrapper and its ties, so the call that detaches a
    // view must come before the host frees the record.
    if (TieInfoStruct* old = m_set) {
        // The link is cleared only if it still points here; a view registered later for the same
        // record keeps its own.
        if (TieInfoGetWrapper(old) == this) TieInfoSetWrapper(old, nullptr);
        // Its Tie objects go with it.
        for (LONG i = 0, n = TieInfoGetCount(old); i < n; ++i)
            if (IWrapperNotifySink* sink = TieGetWrapper(TieInfoGetTie(old, i))) sink->SetObject(nullptr);
    }
    // The untyped pointer must be a TieInfoStruct, since nothing here can verify it. A null record
    // also drops the drawing, which makes Check refuse every later call that uses it.
    m_set = static_cast<TieInfoStruct*>(record);
    if (m_set)
        TieInfoSetWrapper(m_set, this);
    else
        m_drawing = nullptr;
    return S_OK;
}

// Going through TieSet settles which base supplies the IUnknown. No reference is added here.
STDMETHODIMP CTieSetObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<TieSet*>(this);
    return S_OK;
}

STDMETHODIMP CTieSetObject::get_Application(IApplication** pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    return ApplicationOf(pVal, TieSource(), "TieSet");
}

STDMETHODIMP CTieSetObject::get_Drawing(IDrawing** pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    return DrawingAs(m_drawing, IID_IDrawing, reinterpret_cast<void**>(pVal), TieSource(), "TieSet");
}

// The parent is the TieSets collection. It is aggregated into the Drawing, so asking the drawing
// for IID_TieSets finds it.
STDMETHODIMP CTieSetObject::get_Parent(IDispatch** pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    return DrawingAs(m_drawing, IID_TieSets, reinterpret_cast<void**>(pVal), TieSource(), "TieSet");
}

// Turns a stored graphic ID into the graphic's dispatch object. The caller passes the report
// number for an ID that no longer finds a graphic, 107 for the subject and 108 for the
// subordinate; a graphic that yields no object is reported as unexpected.
HRESULT CTieSetObject::Graphic(LONG id, UINT missing, IDispatch** out) {
    GraphicStruct* graphic = DrawingGetGraphicFromID(m_drawing, id);
    if (!graphic) return Report(TieSource(), missing, __LINE__, "TieSet");
    *out = GraphicGetDispatch(graphic, 0);
    return *out ? S_OK : Err_Report_Unexpected(TieSource(), __LINE__, "TieSet");
}

STDMETHODIMP CTieSetObject::get_Subject(IDispatch** pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    *pVal = nullptr;
    return Graphic(TieInfoGetSubject(m_set), 107, pVal);
}

STDMETHODIMP CTieSetObject::get_Subordinate(IDispatch** pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    *pVal = nullptr;
    return Graphic(TieInfoGetSubordinate(m_set), 108, pVal);
}

STDMETHODIMP CTieSetObject::get_Flag(LONG FlagMask, LONG* pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    // All bits of the mask must be set, not just one. With flags 0x0005, mask 0x0004 gives 1, but
    // mask 0x0006 gives 0 because only bit 0x0004 matches. A mask of 0 gives 1.
    const LONG flags = TieInfoGetFlags(m_set);
    *pVal = (flags & FlagMask) == FlagMask ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CTieSetObject::put_Flag(LONG FlagMask, LONG value) {
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;
    const WORD flags = TieInfoGetFlags(m_set);
    // Any nonzero value sets the mask's bits and zero clears them; the other bits stay. From
    // 0x0005, mask 0x0002 with value 1 gives 0x0007, and mask 0x0004 with value 0 gives 0x0001.
    // The cast keeps 16 bits, so mask bits above them have no effect.
    TieInfoSetFlags(m_set, WORD(value ? flags | FlagMask : flags & ~FlagMask));
    return S_OK;
}

// The 16 flag bits are returned as a signed number, so flags 0x8001 read as -32767. put_Flags
// casts back to WORD and recovers the same bits.
STDMETHODIMP CTieSetObject::get_Flags(SHORT* pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    *pVal = SHORT(TieInfoGetFlags(m_set));
    return S_OK;
}

STDMETHODIMP CTieSetObject::put_Flags(SHORT value) {
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;
    TieInfoSetFlags(m_set, WORD(value));
    return S_OK;
}

STDMETHODIMP CTieSetObject::get_Count(LONG* pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    *pVal = TieInfoGetCount(m_set);
    return S_OK;
}

STDMETHODIMP CTieSetObject::get_Item(LONG Index, Tie** pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    *pVal = nullptr;
    // Compared unsigned: a negative index is out of bounds too.
    if (ULONG(Index) >= ULONG(TieInfoGetCount(m_set)))
        return Err_Report_ArrayOutOfBounds(TieSource(), __LINE__, "TieSet");
    CTieObject* tie = nullptr;
    // TRUE lets the function make a view when the tie has none yet; asking for the same index
    // again finds the view still registered on the record.
    const HRESULT hr = TieObjectFromHost(m_set, TieInfoGetTie(m_set, Index), m_drawing, &tie, TRUE);
    if (FAILED(hr)) return hr;
    // The caller's reference comes from this query, as TieObjectFromHost itself calls no AddRef.
    return tie->QueryInterface(IID_Tie, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CTieSetObject::AddTie(VARIANT* TieMethod, DOUBLE Priority, VARIANT* Data, Tie** pVal) {
    GX_CHECKED(pVal, TieSource(), "TieSet");
    *pVal = nullptr;
    // The method and the data are both converted before the host is touched, so a bad argument
    // leaves the drawing as it was.
    ULONG method = 0;
    if (!VarGetEntryID(MethodsTable(), TieMethod, method)) return Err_Report_InvalidArg(TieSource(), __LINE__, "TieSet");
    SAFEARRAY* array = nullptr;
    if (!VarGetTieData(Data, &array)) return Err_Report_InvalidArg(TieSource(), __LINE__, "TieSet");
    TieDataStruct* tie = TieDataNew(TIE_DATA_ARRAY, TableEntry(method), Priority);
    TieDataSetArray(tie, array);
    // The pair and flags come from this set's own record, so the new tie is made between the same
    // two graphics with the same flags.
    dbTieNewEx(m_drawing, TieInfoGetSubject(m_set), TieInfoGetSubordinate(m_set), TieInfoGetFlags(m_set), tie);
    CTieObject* object = nullptr;
    const HRESULT hr = TieObjectFromHost(m_set, tie, m_drawing, &object, TRUE);
    if (FAILED(hr)) return hr;
    return object->QueryInterface(IID_Tie, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CTieSetObject::Delete() {
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;
    // The set is named by its pair of graphic IDs, not by its record. This method leaves m_set
    // alone; only SetObject detaches the view.
    TieDelete(m_drawing, TieInfoGetSubject(m_set), TieInfoGetSubordinate(m_set), 0);
    return S_OK;
}

// ---- Tie ------------------------------------------------------------------------------------------------

HRESULT CTieObject::Init(TieInfoStruct* set, TieDataStruct* tie, DrawingStruct* drawing) {
    m_set = set;
    m_tie = tie;
    m_drawing = drawing;
    // As with the set, the tie record is linked to this object only once all three pointers have
    // passed.
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;
    TieSetWrapper(m_tie, this);
    return S_OK;
}

// The order decides which report a caller gets. SetObject(nullptr) clears only m_tie, so a tie
// detached that way still has its drawing and set and reports 109.
HRESULT CTieObject::Check() {
    if (!m_drawing) return Report(TieSource(), 104, __LINE__, "Tie");
    if (!m_set) return Report(TieSource(), 106, __LINE__, "Tie");
    if (!m_tie) return Report(TieSource(), 109, __LINE__, "Tie");
    return S_OK;
}

STDMETHODIMP CTieObject::SetObject(void* record) {
    // The old record is touched here, so it must still exist when the notification arrives.
    if (m_tie && TieGetWrapper(m_tie) == this) TieSetWrapper(m_tie, nullptr);
    m_tie = static_cast<TieDataStruct*>(record);
    if (m_tie) TieSetWrapper(m_tie, this);
    return S_OK;
}

STDMETHODIMP CTieObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<Tie*>(this);
    return S_OK;
}

STDMETHODIMP CTieObject::get_Application(IApplication** pVal) {
    GX_CHECKED(pVal, TieSource(), "Tie");
    return ApplicationOf(pVal, TieSource(), "Tie");
}

STDMETHODIMP CTieObject::get_Drawing(IDrawing** pVal) {
    GX_CHECKED(pVal, TieSource(), "Tie");
    return DrawingAs(m_drawing, IID_IDrawing, reinterpret_cast<void**>(pVal), TieSource(), "Tie");
}

STDMETHODIMP CTieObject::get_Parent(IDispatch** pVal) {
    GX_CHECKED(pVal, TieSource(), "Tie");
    *pVal = nullptr;
    CTieSetObject* set = nullptr;
    // The tie keeps the set's record, not its view, so the parent object is looked up each time
    // and made anew if the record has none.
    const HRESULT hr = TieSetObjectFromHost(m_set, m_drawing, &set, TRUE);
    if (FAILED(hr)) return hr;
    return set->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CTieObject::get_Name(BSTR* pVal) {
    GX_CHECKED(pVal, TieSource(), "Tie");
    *pVal = nullptr;
    // The buffer holds 31 characters and the terminator. A length of zero or less means the method
    // gave no name and is reported as 110.
    char name[32] = {};
    if (TableEntryGetName(MethodsTable(), TieDataGetMethod(m_tie), name, sizeof name) <= 0)
        return Report(TieSource(), 110, __LINE__, "Tie");
    *pVal = gxauto::AnsiToBstr(name, -1);
    return S_OK;
}

STDMETHODIMP CTieObject::get_Priority(DOUBLE* pVal) {
    GX_CHECKED(pVal, TieSource(), "Tie");
    *pVal = TieDataGetPriority(m_tie);
    return S_OK;
}

STDMETHODIMP CTieObject::put_Priority(DOUBLE value) {
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;
    TieDataSetPriority(m_tie, value);
    return S_OK;
}

STDMETHODIMP CTieObject::get_Data(VARIANT* pVal) {
    GX_CHECKED(pVal, TieSource(), "Tie");
    switch (TieDataGetKind(m_tie)) {
    case TIE_DATA_BLOCK:
        // The host's block itself, not a copy.
        VariantClear(pVal);
        // VT_BYREF alone carries no element type, so the receiver has to know the block's layout.
        // The memory stays the host's.
        pVal->vt = VT_BYREF;
        pVal->byref = TieDataGetBlock(m_tie);
        return S_OK;
    case TIE_DATA_ARRAY: {
        SAFEARRAY* array = TieDataGetArray(m_tie);
        VARTYPE vt = VT_EMPTY;
        // The element type is read from the array itself because the VARIANT must state it. An
        // array of doubles, VT_R8, goes out as VT_ARRAY | VT_R8, or 0x2005.
        HRESULT hr = SafeArrayGetVartype(array, &vt);
        if (FAILED(hr)) return hr;
        SAFEARRAY* copy = nullptr;
        // The copy is made before pVal is cleared, so a failure up to here leaves the caller's
        // value unchanged. The copy then belongs to the caller.
        hr = SafeArrayCopy(array, &copy);
        if (FAILED(hr)) return hr;
        // VariantClear reads the old contents, so pVal must come in as an initialised VARIANT.
        VariantClear(pVal);
        pVal->vt = VARTYPE(VT_ARRAY | vt);
        pVal->parray = copy;
        return S_OK;
    }
    default:
        return Err_Report_Unexpected(TieSource(), __LINE__, "Tie");
    }
}

STDMETHODIMP CTieObject::put_Data(VARIANT* value) {
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;
    if (!value) return Err_Report_InvalidPointer(TieSource(), __LINE__, "Tie");
    SAFEARRAY* array = nullptr;
    // Only arrays and records reach a tie from outside: a tie of raw memory keeps its block.
    if (!VarGetTieData(value, &array)) return Err_Report_InvalidArg(TieSource(), __LINE__, "Tie");
    if (TieDataGetKind(m_tie) != TIE_DATA_ARRAY) {
        // VarGetTieData returned a copy owned by this method. The tie does not take it on this
        // path, so it is destroyed here.
        SafeArrayDestroy(array);
        return Err_Report_InvalidArg(TieSource(), __LINE__, "Tie");
    }
    // The tie still holds its old data during this call; the new array goes in only afterwards.
    TieMethodDeleteTie(AppGetCurrentApp(), m_drawing, TieDataGetMethod(m_tie), TieInfoGetSubordinate(m_set), m_set,
                       nullptr);
    // Stored also when the tie held no array: the value is kept, not dropped.
    TieDataSetArray(m_tie, array);
    return S_OK;
}
