// A drawing's collection kept in step with the drawing: the full reload of a test drawing against its
// kept text, partial reloads, objects from graphics and table entries, the current layer, the view
// and work-plane states with a palette's pending change, and the module's palette table.
#include "nobjdwg.h"
#include "palettetable.h"

#include "auxnames.h"
#include "metest.h"

#include <afxwin.h>
#include <hostfixture.h>

#include <oleauto.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace nobjdwgtest {

// A palette entry of the tests: only the pending state and the calls it gets.
class TestPalette : public CPaletteWindowBase {
public:
    void EndPropertyEditing() override { ++ended; }
    void SetCollection(CNObjDwg* c) override { collection = c; }
    CNObjDwg* GetCollection() const override { return collection; }
    BOOL IsPaletteVisible() const override { return TRUE; }
    void RefreshFromSelection() override {}
    void ClearPropertyList() override {}
    void RefillList() override {}

    CNObjDwg* collection = nullptr;
    int ended = 0;
};

// Enters palettes into the module's table for one test and takes them out again.
class PaletteScope {
public:
    explicit PaletteScope(int count) {
        for (int i = 0; i < count; ++i) {
            palettes.push_back(std::make_unique<TestPalette>());
            GetPaletteTable().Add(palettes.back().get());
        }
    }
    ~PaletteScope() {
        for (auto& p : palettes)
            GetPaletteTable().Remove(p.get());
    }
    std::vector<std::unique_ptr<TestPalette>> palettes;
};

// A work plane that records the values it is given.
class RecordingPlane : public CNamedWPlane {
public:
    RecordingPlane(LPCSTR name, int kind) : CNamedWPlane(name, 0, kind) {}
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override {
        seen.push_back({id, value.vt, value.vt == VT_BOOL ? int(value.boolVal) : -99});
        return CNamedWPlane::OnSetPropValue(id, value);
    }
    struct Value {
        UINT id;
        VARTYPE vt;
        int value;
        bool operator==(const Value&) const = default;
    };
    std::vector<Value> seen;
};

MatrixStruct* Translation(double x, double y, double z) {
    MatrixStruct* m = MatrixNewEx();
    MatrixSetElement(m, 3, 0, x);
    MatrixSetElement(m, 3, 1, y);
    MatrixSetElement(m, 3, 2, z);
    return m;
}

TableEntry NewUcs(DrawingStruct* d, const char* name, double x, double y, double z) {
    MatrixStruct* m = Translation(x, y, z);
    const TableEntry id = UcsNew(d, name, m);
    MatrixDispose(&m);
    return id;
}

GraphicStruct* AddGraphic(DrawingStruct* d, const char* auxName, const char* categories) {
    GraphicStruct* g = GraphicNewEx(d, -1, GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(d), g);
    if (auxName) SetGraphicAuxName(g, auxName);
    if (categories) GraphicSetStringProperty(g, AUX_CATEGORIES_PROPERTY, categories);
    return g;
}

GraphicStruct* AddLight(DrawingStruct* d, WORD type, const char* auxName) {
    GraphicStruct* g = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(g, RegenMethodFromName(DrawingGetApp(d), "KVLight"));
    GraphicAdd(DrawingGetModelRoot(d), g);
    RegenLightRecord record;
    SetLightRecordDefaults(&record, type);
    record.direction[2] = -1;
    SetLightGraphicParameters(g, &record);
    if (auxName) SetGraphicAuxName(g, auxName);
    return g;
}

GraphicStruct* AddCamera(DrawingStruct* d, const char* name) {
    GraphicStruct* g = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(g, RegenMethodFromName(DrawingGetApp(d), "KVCamera"));
    GraphicAdd(DrawingGetModelRoot(d), g);
    GraphicSetStringProperty(g, CAMERA_NAME_PROPERTY, name);
    return g;
}

