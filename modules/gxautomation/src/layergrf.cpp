// The graphics on a layer: the children of the drawing's current root that lie on it, counted,
// indexed, enumerated, selected, queried and cleared through the Layer, and the members that draw one
// new graphic onto the layer through the host's constructors.
#include "layerobj.h"

#include "dbapiex.h"
#include "drawing.h"
#include "grfobj.h"
#include "grfsobj.h"
#include "grfshapes.h"
#include "gsetobj.h"
#include "querylib.h"

#include <coredb/notify.h>

#include <cwctype>

namespace layergrf {

// Walks the children of the drawing's current root that lie on one layer, and builds on that walk
// the lookup by index, name or handle, the selection and the query. GetRootGraphic yields the
// drawing and the root; FirstOnLayer then starts a cursor that NextOnLayer advances, so both calls
// need the same root, cursor and layer. New graphics come about differently: GetDwgContext
// describes where to draw, and AdoptNewGraphic turns a finished host graphic into the caller's
// object. Errors leave either through the Err_Report functions with the source given here or
// through gxauto::Bare.
const GUID& Source() {
    return gxauto::SetsSource();
}
HRESULT InvalidPointer() {
    return Err_Report_InvalidPointer(Source(), __LINE__, __FILE__);
}
HRESULT Unexpected() {
    return Err_Report_Unexpected(Source(), __LINE__, __FILE__);
}

// Case-insensitive comparison of two wide texts (null reads as empty).
bool SameName(const char16_t* a, const char16_t* b) {
    a = a ? a : u"";
    b = b ? b : u"";
    for (; *a && *b; ++a, ++b)
        if (std::towlower(wint_t(*a)) != std::towlower(wint_t(*b))) return false;
    return *a == *b;
}

// The object of a host graphic asked for IGraphic (one reference for the caller).
HRESULT AsGraphic(GraphicStruct* graphic, IGraphic** out) {
    IDispatch* object = nullptr;
    const HRESULT hr = GraphicDispatchFromHost(graphic, &object, TRUE, GetApplicationObject(FALSE), nullptr);
    if (FAILED(hr)) return hr;
    return object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(out));
}

// A construction member: nothing is drawn on a layer.
HRESULT ConstructionRefused(IGraphic** pVal) {
    if (!pVal) return InvalidPointer();
    *pVal = nullptr;
    return gxauto::Bare(E_FAIL);
}

// Each graphic is told and notified in turn (the walk moves on before it changes), then the
// Application hears once.
HRESULT SetSelected(CLayerObject* layer, int selected) {
    DrawingStruct* drawing = nullptr;
    GraphicStruct* root = nullptr;
    const HRESULT hr = layer->GetRootGraphic(&drawing, &root);
    if (FAILED(hr)) return hr;
    HostPosition cursor = 0;
    GraphicStruct* next = CLayerObject::FirstOnLayer(root, &cursor, layer->LayerID());
    while (GraphicStruct* g = next) {
        next = CLayerObject::NextOnLayer(root, &cursor, layer->LayerID());
        gxauto::SetSelectedNotified(drawing, g, selected);
    }
    // A missing Application does not undo or fail the change. On a layer without graphics the loop
    // does nothing, yet this one notification is still sent.
    if (CApplicationObject* application = GetApplicationObject(TRUE)) application->NotifySelectionChanged(drawing);
    return S_OK;
}

} // namespace layergrf

// ---- the walk -------------------------------------------------------------------------------------------

HRESULT CLayerObject::CreateGraphicsEnum(IEnumVARIANT** out) {
    *out = nullptr;
    // Success with a null object counts as failure here, because the object is dereferenced below.
    // The same holds for the root's object, which also stays null when the drawing has no root.
    CDrawingObject* drawing = nullptr;
    if (FAILED(DrawingObjectFromHost(GetDrawingHandle(), &drawing, FALSE, nullptr)) || !drawing)
        return gxauto::Bare(E_FAIL);
    GraphicStruct* root = nullptr;
    CGraphicObject* rootObject = nullptr;
    HRESULT hr = drawing->GetRootGraphic(&root);
    if (SUCCEEDED(hr) && root)
        hr = GraphicObjectFromHost(root, &rootObject, FALSE, drawing->ApplicationObject(), nullptr);
    if (FAILED(hr) || !rootObject) return gxauto::Bare(E_FAIL);
    CComObject<CEnumGraphics>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e)) || !e) return gxauto::Bare(E_FAIL);
    // The enumerator gets the root's object and this layer's id, so it can filter the root's
    // children by itself.
    hr = e->Init(rootObject, static_cast<Layer*>(this), 0, LONG(m_id));
    // No reference has been counted yet, so a failed Init is undone with delete and not with
    // Release. The AddRef after it is the caller's single reference.
    if (FAILED(hr)) {
        delete e;
        return hr;
    }
    e->AddRef();
    *out = e;
    return S_OK;
}

