// The Vertex object: binding to host vertices, flags, coordinates in local or world mode, ID, and
// the class object of XVertex.
#include "vrtobj.h"

#include "application.h"
#include "dbapiex.h"
#include "editscope.h"
#include "grfobj.h"
#include "grfshapes.h"

#include <coredb/drawingdb.h>
#include <gxsupport.h>

#include <cmath>

using gxauto::VertexSource;

namespace {

// Backs the automation object for a host vertex. The host vertex records its object as a notify
// sink, so looking it up again finds the same object, and the host can detach that object when the
// vertex goes. Members that change flags or coordinates check the binding, open an edit on the
// owning graphic, announce the change and only then touch the vertex. Coordinates pass through the
// graphic's world matrix when its Vertices collection is in world mode, otherwise they are local.
// An object disposes of its vertex only if no graphic owns it.
constexpr double kFlatTolerance = 1e-7;

// Any axis other than 0 or 1 reads z. The writing side uses the axis as an array index, so callers
// must keep to 0, 1 and 2.
double Coordinate(const VertexStruct* v, int axis) {
    return axis == 0 ? VertexGetX(v) : axis == 1 ? VertexGetY(v) : VertexGetZ(v);
}

} // namespace

namespace gxauto {

// A null world graphic means local coordinates. Otherwise a temporary copy is transformed and
// read, and the vertex itself stays untouched: with a world matrix that moves by 10 along x, a
// local x of 1 reads as 11.
double ReadVertexCoordinate(const VertexStruct* vertex, GraphicStruct* world, int axis) {
    if (!world) return Coordinate(vertex, axis);
    MatrixStruct* m = GetGraphicWorldMatrix(world, nullptr);
    VertexStruct* copy = VertexCopy(vertex, m);
    const double value = Coordinate(copy, axis);
    VertexDispose(&copy);
    MatrixDispose(&m);
    return value;
}

// In world mode the point is taken to world space, one coordinate is replaced there, and the
// result is brought back with the inverse. With a matrix that moves by 10 along x, writing 15
// stores a local x of 5. Under a rotation, a single world coordinate can change several local
// ones, which is why the whole point is written back.
void WriteVertexCoordinate(VertexStruct* vertex, GraphicStruct* world, int axis, double value) {
    if (!world) {
        double p[3] = {VertexGetX(vertex), VertexGetY(vertex), VertexGetZ(vertex)};
        p[axis] = value;
        VertexSet(vertex, p[0], p[1], p[2]);
        return;
    }
    MatrixStruct* m = GetGraphicWorldMatrix(world, nullptr);
    MatrixStruct* inverse = MatrixOrthoInvertEx(m);
    VertexStruct* copy = VertexCopy(vertex, m);
    double p[3] = {VertexGetX(copy), VertexGetY(copy), VertexGetZ(copy)};
    p[axis] = value;
    VertexSet(copy, p[0], p[1], p[2]);
    VertexTransform(copy, inverse);
    VertexSetFrom(vertex, copy);
    VertexDispose(&copy);
    MatrixDispose(&inverse);
    MatrixDispose(&m);
}

// The old vertex is released only if it still names this sink, so an object that has since taken
// it over stays connected. Clearing comes before setting, so rebinding to the same vertex leaves
// it connected.
void RebindVertexSink(VertexStruct*& held, VertexStruct* next, IWrapperNotifySink* sink) {
    if (held && VertexGetWrapper(held) == sink) VertexSetWrapper(held, nullptr);
    held = next;
    if (next) VertexSetWrapper(next, sink);
}

// Switches a custom graphic to the regen method that wide polylines use, but only if it has no
// method or the application's base one. A graphic with another method of its own keeps it.
void PromoteToWidePolyline(VertexStruct* vertex) {
    GraphicStruct* owner = VertexGetOwner(vertex);
    if (!owner || GraphicRecKind(owner) != GRAPHIC_KIND_CUSTOM) return;
    AppStruct* app = AppGetCurrentApp();
    const LONG regen = GraphicRecRegenID(owner);
    if (regen != 0 && regen != AppRecBaseRegenID(app)) return;
    // Looked up on the first call that gets this far and reused from then on.
    static const LONG wide = RegenMethodFromName(app, "KVW50Polyline");
    GraphicSetRegenMethod(owner, wide);
}

// Sets or clears one bit from an optional argument. A missing or non-boolean value leaves the word
// as it was. With invert the meaning flips: for word 5 and bit 4, TRUE clears the bit and gives 1.
void VarSetFlagBit(DWORD* word, VARIANT* value, DWORD bit, BOOL invert) {
    if (!word || IsMissing(value)) return;
    VARIANT copy;
    VariantInit(&copy);
    if (SUCCEEDED(VariantCopyInd(&copy, value)) && copy.vt == VT_BOOL)
        *word = ((copy.boolVal != 0) != (invert != FALSE)) ? (*word | bit) : (*word & ~bit);
    VariantClear(&copy);
}

// Compares the stored pointer with the current application object without following it, so a
// pointer kept past the application's end becomes null. FALSE asks for the existing object only.
CApplicationObject* LiveApplication(CApplicationObject* application) {
    return application && application == GetApplicationObject(FALSE) ? application : nullptr;
}

HRESULT ApplicationInterface(CApplicationObject* application, IApplication** out) {
    if (!out) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *out = nullptr;
    if (!application) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    return application->QueryInterface(IID_IApplication, reinterpret_cast<void**>(out));
}

// On success the object goes out with a count of zero, and callers that hand it on add the
// reference themselves.
HRESULT NewVertexObject(VertexStruct* vertex, CApplicationObject* application, CVertexObject** out) {
    *out = nullptr;
    CComObject<CVertexObject>* object = nullptr;
    if (FAILED(NewObject(&object)) || !object) return Err_Report_OutOfMemory(VertexSource(), __LINE__, __FILE__);
    const HRESULT hr = object->Init(vertex, application);
    if (FAILED(hr)) {
        // Destroyed through its own count, as any object of the module.
        object->InternalAddRef();
        static_cast<IVertex*>(object)->Release();
        return hr;
    }
    *out = object;
    return S_OK;
}

} // namespace gxauto

