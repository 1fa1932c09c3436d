// Named layers and layer sets over a drawing's layer table: reading and writing the host layer
// (frozen as locked and hidden), protection, names, the selection when a layer is hidden or locked,
// activation, creation and deletion with undo, layer sets, and the walls shown and hidden in pictures.
#include "namedlayer.h"
#include "namedwplane.h"

#include "metest.h"
#include "resource.h"

#include <dbutil/dbapiadd.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostfixture.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace layertest {

std::string LayerName(DrawingStruct* d, TableEntry id) {
    char name[300] = "";
    LayerGetName(d, id, name, sizeof name);
    return name;
}

} // namespace layertest

using metest::I4;
using metest::Rename;
using layertest::LayerName;

class NamedLayers : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AfxSetResourceHandle(metest::TestModule());
        AppRecSetActiveDrawing(app_, drawing_);
        // The properties and their switches, as the module registers them.
        g_pPropertiesInfoStuff = &props_;
        AddPropInfo(NOBJ_PROP_NAME, NOBJ_EDIT_TEXT, 31, 32, 6002, -1, 1);
        AddPropInfo(NOBJ_PROP_ACTIVE, NOBJ_EDIT_ACTION, 53, 54, 6002, 0, 0);
        const UINT names[4][3] = {{NOBJ_PROP_VISIBLE, NOBJ_PROP_SET_VISIBLE, 33},
                                  {NOBJ_PROP_COLOR, NOBJ_PROP_SET_COLOR, 35},
                                  {NOBJ_PROP_LOCK, NOBJ_PROP_SET_LOCK, 37},
                                  {NOBJ_PROP_ORDER, NOBJ_PROP_SET_ORDER, 39}};
        for (const auto& n : names) {
            AddPropInfo(n[0], NOBJ_EDIT_CHECK, n[2], n[2] + 1, 6002, 2, 0);
            AddPropInfo(n[1], NOBJ_EDIT_SWITCH, n[2], n[2] + 1, 6002, 3, 0);
        }
        AppGetWindow(app_); // made before the log is read: its creation messages are not the tests'
        HostTakeMainWindowLog();
        HostAdviseTestListener(drawing_, {NOTIFY_CODE_SELECTION_CHANGED});
        gx::ClearBeepLog();
    }
    void TearDown() override {
        layers_.RemoveAll();
        g_pPropertiesInfoStuff = nullptr;
        AfxSetResourceHandle(nullptr);
        DrawingTest::TearDown();
    }
    // A layer object attached to a host layer, owned by the collection.
    CNamedLayer* Attached(TableEntry id) {
        auto* layer = new CNamedLayer("", 0, 0);
        layer->Attach(drawing_, DWORD(id));
        layers_.Add(layer);
        return layer;
    }
    TableEntry NewLayer(const char* name, int visible = 1, int frozen = 0, int readOnly = 0) {
        return LayerNew(drawing_, name, visible, frozen, readOnly, 0, 1, 0, 0.0, 0, -1);
    }
    GraphicStruct* Line(TableEntry layer, double x1, double y1, double x2, double y2) {
        GraphicStruct* g = GraphicAdd(DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        GraphicSetLayer(g, layer);
        return g;
    }
    static size_t Deselections() {
        size_t n = 0;
        for (const HostNotification& h : HostTestNotifications())
            n += h.code == NOTIFY_CODE_SELECTION_CHANGED;
        return n;
    }

    CPropertiesInfo props_;
    CNamedObjectsArray layers_{1};
};

