// Named graphics and categories: naming the selected graphic, the three roads of writing a named
// graphic back (rename, colour, edited copy) with their undo steps, reading a category from its
// graphics, hiding and colouring a category, renaming and deleting it, a graphic both named and
// categorised, and a plan's doors hidden and brought back in pictures.
#include "namedcategory.h"
#include "namedgraphic.h"
#include "namedlight.h"

#include "auxnames.h"
#include "metest.h"
#include "resource.h"

#include <dbutil/dbapiadd.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostfixture.h>

#include <array>
#include <string>
#include <vector>

using metest::I4;

// The application is started as the host starts it, with its COM object, so that the host's
// selection refresh reaches it (HostSlotCalls).
class NamedGraphics : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        app_ = AppNewEx(nullptr, 0, "", 0, "ModelExplorer", 0, nullptr, &appObject_);
        ASSERT_NE(app_, nullptr);
        drawing_ = HostDrawingNew(app_);
        ASSERT_NE(drawing_, nullptr);
        AfxSetResourceHandle(metest::TestModule());
        AppRecSetActiveDrawing(app_, drawing_);
        g_pPropertiesInfoStuff = &props_;
        AddPropInfo(NOBJ_PROP_NAME, NOBJ_EDIT_TEXT, 31, 32, 6002, -1, 1);
        AddPropInfo(NOBJ_PROP_ACTIVE, NOBJ_EDIT_ACTION, 53, 54, 6002, 0, 0);
        AddPropInfo(NOBJ_PROP_VISIBLE, NOBJ_EDIT_CHECK, 33, 34, 6002, 2, 0);
        AddPropInfo(NOBJ_PROP_COLOR, NOBJ_EDIT_COLOR, 35, 36, 6002, 4, 0);
        HostClearSlotCalls();
    }
    void TearDown() override {
        objects_.RemoveAll();
        g_pPropertiesInfoStuff = nullptr;
        AfxSetResourceHandle(nullptr);
        HostDrawingClose(&drawing_);
        if (appObject_) appObject_->Release();
        HostTest::TearDown();
    }
    // A closed outline of the corners in model space, pen colour `colour`, with categories.
    GraphicStruct* Outline(std::initializer_list<std::pair<double, double>> corners, LONG colour,
                           const char* categories = nullptr) {
        GraphicStruct* g =
            GraphicAdd(DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        for (const auto& [x, y] : corners) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        GraphicSetPenColor(g, colour);
        if (categories) GraphicSetStringProperty(g, AUX_CATEGORIES_PROPERTY, categories);
        return g;
    }
    GraphicStruct* Box(double x, double y, double w, double h, LONG colour,
                       const char* categories = nullptr) {
        return Outline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}}, colour, categories);
    }
    CNamedGraphic* Named(GraphicStruct* g) {
        auto* named = new CNamedGraphic("", 0, 0);
        named->Attach(drawing_, DWORD(GraphicGetID(g)));
        objects_.Add(named);
        return named;
    }
    CNamedCategory* Category(const char* name) {
        auto* category = new CNamedCategory(name, 0, 0);
        category->Attach(drawing_, 0);
        objects_.Add(category);
        return category;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> out;
        const int n = UndoEngineGetStepCount(drawing_, 0);
        for (int i = n - 1; i >= 0; --i) {
            char title[64] = "";
            UndoEngineGetStepTitle(drawing_, 0, i, title, sizeof title);
            out.push_back(title);
        }
        return out;
    }
    std::vector<LONG> RefreshedSelections() {
        std::vector<LONG> out;
        for (const HostSlotCall& c : HostSlotCalls())
            if (c.slot == 46) out.push_back(c.args.empty() ? -1 : c.args[0]);
        return out;
    }
    static bool Shown(GraphicStruct* g) { return (GraphicRecFlags(g) & GRAPHIC_FLAG_VISIBLE) != 0; }

    IUnknown* appObject_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    CPropertiesInfo props_;
    CNamedObjectsArray objects_;
};

