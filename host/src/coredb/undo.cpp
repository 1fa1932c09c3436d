// The undo engine: each action (outermost notify or undo record) becomes one step of its drawing's
// history; undo replays a step's changes backwards, redo forwards. The history owns what only it
// keeps: a deleted graphic, or a removed one handed over, is disposed of once no step names it.
#include "undo.h"

#include <coredb/drawings.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

namespace hostdb {
namespace {

// Keyed by the drawing's address, so UndoStateGone must remove the state when a drawing goes;
// otherwise a new drawing at the same address would find the old history.
struct UndoEngineData {
    std::unordered_map<const DrawingStruct*, std::unique_ptr<NotifyDrawingState>> states;
};

UndoEngineData& TheUndoEngine() {
    static UndoEngineData* engine = new UndoEngineData; // outlives the drawings closed at exit
    return *engine;
}

// Each graphic, parent or prev pointer held by an entry counts once.
void UndoRef(GraphicStruct* g) {
    if (g) ++g->undoRefs;
}

// Stops at zero, so the count can't wrap around.
void UndoUnref(GraphicStruct* g) {
    if (g && g->undoRefs) --g->undoRefs;
}

// Gives up what the entry holds and leaves it as kind None. The slot stays in the vector, so the
// index ranges of the steps remain right and replay passes over it.
void ReleaseUndoEntry(UndoEntry& e) {
    UndoUnref(e.graphic);
    UndoUnref(e.parent);
    UndoUnref(e.prev);
    if (e.custom) e.custom->Release();
    e = UndoEntry{};
}

// A graphic that nothing but the history could bring back.
bool IsUndoOrphan(const GraphicStruct* g) {
    if (g->owned || g->undoRefs) return false;
    // A graphic with no parent counts only when it was handed over; a free graphic without that
    // mark is not the history's to dispose of.
    return g->deleted || (!g->parent && g->undoHanded);
}

// Disposes of the orphans among graphics named by dropped entries. Handles keep a graphic disposed of
// with an ancestor from being touched again.
void DisposeUndoOrphans(const std::vector<GraphicStruct*>& named) {
    std::vector<INT32> handles;
    for (GraphicStruct* g : named)
        if (IsUndoOrphan(g)) handles.push_back(HostHandleToI4(g));
    for (INT32 h : handles) {
        auto* g = static_cast<GraphicStruct*>(I4ToHostHandle(h));
        // Looked up and tested again because the list can name a graphic twice, or name one that
        // went with an earlier one in this loop.
        if (g && IsUndoOrphan(g)) DestroyGraphic(g);
    }
}

// One bit for where a change was made, which UndoEngineClear matches against its mode. A floating
// model space wins over the graphic's own space mode; with no graphic or another mode the bit is
// 0x10.
uint8_t UndoSpaceBit(DrawingStruct* d, GraphicStruct* g) {
    if (DrawingStateIsFloatingModelSpace(d)) return 4;
    if (!g) return 0x10;
    switch (GraphicGetSpaceMode(g)) {
    case 0: return 1;
    case 1: return 2;
    default: return 0x10;
    }
}

// Steps lie end to end, so the last one tells where the open action's entries begin: with first 5
// and count 3, they start at index 8.
size_t UndoCommittedEnd(const NotifyDrawingState& s) {
    return s.steps.empty() ? 0 : s.steps.back().first + s.steps.back().count;
}

// Keeps the steps `keep` answers true for (and the open action's entries), releasing the entries of
// the others; answers the number dropped.
template <class Keep>
int DropUndoSteps(NotifyDrawingState& s, Keep keep) {
    // What is kept is copied to new vectors with its references, without counting again; only
    // dropped entries are released.
    std::vector<UndoEntry> entries;
    std::vector<MatrixStruct> matrices;
    std::vector<UndoStep> steps;
    std::vector<GraphicStruct*> named;
    size_t done = 0;
    auto copy = [&](UndoEntry& e) {
        // Matrices are packed anew along with their entries, so the index has to be rewritten for
        // the new vector.
        if (e.kind == UndoKind::Change) {
            matrices.push_back(s.matrices[e.matrix]);
            e.matrix = uint32_t(matrices.size() - 1);
        }
        entries.push_back(e);
    };
    for (size_t i = 0; i < s.steps.size(); ++i) {
        UndoStep step = s.steps[i];
        const bool kept = keep(i, step);
        if (kept) {
            const uint32_t first = uint32_t(entries.size());
            for (uint32_t k = 0; k < step.count; ++k)
                copy(s.entries[step.first + k]);
            // The step is moved to where its entries now start. With steps of 2, 3 and 4 entries,
            // dropping the middle one moves the third from 5 to 2.
            step.first = first;
            steps.push_back(step);
            // Counts only kept steps that were before the old boundary, so the line between undo
            // and redo stays between the same steps.
            if (i < s.done) ++done;
        } else {
            for (uint32_t k = 0; k < step.count; ++k) {
                UndoEntry& e = s.entries[step.first + k];
                // Noted before the release, which clears the pointer.
                if (e.graphic) named.push_back(e.graphic);
                ReleaseUndoEntry(e);
            }
        }
    }
    // The open action belongs to no step yet, so its entries are carried over behind the kept
    // ones.
    for (size_t k = UndoCommittedEnd(s); k < s.entries.size(); ++k)
        copy(s.entries[k]);
    const int dropped = int(s.steps.size() - steps.size());
    s.entries = std::move(entries);
    s.matrices = std::move(matrices);
    s.steps = std::move(steps);
    s.done = done;
    // Done last, when all dropped entries have given up their references and the new vectors are
    // in place; an earlier orphan test could still see counts about to go.
    DisposeUndoOrphans(named);
    return dropped;
}

// Moves the entry's counted references to another place. Passing the parent it already has leaves
// that parent's count as it was.
void SetUndoPlace(UndoEntry& e, GraphicStruct* parent, GraphicStruct* prev) {
    UndoRef(parent);
    UndoRef(prev);
    UndoUnref(e.parent);
    UndoUnref(e.prev);
    e.parent = parent;
    e.prev = prev;
}

// Links a free graphic at a place: after `prev` when it is still a child of `parent`, else first.
bool UndoLinkAt(GraphicStruct* g, GraphicStruct* parent, GraphicStruct* prev, DWORD childClass) {
    // The sibling may have moved elsewhere since the place was noted; the graphic then becomes the
    // first child.
    if (prev && prev->parent != parent) prev = nullptr;
    return LinkChild(parent, prev, g, childClass ? childClass : GRAPHIC_CHILD_NORMAL, false);
}

// Exchanges the graphic's own matrix with the stored one, so the same call serves undo and redo:
// undoing from B to A leaves B stored for the redo. A missing matrix is kept as `hasMatrix` false
// and put back as null.
void UndoSwapMatrix(NotifyDrawingState& s, UndoEntry& e) {
    MatrixStruct& stored = s.matrices[e.matrix];
    const MatrixStruct* own = GraphicGetMatrix(e.graphic);
    const bool had = own != nullptr;
    // Copied before the set below, as `own` points at the matrix being replaced.
    const MatrixStruct current = had ? *own : MatrixStruct{};
    GraphicSetMatrix(e.graphic, e.hasMatrix ? &stored : nullptr);
    stored = current;
    e.hasMatrix = had;
}

// Replays one entry backwards (undo) or forwards.
void ReplayUndoEntry(NotifyDrawingState& s, UndoEntry& e, bool undo) {
    GraphicStruct* g = e.graphic;
    switch (e.kind) {
    case UndoKind::None:
    case UndoKind::Custom: // the script's object is kept, not called
        break;
    case UndoKind::Memento:
        static_cast<UndoMemento*>(e.custom)->Swap();
        break;
    case UndoKind::Delete:
    case UndoKind::Add:
        // Undoing a Delete or redoing an Add makes the graphic normal (1); redoing a Delete or
        // undoing an Add makes it deleted (0).
        GraphicSetNormal(g, (e.kind == UndoKind::Delete) == undo ? 1 : 0);
        if (g->parent) GraphicSetExtentsDirty(g->parent, 1);
        break;
    case UndoKind::Change:
        if (!e.transform) {
            UndoSwapMatrix(s, e);
        } else if (undo) {
            // A transform is undone by applying its inverse, which is ours to dispose of. Without
            // an inverse the graphic stays as it is.
            if (MatrixStruct* inverse = MatrixInvert(&s.matrices[e.matrix])) {
                GraphicTransform(g, inverse);
                MatrixDispose(&inverse);
            }
        } else {
            GraphicTransform(g, &s.matrices[e.matrix]);
        }
        break;
    case UndoKind::Remove:
        if (undo) {
            // Put back only while it is still free and its old parent is known. Once linked it
            // belongs to its parent again, so the handed-over mark is cleared.
            if (!g->parent && e.parent && UndoLinkAt(g, e.parent, e.prev, DWORD(e.id))) g->undoHanded = false;
        } else if (g->parent) {
            // The place and child class are read before the removal, as the next undo needs them
            // to put the graphic back where it was this time.
            SetUndoPlace(e, g->parent, g->prev);
            e.id = LONG(g->childClass);
            GraphicDelete(g->parent, g);
            // With no wrapper holding it, the graphic is left to the history, which disposes of it
            // when the last entry lets go.
            if (!g->wrapper) g->undoHanded = true;
        }
        break;
    case UndoKind::ZOrder:
        if (g->parent && e.parent) {
            // The current place is saved before unlinking. It is the fallback if the kept place
            // can't take the graphic, and it then becomes the entry's place, so the next replay
            // goes the other way.
            GraphicStruct* parent = g->parent;
            GraphicStruct* prev = g->prev;
            const DWORD childClass = g->childClass;
            UnlinkChild(g);
            if (!UndoLinkAt(g, e.parent, e.prev, DWORD(e.id))) UndoLinkAt(g, parent, prev, childClass);
            SetUndoPlace(e, parent, prev);
            e.id = LONG(childClass);
        }
        break;
    case UndoKind::Id: {
        const LONG current = GraphicGetID(g);
        // The entry takes the old ID only if the new one was accepted; otherwise it still holds
        // the ID to set.
        if (GraphicSetID(g, e.id)) e.id = current;
        break;
    }
    }
}

// Whether an entry changes the drawing's content (every one but a selection's memento).
bool EntryEdits(const UndoEntry& e) {
    return e.kind != UndoKind::Memento || !e.custom || static_cast<const UndoMemento*>(e.custom)->Edits();
}

} // namespace

// Cuts to `keep` characters and at most 63, plus the closing zero. A 40-character title with keep
// 31 is stored as its first 31.
void UndoSetTitle(NotifyDrawingState& s, const char* title, size_t keep) {
    keep = std::min(keep, sizeof s.title - 1);
    const size_t n = title ? strnlen(title, keep) : 0;
    std::memcpy(s.title, title ? title : "", n);
    s.title[n] = 0;
}

NotifyDrawingState* NotifyStateOf(const DrawingStruct* d, bool make) {
    if (!d) return nullptr;
    auto& states = TheUndoEngine().states;
    auto it = states.find(d);
    if (it != states.end()) return it->second.get();
    if (!make) return nullptr;
    // The state is held by pointer, so its address stays the same when the map grows;
    // UndoEngineGetCurrentRecord hands that address out.
    return states.emplace(d, std::make_unique<NotifyDrawingState>()).first->second.get();
}

bool UndoOutOfDrawing(const GraphicStruct* g) {
    return g->deleted || (!g->parent && !g->owned);
}

static std::atomic<uint32_t> g_graphicSerials{0};

// The first serial is 1, and the atomic increment gives each caller a different number.
uint32_t NextGraphicSerial() {
    return ++g_graphicSerials;
}

uint32_t GraphicSerialsMade() {
    return g_graphicSerials.load();
}

void UndoActionOpened(DrawingStruct*, NotifyDrawingState& s) {
    s.deletedSerials.clear();
    s.deletesRecorded.clear();
    s.title[0] = 0;
    s.actionSpaces = 0;
}

// Forgets the open action's entries (its changes stay made).
void UndoDropOpenAction(NotifyDrawingState& s) {
    const size_t first = UndoCommittedEnd(s);
    std::vector<GraphicStruct*> named;
    size_t matrices = s.matrices.size();
    for (size_t k = first; k < s.entries.size(); ++k) {
        UndoEntry& e = s.entries[k];
        // Matrices are appended in the order of their entries, so the open action's lie at the
        // tail and the lowest index is the cut: with indexes 5 and 6 open, five matrices remain.
        if (e.kind == UndoKind::Change) matrices = std::min<size_t>(matrices, e.matrix);
        if (e.graphic) named.push_back(e.graphic);
        ReleaseUndoEntry(e);
    }
    s.entries.resize(first);
    s.matrices.resize(matrices);
    s.deletesRecorded.clear();
    DisposeUndoOrphans(named);
}

void UndoActionClosed(DrawingStruct*, NotifyDrawingState& s) {
    s.recordLocked = false;
    s.deletedSerials.clear();
    s.deletesRecorded.clear();
    const size_t first = UndoCommittedEnd(s);
    // An action ended while notification is frozen leaves its changes but no step.
    if (s.frozen) UndoDropOpenAction(s);
    // An action that announced nothing makes no step. After a frozen action was dropped, the size
    // equals `first`, so it makes none either.
    if (s.entries.size() > first) {
        UndoStep step;
        step.first = uint32_t(first);
        step.count = uint32_t(s.entries.size() - first);
        step.spaces = s.actionSpaces;
        std::memcpy(step.title, s.title, sizeof step.title);
        s.steps.push_back(step);
        // The new step is the next to undo. Nothing redoable is skipped, because UndoAnnounce
        // dropped the undone steps before adding the first entry.
        s.done = s.steps.size();
    }
    s.title[0] = 0;
    s.actionSpaces = 0;
}

// Takes over the reference in `entry.custom` and releases it when the change isn't recorded: no
// drawing, a replay under way, or an entry with neither graphic nor object. The change counter is
// bumped even then.
void UndoAnnounce(DrawingStruct* d, UndoEntry entry, const MatrixStruct* matrix) {
    DrawingChanged(d);
    NotifyDrawingState* s = NotifyStateOf(d, true);
    if (!s || s->replaying || (!entry.graphic && !entry.custom)) {
        if (entry.custom) entry.custom->Release();
        return;
    }
    if (EntryEdits(entry)) MarkDrawingModified(d);
    // The new entry's graphics are held first: forgetting the undone steps below must not dispose of
    // them (a graphic just deleted that only an undone step named).
    UndoRef(entry.graphic);
    UndoRef(entry.parent);
    UndoRef(entry.prev);
    // A new action forgets what was undone.
    if (s->done < s->steps.size()) {
        const size_t done = s->done;
        DropUndoSteps(*s, [done](size_t i, const UndoStep&) { return i < done; });
    }
    if (entry.kind == UndoKind::Change) {
        // Appended only after the drop above, which packs the matrices anew and would make an
        // index taken earlier wrong.
        s->matrices.push_back(matrix ? *matrix : MatrixStruct{});
        entry.matrix = uint32_t(s->matrices.size() - 1);
    }
    // The same addition reported twice in a row (notified and announced) is one entry.
    if (entry.kind == UndoKind::Add && s->entries.size() > UndoCommittedEnd(*s) &&
        s->entries.back().kind == UndoKind::Add && s->entries.back().graphic == entry.graphic) {
        // No entry will hold this reference, so it is given back.
        UndoUnref(entry.graphic);
        return;
    }
    s->actionSpaces |= UndoSpaceBit(d, entry.graphic);
    s->entries.push_back(entry);
    if (entry.kind == UndoKind::Delete) s->deletesRecorded.insert(entry.graphic);
    // With no record open the change is closed at once as a step of its own.
    if (s->notifyDepth == 0 && s->undoDepth == 0) UndoActionClosed(d, *s);
}

bool UndoRecording(const DrawingStruct* d) {
    const NotifyDrawingState* s = NotifyStateOf(d, false);
    return s && s->undoDepth > 0 && !s->replaying;
}

bool UndoRecordingEdits(const DrawingStruct* d) {
    const NotifyDrawingState* s = NotifyStateOf(d, false);
    return s && (s->undoDepth > 0 || s->notifyDepth > 0) && !s->replaying;
}

void MarkDrawingModified(DrawingStruct* d) {
    if (!d) return;
    d->flags |= DRAWING_FLAG_MODIFIED;
    d->modTick = GetTickCount();
}

void UndoAnnounceMemento(DrawingStruct* d, UndoMemento* memento, GraphicStruct* graphic, bool always) {
    if (!memento) return;
    DrawingChanged(d);
    const NotifyDrawingState* s = NotifyStateOf(d, false);
    // An edit needs an open notify or undo record; a memento that does not edit, such as a
    // selection, needs an undo record.
    const bool recording = memento->Edits() ? UndoRecordingEdits(d) : UndoRecording(d);
    // `always` lifts the need for an open record but not the ban during replay, where the swap
    // itself may lead here.
    if ((!always && !recording) || (s && s->replaying)) {
        memento->Release();
        return;
    }
    UndoAnnounce(d, {.kind = UndoKind::Memento, .graphic = graphic, .custom = memento});
}

// The container and graphic named by the last two VT_UI4 arguments of a notification.
static std::pair<GraphicStruct*, GraphicStruct*> NotifiedPair(int argc, VARIANT* const* args) {
    void* found[2] = {nullptr, nullptr};
    // Runs from the end and skips arguments of other types: the last VT_UI4 is the graphic, the
    // one before it the container. Either stays null if not found.
    for (int i = argc - 1, n = 1; i >= 0 && n >= 0; --i)
        if (args && args[i] && args[i]->vt == VT_UI4) found[n--] = I4ToHostHandle(INT32(args[i]->ulVal));
    return {static_cast<GraphicStruct*>(found[0]), static_cast<GraphicStruct*>(found[1])};
}

void UndoNotifiedAddition(int argc, VARIANT* const* args) {
    auto [container, graphic] = NotifiedPair(argc, args);
    // The arguments are checked against the graphic itself: it must really be a child of that
    // container and not owned.
    if (!container || !graphic || graphic->parent != container || graphic->owned) return;
    DrawingStruct* d = GraphicGetDrawing(graphic);
    if (!d) return;
    UndoAnnounce(d, {.kind = UndoKind::Add, .graphic = graphic});
}

void UndoNoteDeletion(GraphicStruct* g) {
    NotifyDrawingState* s = NotifyStateOf(GraphicGetDrawing(g), false);
    // The serial is kept rather than the pointer, because a later graphic could be given the same
    // address.
    if (s && !s->replaying && (s->notifyDepth > 0 || s->undoDepth > 0)) s->deletedSerials.insert(g->serial);
}

void UndoNotifiedDeletion(int argc, VARIANT* const* args) {
    auto [container, graphic] = NotifiedPair(argc, args);
    if (!container || !graphic || graphic->parent != container || graphic->owned || !graphic->deleted) return;
    DrawingStruct* d = GraphicGetDrawing(graphic);
    NotifyDrawingState* s = NotifyStateOf(d, false);
    // Recorded only if deleted during this action and not yet entered, so repeated notifications
    // give one entry.
    if (!s || s->replaying || !s->deletedSerials.contains(graphic->serial) || s->deletesRecorded.contains(graphic))
        return;
    UndoAnnounce(d, {.kind = UndoKind::Delete, .graphic = graphic});
}

// Clears a graphic from the histories of all drawings before it goes: entries about it or with it
// as parent become void, and entries placed after it get another sibling.
void UndoGraphicDisposing(GraphicStruct* x) {
    UndoEngineData& engine = TheUndoEngine();
    std::vector<GraphicStruct*> orphaned;
    for (auto& [d, s] : engine.states) {
        s->deletesRecorded.erase(x);
        for (UndoEntry& e : s->entries) {
            // Releasing entries lowers this count, so the walk can stop as soon as nothing names
            // the graphic.
            if (!x->undoRefs) break;
            if (e.kind == UndoKind::None) continue;
            if (e.graphic == x) {
                ReleaseUndoEntry(e);
            } else if (e.parent == x) {
                // Nowhere to go back to: the entry is void, and a graphic only it kept goes too.
                GraphicStruct* g = e.graphic;
                ReleaseUndoEntry(e);
                if (!g->parent) orphaned.push_back(g);
            } else if (e.prev == x) {
                // Its own previous sibling takes over as the place marker. With children A, x, B
                // and B removed after x, losing x means undo puts B after A. If x has left that
                // parent, the marker is null and B goes first.
                SetUndoPlace(e, e.parent, x->parent == e.parent ? x->prev : nullptr);
            }
        }
    }
    x->undoRefs = 0;
    // Left until the walk is over, since disposing of a graphic can void entries in these same
    // vectors.
    DisposeUndoOrphans(orphaned);
}

// A graphic with a parent or an owner is left alone. The caller must not count on `g` afterwards,
// as it is destroyed here when no entry names it.
void UndoHandOver(DrawingStruct*, GraphicStruct* g) {
    if (g->parent || g->owned) return;
    if (g->undoRefs) {
        g->undoHanded = true;
        return;
    }
    DestroyGraphic(g);
}

void UndoStateGone(const void* object) {
    UndoEngineData& engine = TheUndoEngine();
    auto it = engine.states.find(static_cast<const DrawingStruct*>(object));
    if (it == engine.states.end()) return;
    // Taken out of the map first, so that disposals below no longer find this drawing's entries.
    std::unique_ptr<NotifyDrawingState> s = std::move(it->second);
    engine.states.erase(it);
    std::vector<GraphicStruct*> named;
    for (UndoEntry& e : s->entries) {
        if (e.graphic) named.push_back(e.graphic);
        ReleaseUndoEntry(e);
    }
    DisposeUndoOrphans(named);
}

} // namespace hostdb

