// The NamedViews collection: Add makes a named view of a rectangle of the drawing.
#include "namedviewsobj.h"

#include "gxmodule.h"

#include <gxsupport.h>

#include <coredb/picking.h>

namespace {

// A viewport of the host disposed at the end of the scope.
struct HeldViewport {
    ~HeldViewport() { ViewportDispose(&v); }
    ViewportStruct* v = nullptr;
};

} // namespace

HRESULT CreateNamedViewsObject(IDrawing* owner, NamedViews** out) {
    return CreateTableCollection<CNamedViewsObject>(
        CLSID_XDrawing, gxauto::OwnerTable(owner, [](DrawingStruct* d) { return DrawingGetTable(d, "_Views_"); }),
        out);
}

STDMETHODIMP CNamedViewsObject::Add(BSTR Name, DOUBLE XMin, DOUBLE YMin, DOUBLE XMax, DOUBLE YMax, NamedView** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    if (!m_table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    const gxauto::AnsiText name(Name);
    *pVal = nullptr;
    if (const HRESULT refused = name.Held(CLSID_XDrawing); FAILED(refused)) return refused;
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(m_table));
    if (!drawing) return GXError(gxauto::ResourceInstance(), CLSID_XDrawing, 5210, IID_NamedViews, gxauto::kOleBlank, __LINE__, __FILE__);
    HeldViewport viewport;
    if (ViewportStruct* active = DrawingGetActiveViewport(drawing)) {
        viewport.v = ViewportCopy(active);
    } else if ((viewport.v = ViewportNewEx(nullptr, 0))) {
        ViewportSetSpaceMode(viewport.v, DrawingGetSpaceMode(drawing));
    }
    if (!viewport.v) return Err_Report_OutOfMemory(CLSID_XDrawing, __LINE__, __FILE__);
    ExtentsStruct* extents = ViewportGetExtents(viewport.v);
    if (!extents) return Err_Report_OutOfMemory(CLSID_XDrawing, __LINE__, __FILE__);
    ExtentsSet(extents, XMin, YMin, 0, XMax, YMax, 0); // the corners as given
    const gxauto::DrawingEdit edit(drawing); // the new view is one undo step
    const TableEntry id = ViewNew(drawing, name.c_str(), viewport.v);
    if (!id) return Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__);
    return _ObjectFromID(LONG(id), pVal);
}
