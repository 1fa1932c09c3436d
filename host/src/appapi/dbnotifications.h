// The database notifications the host sends through its notify engine about the life of drawings
// and the application, the changes of a drawing's tables and variables, and what an outermost kv
// notify record held. The notified object is argument 0; the codes' own arguments follow.
#pragma once

#include "coredb/records.h"

struct IStorage;

namespace hostdb {

// Codes of the notifications below.
enum : int {
    kNotifyTableEntryAdded = 1,
    kNotifyTableEntryDeleted = 3,
    kNotifyTableEntryChanged = 5,
    kNotifyAppEnding = 7,
    kNotifyDrawingMade = 9,
    kNotifyDrawingClosing = 10,
    kNotifyDrawingSaving = 21,
    kNotifyDrawingLoaded = 23,
    kNotifyGraphicAdded = 28,
    kNotifyGraphicRemoved = 29,
    kNotifyGraphicChanged = 40,
};
// The phase bits of a table notification's flags.
enum : int { kNotifyBefore = 0x2, kNotifyAfter = 0x4 };

// Whether a listener is advised on the object (or on every object) for the code (notify.cpp).
bool Listened(const void* object, int code);

// Code 9 on the application (argument 1 the drawing), once per drawing: a new drawing once made, an
// opened one once read.
void AnnounceDrawing(DrawingStruct* d);
// Code 10 on the application before an announced drawing goes (once).
void AnnounceDrawingClosing(DrawingStruct* d);
// The application's end: code 10 for each announced drawing still open, then code 7.
void AnnounceAppEnding(AppStruct* app);
// Code 23 (loaded) or 21 (saving) on the drawing: argument 1 the file's path, 2 its root storage
// (VT_UNKNOWN), 3 the flags 0, 4 the skip flag 0.
void AnnounceDrawingStorage(DrawingStruct* d, int code, const char* path, IStorage* root);

// Code 1, 3 or 5 on a table, twice: flags kNotifyBefore, then kNotifyAfter; argument 1 the entry id
// (the variable id for the variables table).
void AnnounceTableEntry(TableStruct* table, int code, LONG id, int phase);
// The two phases of a change around a scope: before at construction, after at the end.
class TableEntryNotice {
public:
    TableEntryNotice(TableStruct* table, int code, LONG id) : table_(table), code_(code), id_(id) {
        AnnounceTableEntry(table_, code_, id_, kNotifyBefore);
    }
    ~TableEntryNotice() { AnnounceTableEntry(table_, code_, id_, kNotifyAfter); }
    TableEntryNotice(const TableEntryNotice&) = delete;
    TableEntryNotice& operator=(const TableEntryNotice&) = delete;

private:
    TableStruct* table_;
    int code_;
    LONG id_;
};
// An entry just added: code 1, both phases at once.
void AnnounceEntryAdded(TableStruct* table, LONG id);
// The variables whose changes are announced: the current layer's name, the work plane, and the
// active viewport's camera or extents.
enum : int { kVariableWorkPlane = 20549, kVariableViewport = 20582, kVariableCurrentLayer = 20669 };
// A change of a drawing variable (code 5 on the drawing's variables table, both phases at once).
void AnnounceVariable(DrawingStruct* d, int variable);
// A viewport's camera or extents changed: announced as kVariableViewport when it is its drawing's
// active viewport.
void AnnounceViewportChange(ViewportStruct* viewport);

// The kv notify records: what the record announced (28 added under parent, 29 deleted or removed
// from parent, 40 changed), sent when the outermost kv record of the drawing ends (before the
// record closes, recorded by no undo step).
void KvRecordOpened(DrawingStruct* d);
void KvRecordHolds(DrawingStruct* d, int code, GraphicStruct* parent, GraphicStruct* graphic);
void KvRecordClosing(DrawingStruct* d);

// Events of the application's COM object, fired by name on its connections: DrawingDeactivate (the
// drawing that was active, while it is open) and DrawingActivate (the drawing) when the application's
// active drawing becomes another one; WindowActivate (drawing, view,
// window) when a drawing's viewport is made active; SelectionChange (drawing, view, window,
// selection) for the active drawing after the selection refresh. The view is the viewport's COM
// object; the host has no window objects of its own (a null one is passed), and the selection is the
// drawing object's Selection.
void FireDrawingActivate(AppStruct* app, DrawingStruct* previous);
void FireWindowActivate(DrawingStruct* d);
void FireSelectionChange(AppStruct* app);

} // namespace hostdb
