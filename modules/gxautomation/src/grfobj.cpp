// The Graphic object: its reference to the host graphic, binding and lifetime, the registry of
// objects whose graphic was deleted, and the class object of XGraphic.
#include "grfobj.h"
#include "propsobj.h"

#include "application.h"
#include "csmatobj.h"
#include "grflinks.h"
#include "vrtsobj.h"

#include <appapi.h>

namespace {

// The roots of a drawing: a graphic whose parent is one of them belongs to the drawing itself.
bool IsDrawingRoot(GraphicStruct* g) {
    // The order of tests matters: the no-parent flag settles it first, then a graphic with a
    // parent is ruled out, and only the rest are compared with the drawing's own root pointers.
    if (!g) return false;
    if (GraphicRecFlags(g) & GRAPHIC_FLAG_NO_PARENT) return true;
    if (GraphicRecParent(g)) return false;
    DrawingStruct* d = GraphicGetDrawing(g);
    return d && (g == DrawingGetModelRoot(d) || g == DrawingGetPaperRoot(d) || g == DrawingRecCurrentRoot(d) ||
                 g == DrawingRecGraphicList(d));
}

// A graphic that belongs to no drawing and no parent: the object that wraps it owns it.
bool IsFreeStandingGraphic(GraphicStruct* g) {
    // Null counts as free-standing here, so callers that go on to use the graphic test it for null
    // themselves.
    if (!g) return true;
    const bool noParent = (GraphicRecFlags(g) & GRAPHIC_FLAG_NO_PARENT) || !GraphicRecParent(g);
    return noParent && !GraphicGetDrawing(g);
}

} // namespace

void gxauto::ApplyGraphicDefaults(CApplicationObject* application, GraphicStruct* graphic) {
    if (!graphic || !application || application->GraphicDefaults().empty()) return;
    const DWORD word = application->GraphicDefaults().back();
    // The XOR keeps the bits where the word differs from 0x13, and the mask limits them to four
    // flags. With the word 0x91 the XOR gives 0x82: cosmetic (0x80) is set in the word and gets
    // set, visible (0x2) is clear in it and gets cleared. Flags that agree with 0x13 stay as the
    // graphic has them.
    const DWORD chosen = (word ^ 0x13) & (GRAPHIC_FLAG_NOT_EDITABLE | GRAPHIC_FLAG_VISIBLE | GRAPHIC_FLAG_COSMETIC |
                                          GRAPHIC_FLAG_UNBOUNDED);
    GraphicRecSetFlags(graphic, (GraphicRecFlags(graphic) & ~chosen) | (word & chosen));
}

// Climbs to the topmost parent, since a child is owned through its top graphic. The result is
// uncounted because GetUnknown adds no reference; a caller that keeps it must add one.
IUnknown* gxauto::FreeStandingOwner(GraphicStruct* graphic) {
    GraphicStruct* top = graphic;
    while (top && !(GraphicRecFlags(top) & GRAPHIC_FLAG_NO_PARENT) && GraphicRecParent(top))
        top = GraphicRecParent(top);
    if (!top || !IsFreeStandingGraphic(top)) return nullptr;
    IWrapperNotifySink* sink = GraphicGetWrapper(top);
    IUnknown* owner = nullptr;
    if (!sink || FAILED(sink->GetUnknown(&owner))) return nullptr;
    return owner;
}

// The pointer is only compared with the open drawings and not dereferenced, so a stored pointer
// may be passed in after its drawing was closed.
bool IsOpenDrawing(DrawingStruct* drawing) {
    if (!drawing) return false;
    AppStruct* app = AppGetCurrentApp();
    HostPosition cookie = 0;
    for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d; d = AppDrawingNext(app, &cookie))
        if (d == drawing) return true;
    return false;
}

GraphicStruct* GraphicRef::GetGraphic() const {
    if (graphic) return graphic;
    // The drawing must be found open before it is asked for the ID, as the stored pointer may have
    // outlived it. An ID of 0 means that nothing was stored.
    if (drawing && id && IsOpenDrawing(drawing)) return DrawingGetGraphicFromID(drawing, id);
    return nullptr;
}

