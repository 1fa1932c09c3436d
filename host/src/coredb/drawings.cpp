// The document side of drawings: the application's walk over its drawings and the active one, new
// drawings with titles, the wrapper and the current root, path name and title, the record's flags and
// property table, and the default property trees.
#include "currentlayer.h"
#include "appapi/dbnotifications.h"
#include "records.h"

#include <gxwin.h>

#include "hostcom.h"

#include <coredb/drawings.h>

#include <objbase.h>

namespace {

LONG g_nextSerial = 1;

// The root of the drawing's space: model space, else the active print space's root.
GraphicStruct* RootOfSpace(DrawingStruct* d) {
    if (!d->editContent.empty())
        if (auto* edited = static_cast<GraphicStruct*>(I4ToHostHandle(d->editContent.back().root))) return edited;
    if (d->spaceMode == 1) return d->modelRoot;
    for (const PrintSpaceRec& space : d->printSpaces)
        if (space.id == d->activePaperSpace && space.root) return space.root;
    return d->paperRoot;
}

void NotifyRootChanged(DrawingStruct* d) {
    if (IWrapperNotifySink* sink = d->wrapper) sink->Notify(DRAWING_NOTIFY_ROOT_CHANGED, 0);
}

// The file name of a path (after its last separator).
std::string FileNameOf(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The first drawing of the application made after the one of `serial`, or null.
DrawingStruct* DrawingAfter(AppStruct* app, LONG serial) {
    const auto& list = app->drawings; // in creation order, so in serial order
    const auto it = std::upper_bound(list.begin(), list.end(), serial,
                                     [](LONG s, const DrawingStruct* d) { return s < d->serial; });
    return it == list.end() ? nullptr : *it;
}

} // namespace

namespace hostdb {

void AssignDrawingSerial(DrawingStruct* d) {
    d->serial = g_nextSerial++;
}

void ReleaseDrawingDocument(DrawingStruct* d) {
    // The wrapper hears first, while the record is still whole.
    if (IWrapperNotifySink* sink = d->wrapper) {
        d->wrapper = nullptr;
        sink->SetObject(nullptr);
    }
    if (IUnknown* object = d->comObject) {
        d->comObject = nullptr;
        DetachDrawingComObject(object);
        object->Release();
    }
    if (d->app && d->app->activeDrawing == d) d->app->activeDrawing = nullptr;
    // The default trees leave the property trees before they go.
    TableStruct* trees = d->db ? d->db->propertyTrees : nullptr;
    if (d->db) d->db->currentTree = nullptr;
    for (auto& [name, tree] : d->defaultTrees) {
        if (TableEntryRec* entry = trees ? FindEntryByName(trees, name) : nullptr) RemoveEntry(trees, entry->id);
        DestroyGraphic(tree);
    }
    d->defaultTrees.clear();
    DestroyGraphic(d->defaultsGraphic);
    d->defaultsGraphic = nullptr;
    d->currentRoot = nullptr;
}

} // namespace hostdb

extern "C" {

DrawingStruct* AppDrawingFirst(AppStruct* app, HostPosition* cookie) {
    if (!app || !cookie || !hostdb::IsLiveApp(app)) return nullptr;
    DrawingStruct* d = app->drawings.empty() ? nullptr : app->drawings.front();
    *cookie = d ? d->serial : 0;
    return d;
}

DrawingStruct* AppDrawingNext(AppStruct* app, HostPosition* cookie) {
    if (!app || !cookie || !hostdb::IsLiveApp(app)) return nullptr;
    DrawingStruct* d = DrawingAfter(app, LONG(*cookie));
    if (d) *cookie = d->serial;
    return d;
}

HostPosition DrawingGetCookie(DrawingStruct* d) {
    return d ? d->serial : 0;
}

LONG AppDrawingCount(AppStruct* app) {
    return app && hostdb::IsLiveApp(app) ? LONG(app->drawings.size()) : 0;
}

DrawingStruct* AppDrawingNewEx(AppStruct* app, int templateFlag, int, int, int) {
    if (!app || !hostdb::IsLiveApp(app)) return nullptr;
    DrawingStruct* d = HostDrawingNew(app);
    d->title = "Drawing" + std::to_string(app->nextTitle++);
    d->templateFlag = templateFlag;
    hostdb::AnnounceDrawing(d); // code 9 once made
    return d;
}

DrawingStruct* AppRecActiveDrawing(const AppStruct* app) {
    return app && hostdb::IsLiveApp(app) ? app->activeDrawing : nullptr;
}

void AppRecSetActiveDrawing(AppStruct* app, DrawingStruct* d) {
    if (!app || !hostdb::IsLiveApp(app)) return;
    // Only a drawing of this application can be its active one.
    if (d && std::find(app->drawings.begin(), app->drawings.end(), d) == app->drawings.end()) return;
    DrawingStruct* previous = app->activeDrawing;
    app->activeDrawing = d;
    hostdb::FireDrawingActivate(app, previous);
}

void DrawingSetWrapper(DrawingStruct* d, IWrapperNotifySink* sink) {
    if (d) d->wrapper = sink;
}

IWrapperNotifySink* DrawingGetWrapper(DrawingStruct* d) {
    return d ? d->wrapper : nullptr;
}

IDispatch* DrawingGetDispatch(DrawingStruct* d) {
    if (!d) return nullptr;
    IDispatch* dispatch = nullptr;
    if (d->comObject && SUCCEEDED(d->comObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return dispatch;
    IUnknown* unknown = nullptr;
    if (d->wrapper && SUCCEEDED(d->wrapper->GetUnknown(&unknown)) && unknown &&
        SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return dispatch;
    return nullptr;
}

GraphicStruct* DrawingCreateRootGraphic(DrawingStruct* d) {
    if (!d) return nullptr;
    d->currentRoot = RootOfSpace(d);
    NotifyRootChanged(d);
    return d->currentRoot;
}

GraphicStruct* DrawingUpdateCurrentRoot(DrawingStruct* d) {
    if (!d) return nullptr;
    GraphicStruct* root = RootOfSpace(d);
    if (root != d->currentRoot) {
        d->currentRoot = root;
        NotifyRootChanged(d);
    }
    return d->currentRoot;
}

void DrawingDispose(DrawingStruct** d) {
    if (!d || !*d) return;
    hostdb::DestroyDrawing(*d);
    *d = nullptr;
}

int DrawingGetPathName(DrawingStruct* d, char* buf, int size) {
    return hostdb::CopyText(d ? d->pathName : std::string(), buf, size);
}

void DrawingSetPathName(DrawingStruct* d, const char* path) {
    if (!d) return;
    const std::string name = path ? path : "";
    // Read-only holds for the file the drawing was opened from, not for another it takes the name of.
    if ((d->flags & DRAWING_FLAG_READ_ONLY) && !gx::SameFile(name, d->pathName))
        d->flags &= ~DWORD(DRAWING_FLAG_READ_ONLY);
    d->pathName = name;
}

int DrawingGetTitle(DrawingStruct* d, char* buf, int size) {
    if (!d) return hostdb::CopyText("", buf, size);
    return hostdb::CopyText(d->title.empty() ? FileNameOf(d->pathName) : d->title, buf, size);
}

void DrawingSetTitle(DrawingStruct* d, const char* title) {
    if (d) d->title = title ? title : "";
}

DWORD DrawingRecFlags(const DrawingStruct* d) {
    return d ? d->flags : 0;
}
void DrawingRecSetFlags(DrawingStruct* d, DWORD flags) {
    if (d) d->flags = flags;
}
DWORD DrawingRecModTick(const DrawingStruct* d) {
    return d ? d->modTick : 0;
}
void DrawingRecSetModTick(DrawingStruct* d, DWORD tick) {
    if (d) d->modTick = tick;
}
GraphicStruct* DrawingRecCurrentRoot(const DrawingStruct* d) {
    return d ? d->currentRoot : nullptr;
}
AppStruct* DrawingRecApp(const DrawingStruct* d) {
    return d ? d->app : nullptr;
}
int DrawingRecTemplateFlag(const DrawingStruct* d) {
    return d ? d->templateFlag : 0;
}

TableStruct* DrawingRecPropertyTable(DrawingStruct* d) {
    if (!d) return nullptr;
    if (d->propertiesNamed) return d->variables;
    d->propertiesNamed = true;
    // The application's header variables give the names, the descriptions and the values the
    // drawing has not set itself.
    TableStruct* source = d->app ? AppGetTableEx(d->app, APP_TABLE_VARIABLES) : nullptr;
    if (!source) return d->variables;
    TableStruct* vars = d->variables;
    for (const auto& [serial, entry] : source->entries) {
        if (!hostdb::Walkable(entry)) continue;
        if (!vars->variables.count(entry.id)) {
            const auto value = source->variables.find(entry.id);
            if (value != source->variables.end()) vars->variables[entry.id] = value->second;
        }
        if (const auto info = source->propertyInfo.find(entry.id); info != source->propertyInfo.end())
            vars->propertyInfo[entry.id] = info->second;
        HostNameVariable(vars, entry.id, entry.name);
    }
    hostdb::NameCurrentLayerVariable(d, vars);
    return vars;
}

GraphicStruct* DrawingGetDefaultsTree(DrawingStruct* d, const char* name, int kind, LONG regenMethod) {
    if (!d || !name || !*name) return nullptr;
    if (const auto it = d->defaultTrees.find(name); it != d->defaultTrees.end()) return it->second;
    GraphicStruct* tree = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicStruct* first = GraphicNewEx(nullptr, -1, kind, 0, 1);
    if (!tree || !first) {
        GraphicDispose(&tree);
        GraphicDispose(&first);
        return nullptr;
    }
    if (regenMethod) GraphicSetRegenMethod(first, regenMethod);
    GraphicAdd(tree, first);
    tree->owned = true; // the drawing's: disposed with it
    hostdb::SetAttached(tree, d);
    d->defaultTrees.emplace(name, tree);
    // The tree is a style of the drawing too: an entry of its property trees, of the kind `name`.
    hostdb::RareOf(tree).treeKind = name;
    auto rec = std::make_unique<PropertyTreeRec>();
    rec->tree = tree;
    rec->owned = false;
    hostdb::AddEntry(DrawingGetPropertyTrees(d), name, std::move(rec));
    return tree;
}

} // extern "C"