TEST_F(NamedGraphics, NamingTheOneSelectedGraphicWithoutName) {
    GraphicStruct* a = Box(0, 0, 1, 1, RGB(255, 0, 0));
    GraphicStruct* b = Box(2, 0, 1, 1, RGB(0, 255, 0));
    CNamedGraphic graphic("Graphic_1", 0, 0);
    EXPECT_FALSE(graphic.CanCreateFromSelection());
    EXPECT_FALSE(graphic.CreateAttachment(drawing_, 0)); // nothing selected
    GraphicSetSelected(a, 1);
    GraphicSetSelected(b, 1);
    EXPECT_FALSE(graphic.CanCreateFromSelection());
    EXPECT_FALSE(graphic.CreateAttachment(drawing_, 0)); // two selected
    GraphicSetSelected(b, 0);
    EXPECT_TRUE(graphic.CanCreateFromSelection());
    ASSERT_TRUE(graphic.CreateAttachment(drawing_, 0));
    EXPECT_EQ(GetGraphicAuxName(a), "Graphic_1");
    EXPECT_EQ(graphic.GetGraphicId(), GraphicGetID(a));
    EXPECT_EQ(graphic.GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(Titles(), std::vector<std::string>{"Modify"});
    EXPECT_FALSE(graphic.CanCreateFromSelection()); // named already
    CNamedGraphic second("Graphic_2", 0, 0);
    EXPECT_FALSE(second.CreateAttachment(drawing_, 0));
    EXPECT_EQ(GetGraphicAuxName(a), "Graphic_1");
    // Unnaming keeps the graphic and takes the name off, as one step.
    EXPECT_FALSE(graphic.DeleteAttachment());
    EXPECT_EQ(GetGraphicAuxName(a), "");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Modify", "Modify"}));
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(GetGraphicAuxName(a), "Graphic_1");
}

// Renaming, colouring and hiding a named graphic: one undo step each, by its own road.
TEST_F(NamedGraphics, TheUndoStepsOfRenamingColouringAndHiding) {
    struct Row {
        const char* what;
        UINT id;
        LONG value; // for the name: unused
        const char* title;
        bool replaced; // an edited copy took the graphic's place
    };
    const Row rows[] = {
        {"rename", NOBJ_PROP_NAME, 0, "Rename", false},
        {"colour", NOBJ_PROP_COLOR, RGB(0, 0, 255), "", false},
        {"hide", NOBJ_PROP_VISIBLE, 0, "Modify", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GraphicStruct* g = Box(0, 0, 4, 2, RGB(255, 0, 0));
        SetGraphicAuxName(g, "Table");
        CNamedGraphic* named = Named(g);
        ASSERT_EQ(named->GetName(), "Table");
        const int steps = UndoEngineGetStepCount(drawing_, 0);
        if (row.id == NOBJ_PROP_NAME) {
            ASSERT_TRUE(metest::Rename(named, "Desk"));
        } else {
            ASSERT_TRUE(named->SetPropValue(row.id, I4(row.value)));
        }
        ASSERT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
        EXPECT_EQ(Titles().back(), row.title);
        GraphicStruct* now = named->GetGraphic();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now != g, row.replaced);
        EXPECT_EQ(DrawingMapGetGraphicCopiesCount(drawing_, now), row.replaced ? 2 : 1);
        EXPECT_EQ(GetGraphicAuxName(now), row.id == NOBJ_PROP_NAME ? "Desk" : "Table");
        EXPECT_EQ(GraphicGetPenColor(now), row.id == NOBJ_PROP_COLOR ? RGB(0, 0, 255) : RGB(255, 0, 0));
        EXPECT_EQ(Shown(now), row.id != NOBJ_PROP_VISIBLE);
        if (!Shown(now)) {
            EXPECT_TRUE(GraphicRecFlags(now) & GRAPHIC_FLAG_OUTLINE_HIDDEN);
            EXPECT_TRUE(GraphicRecFlags(now) & GRAPHIC_FLAG_UNBOUNDED);
        }
        ASSERT_TRUE(UndoEngineUndo(drawing_));
        GraphicStruct* back = named->GetGraphic();
        EXPECT_EQ(back, g);
        EXPECT_EQ(GetGraphicAuxName(g), "Table");
        EXPECT_EQ(GraphicGetPenColor(g), RGB(255, 0, 0));
        EXPECT_TRUE(Shown(g));
    }
}

TEST_F(NamedGraphics, HidingASelectedGraphicRefreshesTheHostSelection) {
    GraphicStruct* g = Box(0, 0, 1, 1, RGB(255, 0, 0));
    GraphicStruct* other = Box(3, 0, 1, 1, RGB(255, 0, 0));
    CNamedGraphic* named = Named(g);
    CNamedGraphic* unselected = Named(other);
    GraphicSetSelected(g, 1);
    ASSERT_TRUE(unselected->SetPropValue(NOBJ_PROP_VISIBLE, I4(0)));
    EXPECT_TRUE(RefreshedSelections().empty());
    ASSERT_TRUE(named->SetPropValue(NOBJ_PROP_VISIBLE, I4(0)));
    EXPECT_EQ(RefreshedSelections(), std::vector<LONG>{0});
    HostClearSlotCalls();
    ASSERT_TRUE(named->SetPropValue(NOBJ_PROP_VISIBLE, I4(1))); // shown again: nothing to refresh
    EXPECT_TRUE(RefreshedSelections().empty());
    EXPECT_TRUE(Shown(named->GetGraphic()));
    EXPECT_FALSE(GraphicRecFlags(named->GetGraphic()) & GRAPHIC_FLAG_OUTLINE_HIDDEN);
}

// A category reads its visibility and colour from the graphics that carry it.
TEST_F(NamedGraphics, ACategoryReadsItsGraphics) {
    const LONG window = LONG(GetSysColor(COLOR_WINDOW));
    struct Row {
        const char* what;
        std::vector<std::pair<LONG, bool>> graphics; // colour, shown
        int visible;
        LONG colour;
    };
    const Row rows[] = {
        {"no graphic", {}, 1, window},
        {"one colour, all shown", {{RGB(1, 2, 3), true}, {RGB(1, 2, 3), true}}, 1, RGB(1, 2, 3)},
        {"one hidden", {{RGB(1, 2, 3), true}, {RGB(1, 2, 3), false}}, 0, RGB(1, 2, 3)},
        {"mixed colours", {{RGB(1, 2, 3), true}, {RGB(9, 9, 9), true}}, 1, window},
        // The walk stops at the second colour: a later hidden graphic is not looked at.
        {"mixed, hidden after",
         {{RGB(1, 2, 3), true}, {RGB(9, 9, 9), true}, {RGB(1, 2, 3), false}},
         1,
         window},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = std::string("Cat ") + row.what;
        for (const auto& [colour, shown] : row.graphics) {
            GraphicStruct* g = Box(0, 0, 1, 1, colour, ("Other|" + name).c_str());
            if (!shown) SetGraphicVisibleFlags(g, FALSE);
        }
        Box(5, 5, 1, 1, RGB(200, 0, 0), "Other"); // not in the category
        CNamedCategory* category = Category(name.c_str());
        EXPECT_EQ(category->GetVisible(), row.visible);
        EXPECT_EQ(category->GetColor(), row.colour);
    }
}

// Hiding a category is one undo step per graphic; colouring it is one step for all.
TEST_F(NamedGraphics, HidingACategoryAndColouringIt) {
    GraphicStruct* doors[2] = {Box(0, 0, 1, 2, RGB(128, 64, 0), "Doors"),
                               Box(3, 0, 1, 2, RGB(128, 64, 0), "Doors")};
    GraphicStruct* window = Box(6, 1, 2, 1, RGB(0, 0, 255), "Windows");
    const LONG ids[2] = {GraphicGetID(doors[0]), GraphicGetID(doors[1])};
    GraphicSetSelected(doors[1], 1);
    CNamedCategory* category = Category("Doors");
    ASSERT_TRUE(category->SetPropValue(NOBJ_PROP_VISIBLE, I4(0)));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Modify", "Modify"}));
    for (LONG id : ids) {
        GraphicStruct* now = DrawingGetGraphicFromID(drawing_, id);
        EXPECT_FALSE(Shown(now));
        EXPECT_TRUE(GraphicHasCategory(now, "Doors"));
        EXPECT_EQ(GraphicGetSelected(now), 0);
    }
    EXPECT_EQ(RefreshedSelections(), std::vector<LONG>{0});
    EXPECT_TRUE(Shown(window));
    ASSERT_TRUE(category->InitFromAttachment(FALSE));
    EXPECT_EQ(category->GetVisible(), 0);

    ASSERT_TRUE(category->SetPropValue(NOBJ_PROP_COLOR, I4(RGB(0, 160, 0))));
    EXPECT_EQ(Titles().size(), 3u);
    EXPECT_EQ(Titles().back(), "Modify Category");
    for (LONG id : ids)
        EXPECT_EQ(GraphicGetPenColor(DrawingGetGraphicFromID(drawing_, id)), RGB(0, 160, 0));
    EXPECT_EQ(GraphicGetPenColor(window), RGB(0, 0, 255));
    ASSERT_TRUE(UndoEngineUndo(drawing_)); // the colour of both at once
    for (LONG id : ids)
        EXPECT_EQ(GraphicGetPenColor(DrawingGetGraphicFromID(drawing_, id)), RGB(128, 64, 0));
    // The doors come back one by one.
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_TRUE(Shown(DrawingGetGraphicFromID(drawing_, ids[1])));
    EXPECT_FALSE(Shown(DrawingGetGraphicFromID(drawing_, ids[0])));
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, ids[0]), doors[0]);
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, ids[1]), doors[1]);
    EXPECT_EQ(GraphicGetSelected(doors[1]), 1);
    // Without a drawing nothing is written.
    CNamedCategory loose("Doors", 0, 0);
    EXPECT_FALSE(loose.SetPropValue(NOBJ_PROP_VISIBLE, I4(0)));
}

