// The drawing database's notify engine (listeners advised on drawings, tables and the application,
// notify records grouping the changes of one action), its undo engine (one step per outermost notify
// record or undo record, undone backwards and redone forwards), the renderer's update of changed
// scenes, and the SDK's scope classes that bracket a change with them.
#pragma once

#include "coredb.h"
#include "tracelib.h"

#include <windows.h>

#include <cstring>
#include <type_traits>

// Notify codes the automation objects send.
enum : int {
    NOTIFY_CODE_GRAPHIC_ADDED = 28,
    NOTIFY_CODE_GRAPHIC_DELETED = 29,
    NOTIFY_CODE_SELECTION_CHANGED = 31,
    NOTIFY_CODE_GRAPHIC_TRANSFORM = 43, // before a transform: drawing, graphic, matrix, veto flag
    NOTIFY_CODE_GRAPHIC_UCS = 45,       // before a new coordinate system: the same arguments
};

// What a listener receives with a notification: the notified object (argument 0 when it is a
// VT_UI4 handle, else null) and the arguments as the sender passed them (args[0] the object). A
// VT_BYREF argument may be written through (a VT_BYREF|VT_BOOL veto flag set to VARIANT_TRUE).
struct DbNotifyRecord {
    void* object;
    int count;
    VARIANT* const* args;
    const char* file; // the sender's source position, for tracing
    int line;
};
// A listener: the code, the sink record given to NotifyEngineAdviseDbNotify, the argument count,
// the notification and the sender's flag. The answer is ignored.
typedef int (*DbNotifyCallback)(int code, void* sinkRecord, int argc, DbNotifyRecord* record, int flags);

