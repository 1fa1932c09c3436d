// The LineStyles collection (the drawing's line-style table) and its LineStyle entries: made from a
// dash array, read back as one, with a description the object keeps.
#pragma once

#include "dwgtables.h"

// Ties the line-style table of a drawing to two COM classes, a collection and its entry. The
// collection names the entry class as a template argument, and the entry builds on the
// collection's TableImpl, so the forward declaration comes first and the collection must be
// complete before the entry. Table access comes from the shared bases and macros, while creation,
// dash reading and the description are added here.
class CLineStyleObject;

class CLineStylesObject
    : public CGXRoot,
      public IDispatchImpl<LineStyles, &IID_LineStyles, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_LineStyles>,
      public CTableObjectImpl<IDrawing, CLineStylesObject, CLineStyleObject, &CLSID_XDrawing, 0> {
public:
    // QueryInterface finds what this map lists, so an interface added to the bases needs an entry
    // here too. IDispatch is answered through the LineStyles branch.
    BEGIN_COM_MAP(CLineStylesObject)
    COM_INTERFACE_ENTRY2(IDispatch, LineStyles)
    COM_INTERFACE_ENTRY(LineStyles)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(LineStyle)
    GX_TABLE_LOOKUP_MEMBERS(LineStyle)
    STDMETHODIMP Add(BSTR Name, VARIANT* Dashes, VARIANT* Description, LineStyle** pVal) override;
};

class CLineStyleObject
    : public CGXRoot,
      public IDispatchImpl<LineStyle, &IID_LineStyle, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_LineStyle>,
      public CTableEntryObjectImpl<CLineStylesObject::TableImpl, CLineStyleObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CLineStyleObject)
    COM_INTERFACE_ENTRY2(IDispatch, LineStyle)
    COM_INTERFACE_ENTRY(LineStyle)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP get_Description(BSTR* pVal) override { return m_description.Get(pVal); }
    // Both description accessors go to the held member and pass neither the table nor the entry
    // id, so the text belongs to this object.
    STDMETHODIMP put_Description(BSTR value) override { return m_description.Put(value); }
    // Of the members from here to Duplicate only GetDashes does work; the others answer that they
    // are not provided. They still need overrides, because the interface declares them pure and
    // the class could not be instantiated without them.
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_PatternLength(DOUBLE* pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP SetDashes(VARIANT* Dashes) override;
    STDMETHODIMP GetDashes(VARIANT* Dashes) override;
    STDMETHODIMP Duplicate(LineStyle** pVal) override;

private:
    gxauto::HeldDescription m_description;
};

// The Drawing's LineStyles: over the drawing's line-style table.
HRESULT CreateLineStylesObject(IDrawing* owner, LineStyles** out);
