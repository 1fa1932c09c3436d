// The Selection's changes: graphics made or added and selected, groups and regions of the selected
// graphics, unselecting, deleting, drawing, the box of the selection and saving it to a file.
#include "selobj.h"

#include "application.h"
#include "bboxobj.h"
#include "dbapiex.h"
#include "drawing.h"
#include "grfobj.h"
#include "grfsobj.h"
#include "matobj.h"

#include <coredb/drawings.h>
#include <coredb/edits.h>
#include <coredb/geometry.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>

#include <vector>

namespace selchange {

// Clear ORs this bit into its filter and CalcBoundingBox walks with it alone; what that walk
// answers is taken as selected without a further test.
constexpr DWORD kSelected = 4;
// The walk of Draw and Unselect.
constexpr DWORD kSelectedWalk = 5;

HRESULT InvalidPointer() {
    return Err_Report_InvalidPointer(gxauto::SetsSource(), __LINE__, __FILE__);
}

// The host graphic behind a Graphic the Graphics collection answered.
HRESULT HandleOf(IGraphic* graphic, GraphicStruct** out) {
    // The handle crosses the interface as a LONG, so I4ToHostHandle has to turn it back into a
    // pointer. *out is written on success only; callers start it at null and leave on a failed
    // result.
    LONG handle = 0;
    const HRESULT hr = graphic->get__Handle(&handle);
    if (SUCCEEDED(hr)) *out = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    return hr;
}

} // namespace selchange

// Creates the graphic through the drawing's root collection, then selects it: the collection hands
// back an interface, HandleOf finds the host graphic behind it, and Mark with 1 selects that one.
// Refresh comes last, once the selection state is set.
STDMETHODIMP CSelectionObject::Add(VARIANT* GraphicType, VARIANT* RegenMethod, VARIANT* Inherit, VARIANT* Style,
                                   VARIANT* Before, VARIANT* After, IGraphic** pVal) {
    if (!pVal) return selchange::InvalidPointer();
    *pVal = nullptr;
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    CComPtr<Graphics> graphics;
    hr = m_drawing->RootGraphics(&graphics);
    if (FAILED(hr)) return hr;
    hr = graphics->Add(GraphicType, RegenMethod, Inherit, Style, Before, After, pVal);
    if (FAILED(hr)) return hr;
    GraphicStruct* made = nullptr;
    hr = selchange::HandleOf(*pVal, &made);
    if (FAILED(hr)) return hr;
    Mark(made, 1);
    Refresh();
    return hr;
}

// The parent decides. A graphic without one is first added to the root collection, one that
// already sits directly under this root is only selected, and one under another parent is refused
// before anything changes.
STDMETHODIMP CSelectionObject::AddGraphic(IGraphic* Graphic, VARIANT* Before, VARIANT* After) {
    if (!Graphic) return selchange::InvalidPointer();
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    GraphicStruct* root = nullptr;
    hr = Root(&root);
    if (FAILED(hr)) return hr;
    GraphicStruct* graphic = nullptr;
    hr = GraphicFromDispatch(Graphic, &graphic);
    if (FAILED(hr)) return hr;
    // The flag is tested before the parent is read: with it set the graphic counts as having no
    // parent, whatever GraphicRecParent would answer.
    GraphicStruct* parent = (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT) ? nullptr : GraphicRecParent(graphic);
    if (!parent) {
        CComPtr<Graphics> graphics;
        hr = m_drawing->RootGraphics(&graphics);
        if (SUCCEEDED(hr)) hr = graphics->AddGraphic(Graphic, Before, After);
        if (FAILED(hr)) return hr;
    } else if (parent != root) {
        return Err_Report_CannotBelongs2Collections(gxauto::SetsSource(), __LINE__, __FILE__);
    }
    Mark(graphic, 1);
    Refresh();
    return S_OK;
}

// Shared body of AddGroup and AddRegion; the flag picks the collection call and whether a name is
// required. The new graphic is then selected in the same way as in Add.
HRESULT CSelectionObject::GroupOrRegion(bool region, VARIANT* name, VARIANT* copy, IGraphic** pVal) {
    if (!pVal) return selchange::InvalidPointer();
    *pVal = nullptr;
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    CComPtr<Graphics> graphics;
    hr = m_drawing->RootGraphics(&graphics);
    if (FAILED(hr)) return hr;
    // A group needs a name here; a region is made without one when the name is no string.
    CComBSTR text;
    if (!VarGetBSTR(name, &text) && !region) return Err_Report_InvalidArg(gxauto::SetsSource(), __LINE__, __FILE__);
    // The result of VarGetBoolean isn't checked, so a copy argument it can't read doesn't fail the
    // call.
    int copyFlag = 0;
    VarGetBoolean(copy, &copyFlag);
    // CreateGroup and CreateRegion are called on the class and not on the interface, so this cast
    // holds only while RootGraphics answers a CGraphicsObject.
    auto* collection = static_cast<CGraphicsObject*>(graphics.p);
    hr = region ? collection->CreateRegion(text, 1, copyFlag, pVal) : collection->CreateGroup(text, 1, copyFlag, pVal);
    if (FAILED(hr)) return hr;
    GraphicStruct* made = nullptr;
    hr = selchange::HandleOf(*pVal, &made);
    if (FAILED(hr)) return hr;
    Mark(made, 1);
    Refresh();
    return hr;
}

