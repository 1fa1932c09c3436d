// The BrushStyles collection (the drawing's brush-style table) and its BrushStyle entries: made as a
// Windows hatch, a bitmap or an empty fill, their brush type read back, with a description the object
// keeps.
#pragma once

#include "dwgtables.h"

// Declares a collection and its entry object as COM classes that share one pattern: the table
// templates from dwgtables.h supply the table access, the macros the common members, and the
// classes add what is particular to brush styles. The collection names the entry class as a
// template argument, and the entry class in turn uses the collection's TableImpl, so this forward
// declaration has to come first.
class CBrushStyleObject;

class CBrushStylesObject
    : public CGXRoot,
      public IDispatchImpl<BrushStyles, &IID_BrushStyles, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_BrushStyles>,
      public CTableObjectImpl<IDrawing, CBrushStylesObject, CBrushStyleObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CBrushStylesObject)
    COM_INTERFACE_ENTRY2(IDispatch, BrushStyles)
    COM_INTERFACE_ENTRY(BrushStyles)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(BrushStyle)
    GX_TABLE_LOOKUP_MEMBERS(BrushStyle)
    STDMETHODIMP Add(BSTR Name, VARIANT* HatchStyle, VARIANT* BitmapFileName, VARIANT* Patterns,
                     VARIANT* Description, BrushStyle** pVal) override;
};

// Must follow the collection, whose TableImpl is a base argument here. The style itself stays in
// the drawing's table, and the object reaches it by ID.
class CBrushStyleObject
    : public CGXRoot,
      public IDispatchImpl<BrushStyle, &IID_BrushStyle, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_BrushStyle>,
      public CTableEntryObjectImpl<CBrushStylesObject::TableImpl, CBrushStyleObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CBrushStyleObject)
    COM_INTERFACE_ENTRY2(IDispatch, BrushStyle)
    COM_INTERFACE_ENTRY(BrushStyle)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP get_Bitmap(BSTR* pVal) override;
    STDMETHODIMP put_Bitmap(BSTR value) override;
    STDMETHODIMP get_Color(ZEMO_COLOR* pVal) override;
    STDMETHODIMP put_Color(ZEMO_COLOR value) override;
    // Both description members work on m_description alone and do not touch the style table.
    STDMETHODIMP get_Description(BSTR* pVal) override { return m_description.Get(pVal); }
    STDMETHODIMP put_Description(BSTR value) override { return m_description.Put(value); }
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_HatchStyle(ZemoHatchStyle* pVal) override;
    STDMETHODIMP put_HatchStyle(ZemoHatchStyle value) override;
    STDMETHODIMP get_Patterns(BrushPatterns** pVal) override;
    STDMETHODIMP get_Type(ZemoBrushType* pVal) override;
    STDMETHODIMP Delete() override;

private:
    // Belongs to this object and not to the table entry, so the style in the drawing does not
    // carry it.
    gxauto::HeldDescription m_description;
};

// The Drawing's BrushStyles: over the drawing's brush-style table.
HRESULT CreateBrushStylesObject(IDrawing* owner, BrushStyles** out);