// The collection as text: kind, name and attachment id per line, in collection order.
std::string Text(CNObjDwg& collection) {
    std::ostringstream out;
    for (int i = 0; i < collection.GetSize(); ++i) {
        CNamedObject* o = collection.GetAt(i);
        void* handle = nullptr;
        DWORD id = 0;
        o->GetAttachment(&handle, &id);
        out << o->GetKind() << '\t' << static_cast<LPCSTR>(o->GetName()) << '\t' << id << '\n';
    }
    return out.str();
}

std::string DataPath(const char* name) {
    return (std::filesystem::path(GX_SOURCE_DIR) / "modules/model_explorer/tests/data" / name).string();
}

} // namespace nobjdwgtest

using namespace nobjdwgtest;

class Collection : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AppRecSetActiveDrawing(app_, drawing_);
        AfxSetResourceHandle(metest::TestModule()); // the light type names
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        DrawingTest::TearDown();
    }
};

// The test drawing: layers (one hidden from the palette), the host's own plane and three coordinate
// systems, two named views, three lights (two named from their type), two cameras and twenty
// graphics, ten named and eight categorised.
TEST_F(Collection, FullReloadMatchesTheKeptText) {
    LayerNew(drawing_, "Walls", 1, 0, 0, 0xFF, 0);
    LayerNew(drawing_, "Doors", 1, 0, 0, 0xFF00, 0);
    LayerNew(drawing_, "\x02Internal", 1, 0, 0, 0, 0);
    NewUcs(drawing_, "World", 0, 0, 0);
    NewUcs(drawing_, "Front", 0, 0, 5);
    NewUcs(drawing_, "Side", 5, 0, 0);
    NewUcs(drawing_, "Top", 0, 5, 0);
    NamedViewNew(drawing_, "Plan");
    NamedViewNew(drawing_, "Elevation");
    AddLight(drawing_, LIGHT_TYPE_POINT, "Lamp");
    AddLight(drawing_, LIGHT_TYPE_SPOT, nullptr);
    AddLight(drawing_, LIGHT_TYPE_POINT, nullptr);
    AddCamera(drawing_, "Entrance");
    AddCamera(drawing_, "Garden");
    for (int i = 0; i < 20; ++i) {
        const std::string name = "G" + std::to_string(i);
        const char* category = i < 8 ? (i % 2 ? "Doors" : "Windows|Doors") : nullptr;
        AddGraphic(drawing_, i < 10 ? name.c_str() : nullptr, category);
    }
    CNObjDwg collection(drawing_);
    EXPECT_EQ(collection.GetDirtyMask(), NOBJ_DIRTY_ALL);
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    EXPECT_EQ(collection.GetDirtyMask(), 0u);
    const std::string text = Text(collection);
    const std::string kept = DataPath("collection_reload.txt");
    if (std::getenv("GX_WRITE_KEPT")) std::ofstream(kept, std::ios::binary) << text;
    std::ifstream in(kept, std::ios::binary);
    ASSERT_TRUE(in) << kept;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str());
    // A second full reload gives the same.
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    EXPECT_EQ(Text(collection), text);
}

