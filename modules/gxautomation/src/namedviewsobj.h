// The NamedViews collection (the drawing's table "_Views_") and its NamedView entries: a name and a
// viewport whose extents are the saved view rectangle.
#pragma once

#include "dwgtables.h"

class CNamedViewObject;

class CNamedViewsObject
    : public CGXRoot,
      public IDispatchImpl<NamedViews, &IID_NamedViews, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_NamedViews>,
      public CTableObjectImpl<IDrawing, CNamedViewsObject, CNamedViewObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CNamedViewsObject)
    COM_INTERFACE_ENTRY2(IDispatch, NamedViews)
    COM_INTERFACE_ENTRY(NamedViews)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(NamedView)
    GX_TABLE_LOOKUP_MEMBERS(NamedView)
    STDMETHODIMP Add(BSTR Name, DOUBLE XMin, DOUBLE YMin, DOUBLE XMax, DOUBLE YMax, NamedView** pVal) override;
};

class CNamedViewObject
    : public CGXRoot,
      public IDispatchImpl<NamedView, &IID_NamedView, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_NamedView>,
      public CTableEntryObjectImpl<CNamedViewsObject::TableImpl, CNamedViewObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CNamedViewObject)
    COM_INTERFACE_ENTRY2(IDispatch, NamedView)
    COM_INTERFACE_ENTRY(NamedView)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP Delete() override { return EntryImpl::Delete(); }
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_BoundingBox(BoundingBox** pVal) override;
    STDMETHODIMP put_BoundingBox(BoundingBox* value) override;
    STDMETHODIMP Duplicate(BSTR Name, NamedView** pVal) override;

private:
    // The host drawing of the collection's owner, or null.
    DrawingStruct* GetHostDrawing();
};

// What a failure says of a named view of the drawing that keeps no valid rectangle (a new drawing's
// full view, which an import fills).
std::string NoRectangleSaid(DrawingStruct* drawing, TableEntry view);

// The Drawing's NamedViews: over the drawing's table "_Views_".
HRESULT CreateNamedViewsObject(IDrawing* owner, NamedViews** out);
