// The palette's data in a drawing file from any bytes: a root storage built from them is loaded into
// a drawing's collection as the host's load notification would, then saved into a new storage as
// the save notification would. Afterwards every object of a table kind names an entry of the
// drawing, and the collection saves and loads again.
#include "nobjmanager.h"
#include "notifysinks.h"
#include "palettetable.h"
#include "fuzzhost.h"

#include "gx_fuzz.h"

#include <afxwin.h>
#include <gxstorage.h>
#include <gxwin.h>
#include <hostapp.h>

#include <vector>

namespace {

// A shown palette, so that the manager acts at once instead of marking kinds dirty.
class ShownPalette : public CPaletteWindowBase {
public:
    void EndPropertyEditing() override {}
    void SetCollection(CNObjDwg* c) override { m_collection = c; }
    CNObjDwg* GetCollection() const override { return m_collection; }
    BOOL IsPaletteVisible() const override { return TRUE; }
    void RefreshFromSelection() override {}
    void ClearPropertyList() override {}
    void RefillList() override {}

private:
    CNObjDwg* m_collection = nullptr;
};

void Send(DrawingStruct* drawing, int code, IStorage* root) {
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_UI4;
    target.ulVal = ULONG(HostHandleToI4(drawing));
    VARIANT path;
    VariantInit(&path);
    VARIANT storage;
    VariantInit(&storage);
    storage.vt = VT_UNKNOWN;
    storage.punkVal = root;
    VARIANT zero;
    VariantInit(&zero);
    zero.vt = VT_UI4;
    zero.ulVal = 0;
    VARIANT* args[] = {&target, &path, &storage, &zero, &zero};
    DbNotifyRecord record{drawing, 5, args, __FILE__, __LINE__};
    CNamedObjectsManager::DbNotifyCallback(code, const_cast<SNotifySink*>(FindNotifySink(drawing)), 5, &record, 0);
}

// Loads the palette's data from `root` into a new drawing, saves and loads it again, and checks the
// collection.
void Exercise(CNamedObjectsManager* manager, IStorage* root) {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    LayerNew(drawing, "Walls", 1, 0, 0, 0xFF, 0);
    LayerNew(drawing, "Doors", 1, 0, 0, 0xFF00, 0);
    manager->HookDrawing(drawing);
    Send(drawing, 23, root);
    IStorage* saved = nullptr;
    if (SUCCEEDED(gx::ole::StgCreateDocfileInMemory(&saved)) && saved) {
        Send(drawing, 21, saved);
        Send(drawing, 23, saved);
        saved->Release();
    }
    CNObjDwg* collection = manager->GetCollection(drawing);
    for (int i = 0; collection && i < collection->GetSize(); ++i) {
        CNamedObject* object = collection->GetAt(i);
        if (object->GetOwner() != collection) __builtin_trap();
        if (object->GetKind() == NOBJ_KIND_LAYER) {
            void* handle = nullptr;
            DWORD id = 0;
            if (!object->GetAttachment(&handle, &id) || handle != drawing ||
                !IsTableEntryExists(LayerGetHandle(drawing), TableEntry(id)))
                __builtin_trap();
        }
    }
    AdviseDrawingTablesNotify(drawing, FALSE, &CNamedObjectsManager::DbNotifyCallback);
    AdviseDrawingNotify(drawing, FALSE, &CNamedObjectsManager::DbNotifyCallback);
    manager->RemoveDrawing(drawing);
    HostDrawingClose(&drawing);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CNamedObjectsManager* manager = [] {
        mefuzz::StartHost("gx-fuzz-mestorage", reinterpret_cast<const void*>(&LLVMFuzzerTestOneInput));
        static ShownPalette palette;
        GetPaletteTable().Add(&palette);
        auto* made = new CNamedObjectsManager;
        // Once through with an empty storage, so that what the host and the palette keep for the
        // process (loaded strings, caches) is made before the first input: an input then frees what
        // it allocates, and the fuzzer does not search for a leak after each one.
        IStorage* empty = nullptr;
        if (SUCCEEDED(gx::ole::StgCreateDocfileInMemory(&empty)) && empty) {
            Exercise(made, empty);
            empty->Release();
        }
        return made;
    }();
    IStorage* root = nullptr;
    if (FAILED(gx::ole::StgOpenStorageInMemory(data, size, 0x12, &root)) || !root) return 0;
    Exercise(manager, root);
    root->Release();
    return 0;
}
