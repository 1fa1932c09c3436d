// The Drawing object's life: hooked by the host into its drawing object (DwgHook), made for a host
// drawing that has no wrapper yet, or made with a new host drawing; bound and unbound through the
// host's wrapper protocol; and the services other objects call: the root graphic, saving to a file,
// the Drawings collection and the default property trees of new graphics.
#include "drawing.h"
#include "selobj.h"
#include "urecobj.h"

#include "grfobj.h"

#include "grfsobj.h"
#include "properties.h"

#include <gxwin.h>

#include <cstring>
#include <string>

namespace {

// Lets a Drawing go that could not be made whole: it leaves its host drawing (which lets the root
// graphic's wrapper, and with it that wrapper's reference, go) and is released.
void Discard(CDrawingObject* object) {
    // A new object may have no reference of its own, and SetObject(null) lets go of the one its
    // root graphic's wrapper holds. The extra reference keeps the object whole until that is
    // finished; the Release at the end then deletes it if nobody else holds it.
    object->GetControllingUnknown()->AddRef();
    object->SetObject(nullptr);
    object->GetControllingUnknown()->Release();
}

} // namespace

// ---- the root graphic's wrapper -------------------------------------------------------------------------
// The one place where the Drawing gets the wrapper of its root graphic. The wrapper stands for the root
// graphic and holds the Drawing, so that a bound Drawing lives until the host lets it go (SetObject(null))
// or it is bound again. It answers the root's children (Graphics) and its host graphic.

namespace {

HRESULT RootGraphicWrapper(GraphicStruct* root, CDrawingObject* drawing, CRootGraphicObject** out) {
    *out = nullptr;
    CGraphicObject* made = nullptr;
    const HRESULT hr = GraphicObjectFromHost(root, &made, TRUE, drawing->ApplicationObject(), nullptr);
    if (FAILED(hr)) return hr;
    // This is the Drawing's own reference to the wrapper, while HoldDrawing makes the wrapper hold
    // the Drawing. The two keep each other alive on purpose, so the pair must be undone through
    // ReleaseRootGraphic; a plain release would leave the other half in place.
    gxauto::OwnerAddRef(static_cast<IGraphic*>(made));
    made->HoldDrawing(static_cast<IDrawing*>(drawing));
    *out = made;
    return S_OK;
}

GraphicStruct* RootGraphicHost(CRootGraphicObject* wrapper) {
    return wrapper ? wrapper->Ref().GetGraphic() : nullptr;
}

HRESULT RootGraphicChildren(CRootGraphicObject* wrapper, Graphics** out) {
    return wrapper->get_Graphics(out);
}

// The wrapper lets go of the Drawing and of its reference (the Drawing's, when it is the last).
void ReleaseRootGraphic(CRootGraphicObject*& wrapper) {
    // The slot is emptied first because HoldDrawing(null) can let go of the Drawing's last
    // reference. FinalRelease then runs inside this call, comes here again with m_root and must
    // find null. The wrapper itself lives on until OwnerRelease.
    if (CRootGraphicObject* w = wrapper) {
        wrapper = nullptr;
        w->HoldDrawing(nullptr);
        gxauto::OwnerRelease(static_cast<IGraphic*>(w));
    }
}

} // namespace

// ---- creation ---------------------------------------------------------------------------------------------

CDrawingObject::~CDrawingObject() {
    for (IUnknown** slot : {&m_namedUCSs, &m_paperSpaces, &m_tieSets})
        if (IUnknown* e = *slot) {
            *slot = nullptr;
            e->Release();
        }
}