// Renaming or deleting a category changes the categories of its graphics without undo steps.
TEST_F(NamedGraphics, RenamingAndDeletingACategory) {
    GraphicStruct* a = Box(0, 0, 1, 1, 0, "Doors|Wood");
    GraphicStruct* b = Box(2, 0, 1, 1, 0, "Wood|Doors");
    GraphicStruct* c = Box(4, 0, 1, 1, 0, "Doorstops");
    CNamedCategory* category = Category("Doors");
    ASSERT_TRUE(metest::Rename(category, "Entrances"));
    EXPECT_EQ(GetGraphicCategories(a), "Wood|Entrances");
    EXPECT_EQ(GetGraphicCategories(b), "Wood|Entrances");
    EXPECT_EQ(GetGraphicCategories(c), "Doorstops");
    ASSERT_TRUE(category->OnDelete());
    EXPECT_EQ(GetGraphicCategories(a), "Wood");
    EXPECT_EQ(GetGraphicCategories(b), "Wood");
    EXPECT_EQ(GetGraphicCategories(c), "Doorstops");
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), 0);
    delete category; // left its collection
}

TEST_F(NamedGraphics, AddingAndRemovingTheSelection) {
    GraphicStruct* a = Box(0, 0, 1, 1, 0);
    GraphicStruct* b = Box(2, 0, 1, 1, 0, "Wood");
    CNamedCategory created("Glass", 0, 0);
    EXPECT_FALSE(created.CanCreateFromSelection());
    EXPECT_FALSE(created.CreateAttachment(drawing_, 0)); // nothing selected
    GraphicSetSelected(a, 1);
    GraphicSetSelected(b, 1);
    EXPECT_TRUE(created.CanCreateFromSelection());
    ASSERT_TRUE(created.CreateAttachment(drawing_, 0));
    EXPECT_EQ(GetGraphicCategories(a), "Glass");
    EXPECT_EQ(GetGraphicCategories(b), "Wood|Glass");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Modify Category"});
    GraphicSetSelected(a, 0);
    ASSERT_TRUE(created.SetPropValue(NOBJ_PROP_REMOVE_FROM_CATEGORY, I4(1)));
    EXPECT_EQ(GetGraphicCategories(b), "Wood");
    EXPECT_EQ(GetGraphicCategories(a), "Glass");
    VARIANT value;
    VariantInit(&value);
    ASSERT_TRUE(created.GetPropValue(NOBJ_PROP_REMOVE_FROM_CATEGORY, &value));
    EXPECT_EQ(value.lVal, 0);
    EXPECT_EQ(created.GetExtPropInfo(NOBJ_PROP_REMOVE_FROM_CATEGORY, 3), 0u);
    EXPECT_EQ(created.GetExtPropInfo(NOBJ_PROP_ZOOMTO, 3), 3u);
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(GetGraphicCategories(b), "Wood|Glass");
}