extern "C" {

WORD GraphicRecUndoCount(const GraphicStruct* graphic) {
    if (!graphic || !graphic->undoRefs || !hostdb::UndoOutOfDrawing(graphic)) return 0;
    // Capped to fit a WORD: 70000 gives 65535, where a plain cast would give 4464.
    return WORD(std::min<uint32_t>(graphic->undoRefs, 0xFFFF));
}

int UndoEngineStartRecord(DrawingStruct* drawing, const char* title) {
    hostdb::LogDbCall("UndoEngineStartRecord", drawing, nullptr, 0);
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, true);
    if (!s) return 0;
    if (s->notifyDepth == 0 && s->undoDepth == 0) hostdb::UndoActionOpened(drawing, *s);
    // Only the outermost undo record can title the action, and only if it has no title yet; it
    // keeps 31 characters, while UndoEngineSetRecordTitle keeps 63.
    if (s->undoDepth++ == 0 && !s->title[0] && title) hostdb::UndoSetTitle(*s, title, 31);
    return 1;
}

int UndoEngineEndRecord(DrawingStruct* drawing, int) {
    hostdb::LogDbCall("UndoEngineEndRecord", drawing, nullptr, 0);
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    if (!s || s->undoDepth == 0) return 0;
    // Undo and notify records share one action, so it closes when both depths are zero, whichever
    // ends last. An end without a start answers 0.
    if (--s->undoDepth == 0 && s->notifyDepth == 0) hostdb::UndoActionClosed(drawing, *s);
    return 1;
}

