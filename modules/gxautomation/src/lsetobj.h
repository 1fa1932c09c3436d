// A LayersSet: one entry of a drawing's layer-set table, itself a collection of the drawing's Layer
// objects; a view can be told to show it.
#pragma once

#include "lsetsobj.h"

class CLayersSetObject : public CGXRoot,
                         public IDispatchImpl<LayersSet, &IID_LayersSet, &LIBID_ZEMOGX, 4, 0>,
                         public ISupportErrorInfoImpl<&IID_LayersSet>,
                         public CTableEntryObjectImpl<CLayersSetsObject::TableImpl, CLayersSetObject,
                                                      &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CLayersSetObject)
    COM_INTERFACE_ENTRY2(IDispatch, LayersSet)
    COM_INTERFACE_ENTRY(LayersSet)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHODIMP get_Application(IApplication** pVal) override { return EntryImpl::CollectionApplication(pVal); }
    STDMETHODIMP get_Parent(IDispatch** pVal) override { return EntryImpl::CollectionParent(pVal); }
    STDMETHODIMP get_Name(BSTR* pVal) override { return EntryImpl::get_Name(pVal); }
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, Layer** pVal) override;
    STDMETHODIMP get_Active(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_ID(LONG* pVal) override;
    STDMETHODIMP Activate(VARIANT* View) override;
    STDMETHODIMP AddLayer(BSTR Name) override;
    STDMETHODIMP RemoveLayer(BSTR Name) override;
    STDMETHODIMP Clear() override;
    STDMETHODIMP Delete() override;

private:
    // The host drawing of the owning Drawing (its _Handle), or null.
    DrawingStruct* GetDrawingHandle();
    // The id of a layer of the drawing by name (ANSI), 0 when there is none.
    TableEntry LayerByName(DrawingStruct* drawing, BSTR name);
    // The viewport a View object stands for and the set's road to it.
    HRESULT ShowIn(IUnknown* view, DrawingStruct* drawing);
};
