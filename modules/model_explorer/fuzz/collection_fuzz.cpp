// A drawing's collection under any drawing and any sequence of host changes: the bytes build a small
// drawing (layers, coordinate systems, views, top-level graphics with aux names, categories, light
// and camera classes, names beginning with the character code 2) and then a sequence of changes, each
// followed by the collection operation the manager calls for it. After every step every graphic
// object's graphic is alive and of its kind; at the end, and before every step that reloads (which
// would hide what went wrong before it), the objects of the layer, work-plane, view, camera, light and
// named-graphic kinds equal those a full reload of the same drawing makes (kind and attachment). The
// drawing and the sequence stay small, so that an input costs milliseconds.
// The host's own plane, entry 1 of the coordinate systems, is made first and never changed: a reload
// passes over it.
#include "nobjdwg.h"

#include "auxnames.h"
#include "gx_fuzz.h"

#include <coredb/layers.h>
#include <hostapp.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // A name from a pool that meets the interesting cases, or up to 7 raw bytes.
    std::string Name() {
        static const char* const pool[] = {"", "A", "B", "Point", "\x02Hidden", "A|B", "|", "Doors", "Windows",
                                           "Doors|Windows", "|Doors||", "\x02"};
        const uint8_t b = Next();
        if (b < 0xF0) return pool[b % (sizeof pool / sizeof *pool)];
        std::string raw;
        for (int n = b & 7; n > 0 && More(); --n) {
            const char c = static_cast<char>(Next());
            if (c) raw += c;
        }
        return raw;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Fuzz {
    AppStruct* app;
    DrawingStruct* drawing;
    std::vector<GraphicStruct*> graphics; // top-level graphics made, deleted ones too
    int serial = 0;

    std::string Unique(const std::string& name) { return name + "#" + std::to_string(++serial); }

    GraphicStruct* NewGraphic(Bytes& in) {
        const uint8_t what = in.Next();
        GraphicStruct* g = GraphicNewEx(drawing, -1, (what & 3) ? GRAPHIC_KIND_CUSTOM : GRAPHIC_KIND_PLAIN);
        if ((what & 3) == 1) GraphicSetRegenMethod(g, RegenMethodFromName(app, "KVLight"));
        if ((what & 3) == 2) {
            GraphicSetRegenMethod(g, RegenMethodFromName(app, "KVCamera"));
            GraphicSetStringProperty(g, CAMERA_NAME_PROPERTY, in.Name().c_str());
        }
        GraphicAdd(DrawingGetModelRoot(drawing), g);
        if (what & 4) SetGraphicAuxName(g, in.Name().c_str());
        if (what & 8) GraphicSetStringProperty(g, AUX_CATEGORIES_PROPERTY, in.Name().c_str());
        graphics.push_back(g);
        return g;
    }

    GraphicStruct* Pick(Bytes& in) {
        return graphics.empty() ? nullptr : graphics[in.Next() % graphics.size()];
    }

    TableStruct* Table(int which) {
        switch (which % 3) {
        case 0:
            return LayerGetHandle(drawing);
        case 1:
            return UcsGetHandle(drawing);
        default:
            return ViewGetHandle(drawing);
        }
    }

    TableEntry NewEntry(int which, const std::string& name) {
        switch (which % 3) {
        case 0:
            return LayerNew(drawing, name.c_str(), 1, 0, 0, 0, 0);
        case 1:
            return UcsNew(drawing, name.c_str(), nullptr);
        default:
            return NamedViewNew(drawing, name.c_str());
        }
    }

    // An entry of the table other than the host's own plane, or 0.
    TableEntry PickEntry(TableStruct* table, Bytes& in) {
        std::vector<TableEntry> ids;
        HostPosition pos = 0;
        for (TableEntry id = TableEntryFirst(table, &pos); id; id = TableEntryNext(table, &pos))
            if (!(table == UcsGetHandle(drawing) && id == 1)) ids.push_back(id);
        return ids.empty() ? 0 : ids[in.Next() % ids.size()];
    }
};

using Key = std::tuple<int, DWORD>;

std::vector<Key> Mirrored(CNObjDwg& collection) {
    std::vector<Key> keys;
    for (int i = 0; i < collection.GetSize(); ++i) {
        CNamedObject* o = collection.GetAt(i);
        const int kind = o->GetKind();
        if (kind != 1 && kind != 3 && kind != 5 && kind != 7 && kind != 9 && kind != 11) continue;
        void* handle = nullptr;
        DWORD id = 0;
        o->GetAttachment(&handle, &id);
        keys.emplace_back(kind, id);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The collection against a full reload of the drawing.
void Compare(CNObjDwg& collection, DrawingStruct* drawing) {
    CNObjDwg reloaded(drawing);
    reloaded.ReloadAll(NOBJ_DIRTY_ALL);
    if (Mirrored(collection) != Mirrored(reloaded)) gxfuzz::Finding("the collection differs from a full reload");
}

void Check(CNObjDwg& collection, DrawingStruct* drawing) {
    for (int kind : {NOBJ_KIND_CAMERA, NOBJ_KIND_LIGHT, NOBJ_KIND_GRAPHIC}) {
        const int end = collection.EndIndex(kind);
        for (int i = collection.StartIndex(kind); i < end; ++i) {
            DWORD id = 0;
            collection.GetAt(i)->GetAttachment(nullptr, &id);
            GraphicStruct* g = DrawingGetGraphicFromID(drawing, static_cast<LONG>(id));
            if (!g || GetGraphicKind(g) != kind) gxfuzz::Finding("an object refers to a graphic that is gone");
        }
    }
}

void Step(Fuzz& f, CNObjDwg& c, Bytes& in) {
    const uint8_t op = in.Next() % 12;
    if (op >= 10) Compare(c, f.drawing);
    switch (op) {
    case 0: // a graphic added
        c.AddFromGraphic(f.NewGraphic(in), FALSE);
        break;
    case 1: // deleted
        if (GraphicStruct* g = f.Pick(in); g && (GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL)) {
            GraphicSetNormal(g, 0);
            c.RemoveByGraphic(g);
        }
        break;
    case 2: // undeleted
        if (GraphicStruct* g = f.Pick(in); g && !(GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL)) {
            GraphicSetNormal(g, 1);
            c.AddFromGraphic(g, FALSE);
        }
        break;
    case 3: // renamed
        if (GraphicStruct* g = f.Pick(in); g && (GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL)) {
            const std::string name = in.Name();
            if (name.empty())
                GraphicDeleteProperty(g, AUX_NAME_PROPERTY);
            else
                SetGraphicAuxName(g, name.c_str());
            c.UpdateFromGraphic(g);
        }
        break;
    case 4: // recategorised
        if (GraphicStruct* g = f.Pick(in); g && (GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL)) {
            GraphicSetStringProperty(g, AUX_CATEGORIES_PROPERTY, in.Name().c_str());
            c.UpdateFromGraphic(g);
        }
        break;
    case 5: { // disposed of, after the host told its removal
        if (f.graphics.empty()) break;
        const size_t at = in.Next() % f.graphics.size();
        GraphicStruct* g = f.graphics[at];
        if (GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL) c.RemoveByGraphic(g);
        GraphicDispose(&g);
        f.graphics.erase(f.graphics.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    }
    case 6: { // a table entry added
        const int which = in.Next();
        const TableEntry id = f.NewEntry(which, f.Unique(in.Name()));
        if (id) c.AddFromTableEntry(f.Table(which), id, 0, FALSE);
        break;
    }
    case 7: { // a table entry removed
        const int which = in.Next();
        TableStruct* table = f.Table(which);
        const TableEntry id = f.PickEntry(table, in);
        if (!id) break;
        const int removed = which % 3 == 0 ? LayerDispose(f.drawing, id) : TableEntryDelete(table, id);
        if (removed) c.RemoveByTableEntry(table, id);
        break;
    }
    case 8: { // a table entry renamed
        const int which = in.Next();
        TableStruct* table = f.Table(which);
        const TableEntry id = f.PickEntry(table, in);
        if (!id) break;
        const std::string name = in.Name();
        const TableEntry now = TableEntrySetName(table, id, (name.empty() ? std::string("x") : name).c_str());
        if (now) c.UpdateFromTableEntry(table, now, 0, in.Next() & 0x7);
        break;
    }
    case 9: // the current layer changed
        c.UpdateFromTableEntry(DrawingRecVarTable(f.drawing), 20669, 0, 0);
        break;
    case 10: { // a partial reload of what the manager marked dirty
        const DWORD flags = in.Next();
        c.SetDirtyMask(flags);
        c.Reload(flags & 0x7FFF);
        break;
    }
    default:
        c.ReloadAll(NOBJ_DIRTY_ALL);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        const auto home = std::filesystem::temp_directory_path() / "gx-fuzz-collection";
        std::filesystem::create_directories(home);
        HostSetHomeDir(home.string());
        HostResetApplication();
        HostMeterSetQuiet(true);
        HostSetDbCallLog(false); // a log of every call, which would grow with each input
        return true;
    }();
    (void)ready;
    Bytes in(data, size);
    Fuzz f{AppGetCurrentApp(), nullptr, {}};
    f.drawing = HostDrawingNew(f.app);
    UcsNew(f.drawing, "World", nullptr);
    // The drawing: up to 2 entries of each table and 7 graphics.
    for (int which = 0; which < 3; ++which)
        for (int n = in.Next() % 3; n > 0; --n)
            f.NewEntry(which, f.Unique(in.Name()));
    for (int n = in.Next() % 8; n > 0; --n)
        f.NewGraphic(in);
    {
        CNObjDwg collection(f.drawing);
        collection.ReloadAll(NOBJ_DIRTY_ALL);
        Check(collection, f.drawing);
        for (int steps = 0; in.More() && steps < 24; ++steps) {
            Step(f, collection, in);
            Check(collection, f.drawing);
        }
        Compare(collection, f.drawing);
    }
    HostDrawingClose(&f.drawing);
    return 0;
}