// A graphic counts as deleted when it or a graphic above it lacks the normal flag, so a child of a
// deleted parent is deleted too. Null gives false, which is why GetLiveGraphic tests for null
// separately.
bool gxauto::GraphicDeleted(const GraphicStruct* graphic) {
    for (const GraphicStruct* g = graphic; g;) {
        const DWORD flags = GraphicRecFlags(g);
        if (!(flags & GRAPHIC_FLAG_NORMAL)) return true;
        if (flags & GRAPHIC_FLAG_NO_PARENT) break;
        g = GraphicRecParent(g);
    }
    return false;
}

GraphicStruct* GraphicRef::GetLiveGraphic() const {
    GraphicStruct* g = GetGraphic();
    return g && !gxauto::GraphicDeleted(g) ? g : nullptr;
}

DrawingStruct* GraphicRef::GetDrawing() const {
    if (graphic) return GraphicGetDrawing(graphic);
    return IsOpenDrawing(drawing) ? drawing : nullptr;
}

GraphicStruct* GraphicRef::GetParentGraphic() const {
    GraphicStruct* g = GetGraphic();
    if (!g || (GraphicRecFlags(g) & GRAPHIC_FLAG_NO_PARENT)) return nullptr;
    GraphicStruct* parent = GraphicRecParent(g);
    return parent && !IsDrawingRoot(parent) ? parent : nullptr;
}

CApplicationObject* GraphicRef::App() const {
    // The stored pointer is compared with the current Application before use. FALSE asks for the
    // existing one, so that a check made during shutdown does not create another.
    return application && application == GetApplicationObject(FALSE) ? application : nullptr;
}

void GraphicRef::DetachToID() {
    // A second call does nothing and so keeps the drawing and ID stored by the first. Both are
    // read from the graphic before the pointer to it is dropped.
    if (!graphic) return;
    id = GraphicGetID(graphic);
    drawing = GraphicGetDrawing(graphic);
    graphic = nullptr;
}

// ---- binding ------------------------------------------------------------------------------------

namespace {

// The object of the registry whose (drawing, ID) resolves to the graphic again, taken out of it.
CGraphicObject* FindDetachedGraphicObject(GraphicStruct* graphic) {
    CApplicationObject* app = GetApplicationObject(FALSE);
    if (!app || !app->HasDetachedGraphics()) return nullptr;
    DrawingStruct* d = GraphicGetDrawing(graphic);
    if (!d) return nullptr;
    return app->TakeDetachedGraphic(d, GraphicGetID(graphic));
}

} // namespace

// Sources are tried in a fixed order: the wrapper on the graphic, the detached registry, then a
// new object. Creating before looking in the registry would give a graphic whose deletion was
// undone a second object beside its old one.
HRESULT GraphicObjectFromHost(GraphicStruct* graphic, CGraphicObject** out, BOOL create,
                              CApplicationObject* application, IUnknown* view) {
    if (!out) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *out = nullptr;
    if (IWrapperNotifySink* sink = GraphicGetWrapper(graphic)) {
        IUnknown* unknown = nullptr;
        // GetUnknown hands out the IGraphic base as IUnknown, so the casts below go back through
        // IGraphic. The class has several COM bases, and a path through another one would give a
        // wrong address.
        sink->GetUnknown(&unknown);
        *out = static_cast<CGraphicObject*>(static_cast<IGraphic*>(unknown));
        return S_OK;
    }
    // A deleted graphic gets no object to work on it, neither its old one nor a new one.
    if (graphic && gxauto::GraphicDeleted(graphic)) return Err_Report_ObjectDeleted(gxauto::GraphicSource(), __LINE__, __FILE__);
    if (CGraphicObject* found = graphic ? FindDetachedGraphicObject(graphic) : nullptr) {
        // The deletion was undone: the same object wraps the graphic again, so that the next
        // request (and the next deletion) finds it through the graphic.
        found->SetObject(graphic);
        *out = found;
        return S_OK;
    }
    if (!create) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    CGraphicObject* object = nullptr;
    if (view) {
        auto* owned = new (std::nothrow) CGXObject<CGraphicObject>(view);
        object = owned;
    } else {
        CComObject<CGraphicObject>* plain = nullptr;
        if (SUCCEEDED(gxauto::NewObject(&plain))) object = plain;
    }
    if (!object) return E_FAIL;
    // The branch with a view used new directly, so the ATL construction step is called here before
    // Init.
    HRESULT hr = view ? object->_AtlInitialConstruct() : S_OK;
    if (SUCCEEDED(hr)) hr = object->Init(graphic, application);
    if (FAILED(hr)) {
        // Destroyed through its own count, as any object of the module.
        object->InternalAddRef();
        // The count goes from 0 to 1 and back to 0, which runs the destructor; that also takes the
        // wrapper off the graphic if Init had attached it.
        static_cast<IGraphic*>(object)->Release();
        return hr;
    }
    *out = object;
    return S_OK;
}

