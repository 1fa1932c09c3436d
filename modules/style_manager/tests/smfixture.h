// A drawing with styles in categories, and the style manager's panel on it inside a plain frame: the
// fixture of the tree, command and property tests.
#pragma once

#include "resource.h"
#include "sminfodlg.h"
#include "smresources.h"
#include "smstyleapi.h"

#include <coredb.h>
#include <coredb/categorystyles.h>
#include <coredb/drawingdb.h>
#include <coredb/graphicprops.h>
#include <coredb/notify.h>
#include <hostapp.h>
#include <hostfixture.h>

#include <gtest/gtest.h>
#include <gxwin.h>

#include <functional>
#include <string>
#include <vector>

namespace smfixture {

inline HINSTANCE Module() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Module));
}

// Categories: Pipes (2) and Walls (3) are offered; Ghosts (4) has a class that is not there; Sheets (5)
// is offered in paper space only.
constexpr LONG kPipes = 2, kWalls = 3, kGhosts = 4, kSheets = 5;

// Makes a style the drawing's current default tree: a style in use.
inline bool UseStyle(DrawingStruct* drawing, LONG category, LONG style) {
    char name[260] = "";
    DrawingGetStyleName(drawing, static_cast<LONG>(SmStyleKey(category, style)), name, sizeof name);
    TableStruct* trees = DrawingGetPropertyTrees(drawing);
    const TableEntry entry = TableEntryGetIDFirst(trees, nullptr, name);
    auto* tree = entry ? static_cast<GraphicStruct*>(TableEntryGetData(trees, entry)) : nullptr;
    return tree && DrawingInsertDefaultTree(drawing, tree, 0) != 0;
}