STDMETHODIMP CSelectionObject::AddGroup(VARIANT* Name, VARIANT* Copy, IGraphic** pVal) {
    return GroupOrRegion(false, Name, Copy, pVal);
}

STDMETHODIMP CSelectionObject::AddRegion(VARIANT* pvarName, VARIANT* pvarCopy, IGraphic** pVal) {
    return GroupOrRegion(true, pvarName, pvarCopy, pVal);
}

// Takes a graphic out of the selection without deleting it. get_Item resolves the index, and the
// caller receives the graphic it answered.
STDMETHODIMP CSelectionObject::Remove(VARIANT* Index, IGraphic** pVal) {
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    hr = get_Item(Index, pVal);
    if (FAILED(hr)) return hr;
    GraphicStruct* graphic = nullptr;
    hr = GraphicFromDispatch(*pVal, &graphic);
    // get_Item has already filled pVal, so a failure here must release that reference and clear
    // the pointer, or the caller would get a failed call with a live object.
    if (FAILED(hr)) {
        (*pVal)->Release();
        *pVal = nullptr;
        return hr;
    }
    Mark(graphic, 0);
    Refresh();
    return S_OK;
}

// Makes no bound check and changes no selection mark here; it only calls Refresh.
STDMETHODIMP CSelectionObject::Select() {
    Refresh();
    return S_OK;
}

STDMETHODIMP CSelectionObject::Unselect() {
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    GraphicStruct* root = nullptr;
    hr = Root(&root);
    if (FAILED(hr)) return hr;
    // The next graphic is fetched before the current one changes. The walk also meets children that
    // are not selected: only the selected ones change and are announced.
    HostPosition pos = 0;
    GraphicStruct* g = GraphicFirst(root, &pos, 0, selchange::kSelectedWalk);
    while (g) {
        GraphicStruct* next = GraphicNext(root, &pos, 0, selchange::kSelectedWalk);
        if (GraphicGetSelected(g)) Mark(g, 0);
        g = next;
    }
    Refresh();
    return S_OK;
}

// Deletes the selected graphics, where Unselect only drops their marks. CosmeticOnly becomes a
// filter and the selected bit is ORed into it, so a filter of 0 gives 4.
STDMETHODIMP CSelectionObject::Clear(VARIANT* CosmeticOnly) {
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    GraphicStruct* root = nullptr;
    hr = Root(&root);
    if (FAILED(hr)) return hr;
    int filter = 0;
    if (!gxauto::VarGetGraphicFilter(CosmeticOnly, &filter, TRUE))
        return Err_Report_WrongVariantType(gxauto::SetsSource(), __LINE__, __FILE__);
    return gxauto::ClearGraphics(gxauto::kClearGraphic, root, filter | int(selchange::kSelected));
}

// Settles the target viewports before drawing anything: the one behind View, or the drawing's
// whole list when View is missing. A drawing without viewports fails in the second case, and a
// missing root fails in both.
STDMETHODIMP CSelectionObject::Draw(VARIANT* View) {
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = HostDrawing();
    ViewportStruct* only = nullptr;
    if (!IsMissing(View)) {
        if (View->vt != VT_DISPATCH && View->vt != VT_UNKNOWN)
            return Err_Report_WrongVariantType(gxauto::SetsSource(), __LINE__, __FILE__);
        CComPtr<::View> view;
        // VT_DISPATCH and VT_UNKNOWN share one pointer slot in the VARIANT and IDispatch derives
        // from IUnknown, so reading punkVal serves both. The pointer can be null under either
        // type.
        if (!View->punkVal) return E_NOINTERFACE;
        hr = View->punkVal->QueryInterface(IID_View, reinterpret_cast<void**>(&view));
        if (FAILED(hr)) return hr;
        LONG handle = 0;
        hr = view->get__Handle(&handle);
        if (FAILED(hr)) return hr;
        only = static_cast<ViewportStruct*>(I4ToHostHandle(handle));
        // The viewport has to belong to this selection's drawing; a view of another drawing is
        // refused.
        if (!only || !drawing || ViewportGetDrawing(only) != drawing) return E_FAIL;
    } else if (!drawing || !DrawingViewportFirst(drawing)) {
        return E_FAIL;
    }
    GraphicStruct* root = GetRootGraphic();
    if (!root) return E_FAIL;
    std::vector<ViewportStruct*> viewports;
    if (only) {
        viewports.push_back(only);
    } else {
        HostPosition cursor = 0;
        for (ViewportStruct* v = DrawingViewportFirst(drawing, &cursor); v; v = DrawingViewportNext(drawing, &cursor))
            viewports.push_back(v);
    }
    // The walk also meets children that are not selected: only the selected ones are drawn.
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos, 0, selchange::kSelectedWalk); g;
         g = GraphicNext(root, &pos, 0, selchange::kSelectedWalk)) {
        if (!GraphicGetSelected(g)) continue;
        for (ViewportStruct* v : viewports) GraphicDrawEx2(g, 0, v, 3, 1, 0);
    }
    return S_OK;
}

