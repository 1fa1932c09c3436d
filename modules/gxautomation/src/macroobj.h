// The Macros collection (the drawing's table 16) and its Macro entries: a macro project's name and the
// path of its project file, which the entry's data holds.
#pragma once

#include "dwgtables.h"

class CMacroObject;

class CMacrosObject
    : public CGXRoot,
      public IDispatchImpl<Macros, &IID_Macros, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_Macros>,
      public CTableObjectImpl<IDrawing, CMacrosObject, CMacroObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CMacrosObject)
    COM_INTERFACE_ENTRY2(IDispatch, Macros)
    COM_INTERFACE_ENTRY(Macros)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(Macro)
    GX_TABLE_LOOKUP_MEMBERS(Macro)
    STDMETHODIMP Add(BSTR Name, BSTR Path, Macro** pVal) override;
};

class CMacroObject : public CGXRoot,
                     public IDispatchImpl<Macro, &IID_Macro, &LIBID_ZEMOGX, 4, 0>,
                     public ISupportErrorInfoImpl<&IID_Macro>,
                     public CTableEntryObjectImpl<CMacrosObject::TableImpl, CMacroObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CMacroObject)
    COM_INTERFACE_ENTRY2(IDispatch, Macro)
    COM_INTERFACE_ENTRY(Macro)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP put_Name(BSTR value) override { return EntryImpl::put_Name(value); }
    STDMETHODIMP Delete() override { return EntryImpl::Delete(); }
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Path(BSTR* pVal) override;
    STDMETHODIMP put_Path(BSTR value) override;
};

// The Drawing's Macros: over the drawing's table 16.
HRESULT CreateMacrosObject(IDrawing* owner, Macros** out);
