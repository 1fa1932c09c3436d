// The database notifications of drawings, the application, tables, variables and kv notify records,
// sent through the notify engine to the listeners advised on the notified object.
#include "dbnotifications.h"

#include "coredb/undo.h"

#include <hostapp.h>
#include <objidl.h>
#include <oleauto.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace hostdb {
namespace {

// What one drawing's open kv records hold: their depth and the notifications owed at the end of the
// outermost, with the graphics by handle (a graphic disposed of meanwhile resolves to nothing).
struct KvRecordState {
    int depth = 0;
    struct Owed {
        int code;
        INT32 parent;
        INT32 graphic;
    };
    std::vector<Owed> owed;
};

struct DbNotifications {
    std::unordered_set<const DrawingStruct*> announced;
    std::unordered_map<const DrawingStruct*, KvRecordState> records;
};

DbNotifications& State() {
    static DbNotifications* state = new DbNotifications; // outlives drawings closed at exit
    return *state;
}

void Send(int code, int flags, const void* object, VARIANT* a1 = nullptr, VARIANT* a2 = nullptr, VARIANT* a3 = nullptr,
          VARIANT* a4 = nullptr) {
    if (!Listened(object, code)) return; // nothing to tell: the engine's call log stays as it was
    CDbnfGraphicVariant target(object);
    VARIANT* args[] = {&target, a1, a2, a3, a4};
    int count = 1;
    while (count < 5 && args[count])
        ++count;
    NotifyEngineNotifyArgs(nullptr, __FILE__, __LINE__, code, flags, count, args);
}

} // namespace

void AnnounceDrawing(DrawingStruct* d) {
    if (!d || !d->app || !State().announced.insert(d).second) return;
    CDbnfGraphicVariant drawing(d);
    Send(kNotifyDrawingMade, 0, d->app, &drawing);
}

void AnnounceDrawingClosing(DrawingStruct* d) {
    if (!d) return;
    State().records.erase(d);
    if (!State().announced.erase(d) || !d->app) return;
    CDbnfGraphicVariant drawing(d);
    Send(kNotifyDrawingClosing, 0, d->app, &drawing);
}

void AnnounceAppEnding(AppStruct* app) {
    if (!app) return;
    const std::vector<DrawingStruct*> drawings = app->drawings;
    for (DrawingStruct* d : drawings)
        AnnounceDrawingClosing(d);
    Send(kNotifyAppEnding, 0, app);
}

void AnnounceDrawingStorage(DrawingStruct* d, int code, const char* path, IStorage* root) {
    if (!d) return;
    CDbnfGraphicVariant file(path ? path : "");
    VARIANT storage; // borrowed: the caller keeps the storage
    VariantInit(&storage);
    storage.vt = VT_UNKNOWN;
    storage.punkVal = root;
    CDbnfGraphicVariant flags{ULONG(0)};
    CDbnfGraphicVariant skip{ULONG(0)};
    Send(code, 0, d, &file, &storage, &flags, &skip);
}

void AnnounceTableEntry(TableStruct* table, int code, LONG id, int phase) {
    if (!table) return;
    CDbnfGraphicVariant entry{ULONG(id)};
    Send(code, phase, table, &entry);
}

void AnnounceEntryAdded(TableStruct* table, LONG id) {
    AnnounceTableEntry(table, kNotifyTableEntryAdded, id, kNotifyBefore);
    AnnounceTableEntry(table, kNotifyTableEntryAdded, id, kNotifyAfter);
}

void AnnounceViewportChange(ViewportStruct* vp) {
    if (vp && vp->drawing && vp == vp->drawing->activeViewport.get()) AnnounceVariable(vp->drawing, kVariableViewport);
}

void AnnounceVariable(DrawingStruct* d, int variable) {
    if (!d || !d->variables) return;
    AnnounceTableEntry(d->variables, kNotifyTableEntryChanged, variable, kNotifyBefore);
    AnnounceTableEntry(d->variables, kNotifyTableEntryChanged, variable, kNotifyAfter);
}

void KvRecordOpened(DrawingStruct* d) {
    if (d) ++State().records[d].depth;
}