STDMETHODIMP CLayerObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return layergrf::InvalidPointer();
    *pVal = nullptr;
    // The Application is required before an enumerator is made, so this failure has nothing to
    // clean up. On success the reference counted by CreateGraphicsEnum passes straight to the
    // caller.
    if (!GetApplicationObject(TRUE)) return layergrf::Unexpected();
    IEnumVARIANT* e = nullptr;
    const HRESULT hr = CreateGraphicsEnum(&e);
    if (FAILED(hr)) return hr;
    *pVal = e;
    return S_OK;
}

// An index is checked against every child of the root first, then the layer's graphics are counted.
STDMETHODIMP CLayerObject::get_Item(VARIANT* Index, IGraphic** pVal) {
    if (!pVal) return layergrf::InvalidPointer();
    *pVal = nullptr;
    CComVariant value;
    // VariantCopyInd follows by-reference variants, so the switch below needs no VT_BYREF cases. A
    // null Index leaves the value empty and ends in the default case as a wrong type.
    if (Index) {
        const HRESULT hr = VariantCopyInd(&value, Index);
        if (FAILED(hr)) return gxauto::Bare(hr);
    }
    LONG layer = 0;
    HRESULT hr = get__TableEntryID(&layer);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = nullptr;
    GraphicStruct* root = nullptr;
    hr = GetRootGraphic(&drawing, &root);
    if (FAILED(hr)) return hr;
    HostPosition cursor = 0;
    switch (value.vt) {
    case VT_I2:
    case VT_UI2:
    case VT_UI4:
        // The narrower and unsigned types become VT_I4 so that one case can serve them all. A
        // VT_UI4 above 2147483647 does not fit and fails here instead of turning negative.
        hr = VariantChangeType(&value, &value, 0, VT_I4);
        if (FAILED(hr)) return gxauto::Bare(hr);
        [[fallthrough]];
    case VT_I4: {
        // Indexes start at 0, and the two errors mean different things. With five children, two of
        // them on the layer, index 5 is out of bounds, while index 3 passes this test and is then
        // reported as not in the collection.
        if (value.lVal < 0 || value.lVal >= GraphicCount(root, 0, GRAPHIC_CHILD_NORMAL))
            return Err_Report_ArrayOutOfBounds(layergrf::Source(), __LINE__, __FILE__);
        LONG left = value.lVal;
        // With index 1 the walk starts at the layer's first graphic and takes one step, to the
        // second. It also stops when the graphics run out, which leaves g null for the test below.
        GraphicStruct* g = FirstOnLayer(root, &cursor, TableEntry(layer));
        for (; g && left > 0; --left)
            g = NextOnLayer(root, &cursor, TableEntry(layer));
        if (!g) return Err_Report_NotInCollection(layergrf::Source(), __LINE__, __FILE__);
        return layergrf::AsGraphic(g, pVal);
    }
    case VT_BSTR:
        // The first match in walk order wins when names repeat. A graphic whose name cannot be
        // read is skipped, but one whose object cannot be obtained ends the search with that
        // error. A null text is compared as empty.
        for (GraphicStruct* g = FirstOnLayer(root, &cursor, TableEntry(layer)); g;
             g = NextOnLayer(root, &cursor, TableEntry(layer))) {
            CGraphicObject* object = nullptr;
            hr = GraphicObjectFromHost(g, &object, TRUE, GetApplicationObject(FALSE), nullptr);
            if (FAILED(hr)) return hr;
            CComPtr<IGraphic> candidate(static_cast<IGraphic*>(object)); // a new object goes with it
            CComBSTR name;
            if (SUCCEEDED(candidate->get_Name(&name)) && layergrf::SameName(name, value.bstrVal))
                return candidate->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
        }
        return Err_Report_NotInCollection(layergrf::Source(), __LINE__, __FILE__);
    default:
        return Err_Report_WrongVariantType(layergrf::Source(), __LINE__, __FILE__);
    }
}

