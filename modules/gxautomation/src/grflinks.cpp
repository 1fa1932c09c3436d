// The Graphic's links to the drawing objects.
#include "grflinks.h"

#include "application.h"

#include <hostcom.h>

namespace gxauto {

HRESULT CreateGraphicsAggregate(CGraphicObject*, CGXAggObject<CGraphicsObject>** out) {
    *out = nullptr;
    return S_OK;
}

void DeleteGraphicsAggregate(CGXAggObject<CGraphicsObject>*) {}

HRESULT QueryGraphicsAggregate(CGXAggObject<CGraphicsObject>*, Graphics** out) {
    return NotProvided(CLSID_XGraphic, out);
}

HRESULT DrawingObjectOf(DrawingStruct* drawing, CApplicationObject*, IDrawing** out) {
    *out = nullptr;
    IWrapperNotifySink* sink = DrawingGetWrapper(drawing);
    IUnknown* unknown = nullptr;
    if (!sink || FAILED(sink->GetUnknown(&unknown)) || !unknown)
        return Err_Report_Unexpected(CLSID_XGraphic, __LINE__, __FILE__);
    return unknown->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(out));
}

} // namespace gxauto