// Merges the exact extents of the selected graphics into one box and makes a BoundingBox from it.
// A graphic whose extents the host can't give is left out and doesn't fail the call. With nothing
// selected, the result is made from the box as ExtentsNewEx left it.
STDMETHODIMP CSelectionObject::CalcBoundingBox(VARIANT* Transform, BoundingBox** pVal) {
    if (!pVal) return selchange::InvalidPointer();
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    *pVal = nullptr;
    GraphicStruct* root = nullptr;
    hr = Root(&root);
    if (FAILED(hr)) return hr;
    // The box of the selected children of the root, under the optional transform.
    MatrixStruct* matrix = nullptr;
    if (!IsMissing(Transform)) {
        CComPtr<IDispatch> object;
        if (!VarQueryInterface(Transform, IID_IDispatch, reinterpret_cast<void**>(&object)))
            return Err_Report_WrongVariantType(gxauto::SetsSource(), __LINE__, __FILE__);
        hr = gxauto::MatrixFromDispatch(object, &matrix);
        if (FAILED(hr)) return hr;
    }
    ExtentsStruct* box = ExtentsNewEx();
    ExtentsStruct* one = ExtentsNewEx();
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos, 0, selchange::kSelected); g; g = GraphicNext(root, &pos, 0, selchange::kSelected))
        if (GraphicGetExactExtents(g, one, matrix)) ExtentsUnion(box, one);
    hr = gxauto::NewBoundingBox(box, pVal);
    ExtentsDispose(&one);
    ExtentsDispose(&box);
    return hr;
}

STDMETHODIMP CSelectionObject::SaveAs(BSTR Filename, VARIANT* Filter) {
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    LONG handle = 0;
    hr = m_drawing->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    auto* drawing = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    // Read before the save, because SaveToFile may change the flag and the old state would be
    // lost.
    const bool changed = drawing && (DrawingRecFlags(drawing) & DRAWING_FLAG_MODIFIED);
    const gxauto::FileNameText path(Filename);
    if (FAILED(hr = path.Held(gxauto::SetsSource()))) return hr;
    // The filter's description names the translator.
    std::string filterName;
    hr = gxauto::DescribeFilter(m_application, Filter, gxauto::SetsSource(), filterName);
    if (FAILED(hr)) return hr;
    // DescribeFilter has two kinds of success: S_OK means filterName is to be used, and with
    // another success code SaveToFile gets null in its place.
    const bool haveFilter = hr == S_OK;
    hr = m_drawing->SaveToFile(path.c_str(), haveFilter ? filterName.c_str() : nullptr, 0, 1);
    // Saving the selection never marks the drawing saved: its changed state is put back.
    if (drawing) {
        // The flags are read again so that other bits changed by the save survive; only the
        // modified bit is forced. This also runs when the save failed, as hr is just passed on
        // afterwards.
        const DWORD flags = DrawingRecFlags(drawing);
        if (changed) {
            DrawingRecSetFlags(drawing, flags | DRAWING_FLAG_MODIFIED);
            DrawingRecSetModTick(drawing, GetTickCount());
        } else {
            DrawingRecSetFlags(drawing, flags & ~DWORD(DRAWING_FLAG_MODIFIED));
        }
    }
    return hr;
}

// ---- not provided ------------------------------------------------------------------------------------------

STDMETHODIMP CSelectionObject::CheckSpelling(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                             VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    // The bound check comes first, so a selection that fails it answers that error and not the one
    // for an unprovided method. Copy and Cut do the same.
    const HRESULT hr = BoundCheck();
    return FAILED(hr) ? hr : Unprovided();
}

STDMETHODIMP CSelectionObject::Copy() {
    const HRESULT hr = BoundCheck();
    return FAILED(hr) ? hr : Unprovided();
}

STDMETHODIMP CSelectionObject::Cut() {
    const HRESULT hr = BoundCheck();
    return FAILED(hr) ? hr : Unprovided();
}

STDMETHODIMP CSelectionObject::AddAttributeDefinition(BSTR, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*,
                                                      VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                                      IGraphic** pVal) {
    if (!pVal) return selchange::InvalidPointer();
    *pVal = nullptr;
    return Unprovided();
}
