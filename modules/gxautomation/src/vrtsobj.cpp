// The Vertices collection: listing, adding, inserting, removing and clearing the vertices of the
// Graphic's host graphic, its world-coordinates switch, and the enumerator.
#include "vrtsobj.h"

#include "application.h"
#include "dbapiex.h"
#include "editscope.h"
#include "grfobj.h"
#include "grfshapes.h"
#include "rpntobj.h"
#include "gxtempl.h"
#include "vrtobj.h"

#include <gxsupport.h>

#include <cmath>

using gxauto::VertexSource;

namespace {

// The type mask for walks and counts over the whole list. Count, Item, the enumerator and
// _FindIndex share it, so an index from one of them names the same vertex in the others.
constexpr DWORD kAllVertices = 0xFFFF;
constexpr DWORD kFlagArguments = 0x00F1; // PenDown and the four dimension bits

// The six optional booleans of Add and AddClose applied to a flag word, then the plain-vertex mark.
WORD ApplyFlagArguments(DWORD flags, VARIANT* penDown, VARIANT* selectable, VARIANT* snappable, VARIANT* editable,
                        VARIANT* linkable, VARIANT* calculated) {
    // An omitted argument keeps its bit, which is why the starting word matters: Add starts from
    // the application's defaults, AddClose from the first vertex's flags.
    gxauto::VarSetFlagBit(&flags, penDown, VERTEX_FLAG_PENDOWN, FALSE);
    gxauto::VarSetFlagBit(&flags, selectable, VERTEX_FLAG_SELECTABLE, FALSE);
    gxauto::VarSetFlagBit(&flags, snappable, VERTEX_FLAG_SNAPPABLE, FALSE);
    gxauto::VarSetFlagBit(&flags, editable, VERTEX_FLAG_EDITABLE, FALSE);
    gxauto::VarSetFlagBit(&flags, linkable, VERTEX_FLAG_LINKABLE, FALSE);
    gxauto::VarSetFlagBit(&flags, calculated, VERTEX_FLAG_CALCULATED, FALSE);
    // The mark goes on when none of the bits in 0x00F1 is left. The fallback word 0x00F3 does not
    // get it, since 0x00F3 & 0x00F1 is 0x00F1; a word of 0x0002 does.
    if (!(flags & kFlagArguments)) flags |= VERTEX_FLAG_PLAIN;
    return static_cast<WORD>(flags);
}

// The mask of Clear's Types: a number that converts to 16 bits unsigned.
bool VarGetVertexTypes(VARIANT* value, WORD* mask) {
    CComVariant copy;
    if (FAILED(VariantCopyInd(&copy, value))) return false;
    switch (copy.vt) {
    case VT_I2:
    case VT_I4:
    case VT_I1:
    case VT_UI1:
    case VT_UI4:
        // A negative number, or one above 65535, does not fit VT_UI2, so the conversion fails and
        // Clear reports a wrong type instead of clearing with a truncated mask. A 3 passed as
        // VT_I4 becomes the mask 0x0003.
        if (FAILED(VariantChangeType(&copy, &copy, 0, VT_UI2))) return false;
        [[fallthrough]];
    case VT_UI2: *mask = copy.uiVal; return true;
    default: return false;
    }
}

} // namespace

namespace gxauto {

DWORD VertexDefaultFlags(CApplicationObject* application) {
    if (application && !application->VertexDefaults().empty()) return application->VertexDefaults().back();
    return 0x00F3;
}

} // namespace gxauto

// ---- the collection -----------------------------------------------------------------------------------

HRESULT CVerticesObject::Init(CGraphicObject* graphic) {
    if (!graphic) return Err_Report_OutOfMemory(VertexSource(), __LINE__, __FILE__);
    // Held without a reference: the collection is part of this Graphic, and a counted pointer back
    // to it would keep the pair alive for good.
    m_graphic = graphic;
    m_application = graphic->Ref().application;
    m_useWorldCS = 0;
    return S_OK;
}

GraphicStruct* CVerticesObject::Graphic() const {
    return m_graphic ? m_graphic->Ref().GetLiveGraphic() : nullptr;
}

CApplicationObject* CVerticesObject::App() const {
    return gxauto::LiveApplication(m_application);
}