extern "C" {

// ---- notify engine ------------------------------------------------------------------------------
// Sends a notification: every listener advised on the notified object (argument 0, a VT_UI4 handle
// of a drawing, table or application) for `code`, and every listener advised on no object for it,
// is called in advise order, unless the object's drawing is frozen or its open record is locked.
// Each trailing argument is a VARIANT* (argc of them). `engine` is the host's one engine: pass 0.
// Answers the number of listeners called.
GX_API int NotifyEngineNotify(void* engine, const char* file, int line, int code, int flag, int argc, ...);
// The same with the arguments in an array.
GX_API int NotifyEngineNotifyArgs(void* engine, const char* file, int line, int code, int flag, int argc,
                                  VARIANT* const* args);
// Opens a notify record on a drawing (or on an object of it, such as one of its tables); records nest,
// and the changes announced until the outermost one closes are one action: one undo step. A null
// drawing opens nothing and answers 0. `argument` (may be null) is kept for the trace.
GX_API int NotifyEngineOpenNotifyRecord(DrawingStruct* drawing, const VARIANT* argument);
// Closes the innermost record (`argument` is accepted as the host takes it); 0 when none is open.
GX_API int NotifyEngineCloseNotifyRecord(DrawingStruct* drawing, int argument);
// Locks (non-zero) or unlocks the drawing's open record: while locked, notifications on the drawing
// reach no listener. Closing the outermost record unlocks it.
GX_API int NotifyEngineLockNotifyRecord(DrawingStruct* drawing, int lock);
// Freezes (non-zero) or thaws the drawing's notifications: while frozen no listener is called.
GX_API int NotifyEngineFreezeDbNotify(DrawingStruct* drawing, int freeze, int reserved);
// Advises a listener on an object (null: every object) for the `count` codes that follow (ints);
// answers its cookie (positive), 0 for a null callback or a count below 1.
GX_API int NotifyEngineAdviseDbNotify(void* object, DbNotifyCallback callback, void* sinkRecord, int count, ...);
// Removes the listener of that cookie on that object; the trailing codes are accepted as the host
// takes them. A cookie that names nothing does nothing and answers 0.
GX_API int NotifyEngineUnadviseDbNotify(void* object, int cookie, int* reserved, int count, ...);
// Tells the engine that the sink of `callback` on `object` is locked (non-zero) or not; the engine
// keeps the state for its trace (the sink itself ignores what it is told while locked). 0 when no
// such sink is advised.
GX_API int NotifyEngineLockNotifyRecordSink(void* object, int lock, DbNotifyCallback callback);

// A graphic's notify count: the notify arguments that hold it (CDbnfGraphicVariant).
GX_API WORD GraphicRecNotifyCount(const GraphicStruct* graphic);
GX_API void GraphicRecSetNotifyCount(GraphicStruct* graphic, WORD count);
// A graphic's undo count: while it is out of its drawing (deleted, or removed by its collection), the
// entries of undo steps (either side of the history) that name it; 0 while it is in its drawing.
GX_API WORD GraphicRecUndoCount(const GraphicStruct* graphic);

// ---- undo engine --------------------------------------------------------------------------------
// Groups everything announced until the matching End into one undo step titled `title` (its first 31
// characters; null: untitled). Records nest; only the outermost titles the step. Non-zero with a
// drawing.
GX_API int UndoEngineStartRecord(DrawingStruct* drawing, const char* title);
GX_API int UndoEngineEndRecord(DrawingStruct* drawing, int reserved);
// Forgets steps of the history (both sides): mode bit 1 those that changed model-space graphics
// (space mode 0), bit 2 those of paper space (space mode 1), bit 4 those made while the drawing was
// worked on through a paper-space viewport; 0x9F every step. What only a forgotten step held (a
// deleted or removed graphic) is disposed. Answers the number of steps forgotten.
GX_API int UndoEngineClear(DrawingStruct* drawing, int mode);
// Undoes the last done step (its changes backwards) or redoes the first undone one (forwards);
// non-zero when there was one. Undo and redo run inside the engine: they record nothing.
GX_API int UndoEngineUndo(DrawingStruct* drawing);
GX_API int UndoEngineRedo(DrawingStruct* drawing);
// The drawing's open record (notify or undo record, whichever opened the action), or null. A record
// stays valid until the action's last record ends.
GX_API void* UndoEngineGetCurrentRecord(DrawingStruct* drawing);
// The open record's title into buf (at most size-1 characters and a NUL); its length, -1 for none.
GX_API int UndoEngineGetRecordTitle(void* record, char* buf, int size);
// Retitles the open record (its first 63 characters); the flag is accepted as the host takes it.
GX_API int UndoEngineSetRecordTitle(void* record, const char* title, int flag);
// Flag 0: the number of notify records open on the drawing; flag 1 is accepted (answers 1).
GX_API int UndoEngineActivate(DrawingStruct* drawing, int flag);
// Steps that Undo (redo 0) or Redo (redo non-zero) can replay.
GX_API int UndoEngineGetStepCount(DrawingStruct* drawing, int redo);
// The title of the step the next Undo (redo 0) or Redo replays, `index` steps further back (or
// forward); copies it into buf (at most size-1 characters and a NUL) and answers its length, -1 when
// there is no such step.
GX_API int UndoEngineGetStepTitle(DrawingStruct* drawing, int redo, int index, char* buf, int size);

// ---- renderer -----------------------------------------------------------------------------------
// Tells the renderer that the scenes' changes are over (HostRenderSceneUpdateCount counts the calls).
GX_API void RenderSceneUpdateChanges();

// The notify records of appapi.h that CDbnfNotifyRecord opens and closes.
GX_API int kvNotifyEngineStartNotifyRecord(DrawingStruct* drawing, void* name, int operation);
GX_API int kvNotifyEngineEndNotifyRecord(DrawingStruct* drawing);
// Gives an object to the open action: its step keeps a reference, released when the step is
// forgotten (cleared, cut by a new action after undo, or the drawing closed). 0 for null arguments.
GX_API int kvNotifyEngineAddCustomActionNotify(DrawingStruct* drawing, IUnknown* object);

// The language module's strings (windows.h): the undo record's title.
GX_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

} // extern "C"

// C++ callers pass the arguments as VARIANT-derived objects (the scope classes below): each is taken
// as a VARIANT*, at most argc of them.
template <class... Args>
    requires(sizeof...(Args) > 0 && (std::is_convertible_v<Args*, VARIANT*> && ...))
inline int NotifyEngineNotify(void* engine, const char* file, int line, int code, int flag, int argc, Args*... args) {
    VARIANT* argv[] = {static_cast<VARIANT*>(args)...};
    const int count = argc < int(sizeof...(Args)) ? argc : int(sizeof...(Args));
    return NotifyEngineNotifyArgs(engine, file, line, code, flag, count, argv);
}

// The SDK's scope classes that bracket a change with these engines.
#include "../dbnfapi.h"
#include "../undoapi.h"