int UndoEngineClear(DrawingStruct* drawing, int mode) {
    hostdb::LogDbCall("UndoEngineClear", drawing, nullptr, mode);
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    if (!s) return 0;
    // Drops each step that shares a bit with `mode`, even if it changed other spaces too: spaces 3
    // goes with mode 1. Mode 0 drops nothing. Answers the number dropped.
    return hostdb::DropUndoSteps(*s, [mode](size_t, const hostdb::UndoStep& step) { return !(step.spaces & mode); });
}

static int ReplayUndoStep(DrawingStruct* drawing, bool undo) {
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    // Refused while a record is open or a replay runs, as `done` and the entries must not shift
    // under either.
    if (!s || s->replaying || s->notifyDepth || s->undoDepth) return 0;
    if (undo ? s->done == 0 : s->done == s->steps.size()) return 0;
    // `done` is the boundary: at 3 of 5 steps, undo replays index 2 and redo index 3.
    const hostdb::UndoStep step = s->steps[undo ? s->done - 1 : s->done];
    // While set, changes made by the replay are not recorded as new actions, which would drop the
    // redo steps.
    s->replaying = true;
    bool edits = false;
    for (uint32_t k = 0; k < step.count; ++k) {
        // Undo goes last to first, since later changes may rest on earlier ones: first 10 and
        // count 3 gives 12, 11, 10.
        const uint32_t i = undo ? step.first + step.count - 1 - k : step.first + k;
        hostdb::ReplayUndoEntry(*s, s->entries[i], undo);
        edits = edits || hostdb::EntryEdits(s->entries[i]);
    }
    s->replaying = false;
    if (edits) hostdb::MarkDrawingModified(drawing);
    s->done += undo ? -1 : 1;
    hostdb::DrawingChanged(drawing);
    return 1;
}