// The inverse of get_Item by number: the position counts only this layer's graphics, from 0, so it
// can be passed back there. On failure *pVal is 0 too, which is also the first valid position, so
// callers have to look at the result code.
STDMETHODIMP CLayerObject::_FindIndex(LONG g, LONG* pVal) {
    if (!pVal) return layergrf::InvalidPointer();
    *pVal = 0;
    if (g == 0) return gxauto::Bare(E_INVALIDARG);
    DrawingStruct* drawing = nullptr;
    GraphicStruct* root = nullptr;
    const HRESULT hr = GetRootGraphic(&drawing, &root);
    if (FAILED(hr)) return hr;
    // The handle is only compared with the graphics found on the walk and is not dereferenced
    // here, so one that matches none of them simply ends in the error below.
    const void* sought = I4ToHostHandle(g);
    HostPosition cursor = 0;
    LONG position = 0;
    for (GraphicStruct* c = FirstOnLayer(root, &cursor, m_id); c; c = NextOnLayer(root, &cursor, m_id), ++position)
        if (c == sought) {
            *pVal = position;
            return S_OK;
        }
    return Err_Report_ArrayOutOfBounds(layergrf::Source(), __LINE__, __FILE__);
}

STDMETHODIMP CLayerObject::GraphicFromID(LONG ID, IGraphic** pVal) {
    if (!pVal) return layergrf::InvalidPointer();
    *pVal = nullptr;
    DrawingStruct* drawing = GetDrawingHandle();
    GraphicStruct* graphic = drawing ? DrawingGetGraphicFromID(drawing, ID) : nullptr;
    // The ID is looked up in the whole drawing, so the layer has to be compared afterwards. The
    // test of m_id keeps a layer without an id from matching a graphic whose layer is zero as
    // well.
    if (!graphic || !m_id || GraphicGetLayer(graphic) != m_id) return gxauto::Bare(E_FAIL);
    return layergrf::AsGraphic(graphic, pVal);
}

// ---- changes of the layer's graphics -----------------------------------------------------------------------

// The removed graphic's object answers; the drawing's undo can bring the graphic back.
STDMETHODIMP CLayerObject::Remove(VARIANT* Index, IGraphic** pVal) {
    // get_Item does the checking of pVal and Index and supplies the reference that the caller
    // receives.
    HRESULT hr = get_Item(Index, pVal);
    if (FAILED(hr)) return hr;
    GraphicStruct* graphic = nullptr;
    hr = GraphicFromDispatch(*pVal, &graphic);
    DrawingStruct* drawing = nullptr;
    GraphicStruct* root = nullptr;
    if (SUCCEEDED(hr)) hr = GetRootGraphic(&drawing, &root);
    // The graphic was already handed to *pVal, so a failure at this point has to give the
    // reference back and clear the pointer.
    if (FAILED(hr)) {
        (*pVal)->Release();
        *pVal = nullptr;
        return hr;
    }
    // Everything that can make the call fail comes before this line. Marking the object afterwards
    // does not affect the result.
    gxauto::AnnounceRemoval(drawing, graphic);
    CGraphicObject* object = nullptr;
    if (SUCCEEDED(GraphicObjectFromHost(graphic, &object, FALSE, nullptr, nullptr)) && object)
        object->Ref().removedFrom = drawing;
    return S_OK;
}

STDMETHODIMP CLayerObject::Select() {
    return layergrf::SetSelected(this, 1);
}

STDMETHODIMP CLayerObject::Unselect() {
    return layergrf::SetSelected(this, 0);
}

// A new graphic of the drawing's Graphics, moved onto the layer.
STDMETHODIMP CLayerObject::Add(VARIANT* GraphicType, VARIANT* RegenMethod, VARIANT* Inherit, VARIANT* Style,
                               VARIANT* Before, VARIANT* After, IGraphic** pVal) {
    if (!pVal) return layergrf::InvalidPointer();
    *pVal = nullptr;
    // The layer id is read before anything is added, so a failure to read it leaves no new graphic
    // behind.
    LONG layer = 0;
    HRESULT hr = get__TableEntryID(&layer);
    if (FAILED(hr)) return hr;
    CDrawingObject* drawing = nullptr;
    hr = DrawingObjectFromHost(GetDrawingHandle(), &drawing, TRUE, nullptr);
    if (FAILED(hr)) return hr;
    // Holds a reference on the drawing's object for the calls that follow.
    CComPtr<IDrawing> held(static_cast<IDrawing*>(drawing));
    CComPtr<Graphics> graphics;
    hr = held->get_Graphics(&graphics);
    if (FAILED(hr)) return hr;
    hr = graphics->Add(GraphicType, RegenMethod, Inherit, Style, Before, After, pVal);
    if (FAILED(hr)) return hr;
    // The new object is known only by its interface, so its handle is turned back into the host
    // graphic, whose layer is then set.
    LONG handle = 0;
    hr = (*pVal)->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    GraphicSetLayer(static_cast<GraphicStruct*>(I4ToHostHandle(handle)), TableEntry(layer));
    return S_OK;
}

