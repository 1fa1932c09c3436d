// NamedView: the rectangle a named view shows, as a BoundingBox.
#include "bboxobj.h"
#include "gxmodule.h"
#include "namedviewsobj.h"
#include "vrtobj.h"

#include <gxsupport.h>

namespace {

const GUID& kSource = CLSID_XDrawing;

// Turns a string resource number into the error a caller sees, raised for the NamedView interface
// with the module's own resources.
HRESULT Blank(UINT id) {
    return GXError(gxauto::ResourceInstance(), kSource, id, IID_NamedView, gxauto::kOleBlank, __LINE__, __FILE__);
}

// The x and y of a box corner (Min or Max) through its Vertex's host vertex.
HRESULT CornerOf(BoundingBox* box, bool max, double* x, double* y) {
    IVertex* vertex = nullptr;
    HRESULT hr = max ? box->get_Max(&vertex) : box->get_Min(&vertex);
    if (FAILED(hr)) return hr;
    LONG handle = 0;
    // A successful get that hands back no vertex still counts as a failure, E_POINTER. The Release
    // below comes before the test of hr so that the failing road lets the reference go too.
    hr = vertex ? vertex->get__Handle(&handle) : E_POINTER;
    if (vertex) vertex->Release();
    if (FAILED(hr)) return hr;
    // The handle travels through COM as a 32-bit number and has to be mapped back to a host
    // pointer; a number that maps to none ends in message 5211.
    const auto* v = static_cast<const VertexStruct*>(I4ToHostHandle(handle));
    if (!v) return Blank(5211);
    *x = VertexGetX(v);
    *y = VertexGetY(v);
    return S_OK;
}

} // namespace

std::string NoRectangleSaid(DrawingStruct* drawing, TableEntry view) {
    // Zeroed first, so that without a view table the sentence still reads well, with an empty name
    // between the quotes.
    char name[260] = {};
    if (TableStruct* table = ViewGetHandle(drawing)) TableEntryGetName(table, view, name, sizeof name);
    return std::string("The named view \"") + name + "\" keeps no rectangle.";
}

DrawingStruct* CNamedViewObject::GetHostDrawing() {
    // GetOwner's reference is released here once the host drawing is fetched, so the returned
    // pointer carries no reference and the caller must not release it.
    IDrawing* owner = m_pCollection ? m_pCollection->GetOwner() : nullptr;
    if (!owner) return nullptr;
    DrawingStruct* drawing = nullptr;
    GxDrawingOf(owner, &drawing);
    owner->Release();
    return drawing;
}

STDMETHODIMP CNamedViewObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    IDispatch* parent = nullptr;
    const HRESULT hr = CollectionParent(&parent);
    return gxauto::ParentDrawing(parent, hr, pVal);
}

STDMETHODIMP CNamedViewObject::get_BoundingBox(BoundingBox** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    DrawingStruct* drawing = GetHostDrawing();
    if (!drawing) return Blank(5210);
    ViewportStruct* viewport = ViewGetViewport(drawing, m_id);
    // A missing viewport and missing extents both arrive as a null extents pointer and share one
    // error.
    ExtentsStruct* extents = viewport ? ViewportGetExtents(viewport) : nullptr;
    if (!extents) return Err_Report_OutOfMemory(kSource, __LINE__, __FILE__);
    // A view can exist without a usable rectangle; the failure then names the view rather than
    // handing out an empty box.
    if (!ExtentsValid(extents))
        return gxauto::Said(Err_Report_DbapiFail(kSource, __LINE__, __FILE__),
                            NoRectangleSaid(drawing, m_id));
    CComObject<CBoundingBoxObject>* box = nullptr;
    if (FAILED(gxauto::NewObject(&box)) || !box) return E_FAIL;
    // This reference becomes the caller's on success; when Init fails, the Release below gives it
    // back and the out pointer stays null.
    box->AddRef();
    const HRESULT hr = box->Init(extents);
    if (FAILED(hr)) {
        box->Release();
        return hr;
    }
    *pVal = box;
    return S_OK;
}

STDMETHODIMP CNamedViewObject::put_BoundingBox(BoundingBox* value) {
    if (!value) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    double xMax = 0, yMax = 0, xMin = 0, yMin = 0;
    // Both corners are read before the drawing is looked up, so a box that fails to deliver either
    // one leaves the view's rectangle unchanged.
    HRESULT hr = CornerOf(value, true, &xMax, &yMax);
    if (FAILED(hr)) return hr;
    hr = CornerOf(value, false, &xMin, &yMin);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = GetHostDrawing();
    if (!drawing) return Blank(5210);
    ViewportStruct* viewport = ViewGetViewport(drawing, m_id);
    if (!viewport) return Blank(5205);
    ExtentsStruct* extents = ViewportGetExtents(viewport);
    if (!extents) return Err_Report_DbapiFail(kSource, __LINE__, __FILE__);
    ExtentsSet(extents, xMin, yMin, 0, xMax, yMax, 0); // the box's z values are not used
    return S_OK;
}

STDMETHODIMP CNamedViewObject::Duplicate(BSTR, NamedView** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // The name is ignored: every call with an out pointer clears it and reports the method as
    // unimplemented.
    return Err_Report_Unimplemented(kSource, __LINE__, __FILE__);
}