HRESULT CVerticesObject::Resolve(GraphicStruct** graphic) {
    *graphic = Graphic();
    return *graphic ? S_OK : Err_Report_ObjectDeleted(VertexSource(), __LINE__, __FILE__);
}

HRESULT CVerticesObject::Hand(VertexStruct* vertex, IVertex** out) {
    IVertex* object = nullptr;
    // VertexObjectFromHost answers without an added reference; the QueryInterface below adds the
    // one the caller will release.
    const HRESULT hr = VertexObjectFromHost(vertex, &object, TRUE, App());
    if (FAILED(hr)) return hr;
    return object->QueryInterface(IID_IVertex, reinterpret_cast<void**>(out));
}

HRESULT CVerticesObject::InsertPosition(GraphicStruct* graphic, VARIANT* before, VARIANT* after, VertexStruct** out) {
    *out = nullptr;
    const HRESULT hr = gxauto::ResolveVertexInsertPosition(graphic, this, before, after, out);
    if (hr == E_INVALIDARG) return Err_Report_InvalidArg(VertexSource(), __LINE__, __FILE__);
    return hr;
}

// Makes a loop over Item cheap: after position 5 was asked, position 6 takes one step, while
// position 3 starts again from the first vertex because the walk only goes forward. m_walkPos,
// m_walkIndex and m_walkVertex describe one point of the walk and must change together; a
// different stamp or graphic makes them void.
VertexStruct* CVerticesObject::VertexAt(GraphicStruct* graphic, LONG i) {
    const unsigned long long stamp = GraphicVertexStamp(graphic);
    VertexStruct* v = nullptr;
    LONG at = 0;
    if (graphic == m_walkGraphic && stamp == m_walkStamp && m_walkVertex && i >= m_walkIndex) {
        v = m_walkVertex;
        at = m_walkIndex;
    } else {
        m_walkPos = 0;
        v = GraphicVertexFirst(graphic, &m_walkPos, nullptr, kAllVertices);
    }
    // If the list ends before i, v is null and that null is stored; the test of m_walkVertex above
    // then makes the next call start over.
    for (; v && at < i; ++at)
        v = GraphicVertexNext(graphic, &m_walkPos, nullptr, kAllVertices);
    m_walkGraphic = graphic;
    m_walkStamp = stamp;
    m_walkIndex = at;
    m_walkVertex = v;
    return v;
}

STDMETHODIMP CVerticesObject::get_Application(IApplication** pVal) {
    return gxauto::ApplicationInterface(App(), pVal);
}

STDMETHODIMP CVerticesObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = 0;
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    *pVal = GraphicVertexCount(g, 0, kAllVertices);
    return S_OK;
}

STDMETHODIMP CVerticesObject::get_Item(VARIANT* Index, IVertex** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    // A null Index leaves this variant empty, which the switch refuses as a wrong type. The
    // graphic is resolved before the switch, so a deleted graphic is reported ahead of a bad index
    // type.
    CComVariant index;
    HRESULT hr = Index ? VariantCopyInd(&index, Index) : S_OK;
    if (FAILED(hr)) return hr;
    GraphicStruct* g = nullptr;
    hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    const LONG n = GraphicVertexCount(g, 0, kAllVertices);
    switch (index.vt) {
    case VT_I2:
    case VT_UI2:
    case VT_UI4:
        hr = VariantChangeType(&index, &index, 0, VT_I4);
        if (FAILED(hr)) return hr;
        break;
    case VT_I4: break;
    default: return Err_Report_WrongVariantType(VertexSource(), __LINE__, __FILE__);
    }
    const LONG i = index.lVal;
    // Positions count from 0: with 4 vertices, 0 to 3 are valid, and 4 or -1 is out of bounds.
    // VertexAt depends on this check, as it would take a negative position for the first vertex.
    if (i < 0 || i >= n) return Err_Report_ArrayOutOfBounds(VertexSource(), __LINE__, __FILE__);
    VertexStruct* v = VertexAt(g, i);
    if (!v) return Err_Report_ArrayOutOfBounds(VertexSource(), __LINE__, __FILE__);
    return Hand(v, pVal);
}

