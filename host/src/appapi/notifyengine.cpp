// The application library's notify records over the drawing database's notify and undo engines:
// each announced change becomes an entry of the open action's undo step. Every call of the engines
// and of the edit-content functions is logged for the tests.
#include "coredb/undo.h"
#include "appapi.h"
#include "dbnotifications.h"

namespace {

// The list is a function-local static, built on first use, so it exists whichever caller logs
// first.
std::vector<HostDbCall>& DbCallLog() {
    static std::vector<HostDbCall> calls;
    return calls;
}

bool g_logDbCalls = true;

void Record(const char* function, DrawingStruct* drawing, GraphicStruct* graphic, int mode) {
    hostdb::LogDbCall(function, drawing, graphic, mode);
}

} // namespace

namespace hostdb {

bool DbCallLogging() {
    return g_logDbCalls;
}

// Does nothing while logging is off; calls already logged stay until HostClearDbCalls.
void LogDbCall(const char* function, DrawingStruct* drawing, GraphicStruct* graphic, int mode) {
    if (!g_logDbCalls) return;
    auto& calls = DbCallLog();
    // A full log drops its oldest half at once. This bounds the memory and avoids shifting the
    // whole list on each further call.
    if (calls.size() >= HostDbCallCapacity) calls.erase(calls.begin(), calls.begin() + HostDbCallCapacity / 2);
    calls.push_back({function, drawing, graphic, mode});
}

} // namespace hostdb

// Returns a copy, so calls logged afterwards do not change what the caller holds.
std::vector<HostDbCall> HostDbCalls() {
    return DbCallLog();
}

void HostClearDbCalls() {
    DbCallLog().clear();
}

void HostSetDbCallLog(bool on) {
    g_logDbCalls = on;
}

// A drawing that has no notify state yet answers 0, the same as one with no open record.
int HostNotifyRecordDepth(DrawingStruct* drawing) {
    const hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    return s ? s->notifyDepth : 0;
}

HostUndoLists HostGetUndoLists(DrawingStruct* drawing) {
    HostUndoLists lists;
    char title[64];
    // Pass 0 collects the undo titles and pass 1 the redo titles; each runs from index 0 until the
    // engine answers a negative number.
    for (int redo = 0; redo < 2; ++redo)
        for (int i = 0; UndoEngineGetStepTitle(drawing, redo, i, title, sizeof title) >= 0; ++i)
            (redo ? lists.redo : lists.undo).emplace_back(title);
    return lists;
}

extern "C" {

int kvNotifyEngineStartNotifyRecord(DrawingStruct* drawing, void* name, int) {
    Record("kvNotifyEngineStartNotifyRecord", drawing, nullptr, 0);
    const int opened = hostdb::NotifyRecordOpen(drawing);
    // The first record naming the action titles it.
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    // Only an empty title is filled, so a name given by a nested record does not replace the outer
    // one.
    if (opened && name && s && !s->title[0]) hostdb::UndoSetTitle(*s, static_cast<const char*>(name), 63);
    if (opened) hostdb::KvRecordOpened(drawing);
    return opened;
}

int kvNotifyEngineAddCustomActionNotify(DrawingStruct* drawing, IUnknown* object) {
    Record("kvNotifyEngineAddCustomActionNotify", drawing, nullptr, 0);
    if (!drawing || !object) return 0;
    // The undo entry holds the object after this call returns, so it takes a reference of its own.
    object->AddRef();
    hostdb::UndoAnnounce(drawing, {.kind = hostdb::UndoKind::Custom, .custom = object});
    return 1;
}

int kvNotifyEngineEndNotifyRecord(DrawingStruct* drawing) {
    Record("kvNotifyEngineEndNotifyRecord", drawing, nullptr, 0);
    hostdb::KvRecordClosing(drawing); // the outermost sends what the records held, still open
    return hostdb::NotifyRecordClose(drawing);
}

int kvNotifyEngineAddGraphicDeleteNotify(DrawingStruct* drawing, GraphicStruct* graphic, int mode, int) {
    Record("kvNotifyEngineAddGraphicDeleteNotify", drawing, graphic, mode);
    if (!drawing || !graphic || graphic->owned) return 0;
    hostdb::KvRecordHolds(drawing, hostdb::kNotifyGraphicRemoved, graphic->parent, graphic);
    // A graphic without a parent is handed over to the undo engine instead of being announced as a
    // Delete entry.
    if (!graphic->parent) {
        hostdb::UndoHandOver(drawing, graphic);
        return 1;
    }
    // The deleted graphic is not disposed of here: it loses its normal state, and the Delete entry
    // refers to it so that undo can bring it back.
    GraphicSetNormal(graphic, 0);
    hostdb::UndoAnnounce(drawing, {.kind = hostdb::UndoKind::Delete, .graphic = graphic});
    return 1;
}

// Call this after the graphic was added, as KVCheckAndInsertParaSymbol does: the parent is read
// here for the record's notification.
int kvNotifyEngineAddGraphicAddNotify(DrawingStruct* drawing, GraphicStruct* graphic, void*, int) {
    Record("kvNotifyEngineAddGraphicAddNotify", drawing, graphic, 0);
    if (!drawing || !graphic || graphic->owned) return 0;
    hostdb::KvRecordHolds(drawing, hostdb::kNotifyGraphicAdded, graphic->parent, graphic);
    hostdb::UndoAnnounce(drawing, {.kind = hostdb::UndoKind::Add, .graphic = graphic});
    return 1;
}

// Which matrix is kept depends on the arguments. Only applied given: a transform entry with that
// matrix. An old matrix given: an entry with the old one, whatever applied is. Neither given: the
// whole state when keep is set, else a Change entry without a matrix.
int kvNotifyEngineAddGraphicChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic, const MatrixStruct* applied,
                                         const MatrixStruct* old, int keep) {
    Record("kvNotifyEngineAddGraphicChangeNotify", drawing, graphic, 0);
    if (!drawing || !graphic) return 0;
    hostdb::KvRecordHolds(drawing, hostdb::kNotifyGraphicChanged, nullptr, graphic);
    // About to change in place: the whole state is kept.
    if (keep && !applied && !old) return hostdb::UndoRecordGraphicState(drawing, graphic) ? 1 : 0;
    const bool transform = applied && !old;
    hostdb::UndoAnnounce(drawing,
                         {.kind = hostdb::UndoKind::Change, .transform = transform, .hasMatrix = old != nullptr,
                          .graphic = graphic},
                         transform ? applied : old);
    return 1;
}

