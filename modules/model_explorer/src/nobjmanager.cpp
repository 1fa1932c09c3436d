// The per-drawing manager: the notify callback, the drawing map, the palette windows' collections,
// the host events it follows and the palette's data in drawing files.
#include "nobjmanager.h"

#include "hosthelpers.h"
#include "notifysinks.h"
#include "objectoperation.h"
#include "namedobjectdlg.h"
#include "palettetable.h"
#include "templatefiles.h"

#include <afxwin.h>
#include <gxdispatch.h>
#include <tracelib.h>
#include <uictrls/persist.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The host calls DbNotifyCallback as a plain function, so the callback reaches its manager through
// this pointer. The constructor sets it, the last manager made wins, and the destructor clears it
// only while it still points to itself.
CNamedObjectsManager* g_manager = nullptr;

// Argument n of a notification, or null.
VARIANT* Arg(const DbNotifyRecord* record, int n) {
    // An index past the count, a missing argument array and an empty slot all read as null, so the
    // readers below need only one test.
    return record && n < record->count && record->args && record->args[n] ? record->args[n] : nullptr;
}

// Handles travel as 32-bit integers. Any other variant type gives null, which the callers treat as
// having no handle at all.
void* HandleArg(const DbNotifyRecord* record, int n) {
    const VARIANT* v = Arg(record, n);
    return v && (v->vt == VT_UI4 || v->vt == VT_I4) ? I4ToHostHandle(INT32(v->ulVal)) : nullptr;
}

// A missing argument or an unlisted type reads as 0, so a caller can't tell it from a stored 0. A
// 16-bit value is widened without its sign: a short of -1 becomes 65535, while a true VT_BOOL,
// stored as -1, becomes 1.
DWORD NumberArg(const DbNotifyRecord* record, int n) {
    const VARIANT* v = Arg(record, n);
    if (!v) return 0;
    switch (v->vt) {
    case VT_UI4:
    case VT_I4: return v->ulVal;
    case VT_I2:
    case VT_UI2: return DWORD(v->uiVal);
    case VT_BOOL: return v->boolVal ? 1 : 0;
    default: return 0;
    }
}

// The storage returned carries its own reference from QueryInterface. The caller must release it,
// as OnNotify does after the save or load.
IStorage* StorageArg(const DbNotifyRecord* record, int n) {
    const VARIANT* v = Arg(record, n);
    if (!v || v->vt != VT_UNKNOWN || !v->punkVal) return nullptr;
    IStorage* storage = nullptr;
    if (FAILED(v->punkVal->QueryInterface(IID_IStorage, reinterpret_cast<void**>(&storage)))) return nullptr;
    return storage;
}

// The host record behind an automation object (its _Handle), or null.
void* ObjectHandle(IDispatch* object) {
    if (!object) return nullptr;
    gx::ole::DispatchResult r = gx::ole::DispatchGet(object, u"_Handle");
    VARIANT id;
    VariantInit(&id);
    if (FAILED(r.hr) || FAILED(VariantChangeType(&id, &r.value, 0, VT_I4))) return nullptr;
    return I4ToHostHandle(id.lVal);
}

// Kinds whose objects write id 0: the sets and the categories.
bool WritesNoId(int kind) {
    // SaveInfo writes id 0 for these kinds, and LoadInfo turns a record with id 0 back into a
    // dirty bit for its kind.
    return kind % 2 == 0;
}

// The kinds whose objects live in the extras storage.
constexpr int kExtraKinds[] = {NOBJ_KIND_LAYERSET, NOBJ_KIND_CAMERASET, NOBJ_KIND_LIGHTSET};

// The groups that a load removes and rebuilds from the info stream, by the bits of the stored mask.
struct LoadGroup {
    DWORD bits;
    // Unused slots are zero. RemoveKinds takes 0 as its default for an unused kind, and the search
    // in LoadInfo can't match the filler because kinds below 1 are skipped before it.
    int kinds[4];
};
// Bit (kind - 1) stands for a kind, so 0xD40, with bits 6, 8, 10 and 11 set, covers kinds 7, 9, 11
// and 12: everything that mirrors a graphic goes or stays together.
constexpr LoadGroup kLoadGroups[] = {
    {0x1, {NOBJ_KIND_LAYER}},
    {0x2, {NOBJ_KIND_LAYERSET}},
    {0x10, {NOBJ_KIND_VIEW}},
    {0x4, {NOBJ_KIND_WORKPLANE, NOBJ_KIND_WORKPLANE + 1}},
    {0xD40, {NOBJ_KIND_LIGHT, NOBJ_KIND_CAMERA, NOBJ_KIND_GRAPHIC, NOBJ_KIND_CATEGORY}},
};

// One record of the info stream.
struct InfoRecord {
    int kind;
    std::string name;
    // A table entry's id or a graphic's ID, depending on the kind; 0 when the object was saved
    // without one.
    DWORD id;
};