// Binds the object to the given host drawing, or makes one when drawing is null and loads the
// application's pending template, if any, into its root graphic. SetObject must register the
// wrapper before GetRootGraphic is called, since the root reaches m_root through Notify. After a
// failure the caller still has to unbind the object and let it go.
HRESULT CDrawingObject::Init(DrawingStruct* drawing, CApplicationObject* application) {
    if (!application) application = GetApplicationObject(TRUE);
    if (!application) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    char* templateName = nullptr;
    bool made = false;
    if (!drawing) {
        AppStruct* app = application->HostApplication();
        if (!app) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
        int flag = 1;
        application->TakeNewDrawingTemplate(&templateName, &flag);
        drawing = AppDrawingNewEx(app, flag, 0, 0, 1);
        if (!drawing) {
            CoTaskMemFree(templateName);
            return Err_Report_DbapiFail(gxauto::kDwgSource, __LINE__, __FILE__);
        }
        made = true;
    }
    m_application = application;
    // The template name is copied so that its buffer can be freed here once instead of on each
    // later return. An empty name means that no template is opened.
    const std::string name = templateName ? templateName : "";
    CoTaskMemFree(templateName);
    // The object may have no reference of its own yet: it holds one while the root graphic's wrapper
    // takes and lets go of references to it.
    InternalAddRef();
    HRESULT hr = SetObject(drawing);
    GraphicStruct* root = nullptr;
    if (SUCCEEDED(hr)) hr = GetRootGraphic(&root);
    if (SUCCEEDED(hr) && !name.empty()) {
        char error[256] = {};
        if (!GraphicFileOpenEx(root, drawing, application->HostApplication(), name.c_str(), 0, error,
                               sizeof error, 35, 0, 0))
            hr = GXError(gxauto::kDwgSource, error, IID_IDrawing, E_FAIL, __LINE__, __FILE__);
    }
    // A drawing made here for a Drawing that failed does not stay open.
    if (FAILED(hr) && made) {
        // Only a drawing made in this call is disposed of; one handed in stays with its owner. The
        // local copy is there because DrawingDispose takes the address of a pointer.
        DrawingStruct* dispose = drawing;
        DrawingDispose(&dispose);
    }
    // InternalRelease lowers the count without deleting at zero, so the object outlives a failed
    // Init and the caller can still unbind it, as Discard does.
    InternalRelease();
    return hr;
}

// Scripts may still hold the graphic sets, the page setup or the properties when the Drawing goes.
// Each of these is therefore told first that its drawing is gone and only then loses the Drawing's
// reference, with the member emptied before either step.
void CDrawingObject::FinalRelease() {
    ReleaseRootGraphic(m_root);
    delete m_undoRecord;
    m_undoRecord = nullptr;
    gxauto::ReleaseDrawingSelection(m_selection);
    if (CComObject<CGraphicSetsObject>* sets = m_graphicSets) {
        m_graphicSets = nullptr;
        sets->DrawingGone();
        gxauto::OwnerRelease(sets);
    }
    if (CComObject<CPageSetupObject>* pageSetup = m_pageSetup) {
        m_pageSetup = nullptr;
        pageSetup->ClearDrawing();
        gxauto::OwnerRelease(pageSetup);
    }
    if (Properties* properties = m_properties) {
        m_properties = nullptr;
        static_cast<CDwgPropertiesObject*>(properties)->DetachTable();
        gxauto::OwnerRelease(properties);
    }
    DetachStyleTables(true);
    if (m_drawing) {
        // The link is cleared only while it still names this object, so a wrapper that another
        // Drawing has registered since is left alone.
        if (DrawingGetWrapper(m_drawing) == static_cast<IWrapperNotifySink*>(this))
            DrawingSetWrapper(m_drawing, nullptr);
        m_drawing = nullptr;
    }
}

HRESULT HookDrawing(IUnknown* outer, REFIID iid, IUnknown** out, DrawingStruct* drawing) {
    *out = nullptr;
    CDrawingObject* object = nullptr;
    if (outer) {
        if (std::memcmp(&iid, &IID_IUnknown, sizeof(GUID)) != 0) return E_NOINTERFACE;
        auto* owned = new (std::nothrow) CGXObject<CDrawingObject>(outer);
        if (!owned) return E_OUTOFMEMORY;
        const HRESULT hr = owned->_AtlInitialConstruct();
        if (FAILED(hr)) {
            delete owned;
            return hr;
        }
        object = owned;
    } else {
        CComObject<CDrawingObject>* plain = nullptr;
        const HRESULT hr = gxauto::NewObject(&plain);
        if (FAILED(hr)) return hr;
        object = plain;
    }
    IUnknown* self = object->GetControllingUnknown();
    // Holds the object through Init and the query, while other references come and go. After a
    // failure SetObject(null) takes away the hold of the root graphic's wrapper, so that the
    // Release below can end the object.
    self->AddRef();
    HRESULT hr = object->Init(drawing, nullptr);
    if (SUCCEEDED(hr)) hr = self->QueryInterface(iid, reinterpret_cast<void**>(out));
    if (FAILED(hr)) object->SetObject(nullptr);
    else if (outer) object->HookedByHost(true);
    self->Release();
    return hr;
}

