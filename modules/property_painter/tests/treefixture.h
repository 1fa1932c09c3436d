// What the tests of the property-selection tree and its dialog share: test groups of the
// property-mark service, a drawing with a line and a text, a frame window, and the tree as text.
#pragma once

#include "propertytree.h"

#include <coredb/geometry.h>
#include <coredb/propertyextras.h>
#include <coredb/text.h>
#include <gxwin.h>
#include <hostfixture.h>
#include <propertymarks.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace propertytreetest {

// The test groups: a line offers Pen, Layer and Own (id 4, named by the graphic); Brush it does not
// offer; a text offers Text too. Layer is checked while its item is not.
inline std::vector<HostPropertyMarkGroup> TestGroups() {
    return {
        {"Pen", 11, 0, {{"Color", 1, 1}, {"Style", 2, 0}, {"Width", 3, 1}}},
        {"Brush", 12, 1, {{"Style", 6, 1}, {"Color", 7, 0}}},
        {"Layer", 13, 1, {{"Layer", 5, 0}}},
        {"Text", 14, 0, {{"Height", 15, 0}, {"Style", 58, 1}}},
        {"Own", 15, 0, {{"%s", 4, 1}}},
    };
}

using Marks = std::map<LONG, LONG>;

inline Marks Contents(PropertyMarksMap& map) {
    Marks out;
    for (POSITION p = map.GetStartPosition(); p;) {
        LONG id = 0, mark = 0;
        map.GetNextAssoc(p, id, mark);
        out[id] = mark;
    }
    return out;
}

inline void Load(PropertyMarksMap& map, const Marks& marks) {
    map.RemoveAll();
    for (const auto& [id, mark] : marks)
        map[id] = mark;
}

// A picture of the window in test-output/property_painter (or `folder`) of the build folder, read back by pngcheck
// (skipped when it is missing, except under CI).
inline void SavePicture(HWND window, const char* name, const char* folder = "property_painter") {
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / folder;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    HBITMAP picture = gx::WindowSnapshot(window);
    ASSERT_NE(picture, nullptr);
    std::string error;
    EXPECT_TRUE(gx::SavePng(picture, path, &error)) << error;
    DeleteObject(picture);
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0) << path;
}

// The tree as text: a group "Name[x]#data{...}", its properties "Name[x]#id", [ ] unchecked.
inline std::string Describe(const CTreeCtrl& tree) {
    std::string out;
    auto box = [&](HTREEITEM item) { return std::string(tree.GetCheck(item) == TRUE ? "[x]" : "[ ]"); };
    for (HTREEITEM g = tree.GetRootItem(); g; g = tree.GetNextSiblingItem(g)) {
        out += (out.empty() ? "" : " ") + std::string(tree.GetItemText(g)) + box(g) + "#" +
               std::to_string(tree.GetItemData(g)) + "{";
        for (HTREEITEM c = tree.GetChildItem(g); c; c = tree.GetNextSiblingItem(c))
            out += std::string(c == tree.GetChildItem(g) ? "" : " ") + std::string(tree.GetItemText(c)) + box(c) +
                   "#" + std::to_string(tree.GetItemData(c));
        out += "}";
    }
    return out;
}

inline HTREEITEM Find(const CTreeCtrl& tree, const char* group, const char* property = nullptr) {
    for (HTREEITEM g = tree.GetRootItem(); g; g = tree.GetNextSiblingItem(g)) {
        if (tree.GetItemText(g) != group) continue;
        if (!property) return g;
        for (HTREEITEM c = tree.GetChildItem(g); c; c = tree.GetNextSiblingItem(c))
            if (tree.GetItemText(c) == property) return c;
    }
    return nullptr;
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

    std::string Describe() const { return propertytreetest::Describe(tree_); }
    HTREEITEM Find(const char* group, const char* property = nullptr) const {
        return propertytreetest::Find(tree_, group, property);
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

} // namespace propertytreetest