// The info stream parsed whole: every length and count is held against the bytes left, so a stream
// that ends early or disagrees with itself is refused (false) before anything of it is used.
bool ParseInfo(const std::vector<unsigned char>& bytes, DWORD& mask, std::vector<InfoRecord>& records) {
    size_t at = 0;
    // The position moves only after a check against the bytes left, so it never passes the end and
    // this subtraction can't wrap around.
    const auto left = [&] { return bytes.size() - at; };
    // Assembles the number lowest byte first, whatever the alignment: the bytes 01 02 00 00 give
    // 513. The position stays put on failure.
    const auto u32 = [&](DWORD& v) {
        if (left() < 4) return false;
        v = DWORD(bytes[at]) | DWORD(bytes[at + 1]) << 8 | DWORD(bytes[at + 2]) << 16 | DWORD(bytes[at + 3]) << 24;
        at += 4;
        return true;
    };
    DWORD count = 0;
    if (!u32(mask) || !u32(count)) return false;
    // A record takes at least 10 bytes.
    if (count > left() / 10) return false;
    records.clear();
    // Kind, length and id take 2 + 4 + 4 bytes even with an empty name, so the check above bounds
    // this allocation by the stream's real size: 50 bytes left allow a count of 5 at most.
    records.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        if (left() < 2) return false;
        InfoRecord r;
        r.kind = int(bytes[at]) | int(bytes[at + 1]) << 8;
        at += 2;
        DWORD length = 0;
        // The length is compared with what is left instead of being added to the position first,
        // so a huge value can't overflow into a passing test.
        if (!u32(length) || length > left()) return false;
        r.name.assign(reinterpret_cast<const char*>(bytes.data() + at), length);
        at += length;
        if (!u32(r.id)) return false;
        records.push_back(std::move(r));
    }
    // Bytes after the last record mean that the count and the content disagree, so they refuse the
    // stream too.
    return left() == 0;
}

// A failed read ends the loop just as the end of the stream does. The shortened buffer is then
// refused by ParseInfo, because its counts and lengths no longer fit.
std::vector<unsigned char> ReadAll(IStream* stream) {
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream->Read(chunk, sizeof chunk, &got)) || got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

// Lowest byte first, the order in which ParseInfo reads it back; the two must change together.
void PutU32(std::vector<unsigned char>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Widens byte by byte without a code page. The cast through unsigned char prevents sign extension:
// byte 0xE9 becomes 0x00E9, not 0xFFE9. Saving and loading both build their stream names here, so
// the names match.
std::u16string Wide(const CString& text) {
    std::u16string wide;
    for (const char* p = text; *p; ++p)
        wide.push_back(char16_t(static_cast<unsigned char>(*p)));
    return wide;
}

} // namespace

CNamedObjectsManager::CNamedObjectsManager() {
    g_manager = this;
}

CNamedObjectsManager::~CNamedObjectsManager() {
    // Events stop first, so none can arrive during the teardown. The windows hold plain pointers
    // to the collections, so they are detached and destroyed before the map frees those.
    Disconnect();
    for (auto& entry : m_drawings)
        DetachWindows(entry.first);
    DestroyPaletteWindows();
    m_drawings.clear();
    if (g_manager == this) g_manager = nullptr;
}

CNamedObjectsManager* CNamedObjectsManager::Get() {
    return g_manager;
}

void CNamedObjectsManager::DisconnectFromHost() {
    // When m_disconnect is set it replaces the whole routine, including the removal of the
    // application callback below.
    if (m_disconnect) {
        m_disconnect();
        return;
    }
    AdviseAppNotify(AppGetCurrentApp(), FALSE, &DbNotifyCallback);
    Disconnect();
}

// Changes are put off unless at least one palette is visible, so an empty palette table defers as
// well. While m_deferred is set, the handlers below only mark kinds dirty, and ShowDrawing catches
// up later.
void CNamedObjectsManager::UpdateDeferred() {
    CPaletteTable& palettes = GetPaletteTable();
    BOOL visible = FALSE;
    for (int i = 0; i < palettes.GetCount() && !visible; ++i)
        visible = palettes.GetAt(i)->IsPaletteVisible();
    m_deferred = !visible;
}

// The map keeps ownership; the pointer is valid until the drawing is removed or its collection is
// replaced by AddDrawing. Null means the drawing has no collection.
CNObjDwg* CNamedObjectsManager::GetCollection(DrawingStruct* drawing) const {
    auto it = m_drawings.find(drawing);
    return it == m_drawings.end() ? nullptr : it->second.get();
}

// ---- notifications ------------------------------------------------------------------------------

int CNamedObjectsManager::DbNotifyCallback(int code, void* sinkRecord, int argc, DbNotifyRecord* record, int flags) {
    CNamedObjectsManager* manager = g_manager;
    if (!manager || argc == 0 || (flags & 0x1) || !record || !record->object) return 0;
    // A locked sink swallows the notification before any state is touched. A null sink record
    // counts as unlocked.
    if (const auto* sink = static_cast<const SNotifySink*>(sinkRecord); sink && sink->lock) return 0;
    // Visibility is worked out anew for each notification that gets this far, so the handlers
    // decide between updating and marking dirty on its present value.
    manager->UpdateDeferred();
    return manager->OnNotify(code, argc, record, flags);
}