GX_EXPORT HRESULT DwgHook(DrawingStruct* drawing, IUnknown* outer, IUnknown** out) {
    // HookDrawing writes to *out without a test, so null must be stopped here. IUnknown is asked
    // for because it is the one interface HookDrawing grants under an outer object.
    if (!out) return E_POINTER;
    return HookDrawing(outer, IID_IUnknown, out, drawing);
}

HRESULT DrawingObjectFromHost(DrawingStruct* drawing, CDrawingObject** out, BOOL create,
                              CApplicationObject* application) {
    if (!out) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    *out = nullptr;
    // An existing wrapper is returned whatever create says. The pointer carries no reference for
    // the caller, and neither does that of a new object, which after Init lives by the hold of its
    // root graphic's wrapper; a caller that keeps it must add its own. The cast back fits because
    // SetObject registers the object through the same IWrapperNotifySink base.
    if (IWrapperNotifySink* sink = drawing ? DrawingGetWrapper(drawing) : nullptr) {
        // Only Drawing objects register as a drawing's wrapper.
        *out = static_cast<CDrawingObject*>(sink);
        return S_OK;
    }
    if (!drawing || !create) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    CComObject<CDrawingObject>* object = nullptr;
    if (FAILED(gxauto::NewObject(&object)))
        return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    const HRESULT hr = object->Init(drawing, application);
    if (FAILED(hr)) {
        Discard(object);
        return hr;
    }
    *out = object;
    return S_OK;
}

HRESULT DrawingDispatchFromHost(DrawingStruct* drawing, IDrawing** out, BOOL create,
                                CApplicationObject* application) {
    if (!out) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    CDrawingObject* object = nullptr;
    const HRESULT hr = DrawingObjectFromHost(drawing, &object, create, application);
    *out = object;
    return hr;
}

HRESULT CreateDrawingObject(CDrawingObject** out) {
    *out = nullptr;
    CComObject<CDrawingObject>* object = nullptr;
    if (FAILED(gxauto::NewObject(&object)))
        return Err_Report_OutOfMemory(gxauto::kDwgSource, __LINE__, __FILE__);
    const HRESULT hr = object->Init(nullptr, nullptr);
    if (FAILED(hr)) {
        Discard(object);
        return hr;
    }
    *out = object;
    return S_OK;
}

HRESULT CDrawingClass::_CreatorClass::CreateInstance(void* outer, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    HRESULT hr;
    if (outer) {
        if (!IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        auto* aggregate = CGXAggObject<CDrawingObject>::Create(static_cast<IUnknown*>(outer), &hr);
        if (!aggregate) return hr;
        // This becomes the caller's reference on success. On failure the contained Drawing is
        // unbound first, which ends the mutual hold with its root graphic's wrapper, so that the
        // Release can end the aggregate.
        aggregate->AddRef();
        hr = aggregate->m_contained.Init(nullptr, nullptr);
        if (SUCCEEDED(hr)) {
            *out = static_cast<IUnknown*>(aggregate);
            return S_OK;
        }
        aggregate->m_contained.SetObject(nullptr);
        aggregate->Release();
        return hr;
    }
    CDrawingObject* object = nullptr;
    hr = CreateDrawingObject(&object);
    if (FAILED(hr)) return hr;
    IUnknown* self = object->GetControllingUnknown();
    // CreateDrawingObject hands over no reference, so the object is held while it is queried; the
    // caller's reference is the one QueryInterface adds.
    self->AddRef();
    hr = self->QueryInterface(iid, out);
    self->Release();
    return hr;
}

// ---- the host's wrapper protocol ----------------------------------------------------------------------

STDMETHODIMP CDrawingObject::Notify(LONG code, LONG) {
    if (code != DRAWING_NOTIFY_ROOT_CHANGED)
        return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return S_OK;
    GraphicStruct* root = DrawingRecCurrentRoot(m_drawing);
    if (!root) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    // When the root is still the same graphic its wrapper is kept, so that the object a script may
    // hold for the root stays the current one.
    if (m_root && RootGraphicHost(m_root) == root) return S_OK;
    CRootGraphicObject* wrapper = nullptr;
    const HRESULT hr = RootGraphicWrapper(root, this, &wrapper);
    if (FAILED(hr)) return hr;
    // The old root's wrapper goes after the new one holds the Drawing.
    CRootGraphicObject* old = m_root;
    // m_root already names the new wrapper when the old one is released. Releasing first could
    // drop the last reference to the Drawing in the middle of this call.
    m_root = wrapper;
    ReleaseRootGraphic(old);
    return S_OK;
}

// Null unbinds the Drawing and another record binds it anew; either way the old drawing is left
// first: root wrapper, tables, then the wrapper link. After a binding m_root stays null until
// Notify fills it. The extra reference spans the call because letting the root's wrapper go can
// take the last other one, so the object must not be touched after the final Release.
STDMETHODIMP CDrawingObject::SetObject(void* record) {
    IUnknown* self = GetControllingUnknown();
    self->AddRef();
    // The host's object lets go of its reference once the drawing is gone.
    if (!record) HookedByHost(false);
    if (m_drawing) {
        ReleaseRootGraphic(m_root);
        // The table collections lose their table: they report ObjectDeleted from now on.
        if (m_properties) static_cast<CDwgPropertiesObject*>(m_properties)->DetachTable();
        DetachStyleTables(false);
        DrawingSetWrapper(m_drawing, nullptr);
    }
    m_drawing = static_cast<DrawingStruct*>(record);
    if (m_drawing) DrawingSetWrapper(m_drawing, static_cast<IWrapperNotifySink*>(this));
    for (IUnknown* extension : {m_tieSets, m_paperSpaces, m_namedUCSs}) {
        IWrapperNotifySink* sink = nullptr;
        // An extension that does not answer IWrapperNotifySink is passed over; the others get the
        // same record, null included, and so follow the Drawing's binding.
        if (extension &&
            SUCCEEDED(extension->QueryInterface(IID_IWrapperNotifySink, reinterpret_cast<void**>(&sink)))) {
            sink->SetObject(record);
            sink->Release();
        }
    }
    self->Release();
    return S_OK;
}

// The pointer is given without a reference, so it is good only while the Drawing lives.
STDMETHODIMP CDrawingObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<IDrawing*>(this);
    return S_OK;
}