// A graphic both named and categorised: hiding the category replaces it, and the named object still
// finds it by its ID with its name.
TEST_F(NamedGraphics, ANamedAndCategorisedGraphic) {
    GraphicStruct* g = Box(0, 0, 1, 2, RGB(128, 64, 0), "Doors");
    SetGraphicAuxName(g, "Front door");
    CNamedGraphic* named = Named(g);
    CNamedCategory* category = Category("Doors");
    EXPECT_TRUE(category->IsAttached(drawing_, g, NOBJ_KIND_CATEGORY));
    EXPECT_TRUE(named->IsAttached(drawing_, g, NOBJ_KIND_GRAPHIC));
    ASSERT_TRUE(category->SetPropValue(NOBJ_PROP_VISIBLE, I4(0)));
    GraphicStruct* now = named->GetGraphic();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, g);
    EXPECT_TRUE(named->IsAttached(drawing_, now, 0));
    EXPECT_TRUE(category->IsAttached(drawing_, now, 0));
    ASSERT_TRUE(named->InitFromAttachment(FALSE));
    EXPECT_EQ(named->GetVisible(), 0);
    EXPECT_EQ(named->GetName(), "Front door");
    // Shown again through the named graphic: one more edited copy, the category sees it.
    ASSERT_TRUE(named->SetPropValue(NOBJ_PROP_VISIBLE, I4(1)));
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(drawing_, named->GetGraphic()), 3);
    ASSERT_TRUE(category->InitFromAttachment(FALSE));
    EXPECT_EQ(category->GetVisible(), 1);
    EXPECT_EQ(GetGraphicAuxName(named->GetGraphic()), "Front door");
}