int UndoEngineUndo(DrawingStruct* drawing) {
    hostdb::LogDbCall("UndoEngineUndo", drawing, nullptr, 0);
    return ReplayUndoStep(drawing, true);
}

int UndoEngineRedo(DrawingStruct* drawing) {
    hostdb::LogDbCall("UndoEngineRedo", drawing, nullptr, 0);
    return ReplayUndoStep(drawing, false);
}

int UndoEngineGetStepCount(DrawingStruct* drawing, int redo) {
    const hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    if (!s) return 0;
    // With 5 steps and `done` at 3, there are 3 to undo and 2 to redo.
    return int(redo ? s->steps.size() - s->done : s->done);
}

// Index 0 is the step the next undo or redo would replay: with `done` at 3, step 2 for undo and
// step 3 for redo. Out of range answers -1.
int UndoEngineGetStepTitle(DrawingStruct* drawing, int redo, int index, char* buf, int size) {
    const hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    if (!s || index < 0) return -1;
    size_t at;
    if (redo) {
        at = s->done + size_t(index);
        if (at >= s->steps.size()) return -1;
    } else {
        if (size_t(index) >= s->done) return -1;
        at = s->done - 1 - size_t(index);
    }
    const char* title = s->steps[at].title;
    const int length = int(std::strlen(title));
    if (buf && size > 0) {
        const int n = std::min(length, size - 1);
        std::memcpy(buf, title, size_t(n));
        buf[n] = 0;
    }
    // The full length, even if the buffer took less, so a call with a null buffer can measure the
    // title first.
    return length;
}

} // extern "C"