// Only the layer changes: the graphic keeps its place among its siblings.
STDMETHODIMP CLayerObject::AddGraphic(IGraphic* Graphic, VARIANT*, VARIANT*) {
    if (!Graphic) return layergrf::InvalidPointer();
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = GraphicFromDispatch(Graphic, &graphic);
    if (FAILED(hr)) return hr;
    GraphicSetLayer(graphic, m_id);
    return S_OK;
}

STDMETHODIMP CLayerObject::CalcBoundingBox(VARIANT*, BoundingBox** pVal) {
    if (!pVal) return layergrf::InvalidPointer();
    return Unprovided(pVal);
}

// An argument that cannot be read as a filter is refused before anything is cleared, and a filter
// still at 0 is replaced by GRAPHIC_CHILD_NORMAL.
STDMETHODIMP CLayerObject::Clear(VARIANT* CosmeticOnly) {
    int filter = 0;
    if (!gxauto::VarGetGraphicFilter(CosmeticOnly, &filter, TRUE))
        return Err_Report_WrongVariantType(layergrf::Source(), __LINE__, __FILE__);
    if (filter == 0) filter = GRAPHIC_CHILD_NORMAL;
    return gxauto::ClearGraphics(gxauto::kClearLayer, static_cast<Layer*>(this), filter);
}

// ---- the query -----------------------------------------------------------------------------------------------

// The layer's graphics that the query accepts, in a new temporary set of the drawing.
STDMETHODIMP CLayerObject::QuerySet(BSTR Query, GraphicSet** pVal) {
    if (!pVal) return layergrf::InvalidPointer();
    *pVal = nullptr;
    LONG layer = 0;
    HRESULT hr = get__TableEntryID(&layer);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = nullptr;
    GraphicStruct* root = nullptr;
    hr = GetRootGraphic(&drawing, &root);
    if (FAILED(hr)) return hr;
    CSdkQueryLib lib; // frees the library on every path from here
    if (!lib.Load()) return gxauto::Bare(E_FAIL);
    // From a successful compile on, the compiled query has to reach lib.destroy. That is why later
    // failures are kept in hr and break out of the loop instead of returning.
    LONG compiled = 0;
    hr = lib.compile(Query, &compiled);
    if (FAILED(hr)) return hr;
    GraphicSet* set = nullptr;
    {
        // The inner block releases the drawing and its sets before the walk starts; only the new
        // set is carried on.
        CComPtr<IDrawing> owner;
        CComPtr<GraphicSets> sets;
        hr = get_Drawing(&owner);
        // A success without a drawing is turned into an error, because owner is dereferenced on
        // the next line.
        if (SUCCEEDED(hr) && !owner) hr = E_UNEXPECTED;
        if (SUCCEEDED(hr)) hr = owner->get_GraphicSets(&sets);
        if (SUCCEEDED(hr)) {
            VARIANT name = gxauto::vtMissing;
            CComVariant temporary(true);
            hr = sets->Add(&name, &temporary, &set);
        }
    }
    HostPosition cursor = 0;
    // When the set could not be made the walk starts with null, so the loop is skipped and control
    // still reaches lib.destroy. A layer without graphics gives an empty set and S_OK.
    for (GraphicStruct* g = SUCCEEDED(hr) ? FirstOnLayer(root, &cursor, TableEntry(layer)) : nullptr; g;
         g = NextOnLayer(root, &cursor, TableEntry(layer))) {
        // A result of 0 means that the query accepts the graphic; any other value leaves it out.
        if (lib.evaluate(compiled, g) != 0) continue;
        CGraphicObject* object = nullptr;
        hr = GraphicObjectFromHost(g, &object, TRUE, GetApplicationObject(FALSE), nullptr);
        if (FAILED(hr)) break;
        CComPtr<IGraphic> member(static_cast<IGraphic*>(object));
        VARIANT before = gxauto::vtMissing, after = gxauto::vtMissing;
        hr = set->AddGraphic(member, &before, &after);
        if (FAILED(hr)) break;
    }
    // This has to run before the function returns, since the destructor of lib then frees the
    // library that provides destroy.
    lib.destroy(compiled);
    if (FAILED(hr)) {
        if (set) set->Release();
        return hr;
    }
    *pVal = set;
    return S_OK;
}