TEST_F(NamedLayers, FrozenReadsAsLockedAndHiddenAndIsWrittenSo) {
    struct Case {
        int visible, frozen, readOnly; // the host layer
        int shownVisible, shownLock;   // what the object shows
    };
    const Case cases[] = {{1, 1, 0, 0, 1}, {1, 0, 0, 1, 0}, {0, 0, 1, 0, 1}, {1, 0, 1, 1, 1}};
    int n = 0;
    for (const Case& c : cases) {
        const TableEntry id = NewLayer(("L" + std::to_string(n++)).c_str(), c.visible, c.frozen, c.readOnly);
        CNamedLayer* layer = Attached(id);
        EXPECT_EQ(layer->GetVisible(), c.shownVisible) << n;
        EXPECT_EQ(layer->GetLock(), c.shownLock) << n;
    }
    // Writing: frozen exactly when locked and hidden; type, width and blueprint style kept.
    const TableEntry id = NewLayer("Walls");
    LayerSetWidth(drawing_, id, 0.35);
    LayerSetType(drawing_, id, 2);
    CNamedLayer* walls = Attached(id);
    const std::pair<UINT, int> steps[] = {{NOBJ_PROP_LOCK, 1}, {NOBJ_PROP_VISIBLE, 0}, {NOBJ_PROP_LOCK, 0}};
    const int frozen[] = {0, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        VARIANT v = I4(steps[i].second);
        ASSERT_TRUE(walls->SetPropValue(steps[i].first, v));
        EXPECT_EQ(LayerGetFrozen(drawing_, id), frozen[i]) << i;
    }
    EXPECT_EQ(LayerGetWidth(drawing_, id), 0.35);
    EXPECT_EQ(LayerGetType(drawing_, id), 2);
    EXPECT_EQ(LayerGetBlueprintStyle(drawing_, id), -1);
    VARIANT colour = I4(0xFF);
    ASSERT_TRUE(walls->SetPropValue(NOBJ_PROP_COLOR, colour));
    EXPECT_EQ(LayerGetColor(drawing_, id), 0xFF);
    EXPECT_TRUE(DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED);
    // The property collection lists the layer's properties in the order of the list's columns.
    CObjXDBPropColl* props = walls->Props();
    ASSERT_GE(props->GetCount(), 6);
    EXPECT_EQ(props->GetAt(2).nId, UINT(NOBJ_PROP_VISIBLE));
    EXPECT_EQ(props->GetAt(3).nId, UINT(NOBJ_PROP_LOCK));
    EXPECT_EQ(props->GetAt(4).nId, UINT(NOBJ_PROP_COLOR));
    EXPECT_EQ(props->GetAt(5).nId, UINT(NOBJ_PROP_ORDER));
}

TEST_F(NamedLayers, ProtectedLayersAndNames) {
    struct Case {
        const char* name; // null: layer 1
        bool defaultFlag;
        DWORD status;
        bool canDelete, canRename;
    };
    const Case cases[] = {
        {"Walls", false, 0, true, true},         {nullptr, false, 0, false, false},
        {"Notes", true, 0, false, false},        {"$construction", false, 0, false, false},
        {"$CONSTRAINTS", false, 0, false, false}, {"$Constraints", false, 0, false, false},
        {"Walls", false, 0x08, false, true},     {"Walls", false, 0x10, false, true},
        {"Walls", false, 0x20, false, true},
    };
    for (const Case& c : cases) {
        const TableEntry id = c.name ? NewLayer(c.name) : 1;
        CNamedLayer* layer = Attached(id);
        layer->SetDefaultLayer(c.defaultFlag);
        HostDrawingSetFlagBits(drawing_, c.status, true);
        EXPECT_EQ(layer->CanDelete(), c.canDelete) << (c.name ? c.name : "1") << " " << c.status;
        EXPECT_EQ(layer->CanRename(), c.canRename) << (c.name ? c.name : "1") << " " << c.status;
        HostDrawingSetFlagBits(drawing_, c.status, false);
    }
    CNamedLayer loose("Loose", 0, 0);
    EXPECT_FALSE(loose.CanDelete()); // not attached
    EXPECT_FALSE(Rename(&loose, "Other"));
    // 259 characters are taken, 260 refused with a beep and the old name kept.
    CNamedLayer* walls = Attached(NewLayer("Long"));
    for (size_t length : {259u, 260u}) {
        const std::string name(length, 'w');
        const bool accepted = length < 260;
        EXPECT_EQ(Rename(walls, name), accepted) << length;
        EXPECT_EQ(gx::BeepLog().size(), accepted ? 0u : 1u) << length;
        gx::ClearBeepLog();
    }
    EXPECT_EQ(LayerName(drawing_, walls->GetLayerId()), std::string(259, 'w'));
}

