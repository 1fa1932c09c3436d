// The Layers collection: a drawing's layer table, whose Add makes a layer with all its display
// settings in one host call. Its entries are Layer objects (layerobj.h).
#pragma once

#include "dwgtables.h"

class CLayerObject;

class CLayersObject : public CGXRoot,
                      public IDispatchImpl<Layers, &IID_Layers, &LIBID_ZEMOGX, 4, 0>,
                      public ISupportErrorInfoImpl<&IID_Layers>,
                      public CTableObjectImpl<IDrawing, CLayersObject, CLayerObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CLayersObject)
    COM_INTERFACE_ENTRY2(IDispatch, Layers)
    COM_INTERFACE_ENTRY(Layers)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(Layer)
    GX_TABLE_LOOKUP_MEMBERS(Layer)
    STDMETHODIMP Add(BSTR Name, VARIANT* Visible, VARIANT* Editable, VARIANT* Frozen, VARIANT* Color,
                     VARIANT* LineStyle, VARIANT* BrushStyle, VARIANT* GraphicStyle, VARIANT* ZOrder,
                     Layer** pVal) override;
};

// The Drawing's Layers: over the drawing's layer table.
HRESULT CreateLayersObject(IDrawing* owner, Layers** out);
