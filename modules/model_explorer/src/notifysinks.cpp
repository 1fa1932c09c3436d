// The registry of the palette's notify sinks: an ordered map from the advised object to its record.
#include "notifysinks.h"

#include <map>
#include <memory>

namespace {

// Keeps one heap-allocated record per advised object, keyed by the object's address, so the record
// pointer handed to the notify engine stays valid while the map grows. Advising adds a record,
// unadvising erases it, and the lock functions only look records up, never creating one. Advising
// and unadvising go through the same call, so both pass the engine the same codes.
std::map<const void*, std::unique_ptr<SNotifySink>>& Sinks() {
    static std::map<const void*, std::unique_ptr<SNotifySink>> sinks;
    return sinks;
}

// Advises with the codes in the order the engine is given them.
template <class... Codes>
void Advise(void* object, BOOL on, DbNotifyCallback callback, Codes... codes) {
    if (!object) return;
    auto& sinks = Sinks();
    auto it = sinks.find(object);
    if (on) {
        // A second advise leaves the first callback and cookie in place, even when it brings
        // another callback.
        if (it != sinks.end()) return;
        auto sink = std::make_unique<SNotifySink>();
        sink->callback = callback;
        sink->cookie = NotifyEngineAdviseDbNotify(object, callback, sink.get(), int(sizeof...(codes)), codes...);
        sinks.emplace(object, std::move(sink));
        return;
    }
    if (it == sinks.end()) return;
    int reserved = 0;
    // The engine is told first, while the cookie can still be read, because the erase below frees
    // the sink it was given.
    NotifyEngineUnadviseDbNotify(object, it->second->cookie, &reserved, int(sizeof...(codes)), codes...);
    sinks.erase(it);
}

} // namespace

void AdviseDrawingNotify(DrawingStruct* drawing, BOOL on, DbNotifyCallback callback) {
    Advise(drawing, on, callback, 28, 29, 30, 32, 35, 40, 42, 44, 50, 49, 23, 21, 47, 85);
}

void AdviseTableNotify(TableStruct* table, BOOL on, DbNotifyCallback callback) {
    Advise(table, on, callback, 1, 3, 5);
}

void AdviseAppNotify(AppStruct* app, BOOL on, DbNotifyCallback callback,
                     const std::function<void(DrawingStruct*)>& hookDrawing) {
    Advise(app, on, callback, 9, 10, 7);
    // Drawings are walked only when advising; switching off unadvises the application alone.
    if (!on || !app || !hookDrawing) return;
    HostPosition pos = 0;
    for (DrawingStruct* d = AppDrawingFirst(app, &pos); d; d = AppDrawingNext(app, &pos))
        hookDrawing(d);
}

void AdviseDrawingTablesNotify(DrawingStruct* drawing, BOOL on, DbNotifyCallback callback) {
    if (!drawing) return;
    for (TableStruct* table : {LayerGetHandle(drawing), LSTableGetHandle(drawing), UcsGetHandle(drawing),
                               ViewGetHandle(drawing), DrawingRecVarTable(drawing)})
        AdviseTableNotify(table, on, callback);
}

void LockNotifySink(const void* object, int lock) {
    auto it = Sinks().find(object);
    if (it == Sinks().end()) return;
    it->second->lock = lock;
    // Only a non-zero lock reaches the engine. The value is overwritten, not counted.
    if (lock) NotifyEngineLockNotifyRecordSink(const_cast<void*>(object), lock, it->second->callback);
}

const SNotifySink* FindNotifySink(const void* object) {
    auto it = Sinks().find(object);
    return it == Sinks().end() ? nullptr : it->second.get();
}