// ---- services ---------------------------------------------------------------------------------------------

HRESULT CDrawingObject::GetRootGraphic(GraphicStruct** root) {
    if (root) *root = nullptr;
    if (!m_drawing) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    // m_root is not assigned here: the host reports its root with DRAWING_NOTIFY_ROOT_CHANGED, and
    // Notify stores the wrapper. That is why m_root is tested again below, where a missing notice
    // ends in an error. Either of the two drawing flags holds back the update.
    if (!m_root) DrawingCreateRootGraphic(m_drawing);
    if (!(DrawingRecFlags(m_drawing) & (DRAWING_FLAG_NO_ROOT_UPDATE | DRAWING_FLAG_NO_ROOT_UPDATE2)))
        DrawingUpdateCurrentRoot(m_drawing);
    if (!m_root) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    if (root) *root = RootGraphicHost(m_root);
    return S_OK;
}

HRESULT CDrawingObject::RootGraphics(Graphics** out) {
    // Called for its effect: after a success m_root is set, which RootGraphicChildren needs
    // because it does not test for null.
    const HRESULT hr = GetRootGraphic(nullptr);
    if (FAILED(hr)) return hr;
    return RootGraphicChildren(m_root, out);
}

HRESULT CDrawingObject::HostDrawingInterface(IHostDrawing** out) {
    *out = nullptr;
    // A Drawing hooked into the host's drawing object reaches it through its owner.
    return GetControllingUnknown()->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(out));
}

HRESULT CDrawingObject::TakeSaveNotices(HRESULT hr) {
    // Just a plain S_OK is looked at; an error or another success code passes through.
    // GetErrorInfo also takes the error object off the thread, and a description that is not empty
    // turns the result into kSavedWithNotices.
    if (hr != S_OK) return hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return hr;
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text)) && text && SysStringLen(text) > 0)
        hr = GXError(gxauto::kDwgSource, gxauto::AnsiText(text).str().c_str(), IID_IDrawing, gxauto::kSavedWithNotices,
                     __LINE__, __FILE__);
    SysFreeString(text);
    info->Release();
    return hr;
}