void KvRecordHolds(DrawingStruct* d, int code, GraphicStruct* parent, GraphicStruct* graphic) {
    auto it = d ? State().records.find(d) : State().records.end();
    if (it == State().records.end() || it->second.depth == 0 || !graphic) return;
    it->second.owed.push_back({code, parent ? HostHandleToI4(parent) : 0, HostHandleToI4(graphic)});
}

void KvRecordClosing(DrawingStruct* d) {
    auto it = d ? State().records.find(d) : State().records.end();
    if (it == State().records.end()) return;
    if (--it->second.depth > 0) return;
    const std::vector<KvRecordState::Owed> owed = std::move(it->second.owed);
    State().records.erase(it);
    const bool heard = Listened(d, kNotifyGraphicAdded) || Listened(d, kNotifyGraphicRemoved) ||
                       Listened(d, kNotifyGraphicChanged);
    if (owed.empty() || !heard) return;
    // The notifications belong to the record's action: listeners hear them while it is still open,
    // and no undo step records them again.
    NotifyDrawingState* s = NotifyStateOf(d, true);
    const bool replaying = s && s->replaying;
    if (s) s->replaying = true;
    CDbnfGraphicVariant drawing(d);
    for (const KvRecordState::Owed& o : owed) {
        auto* graphic = static_cast<GraphicStruct*>(I4ToHostHandle(o.graphic));
        if (!graphic || (graphic->deleted && o.code != kNotifyGraphicRemoved)) continue;
        CDbnfGraphicVariant g(graphic);
        if (o.code == kNotifyGraphicChanged) {
            NotifyEngineNotify(nullptr, __FILE__, __LINE__, o.code, 0, 2, &drawing, &g);
            continue;
        }
        CDbnfGraphicVariant parent(I4ToHostHandle(o.parent));
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, o.code, 0, 3, &drawing, &parent, &g);
    }
    if ((s = NotifyStateOf(d, false))) s->replaying = replaying;
}

namespace {

// Event bits of the connections' masks.
constexpr DWORD kEventDrawingActivate = 8;
constexpr DWORD kEventDrawingDeactivate = 16;
constexpr DWORD kEventWindowActivate = 256;
constexpr DWORD kEventSelectionChange = 32768;

VARIANT DispatchArg(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// An object property of an automation object (with a reference), or null.
IDispatch* PropertyObject(IDispatch* object, const char16_t* name) {
    if (!object) return nullptr;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return nullptr;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr))) return nullptr;
    IDispatch* found = nullptr;
    if (result.vt == VT_DISPATCH && result.pdispVal) {
        found = result.pdispVal;
        found->AddRef();
    }
    VariantClear(&result);
    return found;
}

// The automation object of the drawing's active viewport (with a reference), or null.
IDispatch* ActiveView(DrawingStruct* d) {
    ViewportStruct* vp = d ? d->activeViewport.get() : nullptr;
    IDispatch* view = nullptr;
    if (vp && vp->comObject) vp->comObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&view));
    return view;
}

} // namespace

void FireDrawingActivate(AppStruct* app, DrawingStruct* previous) {
    DrawingStruct* d = app ? app->activeDrawing : nullptr;
    if (d == previous) return;
    // The drawing that was active hears first, while it is still open.
    if (previous && std::find(app->drawings.begin(), app->drawings.end(), previous) != app->drawings.end())
        HostFireDrawingEvent(previous, u"DrawingDeactivate", kEventDrawingDeactivate);
    if (d) HostFireDrawingEvent(d, u"DrawingActivate", kEventDrawingActivate);
}

void FireWindowActivate(DrawingStruct* d) {
    if (!d) return;
    IDispatch* view = ActiveView(d);
    HostFireDrawingEvent(d, u"WindowActivate", kEventWindowActivate, {DispatchArg(view), DispatchArg(nullptr)});
    if (view) view->Release();
}

void FireSelectionChange(AppStruct* app) {
    DrawingStruct* d = app ? app->activeDrawing : nullptr;
    if (!d) return;
    IDispatch* view = ActiveView(d);
    IDispatch* drawing = DrawingGetDispatch(d);
    IDispatch* selection = PropertyObject(drawing, u"Selection");
    HostFireDrawingEvent(d, u"SelectionChange", kEventSelectionChange,
                         {DispatchArg(view), DispatchArg(nullptr), DispatchArg(selection)});
    for (IDispatch* p : {view, drawing, selection})
        if (p) p->Release();
}

} // namespace hostdb