STDMETHODIMP CVerticesObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_graphic) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    IDispatch* parent = static_cast<IGraphic*>(m_graphic);
    parent->AddRef();
    *pVal = parent;
    return S_OK;
}

STDMETHODIMP CVerticesObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (!App()) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    return CreateEnumerator(pVal);
}

HRESULT CVerticesObject::CreateEnumerator(IUnknown** out) {
    if (!out) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *out = nullptr;
    CComObject<CEnumVertices>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e)) || !e) return Err_Report_OutOfMemory(VertexSource(), __LINE__, __FILE__);
    // This reference holds the enumerator through Init and QueryInterface. The Release below
    // leaves just the caller's reference on success and destroys the object on failure.
    e->AddRef();
    HRESULT hr = e->Init(this);
    if (SUCCEEDED(hr)) hr = e->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
    e->Release();
    return hr;
}

STDMETHODIMP CVerticesObject::Add(VARIANT* X, VARIANT* Y, VARIANT* Z, VARIANT* PenDown, VARIANT* Selectable,
                                  VARIANT* Snappable, VARIANT* Editable, VARIANT* Linkable, VARIANT* Calculated,
                                  VARIANT* Before, VARIANT* After, IVertex** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    double x = 0, y = 0, z = 0;
    if (!VarGetDouble(X, &x, FALSE) || !VarGetDouble(Y, &y, FALSE) || !VarGetDouble(Z, &z, FALSE))
        return Err_Report_WrongVariantType(VertexSource(), __LINE__, __FILE__);
    if (const HRESULT refused = gxauto::RefuseNonFinite(VertexSource(), "X, Y, Z", x, y, z); FAILED(refused))
        return refused;
    VertexStruct* after = nullptr;
    hr = InsertPosition(g, Before, After, &after);
    if (FAILED(hr)) return hr;
    const WORD flags = ApplyFlagArguments(gxauto::VertexDefaultFlags(App()), PenDown, Selectable, Snappable,
                                          Editable, Linkable, Calculated);
    VertexStruct* v = VertexNewEx(x, y, z);
    if (!v) return Err_Report_OutOfMemory(VertexSource(), __LINE__, __FILE__);
    VertexSetFlags(v, flags);
    // The caller's numbers are world coordinates now, but the graphic stores its own. With a
    // graphic moved by 10 along x, a given X of 12 is stored as 2.
    if (m_useWorldCS) {
        MatrixStruct* inverse = gxauto::GetGraphicInverseWorldMatrix(g, nullptr);
        VertexTransform(v, inverse);
        MatrixDispose(&inverse);
    }
    const gxauto::VertexEdit edit(g);
    VertexStruct* w = GraphicVertexInsert(g, after, v);
    // The insertion answers the vertex to go on with, and v is disposed of whether it worked or
    // not; from here only w may be used. Disposing before the check keeps the failure path from
    // leaking v.
    VertexDispose(&v);
    if (!w) return Err_Report_DbapiFail(VertexSource(), __LINE__, __FILE__);
    edit.Announce(w, VERTEX_NOTIFY_ADDED);
    // A world point can land off the graphic's own plane after the mapping, and then the graphic
    // is no longer flat. The 1e-7 margin absorbs rounding in the matrix: a z of 1e-9 keeps the
    // flag, 0.5 clears it.
    const DWORD gflags = GraphicRecFlags(g);
    if (m_useWorldCS && (gflags & GRAPHIC_FLAG_FLAT) && std::fabs(VertexGetZ(w)) > 1e-7)
        GraphicRecSetFlags(g, gflags & ~DWORD{GRAPHIC_FLAG_FLAT});
    return Hand(w, pVal);
}