class StylesPanel : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AfxSetResourceHandle(Module());
        SwatchbookSetResourceModule(Module());
        Category(kPipes, "SmPipe", "Pipes");
        Category(kWalls, "SmWall", "Walls");
        Category(kGhosts, "SmGhost", "Ghosts", "NoSuchClass");
        // Offered in the other space kind than the drawing's (1 paper space, 2 model space).
        Category(kSheets, "SmSheet", "Sheets", "", DrawingGetSpaceMode(drawing_) ? 2 : 1);
        AppRecSetActiveDrawing(app_, drawing_);
        for (LONG category : {kPipes, kWalls, kGhosts, kSheets})
            for (const char* name : {"Thin", "Thick", "Dashed"}) AddStyle(category, name);
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "SmStylesTestFrame";
        RegisterClassA(&cls);
        m_frame = CreateWindowExA(0, "SmStylesTestFrame", "Style Manager", WS_POPUP | WS_VISIBLE, 50, 50, 240, 500,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_frame, nullptr);
        m_previousBoxes = gx::SetMessageBoxResponder([this](HWND, const std::string&, const std::string&, UINT type) {
            return m_boxAnswer ? m_boxAnswer : gx::MessageBoxDefaultAnswer(type);
        });
        gx::ClearMessageBoxLog();
        gx::ClearDialogLog();
    }
    void TearDown() override {
        Close();
        gx::SetDialogResponder(nullptr);
        gx::SetMessageBoxResponder(m_previousBoxes);
        DestroyWindow(m_frame);
        UnregisterClassA("SmStylesTestFrame", nullptr);
        SwatchbookSetResourceModule(nullptr);
        AfxSetResourceHandle(nullptr);
        HostClearStyleCategories();
        DrawingTest::TearDown();
    }

    void Category(LONG id, const char* kind, const char* name, const char* regenClass = "", LONG spaceKind = -1) {
        HostStyleCategoryDef def;
        def.kind = kind;
        def.id = id;
        def.name = name;
        def.regenClass = regenClass;
        def.dummy = regenClass[0] != '\0';
        def.spaceKind = spaceKind;
        ASSERT_NE(HostSetStyleCategory(def), 0) << name;
    }
    // A style named `name` plus the category id (names are unique across categories).
    LONG AddStyle(LONG category, const std::string& name) {
        const std::string full = name + std::to_string(category);
        return DrawingAddCategoryStyle(drawing_, category, full.c_str(), full.c_str(), 0, 0, 0, 0);
    }

    // The panel on the drawing, delayed modification as asked, its tree filled with the categories.
    CSmInfoDialog& Open(BOOL delayed) {
        Close();
        m_panel = new CSmInfoDialog(CWnd::FromHandle(m_frame));
        EXPECT_TRUE(m_panel->Create(IDD_SM_INFO, CWnd::FromHandle(m_frame)));
        m_panel->EnableLayout();
        ::MoveWindow(m_panel->m_hWnd, 0, 0, 240, 500, TRUE);
        ::ShowWindow(m_panel->m_hWnd, SW_SHOW);
        m_panel->m_bDelayedUpdate = delayed;
        m_panel->Refresh(drawing_, 0, FALSE);
        gx::PumpMessages();
        return *m_panel;
    }
    void Close() {
        if (m_panel && m_panel->m_hWnd) m_panel->DestroyWindow();
        delete m_panel;
        m_panel = nullptr;
    }

    CTreeCtrl& Tree() { return m_panel->m_wndStyleTree; }
    HTREEITEM CategoryItem(LONG category) {
        for (HTREEITEM c = Tree().GetRootItem(); c; c = Tree().GetNextSiblingItem(c))
            if (static_cast<LONG>(Tree().GetItemData(c)) == category) return c;
        return nullptr;
    }
    std::vector<std::string> Labels(HTREEITEM parent) {
        std::vector<std::string> out;
        for (HTREEITEM i = parent ? Tree().GetChildItem(parent) : Tree().GetRootItem(); i; i = Tree().GetNextSiblingItem(i))
            out.emplace_back(static_cast<LPCSTR>(Tree().GetItemText(i)));
        return out;
    }
    void Select(LONG category, LONG style) {
        m_panel->SelectStyle(category, style);
        gx::PumpMessages();
    }
    void SelectCategory(LONG category) {
        Tree().SelectItem(CategoryItem(category));
        gx::PumpMessages();
    }
    std::string HostName(DWORD key) {
        char name[260] = "";
        DrawingGetStyleName(drawing_, static_cast<LONG>(key), name, sizeof name);
        return name;
    }
    // The pen colour of a style (-1 when it has none).
    LONG PenColor(DWORD key) {
        VARIANT v;
        VariantInit(&v);
        DrawingGetStyleProperty(drawing_, static_cast<LONG>(key), HOST_PROPERTY_PEN_COLOR, &v, 1, 1, 0);
        VariantChangeType(&v, &v, 0, VT_I4);
        return v.vt == VT_I4 ? v.lVal : -1;
    }
    // The commands whose buttons are shown.
    std::string Shown() {
        std::string out;
        for (UINT id : CSmInfoDialog::kToolbarCommands)
            if (!m_panel->IsCommandHidden(id)) out += (out.empty() ? "" : " ") + std::to_string(id);
        return out;
    }
    // Answers the name dialogs in turn with these texts (Cancel once they run out).
    void AnswerNames(std::vector<std::string> names) {
        m_names = std::move(names);
        m_asked = 0;
        gx::SetDialogResponder([this](HWND dialog, const std::string&) {
            if (m_asked >= m_names.size()) {
                gx::ClickDlgItem(dialog, IDCANCEL);
                return;
            }
            ::SetWindowTextA(::GetDlgItem(dialog, IDC_SM_NEW_STYLE_NAME), m_names[m_asked++].c_str());
            gx::ClickDlgItem(dialog, IDOK);
        });
    }
    // The styles of a category the host holds, hidden working copies included.
    LONG StyleCount(LONG category) {
        LONG count = 0, regen = 0;
        SmGetCategoryInfo(drawing_, category, &count, &regen);
        return count;
    }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> out;
        for (const gx::MessageBoxRecord& r : gx::MessageBoxLog()) out.push_back(r.text);
        return out;
    }

    HWND m_frame = nullptr;
    CSmInfoDialog* m_panel = nullptr;
    int m_boxAnswer = 0;
    std::vector<std::string> m_names;
    size_t m_asked = 0;
    gx::MessageBoxResponder m_previousBoxes;
};

} // namespace smfixture
