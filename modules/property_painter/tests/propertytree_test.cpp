// The property-selection tree over test groups of the property-mark service: what Fill shows for a
// line and a text, what SaveAndClear writes, the clicks of a user on its check boxes, Refresh and
// Check All / Uncheck All.
#include "propertytree.h"

#include <coredb/geometry.h>
#include <coredb/propertyextras.h>
#include <coredb/text.h>
#include <gxwin.h>
#include <hostfixture.h>
#include <propertymarks.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The test groups: a line offers Pen, Layer and Own (id 4, named by the graphic); Brush it does not
// offer; a text offers Text too. Layer is checked while its item is not.
std::vector<HostPropertyMarkGroup> TestGroups() {
    return {
        {"Pen", 11, 0, {{"Color", 1, 1}, {"Style", 2, 0}, {"Width", 3, 1}}},
        {"Brush", 12, 1, {{"Style", 6, 1}, {"Color", 7, 0}}},
        {"Layer", 13, 1, {{"Layer", 5, 0}}},
        {"Text", 14, 0, {{"Height", 15, 0}, {"Style", 58, 1}}},
        {"Own", 15, 0, {{"%s", 4, 1}}},
    };
}

using Marks = std::map<LONG, LONG>;

Marks Contents(PropertyMarksMap& map) {
    Marks out;
    for (POSITION p = map.GetStartPosition(); p;) {
        LONG id = 0, mark = 0;
        map.GetNextAssoc(p, id, mark);
        out[id] = mark;
    }
    return out;
}

void Load(PropertyMarksMap& map, const Marks& marks) {
    map.RemoveAll();
    for (const auto& [id, mark] : marks)
        map[id] = mark;
}

class PropertyTreeTest : public DrawingTest {
protected:
    static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                    TVS_LINESATROOT | TVS_DISABLEDRAGDROP | TVS_NOTOOLTIPS | TVS_CHECKBOXES |
                                    TVS_NONEVENHEIGHT;

    void SetUp() override {
        DrawingTest::SetUp();
        line_ = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        for (double x : {0.0, 4.0}) {
            VertexStruct* v = VertexNewEx(x, 1.0, 0.0);
            GraphicVertexAdd(line_, v);
            VertexDispose(&v);
        }
        GraphicAdd(DrawingGetModelRoot(drawing_), line_);
        const TableEntry font = HostRegisterFont(app_, "Narrow", {0.8, 0.2, 0.7, 0, 0});
        HostTextStyleNew(drawing_, 0x20002, "Narrow", font);
        text_ = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
        GraphicAdd(DrawingGetModelRoot(drawing_), text_);
        TextSetVWHAEx(text_, nullptr, 0.0, 2.5, 0.0, "Ab", TEXT_JUST_LEFT);
        GraphicSetStyle(text_, drawing_, 0x20002, 0, 0);
        HostSetPropertyMarkGroups(app_, TestGroups());
        HostTakePropertyMarkWrites(app_);

        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PropertyTreeTestFrame";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "PropertyTreeTestFrame", "", WS_POPUP | WS_VISIBLE, 50, 40, 200, 240, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        ASSERT_TRUE(tree_.Create(kStyle, RECT{7, 7, 180, 220}, CWnd::FromHandle(frame_), 10001));
    }
    void TearDown() override {
        tree_.DestroyWindow();
        DestroyWindow(frame_);
        gx::PumpMessages();
        CWnd::DeleteTempMap();
        DrawingTest::TearDown();
    }

    // The tree as text: a group "Name[x]#data{...}", its properties "Name[x]#id", [ ] unchecked.
    std::string Describe() const {
        std::string out;
        auto box = [&](HTREEITEM item) { return std::string(tree_.GetCheck(item) == TRUE ? "[x]" : "[ ]"); };
        for (HTREEITEM g = tree_.GetRootItem(); g; g = tree_.GetNextSiblingItem(g)) {
            out += (out.empty() ? "" : " ") + std::string(tree_.GetItemText(g)) + box(g) + "#" +
                   std::to_string(tree_.GetItemData(g)) + "{";
            for (HTREEITEM c = tree_.GetChildItem(g); c; c = tree_.GetNextSiblingItem(c))
                out += std::string(c == tree_.GetChildItem(g) ? "" : " ") + std::string(tree_.GetItemText(c)) +
                       box(c) + "#" + std::to_string(tree_.GetItemData(c));
            out += "}";
        }
        return out;
    }
    HTREEITEM Find(const char* group, const char* property = nullptr) const {
        for (HTREEITEM g = tree_.GetRootItem(); g; g = tree_.GetNextSiblingItem(g)) {
            if (tree_.GetItemText(g) != group) continue;
            if (!property) return g;
            for (HTREEITEM c = tree_.GetChildItem(g); c; c = tree_.GetNextSiblingItem(c))
                if (tree_.GetItemText(c) == property) return c;
        }
        return nullptr;
    }
    // A user's click on the item's check box (the state image just before its label) or its label.
    void Click(HTREEITEM item, bool onBox = true) {
        RECT label{};
        ASSERT_TRUE(tree_.GetItemRect(item, &label, TRUE));
        POINT p{onBox ? label.left - 8 : label.left + 4, (label.top + label.bottom) / 2};
        tree_.ClientToScreen(&p);
        gx::MouseDown(gx::MouseButton::Left, p);
        gx::MouseUp(gx::MouseButton::Left, p);
        gx::PumpMessages();
    }