STDMETHODIMP CVerticesObject::AddClose(VARIANT* PenDown, VARIANT* Selectable, VARIANT* Snappable, VARIANT* Editable,
                                       VARIANT* Linkable, VARIANT* Calculated, IVertex** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    HostPosition pos = 0;
    VertexStruct* first = GraphicVertexFirst(g, &pos, nullptr, kAllVertices);
    // The closing vertex starts as a copy of the first one, so an empty graphic has nothing to
    // close with.
    if (!first) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    VertexStruct* closing = VertexNewFromEx(first);
    if (!closing) return Err_Report_OutOfMemory(VertexSource(), __LINE__, __FILE__);
    VertexSetFlags(closing, ApplyFlagArguments(VertexGetFlags(first), PenDown, Selectable, Snappable, Editable,
                                               Linkable, Calculated));
    IVertex* object = nullptr;
    hr = VertexObjectFromHost(closing, &object, TRUE, App());
    if (FAILED(hr)) return hr; // the failed object disposed of the vertex it was bound to
    object->AddRef(); // the free-standing vertex goes with the object
    const gxauto::GraphicEdit edit(g);
    if (!GraphicVertexAdd(g, closing)) {
        object->Release();
        return Err_Report_DbapiFail(VertexSource(), __LINE__, __FILE__);
    }
    // Or-ing in 1 keeps whatever other bits the closed word has.
    GraphicRecSetClosed(g, GraphicRecClosed(g) | 1);
    // The object answered is the free-standing copy's, not the appended vertex's.
    *pVal = object;
    return S_OK;
}

STDMETHODIMP CVerticesObject::AddVertex(IVertex* Vertex, VARIANT* Before, VARIANT* After) {
    if (!Vertex) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    VertexStruct* vertex = nullptr;
    hr = VertexFromDispatch(Vertex, &vertex);
    if (FAILED(hr)) return hr;
    if (!vertex) return Err_Report_InvalidArg(VertexSource(), __LINE__, __FILE__);
    VertexStruct* after = nullptr;
    hr = InsertPosition(g, Before, After, &after);
    if (FAILED(hr)) return hr;
    const gxauto::VertexEdit edit(g);
    VertexStruct* w = GraphicVertexInsert(g, after, vertex);
    if (!w) return Err_Report_DbapiFail(VertexSource(), __LINE__, __FILE__);
    edit.Announce(w, VERTEX_NOTIFY_ADDED);
    if (VertexGetFlags(w) & (VERTEX_FLAG_BULGE | VERTEX_FLAG_START_WIDTH | VERTEX_FLAG_END_WIDTH))
        gxauto::PromoteToWidePolyline(w);
    return S_OK;
}

STDMETHODIMP CVerticesObject::Clear(VARIANT* Types) {
    WORD mask = 0xFFFF;
    if (!IsMissing(Types) && !VarGetVertexTypes(Types, &mask))
        return Err_Report_WrongVariantType(VertexSource(), __LINE__, __FILE__);
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    // From the end, so that no vertex moves; the host detaches each one's wrapper.
    HostPosition pos = 0;
    const gxauto::VertexEdit edit(g);
    // Each round takes the last vertex the mask matches until none is left. The announcement comes
    // before the disposal because v no longer exists afterwards.
    while (VertexStruct* v = GraphicVertexLast(g, &pos, nullptr, mask)) {
        edit.Announce(v, VERTEX_NOTIFY_REMOVING);
        VertexDispose(&v);
    }
    return S_OK;
}

STDMETHODIMP CVerticesObject::Remove(VARIANT* Index, IVertex** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    // Item does the type and bounds checks and gives the object the caller receives, so on a later
    // failure that reference must be given back and the out pointer cleared.
    HRESULT hr = get_Item(Index, pVal);
    if (FAILED(hr)) return hr;
    VertexStruct* vertex = nullptr;
    hr = VertexFromDispatch(*pVal, &vertex);
    if (FAILED(hr)) {
        (*pVal)->Release();
        *pVal = nullptr;
        return hr;
    }
    const gxauto::VertexEdit edit(Graphic());
    edit.Announce(vertex, VERTEX_NOTIFY_REMOVING);
    GraphicVertexDelete(Graphic(), vertex);
    return S_OK;
}

STDMETHODIMP CVerticesObject::_FindIndex(LONG V, LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = 0;
    if (V == 0) return gxauto::Bare(E_INVALIDARG);
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    // The handle is only compared with the addresses of this graphic's vertices and not followed,
    // so a handle from another graphic ends as out of bounds.
    const void* sought = I4ToHostHandle(V);
    HostPosition pos = 0;
    LONG i = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &pos, nullptr, kAllVertices); v;
         v = GraphicVertexNext(g, &pos, nullptr, kAllVertices), ++i)
        if (v == sought) {
            *pVal = i;
            return S_OK;
        }
    return Err_Report_ArrayOutOfBounds(VertexSource(), __LINE__, __FILE__);
}

