// The notify and undo engines' shared state of a drawing, and the hooks the rest of the database
// calls when records go away.
#pragma once

#include "records.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace hostdb {

// One change an undo step replays. The pointers are counted in the graphics' undoRefs, so that a
// graphic disposed of outside the engine is taken out of every entry first.
enum class UndoKind : uint8_t { None, Delete, Add, Change, Remove, Id, ZOrder, Custom, Memento };
// The kept state of a change that is not a graphic's (a table's entries): each undo and redo swaps it
// with the live state. An entry of kind Memento holds one in `custom`, with a reference.
struct UndoMemento : IUnknown {
    virtual void Swap() = 0;
    // Whether the state kept is the drawing's content (an edit marks the drawing modified); a
    // selection is not.
    virtual bool Edits() const { return true; }
};
struct UndoEntry {
    UndoKind kind = UndoKind::None;
    bool transform = false;    // Change: `matrix` was applied by GraphicTransform (else it is the swapped own matrix)
    bool hasMatrix = false;    // Change of the own matrix: the graphic had one
    LONG id = 0;               // Id: the other ID; Remove, ZOrder: the child class at the other place
    uint32_t matrix = 0;       // Change: index into the history's matrices
    GraphicStruct* graphic = nullptr;
    GraphicStruct* parent = nullptr; // Remove, ZOrder: the other place's parent and sibling before it
    GraphicStruct* prev = nullptr;
    IUnknown* custom = nullptr;      // Custom: the script's object, Memento: the state, held with a reference
};

struct UndoStep {
    uint32_t first = 0; // index of its first entry
    uint32_t count = 0;
    uint8_t spaces = 0;  // UndoEngineClear mode bits of what it changed
    char title[64] = {};
};

// A drawing's open records and its history: steps [0, done) can be undone, [done, size) redone.
// The entries of the action being recorded follow the last step's.
struct NotifyDrawingState {
    int notifyDepth = 0;
    int undoDepth = 0;
    bool recordLocked = false;
    bool frozen = false;
    bool replaying = false;
    char title[64] = {};
    uint8_t actionSpaces = 0;
    std::vector<UndoEntry> entries;
    std::vector<MatrixStruct> matrices;
    std::vector<UndoStep> steps;
    size_t done = 0;
    std::unordered_set<uint32_t> deletedSerials; // graphics deleted (GraphicSetNormal) while the action is open
    std::unordered_set<const GraphicStruct*> deletesRecorded; // graphics the open action holds a Delete entry for
};

// The state of a drawing (made on first use with `make`), or null.
NotifyDrawingState* NotifyStateOf(const DrawingStruct* d, bool make);
// An action starts (the first record opens) and ends (the last closes): the end makes one step of
// what was announced in between.
void UndoActionOpened(DrawingStruct* d, NotifyDrawingState& s);
void UndoActionClosed(DrawingStruct* d, NotifyDrawingState& s);
// Titles the open action with the first `keep` characters of `title` (null: untitled).
void UndoSetTitle(NotifyDrawingState& s, const char* title, size_t keep);
// Announces a change: recorded into the open action (a step of its own when none is open).
void UndoAnnounce(DrawingStruct* d, UndoEntry entry, const MatrixStruct* matrix = nullptr);
// Records a memento (taken over with its reference) while the drawing's edits are recorded (one that
// does not edit, a selection, only while an undo record is open; `always`: into the open action, or a
// step of its own when none is open); nothing while a step is replayed. `graphic` (may be null) is the graphic whose state it is: its disposal voids the entry.
void UndoAnnounceMemento(DrawingStruct* d, UndoMemento* memento, GraphicStruct* graphic = nullptr,
                         bool always = false);
// Whether mementos of the drawing are recorded now: an undo record is open and no step is replayed.
bool UndoRecording(const DrawingStruct* d);
// Whether the drawing's edits are recorded now: a notify or undo record is open (each outermost one
// is an undo step) and no step is replayed.
bool UndoRecordingEdits(const DrawingStruct* d);
// An edit of the drawing: its modified bit is set and its modification tick taken.
void MarkDrawingModified(DrawingStruct* d);
// The recorders of the changes that are undone while a notify or undo record is open (propertyundo.cpp,
// ucsundo.cpp): each called before the change, with what it is about to change.
void UndoRecordSelection(GraphicStruct* g, int selected);
// Every edit the host announces (an undo entry, a selection change, an undo or redo step) bumps the
// drawing's change counter here.
void DrawingChanged(DrawingStruct* d);
void UndoRecordPropertyDelete(GraphicStruct* g, const char* name);
// A graphic of the drawing is about to change in place: its whole state is kept (graphicundo.cpp).
// A listed vertex of a graphic of the drawing changes (kind VERTEX_NOTIFY_..., appapi.h). Each goes
// into the open action, or is a step of its own when none is open; false for nothing to keep.
bool UndoRecordGraphicState(DrawingStruct* d, GraphicStruct* g);
bool UndoRecordVertex(DrawingStruct* d, VertexStruct* v, int kind);
void UndoRecordEntryName(TableStruct* table, TableEntry entry, const char* name);
// A coordinate system's entry about to change (or, `added`, just made).
void UndoRecordUcs(DrawingStruct* d, TableEntry id, bool added);
// A notification of an added graphic (code 28): the last two record arguments are the container and
// the graphic just added to it, which the open action records as added (once, also when the sender
// reports it through kvNotifyEngineAddGraphicAddNotify as well).
void UndoNotifiedAddition(int argc, VARIANT* const* args);
// A notification of a replaced graphic (code 28 with five arguments: drawing, parent, copy, a number,
// the old graphic): the open action records the old graphic as deleted and the copy as added, so
// that undo brings the old one back and takes the copy out, and redo swaps them again.
void UndoNotifiedReplacement(int argc, VARIANT* const* args);
// A graphic was deleted (GraphicSetNormal): an open action notes it.
void UndoNoteDeletion(GraphicStruct* g);
// A notification of a deleted graphic (code 29): the last two record arguments are the container and
// the graphic. A graphic deleted while the open action runs is recorded as deleted (once), so that the
// step's undo brings it back; one deleted before the action began is not the action's to restore.
void UndoNotifiedDeletion(int argc, VARIANT* const* args);
// A graphic naming entries is being disposed of: the entries forget it.
void UndoGraphicDisposing(GraphicStruct* g);
// Whether a graphic is out of its drawing (deleted, or free after a removal).
bool UndoOutOfDrawing(const GraphicStruct* g);
// A free graphic is handed to the drawing's undo: kept while a step holds it, else disposed of.
void UndoHandOver(DrawingStruct* d, GraphicStruct* g);
// An object listeners may be advised on goes away (a drawing, a table, the application): its
// listeners, open records and history go (what only the history kept is disposed of).
void NotifyObjectGone(const void* object);
void UndoStateGone(const void* object);
// Opens and closes a notify record (kvNotifyEngineStart/EndNotifyRecord, NotifyEngineOpen/Close).
int NotifyRecordOpen(DrawingStruct* d);
int NotifyRecordClose(DrawingStruct* d);
// Advises a listener for the codes; answers its cookie (0 for no callback or no code).
int AdviseListener(const void* object, DbNotifyCallback callback, void* sinkRecord, std::vector<int> codes);
// Every call of the engines, logged for the tests (HostDbCalls) while logging is on.
void LogDbCall(const char* function, DrawingStruct* drawing, GraphicStruct* graphic, int mode);
bool DbCallLogging();

} // namespace hostdb
