// The shared services of the drawing's table collections.
#include "dwgtables.h"

namespace gxauto {

HRESULT ParentDrawing(IDispatch* parent, HRESULT hr, IDrawing** out) {
    if (FAILED(hr)) return hr;
    hr = parent ? parent->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(out)) : E_FAIL;
    if (parent) parent->Release();
    return hr;
}

} // namespace gxauto