// The two registrations are undone by code 10 in OnNotify. AddDrawing then builds the collection
// at once, even while changes are being deferred.
void CNamedObjectsManager::HookDrawing(DrawingStruct* drawing) {
    if (!drawing) return;
    AdviseDrawingNotify(drawing, TRUE, &DbNotifyCallback);
    AdviseDrawingTablesNotify(drawing, TRUE, &DbNotifyCallback);
    AddDrawing(drawing);
}

int CNamedObjectsManager::OnNotify(int code, int argc, DbNotifyRecord* record, int flags) {
    switch (code) {
    case 9: {
        auto* drawing = static_cast<DrawingStruct*>(HandleArg(record, 1));
        if (!drawing) break;
        // The interface serves only as a test of presence, so its reference is released straight
        // away. A drawing without one isn't hooked here.
        if (IUnknown* custom = DrawingGetCustomInterface(drawing)) {
            custom->Release();
            HookDrawing(drawing);
        }
        break;
    }
    case 10: {
        auto* drawing = static_cast<DrawingStruct*>(HandleArg(record, 1));
        if (!drawing) break;
        // The collection goes before the callbacks are withdrawn, so a late notification for this
        // drawing finds nothing to update.
        RemoveDrawing(drawing);
        AdviseDrawingTablesNotify(drawing, FALSE, &DbNotifyCallback);
        AdviseDrawingNotify(drawing, FALSE, &DbNotifyCallback);
        // A closed drawing must leave the list, or a later drawing at the same address would look
        // like a second close request and cancel a pending exit.
        std::erase(m_closeRequests, drawing);
        // An exit announced while drawings were still held is completed here, when the last of
        // them has gone.
        if (m_exitPending && m_drawings.empty()) DisconnectFromHost();
        break;
    }
    case 7:
        DisconnectFromHost();
        break;
    case 1:
    case 3:
    case 5: {
        auto* table = static_cast<TableStruct*>(record->object);
        auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(table));
        const bool layerSets = drawing && table == LSTableGetHandle(drawing);
        // Flag 0x2 marks the phase before the change and 0x4 the one after. Codes 1 and 3 need
        // exactly one of them, while code 5 accepts either: flags 0x6 count as both phases for
        // code 5 and as neither for code 1.
        const bool before = code == 5 ? (flags & 0x2) != 0 : (flags & 0x2) && !(flags & 0x4);
        const bool after = code == 5 ? (flags & 0x4) != 0 : (flags & 0x4) && !(flags & 0x2);
        CPaletteTable& palettes = GetPaletteTable();
        // Open property edits end before the table changes under them. For layer sets the property
        // list is emptied here as well, and the lists are refilled in the after phase.
        if (before)
            for (int i = 0; i < palettes.GetCount(); ++i) {
                palettes.GetAt(i)->EndPropertyEditing();
                if (layerSets) palettes.GetAt(i)->ClearPropertyList();
            }
        const auto id = static_cast<TableEntry>(NumberArg(record, 1));
        if (code == 1) OnTableEntryAdded(table, id, flags);
        else if (code == 3) OnTableEntryDeleted(table, id, flags);
        else OnTableEntryChanged(table, id, flags);
        if (after && layerSets)
            for (int i = 0; i < palettes.GetCount(); ++i)
                palettes.GetAt(i)->RefillList();
        break;
    }
    case 21:
    case 23: {
        auto* drawing = static_cast<DrawingStruct*>(record->object);
        IStorage* root = StorageArg(record, 2);
        if (!root) break;
        if (code == 21) SaveToStorage(drawing, root, NumberArg(record, 3), NumberArg(record, 4));
        else LoadFromStorage(drawing, root, NumberArg(record, 3), NumberArg(record, 4));
        root->Release();
        break;
    }
    case 28: {
        auto* drawing = static_cast<DrawingStruct*>(record->object);
        auto* parent = static_cast<GraphicStruct*>(HandleArg(record, 1));
        auto* graphic = static_cast<GraphicStruct*>(HandleArg(record, 2));
        if (!graphic || !parent) break;
        // Only graphics directly under the model or paper root count; one nested inside another
        // graphic is ignored.
        if (parent != DrawingGetModelRoot(drawing) && parent != DrawingGetPaperRoot(drawing)) break;
        // The ID must lead back to this very graphic, which shows that the drawing holds it now.
        // The removal codes below make the opposite test.
        if (DrawingGetGraphicFromID(drawing, GraphicGetID(graphic)) != graphic) break;
        // One copy is treated as a new graphic, several as a change to one already known, and a
        // count of zero does nothing.
        const LONG copies = DrawingMapGetGraphicCopiesCount(drawing, graphic);
        if (copies == 1) OnGraphicAdded(drawing, graphic);
        else if (copies > 1) OnGraphicChanged(drawing, graphic);
        break;
    }
    case 32:
        // Code 32 counts as a removal only when its argument 3 is non-zero; it then shares the
        // path of codes 29 and 30.
        if (!NumberArg(record, 3)) break;
        [[fallthrough]];
    case 29:
    case 30: {
        auto* drawing = static_cast<DrawingStruct*>(record->object);
        auto* graphic = static_cast<GraphicStruct*>(HandleArg(record, 2));
        // A graphic that its ID still finds is still in the drawing, so its object is kept.
        if (graphic && DrawingGetGraphicFromID(drawing, GraphicGetID(graphic)) != graphic)
            OnGraphicRemoved(drawing, graphic);
        break;
    }
    case 35:
    case 85:
        // These two codes count as a change only with exactly this many arguments: 5 for code 35
        // and 7 for code 85.
        if (argc != (code == 35 ? 5 : 7)) break;
        [[fallthrough]];
    case 40:
    case 42:
    case 44:
    case 47:
    case 50: {
        // The graphic is argument 1 for these codes, whereas the add and removal codes carry it as
        // argument 2.
        auto* graphic = static_cast<GraphicStruct*>(HandleArg(record, 1));
        if (graphic) OnGraphicChanged(static_cast<DrawingStruct*>(record->object), graphic);
        break;
    }
    default: // 49 and anything else: nothing
        break;
    }
    return 0;
}