TEST_F(Collection, KindsOfTablesAndGraphics) {
    EXPECT_EQ(GetTableKind(drawing_, LayerGetHandle(drawing_)), 1);
    EXPECT_EQ(GetTableKind(drawing_, LSTableGetHandle(drawing_)), 2);
    EXPECT_EQ(GetTableKind(drawing_, UcsGetHandle(drawing_)), 3);
    EXPECT_EQ(GetTableKind(drawing_, ViewGetHandle(drawing_)), 5);
    EXPECT_EQ(GetTableKind(drawing_, DrawingRecVarTable(drawing_)), 0);

    struct Case {
        const char* regen;
        const char* auxName;
        const char* categories;
        int kind;
    };
    const Case cases[] = {
        {"KVLight", "Named", "Doors", 9}, {"KVCamera", nullptr, nullptr, 7}, {nullptr, "Named", "Doors", 11},
        {nullptr, nullptr, "Doors", 12},  {nullptr, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        GraphicStruct* g = AddGraphic(drawing_, c.auxName, c.categories);
        if (c.regen) GraphicSetRegenMethod(g, RegenMethodFromName(app_, c.regen));
        EXPECT_EQ(GetGraphicKind(g), c.kind) << (c.regen ? c.regen : "") << (c.auxName ? c.auxName : "");
    }
    EXPECT_EQ(GetGraphicKind(nullptr), 0);
}

// Entries whose name begins with the character code 2 get no object, however they come; an entry
// renamed to such a name loses its object and one renamed from it gets one.
TEST_F(Collection, EntriesOfTheHostsOwnNamesGetNoObject) {
    TableStruct* layers = LayerGetHandle(drawing_);
    const TableEntry hidden = LayerNew(drawing_, "\x02Hidden", 1, 0, 0, 0, 0);
    const TableEntry shown = LayerNew(drawing_, "Shown", 1, 0, 0, 0, 0);
    CNObjDwg collection(drawing_);
    collection.ReloadAll(0x1);
    EXPECT_EQ(collection.FindByTableEntry(layers, hidden, nullptr), nullptr);
    collection.AddFromTableEntry(layers, hidden, 0, FALSE);
    EXPECT_EQ(collection.FindByTableEntry(layers, hidden, nullptr), nullptr);
    ASSERT_NE(collection.FindByTableEntry(layers, shown, nullptr), nullptr);

    TableEntrySetName(layers, shown, "\x02Now hidden");
    EXPECT_EQ(collection.UpdateFromTableEntry(layers, shown, 0, 0), 1);
    EXPECT_EQ(collection.FindByTableEntry(layers, shown, nullptr), nullptr);
    TableEntrySetName(layers, hidden, "Now shown");
    EXPECT_EQ(collection.UpdateFromTableEntry(layers, hidden, 0, 0), 1);
    CNamedObject* object = collection.FindByTableEntry(layers, hidden, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetName(), "Now shown");
    const std::string afterChanges = Text(collection);
    collection.ReloadAll(0x1);
    EXPECT_EQ(Text(collection), afterChanges);
}

// Entry 1 of the layer table is the default layer; entry 1 of the coordinate systems is skipped
// on reload only.
TEST_F(Collection, FirstEntries) {
    NewUcs(drawing_, "World", 0, 0, 0);
    NewUcs(drawing_, "Raised", 0, 0, 1);
    CNObjDwg collection(drawing_);
    collection.ReloadAll(0x1 | 0x4);
    auto* first = dynamic_cast<CNamedLayer*>(collection.FindByTableEntry(LayerGetHandle(drawing_), 1, nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->CanRename());
    EXPECT_EQ(collection.FindByTableEntry(UcsGetHandle(drawing_), 1, nullptr), nullptr);
    EXPECT_NE(collection.FindByName(NOBJ_KIND_WORKPLANE, "Raised"), nullptr);
    collection.AddFromTableEntry(UcsGetHandle(drawing_), 1, 0, FALSE);
    EXPECT_NE(collection.FindByTableEntry(UcsGetHandle(drawing_), 1, nullptr), nullptr);
}

// A partial reload of work planes removes the work-plane sets as well; a full reload keeps every
// set.
TEST_F(Collection, PartialWorkPlaneReloadRemovesSets) {
    NewUcs(drawing_, "World", 0, 0, 0);
    NewUcs(drawing_, "Raised", 0, 0, 1);
    CNObjDwg collection(drawing_);
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    collection.Add(new CNamedWPlane("Plane set", 0, 4));
    collection.Add(new CNamedLayersSet("Layer set", 0, NOBJ_KIND_LAYERSET));
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    EXPECT_EQ(collection.EndIndex(4) - collection.StartIndex(4), 1);
    EXPECT_EQ(collection.EndIndex(2) - collection.StartIndex(2), 1);
    collection.SetDirtyMask(0x4);
    collection.Reload(0x4);
    EXPECT_EQ(collection.EndIndex(4) - collection.StartIndex(4), 0);
    EXPECT_EQ(collection.EndIndex(2) - collection.StartIndex(2), 1);
    EXPECT_NE(collection.FindByName(NOBJ_KIND_WORKPLANE, "Raised"), nullptr);
    EXPECT_EQ(collection.GetDirtyMask(), 0u);
}

// The layer of the name is marked active and the others not; the same name again changes nothing.
TEST_F(Collection, SameCurrentLayerTwice) {
    LayerNew(drawing_, "A", 1, 0, 0, 0, 0);
    LayerNew(drawing_, "B", 1, 0, 0, 0, 0);
    CNObjDwg collection(drawing_);
    collection.ReloadAll(0x1);
    CNamedObject* a = collection.FindByName(NOBJ_KIND_LAYER, "A");
    CNamedObject* b = collection.FindByName(NOBJ_KIND_LAYER, "B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(collection.SetCurrentLayer("A"), 1);
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_STREQ(collection.GetCurrentLayer(), "A");
    a->SetActiveFlag(FALSE); // whatever changed it since, the same name again leaves it alone
    EXPECT_EQ(collection.SetCurrentLayer("A"), 1);
    EXPECT_FALSE(a->IsActive());
    EXPECT_EQ(collection.SetCurrentLayer("B"), 1);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
}

// A view change that the user started by setting "Active" on a view keeps that view's "Active" while
// every other view loses its own; entry 1 of the views (the host's own) is read-only.
TEST_F(Collection, AViewsOwnActiveIsKept) {
    NamedViewNew(drawing_, "Plan");
    NamedViewNew(drawing_, "Front");
    NamedViewNew(drawing_, "Side");
    CNObjDwg collection(drawing_);
    collection.ReloadAll(0x10);
    auto* plan = dynamic_cast<CNamedView*>(collection.FindByName(NOBJ_KIND_VIEW, "Plan"));
    CNamedObject* front = collection.FindByName(NOBJ_KIND_VIEW, "Front");
    CNamedObject* side = collection.FindByName(NOBJ_KIND_VIEW, "Side");
    ASSERT_TRUE(plan && front && side);
    EXPECT_FALSE(plan->IsReadOnly());
    auto* first = dynamic_cast<CNamedView*>(collection.FindByTableEntry(ViewGetHandle(drawing_), 1, nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsReadOnly());
    for (CNamedObject* view : {static_cast<CNamedObject*>(plan), front, side})
        view->SetActiveFlag(TRUE);
    PaletteScope scope(1);
    scope.palettes[0]->SetPendingViewChange(front, NOBJ_PROP_ACTIVE);
    EXPECT_EQ(collection.UpdateFromTableEntry(DrawingRecVarTable(drawing_), 20583, 0, 0x4), 0);
    EXPECT_FALSE(plan->IsActive());
    EXPECT_TRUE(front->IsActive());
    EXPECT_FALSE(side->IsActive());
    EXPECT_EQ(scope.palettes[0]->GetPendingViewChange(), 0);
}

// When the drawing's work plane matches no named plane exactly, the first plane lying on it becomes
// active; when one matches exactly, only that one is. The values given are VT_BOOL 1 and 0.
TEST_F(Collection, WorkPlaneCandidateAndExactMatch) {
    CNObjDwg collection(drawing_);
    struct Plane {
        const char* name;
        double z, x;
    };
    const Plane planes[] = {{"Raised", 0, 5}, {"Ground", 0, 2}, {"Ground too", 0, 3}, {"High", 9, 0}};
    std::vector<RecordingPlane*> objects;
    for (const Plane& p : planes) {
        const TableEntry id = NewUcs(drawing_, p.name, p.x, 0, p.z);
        auto* object = new RecordingPlane(p.name, NOBJ_KIND_WORKPLANE);
        object->Attach(drawing_, static_cast<DWORD>(id));
        collection.Add(object);
        objects.push_back(object);
    }
    // The drawing's plane: the ground plane, origin elsewhere: "Raised" (z 0) is the first on it.
    MatrixStruct* ground = Translation(7, 7, 0);
    collection.RefreshWorkPlaneStates(ground, 0, nullptr, 0);
    EXPECT_TRUE(objects[0]->IsActive());
    EXPECT_FALSE(objects[1]->IsActive());
    EXPECT_FALSE(objects[2]->IsActive());
    EXPECT_FALSE(objects[3]->IsActive());
    const RecordingPlane::Value on{NOBJ_PROP_ACTIVE, VT_BOOL, 1};
    const RecordingPlane::Value viewOff{NOBJ_PROP_VIEW_BY_WORKPLANE, VT_BOOL, 0};
    EXPECT_EQ(objects[0]->seen.back(), on);
    EXPECT_EQ(objects[3]->seen.back(), viewOff);
    // An exact match on "Ground too": only it is active.
    MatrixStruct* exact = Translation(3, 0, 0);
    collection.RefreshWorkPlaneStates(exact, 0, nullptr, 0);
    EXPECT_FALSE(objects[0]->IsActive());
    EXPECT_FALSE(objects[1]->IsActive());
    EXPECT_TRUE(objects[2]->IsActive());
    const RecordingPlane::Value off{NOBJ_PROP_ACTIVE, VT_BOOL, 0};
    EXPECT_NE(std::find(objects[0]->seen.begin(), objects[0]->seen.end(), off), objects[0]->seen.end());
    MatrixDispose(&ground);
    MatrixDispose(&exact);
}

// The drawing's work-plane variables run the work-plane refresh once per palette with its pending
// change: the plane whose "View By WorkPlane" the user just set keeps it; flags 0x4 clear every
// palette's pending changes.
TEST_F(Collection, WorkPlaneVariableKeepsThePendingProperty) {
    NewUcs(drawing_, "World", 0, 0, 0);
    NewUcs(drawing_, "Raised", 0, 0, 1);
    NewUcs(drawing_, "Other", 0, 0, 2);
    CNObjDwg collection(drawing_);
    collection.ReloadAll(0x4);
    CNamedObject* raised = collection.FindByName(NOBJ_KIND_WORKPLANE, "Raised");
    CNamedObject* other = collection.FindByName(NOBJ_KIND_WORKPLANE, "Other");
    ASSERT_TRUE(raised && other);
    for (CNamedObject* o : {raised, other})
        o->SetPropValue(NOBJ_PROP_VIEW_BY_WORKPLANE, metest::I4(1));
    PaletteScope scope(1);
    TestPalette& palette = *scope.palettes[0];
    palette.SetPendingWorkPlaneChange(raised, NOBJ_PROP_VIEW_BY_WORKPLANE);
    TableStruct* vars = DrawingRecVarTable(drawing_);
    EXPECT_EQ(collection.UpdateFromTableEntry(vars, 20550, 0, 0), 0);
    VARIANT v;
    VariantInit(&v);
    raised->GetPropValue(NOBJ_PROP_VIEW_BY_WORKPLANE, &v);
    EXPECT_EQ(v.lVal, 1);
    other->GetPropValue(NOBJ_PROP_VIEW_BY_WORKPLANE, &v);
    EXPECT_EQ(v.lVal, 0);
    EXPECT_EQ(palette.GetPendingWorkPlaneChange(), 1);
    EXPECT_EQ(collection.UpdateFromTableEntry(vars, 20550, 0, 0x4), 0);
    EXPECT_EQ(palette.GetPendingWorkPlaneChange(), 0);
    // The skip holds only while the flag is set.
    collection.UpdateFromTableEntry(vars, 20550, 0, 0);
    raised->GetPropValue(NOBJ_PROP_VIEW_BY_WORKPLANE, &v);
    EXPECT_EQ(v.lVal, 0);
}

// Objects of graphics follow the graphic's kind: a named graphic that loses its name loses its
// object, and every change leaves what a full reload makes.
TEST_F(Collection, UpdateFromGraphicFollowsTheKind) {
    GraphicStruct* g = AddGraphic(drawing_, "Door", "Doors");
    CNObjDwg collection(drawing_);
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    ASSERT_NE(collection.FindByName(NOBJ_KIND_CATEGORY, "Doors"), nullptr);

    GraphicDeleteProperty(g, AUX_NAME_PROPERTY);
    collection.UpdateFromGraphic(g);
    EXPECT_EQ(collection.FindByGraphic(g, nullptr), nullptr);
    // The category stays.
    EXPECT_NE(collection.FindByName(NOBJ_KIND_CATEGORY, "Doors"), nullptr);
    const std::string after = Text(collection);
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    EXPECT_EQ(Text(collection), after);
}

// A point light added without a name while the collection holds two lights is the light "Point_3",
// and that name is written to the graphic.
TEST_F(Collection, NewPointLightIsNamedFromItsType) {
    AddLight(drawing_, LIGHT_TYPE_SPOT, "Spot");
    AddLight(drawing_, LIGHT_TYPE_AMBIENT, "Room");
    CNObjDwg collection(drawing_);
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    GraphicStruct* g = AddLight(drawing_, LIGHT_TYPE_POINT, nullptr);
    EXPECT_EQ(collection.AddFromGraphic(g, FALSE), 1);
    CNamedObject* light = collection.FindByGraphic(g, nullptr);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetKind(), NOBJ_KIND_LIGHT);
    EXPECT_STREQ(light->GetName(), "Point_3");
    EXPECT_STREQ(GetGraphicAuxName(g), "Point_3");
}

// A graphic both named and categorised gives a named-graphic object and one object per category
// name; removing it keeps the categories.
TEST_F(Collection, NamedAndCategorisedGraphic) {
    AddGraphic(drawing_, nullptr, "Doors");
    CNObjDwg collection(drawing_);
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    GraphicStruct* g = AddGraphic(drawing_, "Front door", "Doors|Outside");
    EXPECT_EQ(collection.AddFromGraphic(g, FALSE), 1);
    int index = -1;
    CNamedObject* named = collection.FindByGraphic(g, &index);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetKind(), NOBJ_KIND_GRAPHIC);
    EXPECT_EQ(collection.GetAt(index), named);
    EXPECT_EQ(collection.EndIndex(NOBJ_KIND_CATEGORY) - collection.StartIndex(NOBJ_KIND_CATEGORY), 2);
    GraphicSetNormal(g, 0);
    EXPECT_EQ(collection.RemoveByGraphic(g), 1);
    EXPECT_EQ(collection.FindByGraphic(g, nullptr), nullptr);
    EXPECT_NE(collection.FindByName(NOBJ_KIND_CATEGORY, "Outside"), nullptr);
    EXPECT_EQ(collection.RemoveByGraphic(g), 0);
}

TEST(PaletteTable, FiftySlotsPackedInCreationOrder) {
    std::vector<std::unique_ptr<TestPalette>> palettes;
    CPaletteTable table;
    for (int i = 0; i < CPaletteTable::kSlots; ++i) {
        palettes.push_back(std::make_unique<TestPalette>());
        EXPECT_EQ(table.Add(palettes.back().get()), i);
    }
    TestPalette extra;
    EXPECT_EQ(table.Add(&extra), -1);
    EXPECT_EQ(table.GetCount(), 50);
    EXPECT_EQ(table.Add(palettes[0].get()), -1);
    // Taking one out moves the later ones up; the freed slot takes a new one at the end.
    EXPECT_TRUE(table.Remove(palettes[10].get()));
    EXPECT_FALSE(table.Remove(palettes[10].get()));
    EXPECT_EQ(table.GetAt(10), palettes[11].get());
    EXPECT_EQ(table.GetAt(48), palettes[49].get());
    EXPECT_EQ(table.GetAt(49), nullptr);
    EXPECT_EQ(table.Add(&extra), 49);
    EXPECT_EQ(table.Add(nullptr), -1);
}
