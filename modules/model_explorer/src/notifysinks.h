// The palette's listeners on the drawing database's notify engine: one sink record per advised
// object (the application, each open drawing and five tables of each), with the lock that keeps the
// palette from hearing its own changes.
#pragma once

#include <coredb.h>

#include <functional>

// A sink record: what the engine hands the callback with every notification.
struct SNotifySink {
    int cookie = 0;
    int lock = 0;
    DbNotifyCallback callback = nullptr;
};

// Advises (on non-zero) the callback on a drawing for its 14 codes, on a table for its 3 codes, or on
// the application for its 3 codes; off unadvises and forgets the object's sink record. An object is
// advised once: advising it again keeps its record. Unadvising an object never advised does nothing.
void AdviseDrawingNotify(DrawingStruct* drawing, BOOL on, DbNotifyCallback callback);
void AdviseTableNotify(TableStruct* table, BOOL on, DbNotifyCallback callback);
// After advising the application, every drawing already open is handed to `hookDrawing`, as the
// notification of an opened drawing would be.
void AdviseAppNotify(AppStruct* app, BOOL on, DbNotifyCallback callback,
                     const std::function<void(DrawingStruct*)>& hookDrawing = {});
// The five tables advised for each drawing: layers, layer sets, UCSs, views and the variables.
void AdviseDrawingTablesNotify(DrawingStruct* drawing, BOOL on, DbNotifyCallback callback);
// Stores the lock in the object's sink record and, for a lock, tells the engine; an object without
// a record is left alone.
void LockNotifySink(const void* object, int lock);
// The sink record of an object, or null.
const SNotifySink* FindNotifySink(const void* object);

// Locks the object's sink for the scope.
class CNotifySinkLock {
public:
    explicit CNotifySinkLock(const void* object) : m_object(object) { LockNotifySink(object, 1); }
    ~CNotifySinkLock() { LockNotifySink(m_object, 0); }
    CNotifySinkLock(const CNotifySinkLock&) = delete;
    CNotifySinkLock& operator=(const CNotifySinkLock&) = delete;

private:
    const void* m_object;
};