STDMETHODIMP CVerticesObject::put_UseWorldCS(ZEMO_BOOL value) {
    // The switch is kept even when the graphic is gone; for a live graphic it is also passed on to
    // the reference point. Any nonzero value counts as on, and the getter answers it as
    // VARIANT_TRUE.
    m_useWorldCS = value;
    if (GraphicStruct* g = Graphic()) gxauto::SetReferencePointWorld(g, value != 0);
    return S_OK;
}

STDMETHODIMP CVerticesObject::get_UseWorldCS(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = m_useWorldCS ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---- the enumerator -----------------------------------------------------------------------------------

HRESULT CEnumVertices::Init(CVerticesObject* collection) {
    static_cast<Vertices*>(collection)->AddRef();
    m_collection = collection;
    m_application = collection->App();
    m_started = false;
    m_pos = 0;
    return S_OK;
}

CEnumVertices::~CEnumVertices() {
    if (CVerticesObject* collection = m_collection) {
        m_collection = nullptr;
        static_cast<Vertices*>(collection)->Release();
    }
}

HRESULT CEnumVertices::GetGraphic(GraphicStruct** out) {
    *out = m_collection ? m_collection->Graphic() : nullptr;
    return *out ? S_OK : Err_Report_ObjectDeleted(VertexSource(), __LINE__, __FILE__);
}

// The host has separate calls for the first and the following vertices; m_started chooses between
// them and m_pos carries the place from one call to the next.
VertexStruct* CEnumVertices::Step(GraphicStruct* graphic) {
    if (!m_started) {
        m_started = true;
        return GraphicVertexFirst(graphic, &m_pos, nullptr, kAllVertices);
    }
    return GraphicVertexNext(graphic, &m_pos, nullptr, kAllVertices);
}

STDMETHODIMP CEnumVertices::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
    // The count pointer may be null only when one element is asked for, as the enumerator contract
    // has it: with more, the caller could not tell how many slots were filled.
    if (!rgVar || (celt != 1 && !pCeltFetched)) return gxauto::Bare(E_POINTER);
    GraphicStruct* g = nullptr;
    const HRESULT found = GetGraphic(&g);
    if (FAILED(found)) return found;
    if (pCeltFetched) *pCeltFetched = 0;
    ULONG n = 0;
    HRESULT wrap = S_OK;
    while (n < celt) {
        VertexStruct* v = Step(g);
        if (!v) break;
        IDispatch* object = nullptr;
        wrap = VertexDispatchFromHost(v, &object, TRUE, m_application);
        if (FAILED(wrap)) break;
        // The helper adds no reference, but the variant owns one that the caller's VariantClear
        // releases.
        object->AddRef();
        VariantInit(&rgVar[n]);
        rgVar[n].vt = VT_DISPATCH;
        rgVar[n].pdispVal = object;
        ++n;
    }
    if (pCeltFetched) *pCeltFetched = n;
    if (n == celt) return S_OK;
    // An error is answered only when nothing was delivered; with some slots filled the caller has
    // to learn of them and release them. Asked for 3 with 2 left, n is 2 and the answer is
    // S_FALSE.
    if (n == 0 && FAILED(wrap)) return wrap;
    return S_FALSE;
}

STDMETHODIMP CEnumVertices::Skip(ULONG celt) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = GetGraphic(&g);
    if (FAILED(hr)) return hr;
    // Steps without wrapping, so no Vertex objects are made for the vertices passed. Skipping
    // exactly to the end is S_OK; one more is S_FALSE.
    for (ULONG i = 0; i < celt; ++i)
        if (!Step(g)) return S_FALSE;
    return S_OK;
}

STDMETHODIMP CEnumVertices::Reset() {
    m_started = false;
    m_pos = 0;
    return S_OK;
}

STDMETHODIMP CEnumVertices::Clone(IEnumVARIANT** ppEnum) {
    if (!ppEnum) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *ppEnum = nullptr;
    if (!m_collection) return E_FAIL;
    CComPtr<IUnknown> e;
    const HRESULT hr = m_collection->CreateEnumerator(&e);
    if (FAILED(hr)) return hr;
    return e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(ppEnum));
}
