// The LayersSets collection of a Drawing: a view of the drawing's layer-set table, whose entries are
// named lists of layers (LayersSet objects, lsetobj.h).
#pragma once

#include "dwgtables.h"

class CLayersSetObject;

namespace gxauto {
// One change of a drawing's layer sets: a notify record of the drawing holding a layer-set
// notification, ended when the scope ends, on every path.
class LayerSetChange {
public:
    explicit LayerSetChange(DrawingStruct* drawing);
    ~LayerSetChange();
    LayerSetChange(const LayerSetChange&) = delete;
    LayerSetChange& operator=(const LayerSetChange&) = delete;

private:
    DrawingStruct* m_drawing;
};
// GxAutomation's own "Drawing object is invalid" with OLE_E_BLANK.
HRESULT DrawingInvalid();
} // namespace gxauto

class CLayersSetsObject
    : public CGXRoot,
      public IDispatchImpl<LayersSets, &IID_LayersSets, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_LayersSets>,
      public CTableObjectImpl<IDrawing, CLayersSetsObject, CLayersSetObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CLayersSetsObject)
    COM_INTERFACE_ENTRY2(IDispatch, LayersSets)
    COM_INTERFACE_ENTRY(LayersSets)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(LayersSet)
    STDMETHODIMP Add(BSTR Name, LayersSet** pVal) override;
    STDMETHODIMP Clear() override;
};

// The Drawing's LayersSets: over the drawing's layer-set table (null table: made in the deleted state).
HRESULT CreateLayersSetsObject(IDrawing* owner, LayersSets** out);
