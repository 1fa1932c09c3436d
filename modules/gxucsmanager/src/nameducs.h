// The named coordinate systems of a drawing: the NamedUCSs collection over the drawing's "_Ucs_"
// table, aggregated into the Drawing object, and its NamedUCS entries.
#pragma once

#include "gxucsmanager.h"

#include <gxobject.h>
#include <gxtempl.h>

class CNamedUCSObject;

class CNamedUCSsObject
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CNamedUCSsObject, &CLSID_XNamedUCSs>,
      public IDispatchImpl<NamedUCSs, &IID_NamedUCSs, &LIBID_GXUCSMANAGERLib, 11, 0>,
      public ISupportErrorInfoImpl<&IID_NamedUCSs>,
      public IWrapperNotifySink,
      public CTableObjectImpl<IDrawing, CNamedUCSsObject, CNamedUCSObject, &CLSID_XDrawing, 0> {
public:
    DECLARE_REGISTRY_RESOURCEID(102)
    DECLARE_GX_ONLY_AGGREGATABLE(CNamedUCSsObject)

    BEGIN_COM_MAP(CNamedUCSsObject)
    COM_INTERFACE_ENTRY2(IDispatch, NamedUCSs)
    COM_INTERFACE_ENTRY(NamedUCSs)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()

    // Final construction: the owner's IDrawing and its host drawing's "_Ucs_" table.
    HRESULT InitFromOwner();

    using TableImpl::get_Item;
    STDMETHODIMP get_Count(LONG* pVal) override { return TableImpl::get_Count(pVal); }
    STDMETHODIMP get_Item(VARIANT* Index, NamedUCS** pVal) override {
        return TableImpl::get_Item(Index, IID_NamedUCS, reinterpret_cast<void**>(pVal));
    }
    STDMETHODIMP get_Parent(IDispatch** pVal) override { return TableImpl::get_Parent(pVal); }
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override { return TableImpl::get__NewEnum(pVal); }
    STDMETHODIMP Add(BSTR ucsName, IDispatch* pMat, NamedUCS** pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;

    // The owner is the outer Drawing object, asked through this object.
    IDrawing* GetOwner() override;

    // IWrapperNotifySink: the Drawing object passes its host drawing on (null when it is closed).
    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    DrawingStruct* m_drawing = nullptr;
};

class CNamedUCSObject
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<NamedUCS, &IID_NamedUCS, &LIBID_GXUCSMANAGERLib, 11, 0>,
      public ISupportErrorInfoImpl<&IID_NamedUCS>,
      public CTableEntryObjectImpl<CNamedUCSsObject::TableImpl, CNamedUCSObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CNamedUCSObject)
    COM_INTERFACE_ENTRY2(IDispatch, NamedUCS)
    COM_INTERFACE_ENTRY(NamedUCS)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()

    STDMETHODIMP get_Index(LONG* pVal) override { return EntryImpl::get_Index(pVal); }
    STDMETHODIMP get_Name(BSTR* pVal) override { return EntryImpl::get_Name(pVal); }
    STDMETHODIMP put_Name(BSTR value) override { return EntryImpl::put_Name(value); }
    STDMETHODIMP get_Parent(IDispatch** pVal) override { return EntryImpl::CollectionParent(pVal); }
    STDMETHODIMP get__TableEntryID(LONG* pVal) override { return EntryImpl::get__TableEntryID(pVal); }
    STDMETHODIMP get_Matrix(IDispatch** pVal) override;
    STDMETHODIMP put_Matrix(IDispatch* pMat) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP Delete() override { return EntryImpl::Delete(); }
    STDMETHODIMP Activate() override;

private:
    // The host drawing of the owner (null without one) and the entry (0, reported, without a table).
    DrawingStruct* GetDrawingHandle();
    TableEntry GetEntryID();
    bool Detached() const { return !Table() || !m_id; }
};
