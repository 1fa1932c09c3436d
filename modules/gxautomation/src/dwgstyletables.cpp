// The Drawing's table collections of blocks, brush and line styles, styles and macros: made on first
// use, kept with one reference, detached from their tables when the Drawing leaves its host drawing.
#include "drawing.h"

#include "blkobj.h"
#include "bstyobj.h"
#include "layerobj.h"
#include "lstyobj.h"
#include "macroobj.h"
#include "stlobj.h"

namespace {

// A kept collection of class CColl, made by `create` over this Drawing.
template <class CColl, class Itf, class Create>
HRESULT KeptTable(CDrawingObject* drawing, Itf*& slot, Create create, Itf** out) {
    if (!out) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!drawing->HostDrawing()) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    return KeptChildObject(slot, [&](Itf** made) { return create(drawing, made); }, out);
}

template <class CColl, class Itf>
void LetGo(Itf*& slot, bool release) {
    if (!slot) return;
    static_cast<CColl*>(slot)->DetachTable();
    if (!release) return;
    Itf* held = slot;
    slot = nullptr;
    gxauto::OwnerRelease(held);
}

} // namespace

void CDrawingObject::DetachStyleTables(bool release) {
    LetGo<CBlocksObject>(m_blocks, release);
    LetGo<CBrushStylesObject>(m_brushStyles, release);
    LetGo<CLineStylesObject>(m_lineStyles, release);
    LetGo<CStylesObject>(m_styles, release);
    LetGo<CMacrosObject>(m_macros, release);
    LetGo<CLayersObject>(m_layers, release);
    ReleaseViews(release);
    ReleaseLayersSets(release);
}

STDMETHODIMP CDrawingObject::get_Blocks(Blocks** pVal) {
    return KeptTable<CBlocksObject>(this, m_blocks, CreateBlocksObject, pVal);
}

STDMETHODIMP CDrawingObject::get_BrushStyles(BrushStyles** pVal) {
    return KeptTable<CBrushStylesObject>(this, m_brushStyles, CreateBrushStylesObject, pVal);
}

STDMETHODIMP CDrawingObject::get_LineStyles(LineStyles** pVal) {
    return KeptTable<CLineStylesObject>(this, m_lineStyles, CreateLineStylesObject, pVal);
}

STDMETHODIMP CDrawingObject::get_Styles(Styles** pVal) {
    return KeptTable<CStylesObject>(this, m_styles, CreateStylesObject, pVal);
}

STDMETHODIMP CDrawingObject::get_Macros(Macros** pVal) {
    return KeptTable<CMacrosObject>(this, m_macros, CreateMacrosObject, pVal);
}
