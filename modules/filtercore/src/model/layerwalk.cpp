// The filter context's walk over the drawing's layers, filling a CLayer3D with each.
#include "comfilter.h"
#include "model/layergr.h"

bool CComFilter::FirstLayer(CLayer3D& layer) {
    layer.GetPosition() = 0;
    return ReadLayer(TableEntryFirst(GetLayerTable(), &layer.GetPosition()), layer);
}

bool CComFilter::NextLayer(CLayer3D& layer) {
    return ReadLayer(TableEntryNext(GetLayerTable(), &layer.GetPosition()), layer);
}

bool CComFilter::ReadLayer(TableEntry entry, CLayer3D& layer) {
    if (entry == 0) return false;
    CString name;
    GetLayerName(entry, name);
    CPropertyGr& pen = *layer.GetProperties();
    pen.SetLayerName(name);
    pen.SetVisible(LayerGetVisible(GetDrawing(), entry));
    return true;
}
