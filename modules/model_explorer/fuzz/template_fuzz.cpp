// A template file from outside bytes, read as Load From File reads it: into a new object made from
// each registered kind's template (its section) and, for set kinds, as a set file of objects. Nothing
// of it reaches the drawing before an object is attached: the drawing's layers, graphics, undo steps
// and status word stay as they were.
#include "fuzzhost.h"
#include "templatefiles.h"

#include "gx_fuzz.h"

#include <cstdlib>

namespace {

struct DrawingState {
    int layers;
    int graphics;
    size_t undo;
    DWORD flags;
    bool operator==(const DrawingState&) const = default;
};

DrawingState StateOf(DrawingStruct* drawing) {
    DrawingState state{};
    char name[300];
    for (TableEntry id = 1; id < 64; ++id)
        if (LayerGetName(drawing, id, name, sizeof name)) ++state.layers;
    HostPosition pos = 0;
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    for (GraphicStruct* g = GraphicFirst(root, &pos, 0, 0); g; g = GraphicNext(root, &pos, 0, 0))
        ++state.graphics;
    state.undo = HostGetUndoLists(drawing).undo.size();
    state.flags = DrawingRecFlags(drawing);
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CNamedObjectsArray& templates =
        mefuzz::StartHost("gx-fuzz-metemplate", reinterpret_cast<const void*>(&LLVMFuzzerTestOneInput));
    static DrawingStruct* drawing = [] {
        DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
        LayerNew(d, "Walls", 1, 0, 0, 0xFF, 0);
        AppRecSetActiveDrawing(AppGetCurrentApp(), d);
        return d;
    }();
    const std::string& path = gxfuzz::WriteScratchFile("template.lr", data, size);
    const DrawingState before = StateOf(drawing);
    for (int i = 0; i < templates.GetSize(); ++i) {
        CNamedObject* tmpl = templates.GetAt(i);
        const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(tmpl->GetKind());
        if (!info) continue;
        if (CNamedObject* object = CreateNewNamedObject(tmpl, tmpl->GetName(), 0x105, nullptr)) {
            LoadNamedObjectTemplate(object, info->strStorageName, path.c_str());
            object->DeleteThis();
        }
        if (info->nMemberKind) {
            CNamedObjectsArray loaded(1);
            LoadNamedObjectTemplates(&loaded, info->strStorageName, path.c_str());
        }
    }
    if (!(StateOf(drawing) == before)) std::abort();
    return 0;
}