// Hiding or locking deselects the selected graphics on the layer (code 31 for each); showing, or
// unlocking a visible layer, deselects nothing; unlocking a hidden layer deselects them.
TEST_F(NamedLayers, TheSelectionFollowsHiddenAndLockedLayers) {
    struct Case {
        const char* what;
        int visible, lock;                   // the layer before
        UINT property;
        int value;
        size_t deselected;
    };
    const Case cases[] = {
        {"hide", 1, 0, NOBJ_PROP_VISIBLE, 0, 2},        {"lock", 1, 0, NOBJ_PROP_LOCK, 1, 2},
        {"show", 0, 0, NOBJ_PROP_VISIBLE, 1, 0},        {"unlock visible", 1, 1, NOBJ_PROP_LOCK, 0, 0},
        {"unlock hidden", 0, 1, NOBJ_PROP_LOCK, 0, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        const TableEntry id = NewLayer(("Case" + std::to_string(n++)).c_str(), c.visible, 0, c.lock);
        const TableEntry other = NewLayer(("Other" + std::to_string(n)).c_str());
        GraphicStruct* on[2] = {Line(id, 0, 0, 1, 1), Line(id, 1, 1, 2, 2)};
        GraphicStruct* off = Line(other, 0, 1, 1, 0);
        for (GraphicStruct* g : {on[0], on[1], off})
            GraphicSetSelected(g, 1);
        CNamedLayer* layer = Attached(id);
        HostClearTestNotifications();
        HostTakeMainWindowLog();
        VARIANT v = I4(c.value);
        ASSERT_TRUE(layer->SetPropValue(c.property, v)) << c.what;
        EXPECT_EQ(Deselections(), c.deselected) << c.what;
        EXPECT_EQ(GraphicGetSelected(on[0]), c.deselected ? 0 : 1) << c.what;
        EXPECT_EQ(GraphicGetSelected(off), 1) << c.what;
        // The view refresh goes to the main window when a selected graphic lay on a layer walked.
        const bool walked = (c.visible && !c.value && c.property == NOBJ_PROP_VISIBLE) || c.property == NOBJ_PROP_LOCK;
        EXPECT_EQ(HostTakeMainWindowLog().size(), walked ? 1u : 0u) << c.what;
        for (GraphicStruct* g : {on[0], on[1], off})
            GraphicSetSelected(g, 0);
    }
    // The notification names the drawing, uncounted, and the graphic.
    const TableEntry id = NewLayer("Named");
    GraphicStruct* g = Line(id, 0, 0, 1, 0);
    GraphicSetSelected(g, 1);
    HostClearTestNotifications();
    VARIANT hidden = I4(0);
    Attached(id)->SetPropValue(NOBJ_PROP_VISIBLE, hidden);
    const std::vector<HostNotification> heard = HostTestNotifications();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].flag, 1);
    ASSERT_EQ(heard[0].args.size(), 2u);
    EXPECT_EQ(heard[0].args[0].record, static_cast<void*>(drawing_));
    EXPECT_EQ(heard[0].args[1].record, static_cast<void*>(g));
    EXPECT_EQ(heard[0].notifyCount, 1);
}

TEST_F(NamedLayers, ActivatingMovesTheSelectionOntoTheLayer) {
    const TableEntry hidden = NewLayer("Hidden", 0);
    GraphicStruct* a = Line(1, 0, 0, 1, 1);
    GraphicStruct* b = Line(hidden, 1, 1, 2, 2);
    GraphicSetSelected(a, 1);
    GraphicSetSelected(b, 1);
    CNamedLayer* layer = Attached(hidden);
    HostClearTestNotifications();
    HostTakeMainWindowLog();
    ASSERT_TRUE(layer->SetActive(TRUE));
    EXPECT_EQ(GraphicGetLayer(a), hidden);
    EXPECT_EQ(GraphicGetSelected(a), 0); // the layer is hidden: deselected
    EXPECT_EQ(GraphicGetSelected(b), 1); // already on it: untouched
    EXPECT_EQ(Deselections(), 1u);
    EXPECT_EQ(HostTakeMainWindowLog().size(), 1u); // the view refresh
    ASSERT_TRUE(UndoEngineUndo(drawing_)); // the move was recorded with undo
    EXPECT_EQ(GraphicGetLayer(a), 1);
    // With nothing selected only the current layer changes (no view refresh).
    CNamedLayer* one = Attached(1);
    GraphicSetSelected(b, 0);
    HostTakeMainWindowLog();
    EXPECT_TRUE(one->SetActive(TRUE));
    EXPECT_TRUE(HostTakeMainWindowLog().empty());
    CNamedLayer loose("Loose", 0, 0);
    EXPECT_FALSE(loose.SetActive(TRUE)); // no drawing
}