HRESULT GraphicDispatchFromHost(GraphicStruct* graphic, IDispatch** out, BOOL create,
                                CApplicationObject* application, IUnknown* view) {
    if (!out) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *out = nullptr;
    CGraphicObject* object = nullptr;
    const HRESULT hr = GraphicObjectFromHost(graphic, &object, create, application, view);
    if (FAILED(hr)) return hr;
    *out = static_cast<IGraphic*>(object);
    return S_OK;
}

// Asks through the interface instead of casting, so an aggregated object works as well. The
// interface is released before returning, so the graphic handed out is not kept alive by this
// call.
HRESULT GraphicFromDispatch(IUnknown* object, GraphicStruct** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!object) return E_POINTER;
    IGraphic* graphic = nullptr;
    HRESULT hr = object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic));
    if (FAILED(hr)) return hr;
    LONG handle = 0;
    hr = graphic->get__Handle(&handle);
    graphic->Release();
    if (FAILED(hr)) return hr;
    *out = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    return S_OK;
}

HRESULT CGraphicClass::_CreatorClass::CreateInstance(void* outer, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer)
        return GxCreateAggregate<CGraphicObject>(static_cast<IUnknown*>(outer), iid, out,
                                                 [](CGraphicObject& object) { return object.InitNew(); });
    CComObject<CGraphicObject>* object = nullptr;
    HRESULT hr = gxauto::NewObject(&object);
    if (FAILED(hr) || !object) return E_FAIL;
    // This reference protects the object while InitNew runs. After a successful query the count is
    // 2 and the Release leaves the client's one; after a failure the same Release destroys the
    // object.
    object->AddRef();
    hr = object->InitNew();
    if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

// ---- lifetime -----------------------------------------------------------------------------------

