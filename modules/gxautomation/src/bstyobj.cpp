// The BrushStyles collection and BrushStyle: creation of a drawing's brush styles and their type.
#include "bstyobj.h"

#include <coredb/styles.h>

// Makes brush styles in a drawing's style table and reads their type back. Add settles the kind
// from its optional arguments, creates the table entry with that kind, then attaches the hatch
// number or file name and returns the entry's object. On that object get_Type translates the
// host's kind, while the remaining members defined here report that they are not provided.
HRESULT CreateBrushStylesObject(IDrawing* owner, BrushStyles** out) {
    return CreateTableCollection<CBrushStylesObject>(CLSID_XDrawing, gxauto::OwnerTable(owner, BrushStyleGetHandle),
                                                     out);
}

// A hatch style wins over a bitmap file; patterns are not made; without either the style fills nothing.
STDMETHODIMP CBrushStylesObject::Add(BSTR Name, VARIANT* HatchStyle, VARIANT* BitmapFileName, VARIANT* Patterns,
                                     VARIANT* Description, BrushStyle** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_table) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    LONG hatch = 0;
    CComBSTR file;
    int kind = BRUSH_KIND_NONE;
    // The first argument that can be read decides the kind, before anything is created. With a
    // hatch and patterns both given the patterns are ignored; patterns alone are refused, and no
    // style is made.
    if (VarGetLong(HatchStyle, &hatch, FALSE))
        kind = BRUSH_KIND_WINHATCH;
    else if (VarGetBSTR(BitmapFileName, &file))
        kind = BRUSH_KIND_BITMAP;
    else if (!IsMissing(Patterns))
        return Err_Report_Unimplemented(CLSID_XDrawing, __LINE__, __FILE__);
    const gxauto::AnsiText name(Name);
    if (const HRESULT refused = name.Held(CLSID_XDrawing); FAILED(refused)) return refused;
    const gxauto::DrawingEdit edit(gxauto::TableDrawing(m_table)); // the new style is one undo step
    const LONG id = BrushStyleNew(m_table, name.c_str(), kind);
    if (!id) return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
    if (kind == BRUSH_KIND_WINHATCH) {
        // The hatch number itself travels in the pointer parameter; it is no address and must not
        // be dereferenced or freed.
        BrushStyleSetBitmap(m_table, id, reinterpret_cast<void*>(intptr_t(hatch)), 0, 0, 0, 0);
    } else if (kind == BRUSH_KIND_BITMAP) {
        void* block = nullptr;
        char* copy = nullptr;
        // The temporary AnsiText dies with this statement, so the host needs a copy of the name
        // that outlives it.
        if (!DBAPIStrDup(gxauto::AnsiText(file).str().c_str(), 0, &block, &copy) || !copy)
            return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
        BrushStyleSetBitmap(m_table, id, copy, 0, 0, 0, 0); // the host owns the copy
    }
    const HRESULT hr = _ObjectFromID(id, pVal);
    // The description goes through the new object, so it is set only once that object exists.
    if (SUCCEEDED(hr)) gxauto::PutOptionalDescription(*pVal, Description);
    return hr;
}

STDMETHODIMP CBrushStyleObject::get_Bitmap(BSTR* pVal) {
    return gxauto::NotProvided<BSTR>(CLSID_XDrawing, pVal, nullptr);
}

STDMETHODIMP CBrushStyleObject::put_Bitmap(BSTR) {
    return gxauto::NotProvided(CLSID_XDrawing);
}

STDMETHODIMP CBrushStyleObject::get_Color(ZEMO_COLOR* pVal) {
    return gxauto::NotProvided<ZEMO_COLOR>(CLSID_XDrawing, pVal, 0);
}

STDMETHODIMP CBrushStyleObject::put_Color(ZEMO_COLOR) {
    return gxauto::NotProvided(CLSID_XDrawing);
}

STDMETHODIMP CBrushStyleObject::get_Drawing(IDrawing** pVal) {
    return gxauto::NotProvided<IDrawing*>(CLSID_XDrawing, pVal, nullptr);
}

STDMETHODIMP CBrushStyleObject::get_HatchStyle(ZemoHatchStyle* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    // The value given along is -1, which cannot be mistaken for the hatch style numbered 0.
    return gxauto::NotProvided<ZemoHatchStyle>(CLSID_XDrawing, pVal, ZemoHatchStyle(-1));
}

STDMETHODIMP CBrushStyleObject::put_HatchStyle(ZemoHatchStyle) {
    return gxauto::NotProvided(CLSID_XDrawing);
}

STDMETHODIMP CBrushStyleObject::get_Patterns(BrushPatterns** pVal) {
    return gxauto::NotProvided<BrushPatterns*>(CLSID_XDrawing, pVal, nullptr);
}

STDMETHODIMP CBrushStyleObject::Delete() {
    return gxauto::NotProvided(CLSID_XDrawing);
}

// The host kind as the type library's brush type: 0 a bitmap, 2 a Windows hatch, 3 a vector hatch.
STDMETHODIMP CBrushStyleObject::get_Type(ZemoBrushType* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = ZemoBrushType(-1);
    if (!m_id) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    TableStruct* table = Table();
    if (!table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    switch (BrushStyleGetKind(table, m_id)) {
    case BRUSH_KIND_BITMAP:
        *pVal = zemoBrushWinBitmap;
        return S_OK;
    case BRUSH_KIND_WINHATCH:
        *pVal = zemoBrushWinHatch;
        return S_OK;
    case BRUSH_KIND_HATCH:
        *pVal = zemoBrushVectorHatch;
        return S_OK;
    // Kinds without a case above, BRUSH_KIND_NONE among them, end as an error with the type still
    // -1.
    default:
        return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    }
}