TEST_F(NamedLayers, CreatingCopyingAndDeleting) {
    LayerSetType(drawing_, 1, 3);
    CNamedLayer tpl("Layer_#1", 0, 0);
    VARIANT v = I4(0);
    tpl.SetPropValue(NOBJ_PROP_VISIBLE, v); // unattached: only the object changes
    CNamedLayer* made = tpl.CreateCopy("Roof", 0x1, drawing_, 0);
    layers_.Add(made);
    ASSERT_GT(made->GetLayerId(), 1);
    EXPECT_EQ(LayerName(drawing_, made->GetLayerId()), "Roof");
    EXPECT_EQ(LayerGetVisible(drawing_, made->GetLayerId()), 0);
    EXPECT_EQ(LayerGetType(drawing_, made->GetLayerId()), 3); // layer 1's line style
    EXPECT_EQ(LayerGetWidth(drawing_, made->GetLayerId()), 0.0);
    EXPECT_EQ(LayerGetBlueprintStyle(drawing_, made->GetLayerId()), -1);
    // A copy that never attaches, and a creation the host refuses (an empty name).
    CNamedLayer* loose = made->CreateCopy(nullptr, 0x105, nullptr, 0);
    EXPECT_EQ(loose->GetLayerId(), -1);
    EXPECT_EQ(loose->GetVisible(), 0);
    delete loose;
    CNamedLayer nameless("", 0, 0);
    EXPECT_FALSE(nameless.CreateAttachment(drawing_, 0));
    EXPECT_FALSE(nameless.CheckAttachment());
    // Deletion: one undo step "Modify Layer(s)" over three notify records; undo brings it back.
    const TableEntry id = made->GetLayerId();
    GraphicStruct* g = Line(id, 0, 0, 1, 1);
    const int renders = HostRenderSceneUpdateCount();
    EXPECT_TRUE(made->OnDelete());
    EXPECT_FALSE(IsTableEntryExists(LayerGetHandle(drawing_), id));
    EXPECT_EQ(GraphicGetLayer(g), 1);
    EXPECT_EQ(HostRenderSceneUpdateCount(), renders + 1);
    char title[64] = "";
    UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
    EXPECT_STREQ(title, "Modify Layer(s)");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_TRUE(IsTableEntryExists(LayerGetHandle(drawing_), id));
    EXPECT_EQ(GraphicGetLayer(g), id);
    EXPECT_EQ(LayerName(drawing_, id), "Roof");
}

// A set's switches never touch the drawing; activating the set carries its members' recorded
// states to the drawing's layers.
TEST_F(NamedLayers, LayerSetsApplyOnlyWhenActivated) {
    CNamedLayer* walls = Attached(NewLayer("Walls"));
    CNamedLayer* notes = Attached(NewLayer("Notes"));
    auto* set = new CNamedLayersSet("LayerTemplate_#0", 0, 0);
    layers_.Add(set);
    for (CNamedLayer* layer : {walls, notes})
        set->GetMembers()->Add(layer->CreateCopy(nullptr, 0x105, nullptr, 0));
    // Record: walls hidden and red in the set only.
    CNamedObject* member = set->GetMembers()->FindByName(NOBJ_KIND_LAYER, "Walls");
    ASSERT_NE(member, nullptr);
    VARIANT hidden = I4(0), red = I4(0xFF), off = I4(0);
    member->SetPropValue(NOBJ_PROP_VISIBLE, hidden);
    member->SetPropValue(NOBJ_PROP_COLOR, red);
    ASSERT_TRUE(set->SetPropValue(NOBJ_PROP_SET_COLOR, off)); // colours are not carried
    EXPECT_EQ(LayerGetVisible(drawing_, walls->GetLayerId()), 1);
    EXPECT_TRUE(set->SetActive(TRUE));
    EXPECT_EQ(LayerGetVisible(drawing_, walls->GetLayerId()), 0);
    EXPECT_EQ(LayerGetColor(drawing_, walls->GetLayerId()), 0);
    EXPECT_EQ(LayerGetVisible(drawing_, notes->GetLayerId()), 1);
    VARIANT value;
    VariantInit(&value);
    ASSERT_TRUE(set->GetPropValue(NOBJ_PROP_SET_COLOR, &value));
    EXPECT_EQ(value.lVal, 0);
    EXPECT_FALSE(set->CanEditProperties());
    CNamedLayersSet loose("Loose", 0, 0);
    EXPECT_FALSE(loose.SetActive(TRUE)); // no owning collection
}