int kvNotifyEngineAddVertexNotify(DrawingStruct* drawing, VertexStruct* vertex, int kind) {
    // The change is booked on the graphic that owns the vertex; a loose vertex has none, so the
    // call is logged and answers 0.
    GraphicStruct* graphic = vertex ? VertexGetOwner(vertex) : nullptr;
    Record("kvNotifyEngineAddVertexNotify", drawing, graphic, kind);
    if (!drawing || !graphic) return 0;
    hostdb::KvRecordHolds(drawing, hostdb::kNotifyGraphicChanged, nullptr, graphic);
    return hostdb::UndoRecordVertex(drawing, vertex, kind) ? 1 : 0;
}

int kvNotifyEngineAddGraphicRemoveNotify(DrawingStruct* drawing, GraphicStruct* graphic, int) {
    Record("kvNotifyEngineAddGraphicRemoveNotify", drawing, graphic, 0);
    if (!drawing || !graphic || !graphic->parent || graphic->owned) return 0;
    // The parent is saved first because GraphicDelete takes the graphic out of it.
    GraphicStruct* parent = graphic->parent;
    hostdb::KvRecordHolds(drawing, hostdb::kNotifyGraphicRemoved, parent, graphic);
    // The class, parent and previous sibling must be recorded before GraphicDelete below, since
    // they describe the place to which undo returns the graphic.
    hostdb::UndoAnnounce(drawing, {.kind = hostdb::UndoKind::Remove, .id = LONG(graphic->childClass),
                                   .graphic = graphic, .parent = parent, .prev = graphic->prev});
    GraphicDelete(parent, graphic);
    return 1;
}

int kvNotifyEngineAddGraphicIDChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic, int) {
    Record("kvNotifyEngineAddGraphicIDChangeNotify", drawing, graphic, 0);
    if (!drawing || !graphic) return 0;
    // Keeps the ID the graphic has now, so the call must come before the new ID is set.
    hostdb::UndoAnnounce(drawing, {.kind = hostdb::UndoKind::Id, .id = GraphicGetID(graphic), .graphic = graphic});
    return 1;
}

int kvNotifyEngineAddGraphicZOrderChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic, int) {
    Record("kvNotifyEngineAddGraphicZOrderChangeNotify", drawing, graphic, 0);
    if (!drawing || !graphic || !graphic->parent) return 0;
    // Keeps the present neighbour as the old position, so the call must come before the graphic is
    // moved in the order.
    hostdb::UndoAnnounce(drawing, {.kind = hostdb::UndoKind::ZOrder, .id = LONG(graphic->childClass),
                                   .graphic = graphic, .parent = graphic->parent, .prev = graphic->prev});
    return 1;
}

// Only logs the call and answers 1; ptEndPartEdit does the same, and neither touches the drawing
// or the edit stack.
int ptStartPartEdit(DrawingStruct* drawing, GraphicStruct* graphic) {
    Record("ptStartPartEdit", drawing, graphic, 0);
    return 1;
}

int ptEndPartEdit(DrawingStruct* drawing, GraphicStruct* graphic) {
    Record("ptEndPartEdit", drawing, graphic, 0);
    return 1;
}

} // extern "C"
