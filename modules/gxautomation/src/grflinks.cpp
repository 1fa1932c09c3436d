// The Graphic's links to the drawing objects.
#include "grflinks.h"

#include "application.h"
#include "drawing.h"
#include "grfobj.h"
#include "grfsobj.h"

namespace gxauto {

HRESULT CreateGraphicsAggregate(CGraphicObject* owner, CGXAggObject<CGraphicsObject>** out) {
    HRESULT hr = S_OK;
    *out = CGXAggObject<CGraphicsObject>::Create(owner->GetControllingUnknown(), &hr);
    // Only running out of memory gets error information here; Create's other failure codes go back
    // as they came.
    if (!*out) return hr == E_OUTOFMEMORY ? Err_Report_OutOfMemory(GraphicSource(), __LINE__, __FILE__) : hr;
    hr = (*out)->m_contained.Init(owner);
    if (FAILED(hr)) {
        // *out was set before Init ran, so a failed collection must be deleted and the pointer
        // cleared: the caller gets an initialised aggregate or null.
        delete *out;
        *out = nullptr;
    }
    return hr;
}

void DeleteGraphicsAggregate(CGXAggObject<CGraphicsObject>* aggregate) {
    delete aggregate;
}

HRESULT QueryGraphicsAggregate(CGXAggObject<CGraphicsObject>* aggregate, Graphics** out) {
    if (!aggregate) return Err_Report_Unexpected(GraphicSource(), __LINE__, __FILE__);
    return aggregate->QueryInterface(IID_Graphics, reinterpret_cast<void**>(out));
}

HRESULT DrawingObjectOf(DrawingStruct* drawing, CApplicationObject* application, IDrawing** out) {
    *out = nullptr;
    const HRESULT hr = DrawingDispatchFromHost(drawing, out, TRUE, application);
    // This is the reference the header promises, which the caller releases. Success with a null
    // pointer passes through without AddRef.
    if (SUCCEEDED(hr) && *out) (*out)->AddRef();
    return hr;
}

} // namespace gxauto