// The walls and the notes, before and after the walls' layer is hidden in the palette's bracket;
// undo brings the walls back.
TEST_F(NamedLayers, HidingTheWallsInPictures) {
    const TableEntry walls = LayerNew(drawing_, "Walls", 1, 0, 0, RGB(0, 0, 255), 1, 0, 0.0, 0, -1);
    const TableEntry notes = LayerNew(drawing_, "Notes", 1, 0, 0, RGB(255, 0, 0), 1, 0, 0.0, 0, -1);
    GraphicStruct* wall = Line(walls, 0, 0, 100, 0);
    for (const auto& [a, b, c, d] : {std::array{100., 0., 100., 60.}, std::array{100., 60., 0., 60.},
                                     std::array{0., 60., 0., 0.}})
        Line(walls, a, b, c, d);
    for (double y : {10.0, 20.0, 30.0})
        Line(notes, 20, y, 70, y);
    GraphicSetSelected(wall, 1);
    auto render = [&](const char* name) {
        HBITMAP picture = RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 400, 300);
        EXPECT_NE(picture, nullptr);
        if (!picture) return std::string();
        const std::string path = metest::Picture(name);
        std::string error;
        EXPECT_TRUE(gx::SavePng(picture, path, &error)) << error;
        DeleteObject(picture);
        metest::CheckPng(path);
        return path;
    };
    const std::string before = render("layers-before.png");
    CNamedLayer* layer = Attached(walls);
    HostClearTestNotifications();
    {
        CUndoRecord undo(AfxGetResourceHandle(), drawing_, IDS_MODIFY_LAYERS, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY_LAYERS));
        CDbnfDrawingNotifyRecord layerTable(LayerGetHandle(drawing_), &argument);
        CDbnfDrawingNotifyRecord setTable(LSTableGetHandle(drawing_), &argument);
        CDbnfDrawingNotifyRecord drawing(drawing_, &argument);
        VARIANT v = I4(0);
        ASSERT_TRUE(layer->SetPropValue(NOBJ_PROP_VISIBLE, v));
    }
    EXPECT_EQ(GraphicGetSelected(wall), 0);
    EXPECT_EQ(Deselections(), 1u);
    EXPECT_EQ(LayerGetVisible(drawing_, walls), 0);
    const std::string after = render("layers-after.png");
    EXPECT_NE(std::filesystem::file_size(before), std::filesystem::file_size(after));
    // The pictures differ where the walls were.
    HBITMAP a = RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 400, 300);
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(LayerGetVisible(drawing_, walls), 1);
    EXPECT_EQ(GraphicGetSelected(wall), 1);
    HBITMAP b = RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 400, 300);
    BITMAP info{};
    GetObjectA(a, sizeof info, &info);
    ASSERT_NE(info.bmBits, nullptr);
    const auto* pa = static_cast<const BYTE*>(info.bmBits);
    BITMAP infoB{};
    GetObjectA(b, sizeof infoB, &infoB);
    const auto* pb = static_cast<const BYTE*>(infoB.bmBits);
    size_t differ = 0;
    for (LONG i = 0; i < info.bmWidthBytes * info.bmHeight; ++i)
        differ += pa[i] != pb[i];
    EXPECT_GT(differ, 100u);
    DeleteObject(a);
    DeleteObject(b);
}

// The list asks which properties take part in an edit of several rows: layers and work planes add
// bit 2 for the active flag when the mask asks for it; the rest is the flag the property was
// registered with, within the mask (layer sets add nothing).
TEST_F(NamedLayers, ExtendedPropertyInfoOfTheKinds) {
    CNamedLayer layer("Walls", 0, 0);
    CNamedLayersSet set("Set", 0, 0);
    CNamedWPlane plane("Plane", 0, NOBJ_KIND_WORKPLANE);
    struct Row {
        UINT id;
        DWORD mask;
        DWORD layerAndPlane;
        DWORD set;
    };
    const Row rows[] = {
        {NOBJ_PROP_ACTIVE, 2, 2, 0}, {NOBJ_PROP_ACTIVE, 3, 2, 0},  {NOBJ_PROP_ACTIVE, 1, 0, 0},
        {NOBJ_PROP_ACTIVE, 0, 0, 0}, {NOBJ_PROP_NAME, 3, 1, 1},    {NOBJ_PROP_NAME, 2, 0, 0},
        {NOBJ_PROP_VISIBLE, 3, 0, 0}, {0x1234, 3, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "property " << r.id << " mask " << r.mask);
        EXPECT_EQ(layer.GetExtPropInfo(r.id, r.mask), r.layerAndPlane);
        EXPECT_EQ(plane.GetExtPropInfo(r.id, r.mask), r.layerAndPlane);
        EXPECT_EQ(set.GetExtPropInfo(r.id, r.mask), r.set);
    }
}