// ---- drawings -----------------------------------------------------------------------------------

void CNamedObjectsManager::AddDrawing(DrawingStruct* drawing) {
    if (!drawing) return;
    auto collection = std::make_unique<CNObjDwg>(drawing);
    CWaitCursor wait;
    // Windows may still show an earlier collection of this drawing, which the assignment below
    // frees, so they must let go of it first.
    DetachWindows(drawing);
    collection->ReloadAll(NOBJ_DIRTY_ALL);
    AttachWindows(collection.get());
    // Moving the unique_ptr leaves the collection itself in place, so the pointer just given to
    // the windows stays valid.
    m_drawings[drawing] = std::move(collection);
}

void CNamedObjectsManager::RebuildDrawing(DrawingStruct* drawing, DWORD flags) {
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) return;
    // With no palette visible the rebuild is only noted: every kind becomes dirty, and the work
    // waits for ShowDrawing or the next save.
    if (m_deferred) {
        collection->SetDirtyMask(NOBJ_DIRTY_ALL);
        return;
    }
    CWaitCursor wait;
    DetachWindows(drawing);
    // Without the full flag, only the kinds already dirty and those in the flags are reloaded.
    // NOBJ_DIRTY_ALL contains the bit 0x8000 itself, so a collection with everything dirty is
    // reloaded in full even when the flags are 0.
    collection->Reload((flags & NOBJ_RELOAD_FULL) ? (NOBJ_DIRTY_ALL | flags) : (collection->GetDirtyMask() | flags));
    AttachWindows(collection);
}

void CNamedObjectsManager::RemoveDrawing(DrawingStruct* drawing) {
    auto it = m_drawings.find(drawing);
    if (it == m_drawings.end()) return;
    DetachWindows(drawing);
    m_drawings.erase(it);
}

void CNamedObjectsManager::ShowDrawing(DrawingStruct* drawing) {
    // Cleared by hand because RebuildDrawing would otherwise only mark the kinds again and return.
    // The next notification works the value out anew.
    m_deferred = FALSE;
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) AddDrawing(drawing);
    else if (collection->GetDirtyMask()) RebuildDrawing(drawing, 0);
}

void CNamedObjectsManager::OnGraphicAdded(DrawingStruct* drawing, GraphicStruct* graphic) {
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) return;
    if (m_deferred) {
        // Kind 0 means that the graphic has no object and must be ruled out before the shift,
        // which would be by -1. A light, kind 9, sets 0x100.
        if (const int kind = GetGraphicKind(graphic)) collection->AddDirtyKinds(1u << (kind - 1));
        return;
    }
    collection->AddFromGraphic(graphic, FALSE);
}

void CNamedObjectsManager::OnGraphicChanged(DrawingStruct* drawing, GraphicStruct* graphic) {
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) return;
    if (m_deferred) {
        if (const int kind = GetGraphicKind(graphic)) collection->AddDirtyKinds(1u << (kind - 1));
        return;
    }
    collection->UpdateFromGraphic(graphic);
}

void CNamedObjectsManager::OnGraphicRemoved(DrawingStruct* drawing, GraphicStruct* graphic) {
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) return;
    if (m_deferred) {
        if (const int kind = GetGraphicKind(graphic)) collection->AddDirtyKinds(1u << (kind - 1));
        return;
    }
    // Removing an object in the middle of its own operation would pull it away from running code,
    // so the removal is handed to CObjectOperation. Categories are left out of this because they
    // don't belong to a single graphic and RemoveByGraphic doesn't remove them.
    CNamedObject* object = collection->FindByGraphic(graphic, nullptr);
    if (object && object->GetKind() != NOBJ_KIND_CATEGORY && CObjectOperation::IsRunning(object))
        CObjectOperation::Remove(object); // when its operation returns
    else
        collection->RemoveByGraphic(graphic);
}