    GraphicStruct* line_ = nullptr;
    GraphicStruct* text_ = nullptr;
    HWND frame_ = nullptr;
    CPropertyTree tree_;
    PropertyMarksMap map_{10};
};

constexpr const char* kLineTree = "Pen[ ]#11{Color[x]#1 Style[ ]#2 Width[x]#3} Layer[x]#13{Layer[x]#5} "
                                  "Own[ ]#15{PenScale[x]#4}";

TEST_F(PropertyTreeTest, FillShowsTheOfferedPropertiesUnderTheirGroups) {
    struct Case {
        const char* name;
        bool text;
        bool withMap;
        Marks before;
        const char* tree;
        Marks after;
    };
    const Case cases[] = {
        // Brush is not offered by a line: no group item; a checked group checks its property.
        {"line", false, false, {}, kLineTree, {}},
        // The map limits what shows and takes each shown check; entries not shown stay.
        {"line, map", false, true, {{1, 0}, {5, 0}, {99, 1}}, "Pen[ ]#11{Color[x]#1} Layer[x]#13{Layer[x]#5}",
         {{1, 1}, {5, 1}, {99, 1}}},
        {"text", true, true, {{2, 1}, {15, 1}, {58, 0}},
         "Pen[ ]#11{Style[ ]#2} Text[ ]#14{Height[ ]#15 Style[x]#58}", {{2, 0}, {15, 0}, {58, 1}}},
        {"empty map", false, true, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(map_, c.before);
        tree_.Fill(c.text ? text_ : line_, c.withMap ? &map_ : nullptr, 1);
        EXPECT_EQ(Describe(), c.tree);
        EXPECT_EQ(tree_.m_live, 1);
        EXPECT_EQ(tree_.m_marks, c.withMap ? &map_ : nullptr);
        if (c.withMap) {
            EXPECT_EQ(Contents(map_), c.after);
        }
        tree_.SaveAndClear(0);
    }
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty());
    // Without the service, or its interface, the tree stays empty.
    HostSetPropertyMarkInterfaces(app_, false, true);
    tree_.Fill(line_, nullptr, 0);
    EXPECT_EQ(tree_.GetCount(), 0u);
    HostSetPropertyMarkService(app_, false);
    tree_.Fill(line_, nullptr, 0);
    EXPECT_EQ(tree_.GetCount(), 0u);
}