HRESULT CGraphicObject::Init(GraphicStruct* graphic, CApplicationObject* application) {
    if (!graphic) {
        graphic = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        if (!graphic) return Err_Report_DbapiFail(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
    // Attached first, so that a failure below still disposes of a graphic made here.
    SetObject(graphic);
    if (!application) application = GetApplicationObject(TRUE);
    if (!application) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    m_ref.application = application;
    HRESULT hr = gxauto::CreateGraphicsAggregate(this, &m_graphics);
    if (FAILED(hr)) return hr;
    m_vertices = CGXAggObject<CVerticesObject>::Create(GetControllingUnknown(), &hr);
    if (!m_vertices) return hr == E_OUTOFMEMORY ? Err_Report_OutOfMemory(gxauto::GraphicSource(), __LINE__, __FILE__) : hr;
    hr = m_vertices->m_contained.Init(this);
    if (FAILED(hr)) {
        // Cleared after the delete, or the destructor would delete it again. The Graphics
        // aggregate made above is left to the destructor.
        delete m_vertices;
        m_vertices = nullptr;
    }
    return hr;
}

CGraphicObject::~CGraphicObject() {
    // Leaves the registry first, so that no lookup can hand out an object that is being destroyed.
    UnregisterDetached();
    gxauto::DeleteGraphicsAggregate(m_graphics);
    m_graphics = nullptr;
    delete m_vertices;
    m_vertices = nullptr;
    // The Properties and Attributes collections count this object: none is left when it goes.
    GraphicStruct* graphic = m_ref.GetGraphic();
    DrawingStruct* removedFrom = m_ref.removedFrom;
    // The graphic was fetched above because this call clears the reference it is found through.
    // The wrapper must be off before the graphic is disposed of or handed over, so that it keeps
    // no pointer to this object.
    SetObject(nullptr);
    // A graphic that has a drawing or a parent belongs to them and survives its wrapper.
    if (graphic && IsFreeStandingGraphic(graphic)) {
        if (removedFrom && IsOpenDrawing(removedFrom)) {
            // Handed to the undo of the drawing it was removed from.
            kvNotifyEngineStartNotifyRecord(removedFrom, nullptr, 0);
            kvNotifyEngineAddGraphicDeleteNotify(removedFrom, graphic, 0, 0);
            kvNotifyEngineEndNotifyRecord(removedFrom);
        } else {
            GraphicDispose(&graphic);
        }
    }
    for (IUnknown** p : {&m_cs, &m_extension}) {
        if (*p) (*p)->Release();
        *p = nullptr;
    }
    HoldDrawing(nullptr);
}

void CGraphicObject::HoldDrawing(IDrawing* drawing) {
    // The new drawing is counted before the old one is released, so passing the drawing already
    // held cannot drop its last reference.
    if (drawing) gxauto::OwnerAddRef(drawing);
    IDrawing* old = std::exchange(m_heldDrawing, drawing);
    if (old) gxauto::OwnerRelease(old);
}

// ---- the wrapper sink ----------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::Notify(LONG code, LONG) {
    switch (code) {
    case 16: {
        GraphicStruct* graphic = m_ref.GetGraphic();
        // Registering comes before DetachToID while the ID can still be read from the graphic. The
        // local pointer is needed for the last step, as the reference no longer holds the graphic
        // by then.
        RegisterDetached();
        m_ref.DetachToID();
        if (graphic && GraphicGetWrapper(graphic) == this) GraphicSetWrapper(graphic, nullptr);
        return S_OK;
    }
    case 11:
    case 15: return S_OK;
    default: return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
}

STDMETHODIMP CGraphicObject::SetObject(void* record) {
    // The old graphic may be found through drawing and ID, so it is looked up before these are
    // cleared. Its wrapper is removed only if it is still this object; a null record just
    // detaches.
    GraphicStruct* old = m_ref.GetGraphic();
    m_ref.drawing = nullptr;
    m_ref.id = 0;
    m_ref.graphic = nullptr;
    if (old && GraphicGetWrapper(old) == this) GraphicSetWrapper(old, nullptr);
    if (auto* graphic = static_cast<GraphicStruct*>(record)) {
        m_ref.graphic = graphic;
        GraphicSetWrapper(graphic, this);
    }
    return S_OK;
}

STDMETHODIMP CGraphicObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<IGraphic*>(this);
    return S_OK;
}

// ---- the registry of detached objects ------------------------------------------------------------

void CGraphicObject::RegisterDetached() {
    CApplicationObject* app = m_ref.App();
    if (!app) return;
    DrawingStruct* d = m_ref.GetDrawing();
    const LONG id = m_ref.graphic ? GraphicGetID(m_ref.graphic) : m_ref.id;
    // A graphic outside every drawing is not registered, since no drawing and ID pair could find
    // it again.
    if (d && id) app->RegisterDetachedGraphic(d, id, this);
}

void CGraphicObject::UnregisterDetached() {
    CApplicationObject* app = m_ref.App();
    if (app) app->UnregisterDetachedGraphic(this);
}

// ---- QueryInterface entries ------------------------------------------------------------------------

HRESULT CGraphicObject::NoMatrix(void*, REFIID, LPVOID* ppv, DWORD_PTR) {
    *ppv = nullptr;
    // A failure from a map entry bound to one interface ends ATL's search, so a query for IMatrix
    // stops here with E_FAIL.
    return E_FAIL;
}

HRESULT CGraphicObject::ReferencePointEntry(void* p, REFIID, LPVOID* ppv, DWORD_PTR) {
    *ppv = nullptr;
    VARIANT missing = gxauto::vtMissing;
    IVertex* vertex = nullptr;
    const HRESULT hr = static_cast<CGraphicObject*>(p)->get_ReferencePoint(&missing, &vertex);
    if (FAILED(hr)) return hr;
    // QueryInterface must not succeed with a null pointer, so a getter that succeeds without a
    // vertex is turned into E_NOINTERFACE. Otherwise the getter's reference passes to the caller.
    if (!vertex) return E_NOINTERFACE;
    *ppv = vertex;
    return S_OK;
}

HRESULT CGraphicObject::GetDrawingObject(IDrawing** out) {
    *out = nullptr;
    // Checked before the drawing, so that a deleted graphic is reported as deleted and one that
    // merely has no drawing as unexpected.
    if (!m_ref.GetGraphic()) return Err_Report_ObjectDeleted(gxauto::GraphicSource(), __LINE__, __FILE__);
    DrawingStruct* d = m_ref.GetDrawing();
    if (!d) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    return gxauto::DrawingObjectOf(d, m_ref.App(), out);
}