// ---- the one-graphic members ---------------------------------------------------------------------------------

HRESULT CLayerObject::GetDwgContext(DwgContext* context) {
    *context = DwgContext{};
    // The context was emptied first, so on a failure the caller holds no drawing or parent. On
    // success the layer id travels in words[0] as a DWORD.
    LONG layer = 0;
    const HRESULT hr = get__TableEntryID(&layer);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = GetDrawingHandle();
    GraphicStruct* root = drawing ? DrawingRecCurrentRoot(drawing) : nullptr;
    // A missing drawing and a drawing without a current root both end here.
    if (!root) return gxauto::Bare(E_UNEXPECTED);
    context->drawing = drawing;
    context->parent = root;
    context->words[0] = DWORD(layer);
    return S_OK;
}

// Takes charge of a host graphic that has just been constructed. If no object can be obtained for
// it, the graphic is discarded, so the failed call does not leave it in the drawing.
HRESULT CLayerObject::AdoptNewGraphic(GraphicStruct* graphic, IGraphic** pVal) {
    IDispatch* object = nullptr;
    const HRESULT hr = GraphicDispatchFromHost(graphic, &object, TRUE, nullptr, nullptr);
    if (FAILED(hr)) {
        gxauto::DiscardConstructed(graphic);
        return hr;
    }
    return object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
}

GX_SHAPE_POINT_DEFINITIONS(CLayerObject)

// The graphic measured against is required: none is refused before anything is drawn.
STDMETHODIMP CLayerObject::AddLinePerpendicular(IGraphic* PerpTo, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE, DOUBLE,
                                                DOUBLE, IGraphic** pVal) {
    // The last three numbers of the signature are not used: only PerpTo and the point X0, Y0, Z0
    // are passed to the host's constructor.
    if (!pVal || !PerpTo) return layergrf::InvalidPointer();
    return gxauto::BuildShapeFrom(this, pVal, &DwgLinePerpendicular, PerpTo, X0, Y0, Z0);
}

STDMETHODIMP CLayerObject::AddLineParallel(IGraphic* ParallelTo, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {
    if (!pVal || !ParallelTo) return layergrf::InvalidPointer();
    return gxauto::BuildShapeFrom(this, pVal, &DwgLineParallel, ParallelTo, X0, Y0, Z0);
}

// This and the five construction members after it ignore their coordinates, so bad numbers and
// good ones are refused alike.
STDMETHODIMP CLayerObject::AddConstructionAngularLine(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                                      IGraphic** pVal) {
    return layergrf::ConstructionRefused(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionHorizontalLine(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return layergrf::ConstructionRefused(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionVerticalLine(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return layergrf::ConstructionRefused(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionCenterAndPointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                                               IGraphic** pVal) {
    return layergrf::ConstructionRefused(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionDoublePointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                                            IGraphic** pVal) {
    return layergrf::ConstructionRefused(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionTriplePointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                                            DOUBLE, DOUBLE, IGraphic** pVal) {
    return layergrf::ConstructionRefused(pVal);
}


// A text on the layer made an attribute definition: its tag Tag, its text Default (else the tag).
STDMETHODIMP CLayerObject::AddAttributeDefinition(BSTR Tag, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height,
                                                  VARIANT* Angle, VARIANT* Width, VARIANT* Offset,
                                                  VARIANT* Justification, VARIANT* AttFlags, VARIANT* Default,
                                                  VARIANT* Prompt, IGraphic** pVal) {
    if (!pVal) return layergrf::InvalidPointer();
    *pVal = nullptr;
    // Tag and Prompt are checked before the text is drawn, so a refusal here leaves the drawing
    // unchanged.
    HRESULT hr = gxauto::AttributeTextsHeld(Tag, Prompt, CLSID_XDrawing);
    if (FAILED(hr)) return hr;
    // Declared outside the AddText call because AttributeText may put the text it returns in here,
    // and that text has to live until AddText is done.
    CComBSTR defaultText;
    CComPtr<IGraphic> text;
    hr = AddText(gxauto::AttributeText(Tag, Default, &defaultText), X0, Y0, Z0, Height, Angle, Width, Offset,
                 Justification, &text);
    if (FAILED(hr)) return hr;
    // Until this succeeds the new object is held only by the local pointer, so on failure its
    // reference is released and the caller's pointer stays null.
    hr = gxauto::SetAttributeDefinition(text, Tag, AttFlags, Prompt);
    if (FAILED(hr)) return hr;
    *pVal = text.Detach();
    return S_OK;
}