TEST_F(PropertyTreeTest, SaveAndClearWritesEveryShownGroupAndItemThenEmpties) {
    Load(map_, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    tree_.Fill(line_, &map_, 0);
    tree_.SetCheck(Find("Pen", "Width"), FALSE);
    const gx::Invalidation before = gx::Invalidations(tree_.m_hWnd);
    tree_.SaveAndClear(1);
    // Every group and item shown, changed or not, in tree order; Brush and Text are not shown.
    EXPECT_EQ(HostTakePropertyMarkWrites(app_),
              (std::vector<std::string>{"SetGroupFlags(0, 0)", "SetItemFlags(0, 0, 1)", "SetItemFlags(0, 1, 0)",
                                        "SetItemFlags(0, 2, 0)", "SetGroupFlags(2, 1)", "SetItemFlags(2, 0, 1)",
                                        "SetGroupFlags(4, 0)", "SetItemFlags(4, 0, 1)"}));
    EXPECT_EQ(Contents(map_), (Marks{{1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}));
    EXPECT_EQ(tree_.GetCount(), 0u);
    EXPECT_EQ(tree_.m_marks, nullptr);
    // Hidden around the deletion, then shown again and invalidated with erasing.
    EXPECT_NE(tree_.GetStyle() & WS_VISIBLE, 0u);
    const gx::Invalidation after = gx::Invalidations(tree_.m_hWnd);
    EXPECT_EQ(after.count, before.count + 1);
    EXPECT_TRUE(after.erase);
    // Written to the service: the next fill shows it. Without writing nothing reaches it.
    tree_.Fill(line_, nullptr, 0);
    EXPECT_EQ(Describe(), "Pen[ ]#11{Color[x]#1 Style[ ]#2 Width[ ]#3} Layer[x]#13{Layer[x]#5} Own[ ]#15{PenScale[x]#4}");
    tree_.SetCheck(Find("Pen"), TRUE);
    tree_.SaveAndClear(0);
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty());
    EXPECT_EQ(tree_.GetCount(), 0u);
    // Without the service only the items go.
    tree_.Fill(line_, &map_, 0);
    HostSetPropertyMarkService(app_, false);
    tree_.SaveAndClear(1);
    EXPECT_EQ(tree_.GetCount(), 0u);
    EXPECT_EQ(Contents(map_), (Marks{{1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}));
}

TEST_F(PropertyTreeTest, ClicksOnCheckBoxesKeepTheLiveMapWithTheTree) {
    Load(map_, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    tree_.Fill(line_, &map_, 1);
    gx::PumpMessages();
    struct Step {
        const char* group;
        const char* property;
        bool onBox;
        const char* pen; // the Pen group afterwards
        Marks marks;
    };
    const Step steps[] = {
        // A group passes its new state to its properties and their map entries.
        {"Pen", nullptr, true, "Pen[x]#11{Color[x]#1 Style[x]#2 Width[x]#3}", {{1, 1}, {2, 1}, {3, 1}}},
        // Unchecking a property of a checked group: checked again, and the map keeps what is shown.
        {"Pen", "Style", true, "Pen[x]#11{Color[x]#1 Style[x]#2 Width[x]#3}", {{1, 1}, {2, 1}, {3, 1}}},
        {"Pen", nullptr, true, "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[ ]#3}", {{1, 0}, {2, 0}, {3, 0}}},
        {"Pen", "Width", true, "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[x]#3}", {{1, 0}, {2, 0}, {3, 1}}},
        // A click on a label changes no box.
        {"Pen", "Color", false, "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[x]#3}", {{1, 0}, {2, 0}, {3, 1}}},
        // Under the checked Layer group its property stays checked.
        {"Layer", "Layer", true, "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[x]#3}", {{1, 0}, {2, 0}, {3, 1}, {5, 1}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.group) + "/" + (s.property ? s.property : "") + (s.onBox ? " box" : " label"));
        Click(Find(s.group, s.property), s.onBox);
        EXPECT_EQ(Describe().substr(0, Describe().find(" Layer")), s.pen);
        Marks marks = Contents(map_);
        for (const auto& [id, mark] : s.marks)
            EXPECT_EQ(marks[id], mark) << id;
    }
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty()); // the service hears nothing until saved
    // A tree that is not live leaves the map alone.
    tree_.SaveAndClear(0);
    Load(map_, {{1, 1}, {2, 1}, {3, 1}});
    tree_.Fill(line_, &map_, 0);
    Click(Find("Pen"));
    EXPECT_EQ(Describe(), "Pen[x]#11{Color[x]#1 Style[x]#2 Width[x]#3}");
    EXPECT_EQ(Contents(map_), (Marks{{1, 1}, {2, 0}, {3, 1}}));
}

TEST_F(PropertyTreeTest, RefreshFollowsTheServiceAndCheckAllNeedsTheSecondInterface) {
    Load(map_, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    tree_.Fill(line_, &map_, 1);
    // The first paint reloads the boxes from the service once.
    std::vector<HostPropertyMarkGroup> groups = TestGroups();
    groups[0].items[1].flags = 1; // Pen/Style
    groups[2].flags = 0;          // Layer
    HostSetPropertyMarkGroups(app_, groups);
    ASSERT_EQ(tree_.m_refreshPending, 1);
    tree_.UpdateWindow();
    EXPECT_EQ(tree_.m_refreshPending, 0);
    EXPECT_EQ(Describe(), "Pen[ ]#11{Color[x]#1 Style[x]#2 Width[x]#3} Layer[ ]#13{Layer[ ]#5} Own[ ]#15{PenScale[x]#4}");
    EXPECT_EQ(Contents(map_), (Marks{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}}));
    // A checked group shows its properties checked after a refresh too, and the map follows.
    groups[2].flags = 1;
    HostSetPropertyMarkGroups(app_, groups);
    tree_.Refresh();
    EXPECT_EQ(Describe().substr(Describe().find("Layer")), "Layer[x]#13{Layer[x]#5} Own[ ]#15{PenScale[x]#4}");
    EXPECT_EQ(Contents(map_)[5], 1);
    // Check All and Uncheck All set every box and write nothing; without the second interface they
    // change nothing.
    tree_.SetAllChecks(0);
    EXPECT_EQ(Describe(), "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[ ]#3} Layer[ ]#13{Layer[ ]#5} Own[ ]#15{PenScale[ ]#4}");
    HostSetPropertyMarkInterfaces(app_, true, false);
    tree_.SetAllChecks(1);
    EXPECT_EQ(Describe(), "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[ ]#3} Layer[ ]#13{Layer[ ]#5} Own[ ]#15{PenScale[ ]#4}");
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty());
    // Without the service Refresh changes nothing.
    HostSetPropertyMarkService(app_, false);
    tree_.Refresh();
    EXPECT_EQ(tree_.GetCheck(Find("Pen", "Color")), FALSE);
}

} // namespace