// ---- binding --------------------------------------------------------------------------------------

HRESULT VertexObjectFromHost(VertexStruct* vertex, IVertex** out, BOOL create, CApplicationObject* application) {
    if (!out) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *out = nullptr;
    // A vertex that already has an object gets that same one back, and create and application are
    // then ignored. No reference is added. The cast relies on GetUnknown handing out the object's
    // IVertex pointer as its IUnknown, so a sink for vertices must keep doing that.
    if (IWrapperNotifySink* sink = VertexGetWrapper(vertex)) {
        IUnknown* unknown = nullptr;
        sink->GetUnknown(&unknown);
        *out = static_cast<IVertex*>(unknown);
        return S_OK;
    }
    // Without create this is a pure lookup, and a vertex that has no object yet is an error.
    if (!create) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    CVertexObject* object = nullptr;
    const HRESULT hr = gxauto::NewVertexObject(vertex, application, &object);
    if (SUCCEEDED(hr)) *out = object;
    return hr;
}

HRESULT VertexDispatchFromHost(VertexStruct* vertex, IDispatch** out, BOOL create, CApplicationObject* application) {
    if (!out) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *out = nullptr;
    IVertex* object = nullptr;
    const HRESULT hr = VertexObjectFromHost(vertex, &object, create, application);
    if (SUCCEEDED(hr)) *out = object;
    return hr;
}

// Works through the interface and its _Handle, not by casting to the class, so it accepts whatever
// object implements IVertex. The result is the host's pointer and carries no reference.
HRESULT VertexFromDispatch(IUnknown* object, VertexStruct** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!object) return E_POINTER;
    IVertex* vertex = nullptr;
    HRESULT hr = object->QueryInterface(IID_IVertex, reinterpret_cast<void**>(&vertex));
    if (FAILED(hr)) return hr;
    LONG handle = 0;
    hr = vertex->get__Handle(&handle);
    vertex->Release();
    if (FAILED(hr)) return hr;
    *out = static_cast<VertexStruct*>(I4ToHostHandle(handle));
    return S_OK;
}

HRESULT CVertexClass::_CreatorClass::CreateInstance(void* outer, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation takes its own path, since the inner object's lifetime has to follow the outer
    // unknown.
    if (outer)
        return GxCreateAggregate<CVertexObject>(static_cast<IUnknown*>(outer), iid, out,
                                                [](CVertexObject& object) { return object.InitNew(); });
    CVertexObject* object = nullptr;
    // The two nulls make Init create a free-standing vertex and find the application itself.
    HRESULT hr = gxauto::NewVertexObject(nullptr, nullptr, &object);
    if (FAILED(hr)) return hr;
    IVertex* itf = object;
    // A temporary reference around the query. If the interface is supported the count goes 1, 2, 1
    // and the caller holds the last one; if not, it falls from 1 to 0 and the object and its new
    // vertex go.
    itf->AddRef();
    hr = itf->QueryInterface(iid, out);
    itf->Release();
    return hr;
}