extern "C" {

void* UndoEngineGetCurrentRecord(DrawingStruct* drawing) {
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    // The record is the drawing's state itself, given out only while a notify or undo record is
    // open; it is gone after UndoStateGone.
    return s && (s->notifyDepth || s->undoDepth) ? s : nullptr;
}

int UndoEngineGetRecordTitle(void* record, char* buf, int size) {
    if (!buf || size <= 0) return -1;
    buf[0] = 0;
    if (!record) return -1;
    const auto* s = static_cast<const hostdb::NotifyDrawingState*>(record);
    // Answers what was copied, not the full length as UndoEngineGetStepTitle does: a 20-character
    // title in a buffer of 8 gives 7.
    const int n = int(std::min(std::strlen(s->title), size_t(size - 1)));
    std::memcpy(buf, s->title, size_t(n));
    buf[n] = 0;
    return n;
}

int UndoEngineSetRecordTitle(void* record, const char* title, int) {
    if (!record) return 0;
    // Replaces any title the action has; null leaves it untitled.
    hostdb::UndoSetTitle(*static_cast<hostdb::NotifyDrawingState*>(record), title, 63);
    return 1;
}

int UndoEngineActivate(DrawingStruct* drawing, int flag) {
    hostdb::LogDbCall("UndoEngineActivate", drawing, nullptr, flag);
    if (!drawing) return 0;
    if (flag) return 1;
    const hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    // A zero flag only asks for the notify depth; open undo records don't count.
    return s ? s->notifyDepth : 0;
}

} // extern "C"