HRESULT CDrawingObject::SaveToFile(const char* path, const char* filterDescription, int makeCurrent,
                                   int selectionOnly) {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    // What the save leaves in the error information is its own.
    SetErrorInfo(0, nullptr);
    // When the host's drawing object can be reached its answer is final, and the direct save below
    // is not tried even after a failure. The thread's error object was emptied just before, so
    // TakeSaveNotices cannot take an older message for a notice of this save.
    IHostDrawing* host = nullptr;
    if (SUCCEEDED(HostDrawingInterface(&host)) && host) {
        const HRESULT hr = host->Save(const_cast<char*>(path), const_cast<char*>(filterDescription),
                                      makeCurrent, selectionOnly);
        host->Release();
        return TakeSaveNotices(hr);
    }
    if (!m_application) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    GraphicStruct* root = nullptr;
    const HRESULT hr = GetRootGraphic(&root);
    if (FAILED(hr)) return hr;
    // The buffer starts empty because its first character is tested on both outcomes: after a
    // failure it chooses between the host's text and a general error, after a success it tells
    // whether there are notices.
    char error[512] = {};
    if (!GraphicFileSaveEx(root, m_drawing, m_application->HostApplication(), path, 0, error, sizeof error,
                           selectionOnly ? 37 : 33, 0, filterDescription))
        // The host's reason, when it gives one.
        return *error ? GXError(gxauto::kDwgSource, error, IID_IDrawing, E_FAIL, __LINE__, __FILE__)
                      : Err_Report_DbapiIoFail(gxauto::kDwgSource, __LINE__, __FILE__);
    // What the translator left out of the file, told beside the success.
    if (error[0]) return GXError(gxauto::kDwgSource, error, IID_IDrawing, gxauto::kSavedWithNotices, __LINE__, __FILE__);
    return S_OK;
}

HRESULT CDrawingObject::GetDrawings(Drawings** out) {
    if (!out) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_application) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    return m_application->get_Drawings(out);
}

// ---- default property trees -------------------------------------------------------------------------------

namespace {

// The classes whose new graphics take a default property tree: the tree's name, its kind, and whether
// the regen method goes along.
struct DefaultTreeRow {
    const char* regenClass;
    const char* tree;
    int kind;
    bool passMethod;
};
// Row order matters in one place: Methods takes the entry of the first row as the text method, so
// KVW40TEXT must stay on top. Several rows may share a tree name, as the dimension classes do.
constexpr DefaultTreeRow kDefaultTrees[] = {
    {"KVW40TEXT", "Text Properties", 6, true},
    {"KVW25Brush", "Hatch Properties", 11, true},
    {"KVW50Polyline", "Generic Properties", 11, false},
    {"KVW25DblLine", "DoubleLine Properties", 11, true},
    {"KVW25DimLin", "Dimension Properties", 11, true},
    {"KVW25DimAng", "Dimension Properties", 11, true},
    {"KVW25DimDia", "Dimension Properties", 11, true},
    {"KVW25DimRad", "Dimension Properties", 11, true},
    {"KVW25DimDat", "Dimension Properties", 11, true},
    {"KVW25DimLead", "Dimension Properties", 11, true},
    {"KVW30CURVE", "Curve Properties", 11, true},
    {"KVW30POINT", "Point Properties", 11, true},
    {"KVW40SPHERE", "Sphere Properties", 11, true},
    {"KVW40CUBE", "Cube Properties", 11, true},
    {"KVW40SPIN", "Spin Properties", 11, true},
    {"KVW40EXTRUDE", "Extrude Properties", 11, true},
    {"KVW120CYLINDER", "Cylinder Properties", 11, true},
    {"KVW120TORUS", "Torus Properties", 11, true},
    {"KVW120WEDGE", "Wedge Properties", 11, true},
    {"KVW120CONE", "Cone Properties", 11, true},
    {"KVW120PRISM", "Prism Properties", 11, true},
    {"KVW40LOFT", "Loft Properties", 11, true},
    {"KV_Multiline", "MultiLine Properties", 11, true},
    {"KVW60Wall", "Wall Properties", 11, true},
    {"KVW70MESH", "Mesh Properties", 3, true},
    {"KVLight", "Light Properties", 11, true},
    {"KVCamera", "Camera Properties", 11, true},
    {"KVViewLine", "ViewLine Properties", 11, true},
    {"KVDrafting", "Drafting object Properties", 11, true},
    {"KVW95BSpline", "Generic Properties", 11, true},
};
constexpr size_t kDefaultTreeRows = sizeof kDefaultTrees / sizeof kDefaultTrees[0];

// The classes whose new graphics keep their own properties (the out flag 0).
constexpr const char* kOwnPropertyClasses[] = {
    "KVW40SPHERE", "KVW40CUBE",   "KVW40SPIN", "KVW40EXTRUDE", "KVW120CYLINDER", "KVW120TORUS", "KVW120PRISM",
    "KVW120CONE",  "KVW120WEDGE", "KVW40LOFT", "KVLight",      "KVCamera",       "KVW95BSpline"};

// The regen methods of the rows, looked up once per process.
struct KnownMethods {
    // Both arrays run parallel to their name tables, so index i means the same class in each pair.
    // The searches pass over a 0 entry, so it cannot match a call that comes without a method.
    LONG trees[kDefaultTreeRows] = {};
    LONG own[sizeof kOwnPropertyClasses / sizeof kOwnPropertyClasses[0]] = {};
    LONG text = 0;
};
const KnownMethods& Methods() {
    // Filled on the first call and then kept, so a class that the host learns of later keeps the
    // value of that first look. The language guarantees a single initialisation even with several
    // threads.
    static const KnownMethods methods = [] {
        KnownMethods m;
        AppStruct* app = AppGetCurrentApp();
        for (size_t i = 0; i < kDefaultTreeRows; ++i)
            m.trees[i] = RegenMethodFromName(app, kDefaultTrees[i].regenClass);
        for (size_t i = 0; i < sizeof m.own / sizeof m.own[0]; ++i)
            m.own[i] = RegenMethodFromName(app, kOwnPropertyClasses[i]);
        m.text = m.trees[0];
        return m;
    }();
    return methods;
}

// The first three types choose a tree name when no special regen method is given; the mesh and
// surface types bear on the flag alone.
constexpr int kTextGraphic = 6;
constexpr int kViewportGraphic = 4;
constexpr int kArcGraphic = 2;
constexpr int kMeshGraphic = 3;
constexpr int kSurfaceGraphic = 18;

} // namespace