void CNamedObjectsManager::OnTableEntryAdded(TableStruct* table, TableEntry id, int) {
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(table));
    // A table without an owner gives a null drawing. AddDrawing never stores null as a key, so the
    // lookup fails and the call ends here.
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) return;
    if (m_deferred) {
        if (const int kind = GetTableKind(drawing, table)) collection->AddDirtyKinds(1u << (kind - 1));
        return;
    }
    collection->AddFromTableEntry(table, id, 0, FALSE);
}

void CNamedObjectsManager::OnTableEntryDeleted(TableStruct* table, TableEntry id, int) {
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(table));
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) return;
    if (m_deferred) {
        if (const int kind = GetTableKind(drawing, table)) collection->AddDirtyKinds(1u << (kind - 1));
        return;
    }
    CNamedObject* object = collection->FindByTableEntry(table, id, nullptr);
    if (object && CObjectOperation::IsRunning(object))
        CObjectOperation::Remove(object); // when its operation returns
    else
        collection->RemoveByTableEntry(table, id);
}

void CNamedObjectsManager::OnTableEntryChanged(TableStruct* table, TableEntry id, int flags) {
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(table));
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) return;
    if (m_deferred) {
        if (const int kind = GetTableKind(drawing, table)) collection->AddDirtyKinds(1u << (kind - 1));
        return;
    }
    // Of the three table handlers only this one passes the flags on, so UpdateFromTableEntry
    // receives the before and after bits.
    collection->UpdateFromTableEntry(table, id, 0, DWORD(flags));
}

void CNamedObjectsManager::DetachWindows(DrawingStruct* drawing) {
    CPaletteTable& palettes = GetPaletteTable();
    for (int i = 0; i < palettes.GetCount(); ++i) {
        CPaletteWindowBase* p = palettes.GetAt(i);
        // Editing ends in each palette while its collection is still in place, even in those
        // showing another drawing. Only the palettes on this drawing then lose their collection.
        p->EndPropertyEditing();
        if (p->GetCollection() && p->GetCollection()->GetDrawing() == drawing) p->SetCollection(nullptr);
    }
}

// Every palette takes this collection, whichever drawing it showed before. The collection must
// outlive that use, so DetachWindows has to run before it is freed.
void CNamedObjectsManager::AttachWindows(CNObjDwg* collection) {
    CPaletteTable& palettes = GetPaletteTable();
    for (int i = 0; i < palettes.GetCount(); ++i) {
        palettes.GetAt(i)->EndPropertyEditing();
        palettes.GetAt(i)->SetCollection(collection);
    }
}

HWND CNamedObjectsManager::CreatePaletteWindow(HWND parent) {
    CNamedObjectDlg* palette = CNamedObjectDlg::CreateGeneralPalette(CWnd::FromHandle(parent));
    if (!palette) return nullptr;
    // The new palette is already in existence here, so activating the drawing hands it a
    // collection together with the other palettes, building one first if the drawing has none.
    ActivateDrawing(AppRecActiveDrawing(AppGetCurrentApp()));
    return palette->GetSafeHwnd();
}

HWND CNamedObjectsManager::CreateSeparatePaletteWindow(HWND parent, int kind) {
    DrawingStruct* active = AppRecActiveDrawing(AppGetCurrentApp());
    // The collection passed may be null when the active drawing has none yet; the ActivateDrawing
    // call below then builds it.
    CNamedObjectDlg* palette = CNamedObjectDlg::CreateSeparatePalette(CWnd::FromHandle(parent), kind, GetCollection(active));
    if (!palette) return CreatePaletteWindow(parent);
    ActivateDrawing(active);
    return palette->GetSafeHwnd();
}

// ---- save ---------------------------------------------------------------------------------------

void CNamedObjectsManager::SaveToStorage(DrawingStruct* drawing, IStorage* root, DWORD flags, DWORD skip) {
    if ((flags & 0x4000) || skip || !root) return;
    // A kind left dirty while no palette was shown is brought up to date first, so that the file
    // holds the drawing's objects and the extras of every set.
    if (CNObjDwg* collection = GetCollection(drawing); collection && collection->GetDirtyMask())
        collection->Reload(collection->GetDirtyMask());
    // SaveInfo returns the dirty mask, or -1 on failure. The extras are therefore written only
    // when the info stream was stored and no kind was left dirty.
    if (SaveInfo(drawing, root) == 0) SaveExtras(drawing, root);
}

