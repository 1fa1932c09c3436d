// The Filters collection (the host's file filters, the translators of the plug-in folder among them)
// and its Filter entries: description, extension, filter string, storage kind, priority, read/write
// capability and the hidden flag. Running a filter from automation is not offered.
#pragma once

#include "gxtempl.h"

class CFilterObject;

class CFiltersObject : public CGXRoot,
                       public IDispatchImpl<Filters, &IID_Filters, &LIBID_ZEMOGX, 4, 0>,
                       public ISupportErrorInfoImpl<&IID_Filters>,
                       public CTableObjectImpl<IApplication, CFiltersObject, CFilterObject, &CLSID_XApplication, 0> {
public:
    BEGIN_COM_MAP(CFiltersObject)
    COM_INTERFACE_ENTRY2(IDispatch, Filters)
    COM_INTERFACE_ENTRY(Filters)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(Filter)
    GX_TABLE_LOOKUP_MEMBERS(Filter)
    STDMETHODIMP Add(BSTR Filename, VARIANT* FiltersAdded) override;
};

class CFilterObject
    : public CGXRoot,
      public IDispatchImpl<Filter, &IID_Filter, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_Filter>,
      public CTableEntryObjectImpl<CFiltersObject::TableImpl, CFilterObject, &CLSID_XApplication, 0> {
public:
    BEGIN_COM_MAP(CFilterObject)
    COM_INTERFACE_ENTRY2(IDispatch, Filter)
    COM_INTERFACE_ENTRY(Filter)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID

    STDMETHODIMP get_Description(BSTR* pVal) override;
    STDMETHODIMP get_Error(BSTR* pVal) override;
    STDMETHODIMP get_Extension(VARIANT* Index, BSTR* pVal) override;
    STDMETHODIMP get_ExtensionCount(LONG* pVal) override;
    STDMETHODIMP get_FilterString(BSTR* pVal) override;
    STDMETHODIMP get_OpenFlat(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_OpenStream(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Priority(SHORT* pVal) override;
    STDMETHODIMP put_Priority(SHORT value) override;
    STDMETHODIMP get_SaveFlat(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_SaveStream(ZEMO_BOOL* pVal) override;
    STDMETHODIMP Check(VARIANT* Filename, VARIANT* IStreamContents, ZEMO_BOOL* pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Open(Graphics* Dest, VARIANT* Filename, VARIANT* IStreamContents, ZEMO_BOOL* pVal) override;
    STDMETHODIMP OpenSetupDialog(ZEMO_BOOL* pVal) override;
    STDMETHODIMP Save(Graphics* Source, VARIANT* Filename, VARIANT* IStreamContents, ZEMO_BOOL* pVal) override;
    STDMETHODIMP SaveSetupDialog(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Capability(ZemoFilterCapability* pVal) override;
    STDMETHODIMP put_Capability(ZemoFilterCapability value) override;
    STDMETHODIMP get_Hidden(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Hidden(ZEMO_BOOL value) override;

private:
    // The entry's record after the common checks (ObjectDeleted, DbapiFail); null with the report in *hr.
    HostFilterRecord* Record(HRESULT* hr);
    // A getter of the record: a null out refused, the out cleared, the common checks, then `read`.
    template <class T, class F>
    HRESULT ReadRecord(T* out, F read);
    // The capability record, taken once from the flags as they are then.
    HRESULT TakeCapability();
    // Whether files of the filter's extension are storage files; the answer as a ZEMO_BOOL.
    HRESULT Storage(ZEMO_BOOL* out, bool stream);
    // Members that run a filter: the out cleared, then Unimplemented.
    HRESULT NotOffered(ZEMO_BOOL* out);

    bool m_taken = false;
    bool m_canRead = false;
    bool m_canWrite = false;
};

// The Application's Filters: over the current host application's filter table.
HRESULT CreateFiltersObject(IApplication* owner, Filters** out);