// ---- the shared members ---------------------------------------------------------------------------------

HRESULT CVertexHolder::HandleOf(LONG* out) const {
    const HRESULT hr = Begin(out);
    if (FAILED(hr)) return hr;
    *out = HostHandleToI4(m_vertex);
    return S_OK;
}

HRESULT CVertexHolder::CoordinateOf(double* out, GraphicStruct* world, int axis) const {
    const HRESULT hr = Begin(out);
    if (FAILED(hr)) return hr;
    *out = gxauto::ReadVertexCoordinate(m_vertex, world, axis);
    return S_OK;
}

HRESULT CVertexHolder::DuplicateOf(IVertex** out, CApplicationObject* application) const {
    HRESULT hr = Begin(out);
    if (FAILED(hr)) return hr;
    *out = nullptr;
    // No matrix is passed, so the copy keeps the local coordinates even when the graphic is in
    // world mode.
    VertexStruct* copy = VertexCopy(m_vertex, nullptr);
    if (!copy) return Err_Report_OutOfMemory(VertexSource(), __LINE__, __FILE__);
    IVertex* object = nullptr;
    hr = VertexObjectFromHost(copy, &object, TRUE, application);
    if (FAILED(hr)) return hr; // the failed object disposed of the copy it was bound to
    // VertexObjectFromHost returns the object uncounted, so the caller's reference is added here.
    object->AddRef();
    *out = object;
    return S_OK;
}

// ---- lifetime ---------------------------------------------------------------------------------------

HRESULT CVertexObject::Init(VertexStruct* vertex, CApplicationObject* application) {
    // Null asks for a new vertex. It belongs to no graphic, so the destructor will dispose of it.
    if (!vertex) {
        vertex = VertexNewFromEx(nullptr);
        if (!vertex) return Err_Report_DbapiFail(VertexSource(), __LINE__, __FILE__);
    }
    // Attached first, so that a failure below still disposes of a vertex made here.
    SetObject(vertex);
    if (!application) application = GetApplicationObject(TRUE);
    if (!application) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    m_application = application;
    return S_OK;
}

// The vertex pointer is saved and the object detached before disposal, so the host does not call
// back into an object that is being destroyed.
CVertexObject::~CVertexObject() {
    VertexStruct* vertex = m_vertex;
    SetObject(nullptr);
    // A free-standing vertex is the object's; one of a graphic stays with it.
    if (vertex && !VertexGetOwner(vertex)) VertexDispose(&vertex);
    // Last: the graphic's object may take the graphic (and its vertices) with it.
    if (IUnknown* keeper = m_keeper) {
        // Cleared before the release, because that release can destroy the graphic and set off
        // further calls.
        m_keeper = nullptr;
        keeper->Release();
    }
}

STDMETHODIMP CVertexObject::SetObject(void* record) {
    Rebind(record, this);
    // A vertex of a graphic outside every drawing lives as long as the object that owns that graphic:
    // the first such owner is kept until this object goes.
    if (m_vertex && !m_keeper) {
        // Null when the vertex has no such owner; no keeper is then held, and a later binding
        // tries again.
        m_keeper = gxauto::FreeStandingOwner(VertexGetOwner(m_vertex));
        if (m_keeper) m_keeper->AddRef();
    }
    return S_OK;
}

STDMETHODIMP CVertexObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<IVertex*>(this);
    return S_OK;
}

CApplicationObject* CVertexObject::App() const {
    return gxauto::LiveApplication(m_application);
}

// Reaches the collection through the parent graphic's own interface. A free-standing vertex has no
// parent and fails here with the error of get_Parent.
HRESULT CVertexObject::GetVerticesCollection(Vertices** out) {
    if (!out) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *out = nullptr;
    if (!m_vertex) return Err_Report_ObjectDeleted(VertexSource(), __LINE__, __FILE__);
    CComPtr<IDispatch> parent;
    HRESULT hr = get_Parent(&parent);
    if (FAILED(hr)) return hr;
    CComPtr<IGraphic> graphic;
    hr = parent->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic));
    if (FAILED(hr)) return hr;
    return graphic->get_Vertices(out);
}

