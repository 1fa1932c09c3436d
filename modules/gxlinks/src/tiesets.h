// The TieSets collection of a drawing (aggregated into the Drawing object), its TieSet objects and
// their Tie objects: thin views of tieapi's records, one object per record.
#pragma once

#include "gxlinks.h"

#include <gxobject.h>
#include <gxtempl.h>
#include <coredb/drawings.h>
#include <tieapi.h>

namespace gxlinks {

// Conditions of the host records behind an object: GxLinks' own text and 0x80040007.
inline constexpr HRESULT kRecordGone = HRESULT(0x80040007);
// TieSet and Tie report with the type library's Drawing coclass, which is not registered: no source.
inline const GUID& TieSource() {
    return CLSID_Drawing;
}
inline HRESULT Report(const GUID& clsid, UINT id, int line, const char* file) {
    GXError(gxauto::ModuleInstance(), clsid, id, GUID_NULL, kRecordGone, line, file);
    return kRecordGone;
}
// The Application object of the current host application, asked for IApplication.
inline HRESULT ApplicationOf(IApplication** out, const GUID& clsid, const char* file) {
    *out = nullptr;
    IWrapperNotifySink* sink = AppGetWrapper(AppGetCurrentApp());
    IUnknown* unknown = nullptr;
    if (!sink || FAILED(sink->GetUnknown(&unknown)) || !unknown)
        return Err_Report_Unexpected(clsid, __LINE__, file);
    return unknown->QueryInterface(IID_IApplication, reinterpret_cast<void**>(out));
}
// The drawing's automation object asked for an interface.
inline HRESULT DrawingAs(DrawingStruct* drawing, REFIID iid, void** out, const GUID& clsid, const char* file) {
    *out = nullptr;
    IDispatch* dispatch = DrawingGetDispatch(drawing);
    if (!dispatch) return Err_Report_Unexpected(clsid, __LINE__, file);
    const HRESULT hr = dispatch->QueryInterface(iid, out);
    dispatch->Release();
    return hr;
}
inline TableStruct* MethodsTable() {
    return AppGetTableEx(AppGetCurrentApp(), APP_TABLE_TIESERVERS);
}

} // namespace gxlinks

// The object's record checks, then a null out pointer.
#define GX_CHECKED(out, clsid, file)                                                                         \
    if (const HRESULT checked = Check(); FAILED(checked)) return checked;                                   \
    if (!(out)) return Err_Report_InvalidPointer(clsid, __LINE__, file)

class CTieSetsObject : public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<CTieSetsObject, &CLSID_XTieSets>,
                       public IDispatchImpl<TieSets, &IID_TieSets, &LIBID_GXLINKSLib, 8, 0>,
                       public ISupportErrorInfoImpl<&IID_TieSets>,
                       public IWrapperNotifySink {
public:
    DECLARE_NO_REGISTRY()
    DECLARE_GX_ONLY_AGGREGATABLE(CTieSetsObject)

    BEGIN_COM_MAP(CTieSetsObject)
    COM_INTERFACE_ENTRY2(IDispatch, TieSets)
    COM_INTERFACE_ENTRY(TieSets)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()

    // Final construction: the owner's host drawing and its tie graph.
    HRESULT InitFromOwner();

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_TieSet(VARIANT* varSbj, VARIANT* varSbd, TieSet** pVal) override;
    STDMETHODIMP get_Item(VARIANT* varInd, TieSet** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(VARIANT* pvarTieName, IGraphic* pIGr1, IGraphic* pIGr2, LONG lFlg, LONG bWasted,
                     TieSet** pVal) override;

    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    DrawingStruct* m_drawing = nullptr;
    CKvwMap* m_graph = nullptr;

private:
    HRESULT Check();
    // The set Item answered last, its index and the graph's changes then.
    TieInfoStruct* m_lastSet = nullptr;
    LONG m_lastIndex = 0;
    LONG m_lastChanges = -1;
};

class CTieSetObject : public CComObjectRootEx<CComSingleThreadModel>,
                      public IDispatchImpl<TieSet, &IID_TieSet, &LIBID_GXLINKSLib, 8, 0>,
                      public ISupportErrorInfoImpl<&IID_TieSet>,
                      public IWrapperNotifySink {
public:
    BEGIN_COM_MAP(CTieSetObject)
    COM_INTERFACE_ENTRY2(IDispatch, TieSet)
    COM_INTERFACE_ENTRY(TieSet)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()

    HRESULT Init(TieInfoStruct* set, DrawingStruct* drawing);
    void FinalRelease() { SetObject(nullptr); }

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_Subject(IDispatch** pVal) override;
    STDMETHODIMP get_Subordinate(IDispatch** pVal) override;
    STDMETHODIMP get_Flag(LONG FlagMask, LONG* pVal) override;
    STDMETHODIMP put_Flag(LONG FlagMask, LONG value) override;
    STDMETHODIMP get_Flags(SHORT* pVal) override;
    STDMETHODIMP put_Flags(SHORT value) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(LONG Index, Tie** pVal) override;
    STDMETHODIMP AddTie(VARIANT* TieMethod, DOUBLE Priority, VARIANT* Data, Tie** pVal) override;
    STDMETHODIMP Delete() override;

    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    DrawingStruct* m_drawing = nullptr;
    TieInfoStruct* m_set = nullptr;

private:
    HRESULT Check();
    HRESULT Graphic(LONG id, UINT missing, IDispatch** out);
};

class CTieObject : public CComObjectRootEx<CComSingleThreadModel>,
                   public IDispatchImpl<Tie, &IID_Tie, &LIBID_GXLINKSLib, 8, 0>,
                   public ISupportErrorInfoImpl<&IID_Tie>,
                   public IWrapperNotifySink {
public:
    BEGIN_COM_MAP(CTieObject)
    COM_INTERFACE_ENTRY2(IDispatch, Tie)
    COM_INTERFACE_ENTRY(Tie)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()

    HRESULT Init(TieInfoStruct* set, TieDataStruct* tie, DrawingStruct* drawing);
    void FinalRelease() { SetObject(nullptr); }

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP get_Priority(DOUBLE* pVal) override;
    STDMETHODIMP put_Priority(DOUBLE value) override;
    STDMETHODIMP get_Data(VARIANT* pVal) override;
    STDMETHODIMP put_Data(VARIANT* value) override;

    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    DrawingStruct* m_drawing = nullptr;
    TieDataStruct* m_tie = nullptr;
    TieInfoStruct* m_set = nullptr;

private:
    HRESULT Check();
};

// The object of a record: the one registered on it (no reference added), else with `create` a new one.
HRESULT TieSetObjectFromHost(TieInfoStruct* set, DrawingStruct* drawing, CTieSetObject** out, BOOL create);
HRESULT TieObjectFromHost(TieInfoStruct* set, TieDataStruct* tie, DrawingStruct* drawing, CTieObject** out,
                          BOOL create);

// The Data argument of a tie: a copy of an array of any element type (also by reference). An omitted
// argument, a bare VT_BYREF (a raw address), a record, VT_VOID and every other type are refused.
bool VarGetTieData(VARIANT* data, SAFEARRAY** array);