int CNamedObjectsManager::SaveInfo(DrawingStruct* drawing, IStorage* root) {
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection || !root) return -1;
    IStream* stream = nullptr;
    if (FAILED(root->CreateStream(NOBJ_INFO_STREAM, 0x1012, 0, 0, &stream)) || !stream) return -1;
    CWaitCursor wait;
    // Layout: mask, object count, then for each object a 16-bit kind, a 32-bit name length, the
    // name without terminator and a 32-bit id. A layer "Walls" takes 2 + 4 + 5 + 4 = 15 bytes.
    // ParseInfo expects exactly this.
    std::vector<unsigned char> out;
    const DWORD mask = collection->GetDirtyMask();
    PutU32(out, mask);
    PutU32(out, DWORD(collection->GetSize()));
    for (int i = 0; i < collection->GetSize(); ++i) {
        CNamedObject* object = collection->GetAt(i);
        void* handle = nullptr;
        DWORD id = 0;
        // An object without an attachment is also written with id 0, so that loading rebuilds it
        // from the drawing instead of looking up a meaningless id.
        if (WritesNoId(object->GetKind()) || !object->GetAttachment(&handle, &id)) id = 0;
        const CString& name = object->GetName();
        const DWORD length = DWORD(std::strlen(name));
        out.push_back(static_cast<unsigned char>(object->GetKind()));
        out.push_back(static_cast<unsigned char>(object->GetKind() >> 8));
        PutU32(out, length);
        out.insert(out.end(), static_cast<LPCSTR>(name), static_cast<LPCSTR>(name) + length);
        PutU32(out, id);
    }
    ULONG written = 0;
    const HRESULT hr = stream->Write(out.data(), ULONG(out.size()), &written);
    stream->Release();
    // A short write counts as a failure, since ParseInfo would refuse the cut stream anyway.
    if (FAILED(hr) || written != out.size()) return -1;
    return int(mask);
}

int CNamedObjectsManager::SaveExtras(DrawingStruct* drawing, IStorage* root) {
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection || !root) return -1;
    IStorage* extra = nullptr;
    if (FAILED(root->CreateStorage(NOBJ_EXTRA_STORAGE, 0x1012, 0, 0, &extra)) || !extra) return -1;
    // One array per kind, each becoming one stream below. A kind without objects gets no entry and
    // so no stream.
    std::map<int, std::unique_ptr<CStringArray>> arrays;
    for (int i = 0; i < collection->GetSize(); ++i) {
        CNamedObject* object = collection->GetAt(i);
        const int kind = object->GetKind();
        if (std::find(std::begin(kExtraKinds), std::end(kExtraKinds), kind) == std::end(kExtraKinds)) continue;
        // A dirty kind may not match the drawing, so its objects are left out.
        if (collection->GetDirtyMask() & (1u << (kind - 1))) continue;
        auto& array = arrays[kind];
        if (!array) {
            array = std::make_unique<CStringArray>();
            SaveStringToStringArray(array.get(), "Objects", "Count", "0");
        }
        // The count so far doubles as the next section name: with sections "0" and "1" stored,
        // Count is 2, the next object is saved as "2" and Count becomes 3. LoadExtras walks the
        // same numbers.
        const int count = LoadIntFromStringArray(array.get(), "Objects", "Count", 0);
        CStringArray saved;
        // OnSave writes to a file name, so the array is handed over under a name of its own. That
        // name is withdrawn with RemoveStringArray before the array goes out of scope.
        const CString file = StringArrayFileName(&saved);
        object->OnSave(std::to_string(count).c_str(), file);
        RemoveStringArray(&saved);
        array->Append(saved);
        SaveIntToStringArray(array.get(), "Objects", "Count", count + 1);
    }
    int result = 0;
    for (auto& [kind, array] : arrays) {
        const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(kind);
        IStream* stream = nullptr;
        if (info && SUCCEEDED(extra->CreateStream(Wide(info->strStorageName).c_str(), 0x1012, 0, 0, &stream)) && stream) {
            if (FAILED(StringArrayWriteToStream(array.get(), stream))) result = -1;
            stream->Release();
        } else {
            // One kind failing is reported in the result but doesn't stop the remaining kinds from
            // being written.
            result = -1;
        }
        RemoveStringArray(array.get());
    }
    extra->Release();
    return result;
}

// ---- load ---------------------------------------------------------------------------------------

void CNamedObjectsManager::LoadFromStorage(DrawingStruct* drawing, IStorage* root, DWORD flags, DWORD skip) {
    if ((flags & 0x8) || (flags & 0x4000) || skip || !root) return;
    // Any non-zero result, whether a failure or a remaining dirty bit, leads to a full rebuild.
    // The extras come last because they look for existing objects by name and load their values
    // into them.
    if (LoadInfo(drawing, root) != 0) RebuildDrawing(drawing, NOBJ_RELOAD_FULL);
    LoadExtras(drawing, root);
}