// Returns the owning graphic if coordinates are to be in world space, and null for local ones. The
// mode is asked from the collection on each access, so a change of UseWorldCS takes effect at
// once. The vertex must be bound, as the owner is read without a check.
GraphicStruct* CVertexObject::WorldGraphic() {
    GraphicStruct* owner = VertexGetOwner(m_vertex);
    if (!owner) return nullptr;
    CComPtr<Vertices> vertices;
    ZEMO_BOOL world = 0;
    if (FAILED(GetVerticesCollection(&vertices)) || !vertices || FAILED(vertices->get_UseWorldCS(&world))) {
        SetErrorInfo(0, nullptr); // the fall back to local coordinates is silent
        return nullptr;
    }
    return world ? owner : nullptr;
}

// ---- members ----------------------------------------------------------------------------------------

HRESULT CVertexObject::GetFlag(ZEMO_BOOL* out, WORD bit) {
    const HRESULT hr = Begin(out);
    if (FAILED(hr)) return hr;
    *out = (VertexGetFlags(m_vertex) & bit) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The announcement comes before the flags are written, while the vertex still has its old state.
HRESULT CVertexObject::PutFlag(ZEMO_BOOL value, WORD bit) {
    const HRESULT hr = Attached();
    if (FAILED(hr)) return hr;
    const WORD flags = VertexGetFlags(m_vertex);
    const bool on = value != 0; // the 16-bit value: a wider one counts by its low 16 bits
    const gxauto::VertexEdit edit(VertexGetOwner(m_vertex));
    edit.Announce(m_vertex, VERTEX_NOTIFY_CHANGE);
    VertexSetFlags(m_vertex, on ? WORD(flags | bit) : WORD(flags & ~bit));
    constexpr WORD kWide = VERTEX_FLAG_BULGE | VERTEX_FLAG_START_WIDTH | VERTEX_FLAG_END_WIDTH;
    // Only a width or bulge flag that was off and is now on promotes the graphic. Setting it again
    // or clearing it leaves the regen method alone.
    if (on && (bit & kWide) && !(flags & bit)) gxauto::PromoteToWidePolyline(m_vertex);
    return S_OK;
}

// The world lookup is skipped when the vertex or the output pointer is null, leaving CoordinateOf
// to report the error.
HRESULT CVertexObject::GetCoordinate(double* out, int axis) {
    return CoordinateOf(out, m_vertex && out ? WorldGraphic() : nullptr, axis);
}

// Both refusals, for a detached object and for a non-finite value, come before the edit is opened,
// so a rejected write announces nothing and changes nothing.
HRESULT CVertexObject::PutCoordinate(double value, int axis) {
    const HRESULT hr = Attached();
    if (FAILED(hr)) return hr;
    // A drawing holds finite coordinates only, as every graphic constructor keeps them.
    if (const HRESULT refused = gxauto::RefuseNonFiniteCoordinate(VertexSource(), axis, value);
        FAILED(refused))
        return refused;
    GraphicStruct* world = WorldGraphic();
    const gxauto::VertexEdit edit(VertexGetOwner(m_vertex));
    edit.Announce(m_vertex, VERTEX_NOTIFY_CHANGE);
    gxauto::WriteVertexCoordinate(m_vertex, world, axis, value);
    // The test uses the local z after the conversion back. In a graphic raised by 5, writing a
    // world z of 5 gives a local z of 0 and the flag stays; writing 5.5 gives 0.5 and clears it.
    if (axis == 2 && world) {
        // A flat graphic stays flat only while the vertex's own z does.
        const DWORD flags = GraphicRecFlags(world);
        if ((flags & GRAPHIC_FLAG_FLAT) && std::fabs(VertexGetZ(m_vertex)) > kFlatTolerance)
            GraphicRecSetFlags(world, flags & ~DWORD{GRAPHIC_FLAG_FLAT});
    }
    return S_OK;
}

STDMETHODIMP CVertexObject::get_Application(IApplication** pVal) {
    return gxauto::ApplicationInterface(App(), pVal);
}

STDMETHODIMP CVertexObject::get_Index(LONG* pVal) {
    HRESULT hr = Begin(pVal);
    if (FAILED(hr)) return hr;
    *pVal = 0;
    CComPtr<Vertices> vertices;
    hr = GetVerticesCollection(&vertices);
    if (FAILED(hr)) return hr;
    // The collection searches by handle and supplies the position. If no collection can be
    // reached, the result stays 0 alongside the error.
    return vertices->_FindIndex(HostHandleToI4(m_vertex), pVal);
}

STDMETHODIMP CVertexObject::get_Parent(IDispatch** pVal) {
    HRESULT hr = Begin(pVal);
    if (FAILED(hr)) return hr;
    *pVal = nullptr;
    GraphicStruct* owner = VertexGetOwner(m_vertex);
    if (!owner) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    IDispatch* parent = nullptr;
    hr = GraphicDispatchFromHost(owner, &parent, TRUE, App(), nullptr);
    if (FAILED(hr)) return hr;
    // GraphicDispatchFromHost gives the graphic's object without a reference for the caller, so
    // one is added.
    parent->AddRef();
    *pVal = parent;
    return S_OK;
}

STDMETHODIMP CVertexObject::get__Handle(LONG* pVal) {
    return HandleOf(pVal);
}

STDMETHODIMP CVertexObject::Delete() {
    const HRESULT hr = Attached();
    if (FAILED(hr)) return hr;
    // The host detaches this object (SetObject(NULL)) as the vertex goes.
    VertexStruct* vertex = m_vertex;
    // The owner is read and the removal announced while the vertex still exists. From the disposal
    // on, only the local copy of the pointer is used.
    const gxauto::VertexEdit edit(VertexGetOwner(vertex));
    edit.Announce(vertex, VERTEX_NOTIFY_REMOVING);
    VertexDispose(&vertex);
    return S_OK;
}

STDMETHODIMP CVertexObject::Duplicate(IVertex** pVal) {
    return DuplicateOf(pVal, App());
}

STDMETHODIMP CVertexObject::get_ID(LONG* pVal) {
    // Checked before the output pointer, so a detached object reports deletion even when both are
    // wrong.
    if (!m_vertex) return Err_Report_ObjectDeleted(VertexSource(), __LINE__, __FILE__);
    if (!pVal) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *pVal = VertexGetID(m_vertex);
    return S_OK;
}

STDMETHODIMP CVertexObject::put_ID(LONG value) {
    const HRESULT hr = Attached();
    if (FAILED(hr)) return hr;
    GraphicStruct* g = VertexGetOwner(m_vertex);
    DrawingStruct* mapIn = nullptr;
    if (g) {
        DWORD flags = GraphicRecFlags(g);
        // The graphic's flag records that at least one of its vertices has a nonzero ID. When an
        // ID is set to 0 the other vertices are searched: with IDs 7, 0, 0, clearing the 7 drops
        // the flag, while with 7 and 9 it stays.
        if ((flags & GRAPHIC_FLAG_VERTEX_IDS) && value == 0) {
            bool others = false;
            HostPosition pos = 0;
            for (VertexStruct* v = GraphicVertexFirst(g, &pos, nullptr, 0xFFFF); v && !others;
                 v = GraphicVertexNext(g, &pos, nullptr, 0xFFFF))
                others = v != m_vertex && VertexGetID(v) != 0;
            if (!others) GraphicRecSetFlags(g, flags &= ~GRAPHIC_FLAG_VERTEX_IDS);
        } else if (!(flags & GRAPHIC_FLAG_VERTEX_IDS) && value != 0) {
            // The local copy is updated together with the graphic, because the test below must see
            // the new state.
            GraphicRecSetFlags(g, flags |= GRAPHIC_FLAG_VERTEX_IDS);
        }
        if (flags & GRAPHIC_FLAG_VERTEX_IDS) {
            DrawingStruct* d = GraphicGetDrawing(g);
            // Decided before the ID is overwritten, since it depends on the old one being 0. The
            // lookup also has to lead back to this very graphic, so one the drawing does not find
            // under its ID is left out of the map.
            if (d && VertexGetID(m_vertex) == 0 && DrawingGetGraphicFromID(d, GraphicGetID(g)) == g) mapIn = d;
        }
    }
    VertexSetID(m_vertex, value);
    // Follows VertexSetID so that the vertex already carries its new ID when it enters the map.
    if (mapIn) DrawingMapAddVertex(mapIn, m_vertex);
    return S_OK;
}