// A plan with its doors and windows categorised: hiding "Doors" replaces each door by an edited copy,
// one step "Modify" each, and the picture loses exactly the doors; undo brings them back one by one.
TEST_F(NamedGraphics, HidingTheDoorsInPictures) {
    const LONG wall = RGB(60, 60, 60), door = RGB(160, 82, 45), glass = RGB(30, 144, 255);
    Box(0, 0, 200, 120, wall);
    Outline({{100, 0}, {100, 120}}, wall);
    Outline({{0, 60}, {100, 60}}, wall);
    const std::array<std::array<double, 4>, 3> doorBoxes = {
        {{30, 58, 20, 4}, {98, 80, 4, 20}, {140, -2, 24, 4}}};
    std::vector<LONG> doorIds;
    for (const auto& b : doorBoxes)
        doorIds.push_back(GraphicGetID(Box(b[0], b[1], b[2], b[3], door, "Doors")));
    const std::array<std::array<double, 4>, 5> windowBoxes = {
        {{20, 118, 30, 4}, {130, 118, 40, 4}, {40, -2, 30, 4}, {-2, 20, 4, 25}, {198, 40, 4, 40}}};
    for (const auto& b : windowBoxes)
        Box(b[0], b[1], b[2], b[3], glass, "Windows");
    auto render = [&](const char* name) {
        HBITMAP picture = RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 400, 260);
        EXPECT_NE(picture, nullptr);
        if (name && picture) {
            const std::string path = metest::Picture(name);
            std::string error;
            EXPECT_TRUE(gx::SavePng(picture, path, &error)) << error;
            metest::CheckPng(path);
        }
        return picture;
    };
    auto pixels = [](HBITMAP picture) {
        BITMAP info{};
        GetObjectA(picture, sizeof info, &info);
        std::vector<COLORREF> out;
        const auto* bits = static_cast<const BYTE*>(info.bmBits);
        if (!bits) return out;
        for (LONG y = 0; y < info.bmHeight; ++y)
            for (LONG x = 0; x < info.bmWidth; ++x) {
                const BYTE* p = bits + size_t(y) * size_t(info.bmWidthBytes) + size_t(x) * 3;
                out.push_back(RGB(p[2], p[1], p[0]));
            }
        return out;
    };
    HBITMAP before = render("category-before.png");
    CNamedCategory* doors = Category("Doors");
    ASSERT_TRUE(doors->SetPropValue(NOBJ_PROP_VISIBLE, I4(0)));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Modify", "Modify", "Modify"}));
    HBITMAP hidden = render("category-hidden.png");
    const std::vector<COLORREF> a = pixels(before), b = pixels(hidden);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    // Door ink (and its blends with the walls and the paper) is red over blue, glass blue over red,
    // the walls grey: every pixel that changed was door ink, and no glass changed.
    auto doorish = [](COLORREF c) { return GetRValue(c) > GetBValue(c); };
    auto glassy = [](COLORREF c) { return GetBValue(c) > GetRValue(c); };
    size_t differing = 0, doorInk = 0, glassInk = 0, changedNoDoor = 0, doorLeft = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        doorInk += doorish(a[i]);
        glassInk += glassy(a[i]);
        doorLeft += doorish(b[i]);
        if (a[i] == b[i]) continue;
        ++differing;
        changedNoDoor += !doorish(a[i]);
    }
    EXPECT_GT(doorInk, 0u);
    EXPECT_GT(glassInk, 0u);
    EXPECT_GT(differing, 0u);
    EXPECT_EQ(changedNoDoor, 0u);
    EXPECT_EQ(doorLeft, 0u);
    // Undo brings the doors back one by one, the last hidden first.
    for (size_t k = doorIds.size(); k-- > 0;) {
        ASSERT_TRUE(UndoEngineUndo(drawing_));
        for (size_t j = 0; j < doorIds.size(); ++j)
            EXPECT_EQ(Shown(DrawingGetGraphicFromID(drawing_, doorIds[j])), j >= k) << k << " " << j;
    }
    HBITMAP back = render(nullptr);
    EXPECT_EQ(pixels(back), a);
    for (HBITMAP h : {before, hidden, back})
        DeleteObject(h);
}