HRESULT FindDefaultPropertyTree(DrawingStruct* drawing, int graphicType, LONG regenMethod,
                                GraphicStruct** tree, int* flag) {
    const KnownMethods& methods = Methods();
    // Without a drawing the result is S_OK, yet *tree and *flag are not written, so the caller
    // must have set them before.
    if (!drawing) return S_OK;
    const char* name = nullptr;
    int kind = 11;
    LONG passed = 0;
    AppStruct* app = DrawingRecApp(drawing);
    // No method, or the application's base one, does not tell the class, so the graphic type
    // decides. Text still passes its own method from the table, while the other types pass 0.
    if (!regenMethod || (app && regenMethod == AppRecBaseRegenID(app))) {
        if (graphicType == kTextGraphic) {
            name = "Text Properties";
            kind = 6;
            passed = methods.text;
        } else if (graphicType == kViewportGraphic) {
            name = "Viewport Properties";
            kind = 4;
        } else if (graphicType == kArcGraphic) {
            name = "Arc Properties";
        } else {
            name = "Generic Properties";
        }
    } else {
        // The first row with the same method wins. That of KVW50Polyline gives Generic Properties,
        // kind 11 and a passed method of 0, while that of KVW40TEXT gives kind 6 and passes
        // itself. Without a match name stays null and the function ends in an error.
        for (size_t i = 0; i < kDefaultTreeRows; ++i)
            if (methods.trees[i] && methods.trees[i] == regenMethod) {
                name = kDefaultTrees[i].tree;
                kind = kDefaultTrees[i].kind;
                passed = kDefaultTrees[i].passMethod ? regenMethod : 0;
                break;
            }
    }
    GraphicStruct* found = nullptr;
    if (name)
        if (GraphicStruct* holder = DrawingGetDefaultsTree(drawing, name, kind, passed)) {
            HostPosition cursor = 0;
            found = GraphicFirst(holder, &cursor, 0, 1);
        }
    if (tree) *tree = found;
    if (flag) {
        // The flag does not depend on the search above and is written even when no tree was found.
        // A sphere's method gives 0, a text graphic with the text method 1. A mesh graphic gets 0
        // by its type, since KVW70MESH is not among the own classes.
        bool own = graphicType == kSurfaceGraphic || graphicType == kMeshGraphic;
        for (LONG method : methods.own)
            own = own || (method && method == regenMethod);
        *flag = own ? 0 : 1;
    }
    return found ? S_OK : Err_Report_DbapiFail(gxauto::kDwgSource, __LINE__, __FILE__);
}