int CNamedObjectsManager::LoadInfo(DrawingStruct* drawing, IStorage* root) {
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection || !root) return -1;
    IStream* stream = nullptr;
    if (FAILED(root->OpenStream(NOBJ_INFO_STREAM, nullptr, 0x10, 0, &stream)) || !stream) return -1;
    const std::vector<unsigned char> bytes = ReadAll(stream);
    stream->Release();
    DWORD mask = 0;
    std::vector<InfoRecord> records;
    if (!ParseInfo(bytes, mask, records)) return -1; // nothing of it is used: everything is rebuilt
    CWaitCursor wait;
    // All the early failures lie above this line, so the windows lose their collection only when
    // it is really going to change and AttachWindows below is sure to be reached.
    DetachWindows(drawing);
    DWORD removed = 0;
    // A group is rebuilt from the records only if none of its bits was dirty when saved. A mask of
    // 0x100, lights only, keeps the whole graphics group for the later rebuild, while layers are
    // still replaced.
    for (const LoadGroup& group : kLoadGroups)
        if (!(mask & group.bits)) {
            collection->RemoveKinds(group.kinds[0], group.kinds[1], group.kinds[2], group.kinds[3]);
            removed |= group.bits;
        }
    // Records of a group that was kept must be skipped, or its objects would be added a second
    // time. A kind outside all the groups answers false.
    const auto groupRemoved = [&](int kind) {
        for (const LoadGroup& group : kLoadGroups)
            if (std::find(std::begin(group.kinds), std::end(group.kinds), kind) != std::end(group.kinds))
                return (removed & group.bits) != 0;
        return false;
    };
    for (const InfoRecord& r : records) {
        // The kind comes from the file and can be as large as 65535; this range keeps the shift
        // below within 32 bits.
        if (r.kind < 1 || r.kind > 32) continue;
        if (r.id == 0) {
            // The kind can't be restored from this record, so it is marked dirty. A layer set,
            // kind 2, sets 0x2, which makes the returned mask non-zero and causes the full
            // rebuild.
            mask |= 1u << (r.kind - 1);
            continue;
        }
        if (!groupRemoved(r.kind)) continue;
        TableStruct* table = nullptr;
        switch (r.kind) {
        case NOBJ_KIND_LAYER: table = LayerGetHandle(drawing); break;
        case NOBJ_KIND_LAYERSET: table = LSTableGetHandle(drawing); break;
        case NOBJ_KIND_WORKPLANE: table = UcsGetHandle(drawing); break;
        case NOBJ_KIND_VIEW: table = ViewGetHandle(drawing); break;
        case NOBJ_KIND_CAMERA:
        case NOBJ_KIND_LIGHT:
        case NOBJ_KIND_GRAPHIC:
            // A graphic that no longer exists is passed over. The object made depends on what the
            // graphic is now, not on the kind in the record.
            if (GraphicStruct* graphic = DrawingGetGraphicFromID(drawing, LONG(r.id)))
                collection->AddFromGraphic(graphic, TRUE);
            continue;
        default: continue;
        }
        if (!table) continue;
        HostPosition pos = 0;
        // Entries are found by name, not by the stored id, so a changed id does no harm: the id
        // found is the one used, and the stored one is only compared for the debug line.
        TableEntry found = TableEntryGetIDFirst(table, &pos, r.name.c_str());
        if (found < 0) found = 0;
        if (!found) continue; // the entry is gone
        if (DWORD(found) != r.id && g_bKVDebugEnable) {
            char line[512];
            std::snprintf(line, sizeof line,
                          "\nFile contain bad ID int the ModelExplorer section for <%s>. Autocorrected.", r.name.c_str());
            KVDebugLine(__FILE__, __LINE__, line);
        }
        collection->AddFromTableEntry(table, found, 0, TRUE);
    }
    AttachWindows(collection);
    return int(mask);
}

int CNamedObjectsManager::LoadExtras(DrawingStruct* drawing, IStorage* root) {
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection || !root) return -1;
    IStorage* extra = nullptr;
    if (FAILED(root->OpenStorage(NOBJ_EXTRA_STORAGE, nullptr, 0x12, nullptr, 0, &extra)) || !extra) return -1;
    CWaitCursor wait;
    DetachWindows(drawing);
    int loaded = 0;
    // The templates decide which kinds are looked for, so without a template list nothing is
    // loaded. A kind without a stream is simply skipped.
    for (int t = 0; g_pNamedObjectsTemplates && t < g_pNamedObjectsTemplates->GetSize(); ++t) {
        const int kind = g_pNamedObjectsTemplates->GetAt(t)->GetKind();
        if (std::find(std::begin(kExtraKinds), std::end(kExtraKinds), kind) == std::end(kExtraKinds)) continue;
        const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(kind);
        IStream* stream = nullptr;
        if (!info || FAILED(extra->OpenStream(Wide(info->strStorageName).c_str(), nullptr, 0x12, 0, &stream)) || !stream)
            continue;
        CStringArray array;
        StringArrayReadFromStream(&array, stream);
        stream->Release();
        if (array.GetSize() > 0) {
            const CString file = StringArrayFileName(&array);
            // Each section holds at least one line, so the count read is bounded by the lines there.
            const int count = std::min<int>(LoadIntFromStringArray(&array, "Objects", "Count", 0), int(array.GetSize()));
            for (int j = 0; j < count; ++j) {
                const std::string section = std::to_string(j);
                char name[256] = {};
                // The limit of 255 leaves the last byte of the zeroed buffer as terminator. A
                // section without a readable name is skipped.
                if (!LoadNamedObjectName(section.c_str(), name, 255, file)) continue;
                // An object of that name, perhaps just made by the rebuild, takes the stored
                // values in place, which avoids a duplicate.
                if (CNamedObject* existing = collection->FindByName(kind, name)) {
                    LoadNamedObjectTemplate(existing, section.c_str(), file);
                    continue;
                }
                CNamedObject* made = LoadNamedObject(section.c_str(), file);
                if (!made) continue;
                if (made->GetKind() != kind) {
                    // The object hasn't been added to the collection yet, so it must be deleted
                    // here or it would leak.
                    delete made;
                    continue;
                }
                // The members' kinds take the values read (a layer member's colour, a camera's vectors).
                made->DisableNotify();
                HandValuesToKind(made);
                made->EnableNotify();
                collection->Add(made);
                made->CreateAttachment(drawing, 0);
                // Counts only the objects made here, not the existing ones that took stored
                // values.
                ++loaded;
            }
        }
        RemoveStringArray(&array);
    }
    extra->Release();
    AttachWindows(collection);
    return loaded;
}

// ---- host events --------------------------------------------------------------------------------

void CNamedObjectsManager::OnBeforeExit(IDispatch*, BOOL*) {
    // Requests left from an earlier exit are dropped, or the first close of this one could be
    // taken for a repeat. With no drawings held there is nothing to wait for, so the disconnect
    // happens at once.
    m_closeRequests.clear();
    if (!m_drawings.empty()) m_exitPending = TRUE;
    else DisconnectFromHost();
}

void CNamedObjectsManager::OnDrawingBeforeClose(IDispatch* drawingObject, BOOL*) {
    if (!m_exitPending) return;
    auto* drawing = static_cast<DrawingStruct*>(ObjectHandle(drawingObject));
    // During one exit each drawing is expected to ask once. If A and B have asked and A asks
    // again, the first round didn't go through, so the pending state is dropped.
    if (std::find(m_closeRequests.begin(), m_closeRequests.end(), drawing) != m_closeRequests.end()) {
        // A second request for one drawing: the exit was cancelled.
        m_exitPending = FALSE;
        m_closeRequests.clear();
        return;
    }
    m_closeRequests.push_back(drawing);
}

void CNamedObjectsManager::ActivateDrawing(DrawingStruct* drawing) {
    if (!drawing) return;
    // The current layer is read from the active drawing: a collection built while its drawing was
    // not the active one marks its current layer now.
    if (CNObjDwg* collection = GetCollection(drawing)) {
        collection->SetCurrentLayer(nullptr);
        AttachWindows(collection);
        return;
    }
    AddDrawing(drawing);
}

void CNamedObjectsManager::OnDrawingActivate(IDispatch*) {
    ActivateDrawing(AppRecActiveDrawing(AppGetCurrentApp()));
}

void CNamedObjectsManager::OnWindowActivate(IDispatch* drawingObject, IDispatch* viewObject, IDispatch*) {
    auto* drawing = static_cast<DrawingStruct*>(ObjectHandle(drawingObject));
    auto* viewport = static_cast<ViewportStruct*>(ObjectHandle(viewObject));
    // The viewport is recorded even when its drawing isn't the active one; only the refresh below
    // is limited to the active drawing.
    if (viewport) SetActiveViewport(viewport);
    if (!drawing || drawing != AppRecActiveDrawing(AppGetCurrentApp())) return;
    CNObjDwg* collection = GetCollection(drawing);
    if (!collection) return;
    CPaletteTable& palettes = GetPaletteTable();
    for (int i = 0; i < palettes.GetCount(); ++i) {
        CPaletteWindowBase* p = palettes.GetAt(i);
        // Each palette's own pending change is passed as the part to skip, so the refresh leaves
        // alone what that palette has just set. Clearing it afterwards makes the skip apply only
        // once.
        collection->RefreshViewStates(viewport, p->GetPendingViewChange(), p->GetPendingObject(), p->GetPendingProperty());
        p->ClearPendingChanges();
    }
}

void CNamedObjectsManager::OnSelectionChange(IDispatch*, IDispatch*, IDispatch*, IDispatch*) {
    CNObjDwg* collection = GetCollection(AppRecActiveDrawing(AppGetCurrentApp()));
    if (!collection) return;
    CPaletteTable& palettes = GetPaletteTable();
    for (int i = 0; i < palettes.GetCount(); ++i)
        palettes.GetAt(i)->RefreshFromSelection();
    // A null name makes the selection's layer the active one, or the drawing's current layer if
    // the selection gives none, so the mark follows each change of selection.
    collection->SetCurrentLayer(nullptr);
}

void CNamedObjectsManager::OnWindowDeactivate(IDispatch*, IDispatch*, IDispatch*) {}
void CNamedObjectsManager::OnRunTool(IDispatch*) {}
void CNamedObjectsManager::OnViewBeforeRedraw(IDispatch*, IDispatch*) {}
