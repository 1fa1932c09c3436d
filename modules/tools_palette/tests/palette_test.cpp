// The palette window in a host with the drawing toolbars: the groups of the current template, captions
// and tips by mode, item states and clicks, the toolbar's host tools and options, expanded states kept
// across a restart, the focus rule, the environment messages, Tool Panels Setup, a host that answers
// too many buttons, and a snapshot per theme.
#include "optionsdlg.h"
#include "resource.h"
#include "taskdeckdlg.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostcom.h>
#include <hostframe.h>
#include <hostpalettetools.h>
#include <hosttools.h>
#include <uictrls/paletteservices.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tppalette {

std::string GroupsOf(CTaskDeckDlg* palette) {
    std::string out;
    CXTPTaskPanel& panel = palette->m_wndTaskPanel;
    for (int g = 0; g < panel.GetGroupCount(); ++g) {
        CXTPTaskPanelGroup* group = panel.GetAt(g);
        out += std::string(group->GetCaption()) + (group->IsExpanded() ? " (open)" : "") + ";";
    }
    return out;
}

CXTPTaskPanelGroup* GroupNamed(CTaskDeckDlg* palette, const char* caption) {
    CXTPTaskPanel& panel = palette->m_wndTaskPanel;
    for (int g = 0; g < panel.GetGroupCount(); ++g)
        if (panel.GetAt(g)->GetCaption() == caption) return panel.GetAt(g);
    return nullptr;
}

std::string IniValue(AppStruct* app, const char* section, const char* key) {
    char path[4096] = "";
    AppGetINIFileName(app, path, sizeof path);
    char buffer[1024] = "";
    dbGetPrivateProfileString(section, key, "", buffer, sizeof buffer, path);
    return buffer;
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("gx-tpalette-" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_);
        HostSetHomeDir(home_.string());
        HostResetApplication();
        HostResetCommandIds();
        HostMeterSetQuiet(true);
        app_ = AppNewEx(nullptr, 0, "", 0, "tools", 0, nullptr, &object_);
        ASSERT_NE(app_, nullptr);
        HostAddBuiltInCommands(app_);
        first_ = HostAddDrawingToolbars(app_);
        ASSERT_NE(first_, 0);
        frame_ = AppGetWindow(app_);
        ShowWindow(frame_, SW_SHOW);
        area_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 150, 400, nullptr, nullptr, nullptr, nullptr);
        HostTakeFrameEvents();
    }
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        gx::SetMenuResponder(nullptr);
        Close();
        if (area_) DestroyWindow(area_);
        if (object_) object_->Release();
        HostResetApplication();
        HostResetCommandIds();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    CTaskDeckDlg* Open(HWND mainWindow = nullptr) {
        palette_ = new CTaskDeckDlg;
        if (mainWindow) palette_->m_hMainWnd = mainWindow;
        if (!palette_->Create(CWnd::FromHandle(area_))) {
            delete palette_;
            palette_ = nullptr;
            return nullptr;
        }
        window_ = palette_->m_hWnd;
        MoveWindow(window_, 0, 0, 150, 400, TRUE);
        ShowWindow(window_, SW_SHOW);
        return palette_;
    }
    void Close() {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        window_ = nullptr;
        palette_ = nullptr;
    }
    void PumpIdle() {
        for (int i = 0; i < 100 && gx::PumpMessages() > 0; ++i) {
        }
    }
    // The id of a drawing-toolbar command by its toolbar and short text.
    LONG CommandOf(const std::string& toolbar, const std::string& text) {
        HostCommandInfo info;
        return HostFindCommandByPath(app_, "Draw|" + toolbar + "|" + text, &info) ? info.id : 0;
    }

    std::filesystem::path home_;
    AppStruct* app_ = nullptr;
    IUnknown* object_ = nullptr;
    HWND frame_ = nullptr;
    HWND area_ = nullptr;
    HWND window_ = nullptr;
    CTaskDeckDlg* palette_ = nullptr;
    LONG first_ = 0;
};

TEST_F(PaletteTest, AFreshIniShowsTheSketchTemplateAndSavesIt) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    EXPECT_EQ(GroupsOf(palette), "Snap Modes (open);Line (open);Circle/Ellipse (open);Arc;Curve;Double Line;Multiline;"
                                 "Constraints (open);Dimension;Point;");
    // Group ids count the groups present; items carry the command ids and their pictures.
    EXPECT_EQ(palette->m_wndTaskPanel.GetAt(0)->GetID(), 100u);
    EXPECT_EQ(palette->m_wndTaskPanel.GetAt(9)->GetID(), 109u);
    CXTPTaskPanelGroup* line = GroupNamed(palette, "Line");
    ASSERT_TRUE(line);
    ASSERT_EQ(line->GetItemCount(), 3);
    EXPECT_EQ(LONG(line->GetAt(0)->GetID()), CommandOf("Line", "Line"));
    EXPECT_EQ(line->GetAt(0)->GetIconIndex(), int(CommandOf("Line", "Line")));
    EXPECT_TRUE(XTPImageManager()->HasIcon(line->GetAt(0)->GetID()));
    EXPECT_FALSE(line->GetAt(0)->IsAllowDrag());
    EXPECT_FALSE(line->GetAt(0)->IsAllowDrop());
    ASSERT_TRUE(palette->m_pTemplatesCombo);
    EXPECT_EQ(palette->m_pTemplatesCombo->GetCount(), 4);
    EXPECT_EQ(std::string(palette->m_pTemplatesCombo->GetLBText(palette->m_pTemplatesCombo->GetCurSel())), "Sketch");
    EXPECT_FALSE(palette->m_pTemplatesCombo->GetDropDownListStyle());
    Close();
    EXPECT_EQ(IniValue(app_, "ToolPal_Templates", "TemplatesCount"), "4");
    EXPECT_EQ(IniValue(app_, "ToolPal_Templates", "Current"), "Sketch");
    // The settings object got them too.
    char buffer[64] = "";
    dbGetPrivateProfileString("ToolPal_Templates", "Current", "", buffer, sizeof buffer, HostSettingsFile().c_str());
    EXPECT_STREQ(buffer, "Sketch");
}

// Mode 0: the short text as caption and tip; 1: short text and prompt; 2: the prompt for both. A text
// without a line feed serves as both.
TEST_F(PaletteTest, CaptionsAndTipsByMode) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    struct Case {
        UINT command;
        int layout;
        const char* caption;
        const char* tip;
    };
    for (const Case& c : {Case{ID_MODE_ICONS_ONLY, TPL_IMAGES, "Line", "Line"},
                          Case{ID_MODE_ICONS_AND_TIPS, TPL_IMAGESWITHTEXT, "Line", "Draws a line from two points"},
                          Case{ID_MODE_FULL_PROMPTS, TPL_IMAGESWITHTEXT, "Draws a line from two points",
                               "Draws a line from two points"}}) {
        SendMessageA(window_, WM_COMMAND, c.command, 0);
        CXTPTaskPanelGroupItem* item = GroupNamed(palette, "Line")->GetAt(0);
        EXPECT_EQ(palette->m_wndTaskPanel.GetItemLayout(), c.layout) << c.command;
        EXPECT_EQ(std::string(item->GetCaption()), c.caption) << c.command;
        EXPECT_EQ(std::string(item->GetTooltip()), c.tip) << c.command;
    }

    CString prompt, shortText;
    SplitCommandText("Just one & text\twith a tab", prompt, shortText);
    EXPECT_EQ(std::string(prompt), "Just one  text with a tab");
    EXPECT_EQ(std::string(shortText), std::string(prompt));
    SplitCommandText("Before\nAfter\nmore", prompt, shortText);
    EXPECT_EQ(std::string(prompt), "Before");
    EXPECT_EQ(std::string(shortText), "Aftermore");
    EXPECT_EQ(std::string(CleanItemText("&Name\trest")), "Name");
}

// The options popup's menu: the chosen mode and theme are checked, theme 32810 has no item.
TEST_F(PaletteTest, TheOptionsMenuSetsModeAndTheme) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    auto* popup = static_cast<CXTPControlPopup*>(palette->m_wndToolBar.FindControl(ID_PALETTE_OPTIONS));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetType(), CBC_POPUP);
    EXPECT_EQ(popup->GetStyle(), CBST_ICON);
    const std::string menu = gx::DescribeMenu(popup->GetMenu());
    EXPECT_EQ(menu.find("32810"), std::string::npos);
    EXPECT_NE(menu.find("32905 Panels Setup..."), std::string::npos) << menu;

    // The update handler checks the current mode's and theme's commands and enables them all.
    auto states = [&] {
        std::string out;
        for (const UINT id : {32797u, 32799u, 32798u, 32800u, 32802u, 32806u, 32812u, 32899u}) {
            CCmdUIEx state;
            state.m_nID = id;
            state.DoUpdate(palette, FALSE);
            out += std::to_string(id) + (state.m_bEnabled ? "" : " off") + (state.m_nCheck ? " checked;" : ";");
        }
        return out;
    };
    EXPECT_EQ(states(), "32797 checked;32799;32798;32800;32802 checked;32806;32812;32899;");
    gx::SetMenuResponder([&](HMENU, UINT, POINT) -> UINT { return ID_MODE_FULL_PROMPTS; });
    popup->OnClick();
    PumpIdle();
    EXPECT_EQ(palette->m_mode, 2);
    EXPECT_EQ(std::string(GroupNamed(palette, "Line")->GetAt(0)->GetCaption()), "Draws a line from two points");

    gx::SetMenuResponder([&](HMENU, UINT, POINT) -> UINT { return 32806; });
    popup->OnClick();
    PumpIdle();
    EXPECT_EQ(palette->m_theme, 6);
    EXPECT_EQ(palette->m_wndTaskPanel.GetCurrentTheme(), 6);
    EXPECT_EQ(states(), "32797;32799;32798 checked;32800;32802;32806 checked;32812;32899;");
}

// Themes 3 and 6 get a top margin of 3, the others 2; a negative theme is ignored.
TEST_F(PaletteTest, ThemeMarginsAndASnapshotPerTheme) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "tools_palette";
    std::filesystem::create_directories(dir);
    const bool pngcheck = std::system("command -v pngcheck >/dev/null 2>&1") == 0;
    if (!pngcheck && std::getenv("CI")) {
        ADD_FAILURE() << "pngcheck is needed under CI";
    }
    std::set<std::string> pictures;
    for (int theme = 0; theme <= 12; ++theme) {
        palette->SetPaletteTheme(theme);
        InvalidateRect(palette->m_wndTaskPanel.m_hWnd, nullptr, TRUE);
        UpdateWindow(palette->m_wndTaskPanel.m_hWnd);
        InvalidateRect(palette->m_wndToolBar.m_hWnd, nullptr, TRUE);
        UpdateWindow(palette->m_wndToolBar.m_hWnd);
        PumpIdle();
        const RECT margins = palette->m_wndTaskPanel.GetMargins();
        EXPECT_EQ(margins.top, theme == 3 || theme == 6 ? 3 : 2) << theme;
        EXPECT_EQ(margins.left, 2);
        EXPECT_EQ(palette->m_wndTaskPanel.GetMiddleMargin(), 3);
        UpdateWindow(window_);
        HBITMAP shot = gx::WindowSnapshot(window_);
        ASSERT_TRUE(shot);
        const std::string path = (dir / ("theme-" + std::to_string(theme) + ".png")).string();
        std::string error;
        ASSERT_TRUE(gx::SavePng(shot, path, &error)) << error;
        DeleteObject(shot);
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        pictures.insert(bytes.str());
        if (pngcheck) {
            EXPECT_EQ(std::system(("pngcheck -q " + path + " >/dev/null").c_str()), 0) << path;
        }
    }
    EXPECT_EQ(pictures.size(), 13u) << "every theme paints with its own colours";
    palette->SetPaletteTheme(-1);
    EXPECT_EQ(palette->m_theme, 12);
}

// Items take the enabled and checked states of their commands; a click posts the command, a right
// click message 4536; both refresh the group.
TEST_F(PaletteTest, ItemStatesAndClicks) {
    const LONG arc = CommandOf("Arc", "Arc");
    const LONG line = CommandOf("Line", "Line");
    IHostCustomApplication* custom = AppGetCustomInterface(app_);
    ASSERT_TRUE(custom);
    IHostApplication* host = nullptr;
    ASSERT_EQ(custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    custom->Release();
    HostCommandInfo info;
    ASSERT_TRUE(HostFindCommand(app_, arc, &info));
    host->SetToolInt(info.family, info.tool, 12, 1); // checked
    ASSERT_TRUE(HostFindCommand(app_, CommandOf("Line", "Polyline"), &info));
    host->SetToolInt(info.family, info.tool, 8, 0); // disabled
    host->Release();

    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    CXTPTaskPanelGroup* group = GroupNamed(palette, "Line");
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->GetAt(0)->GetEnabled());
    EXPECT_FALSE(group->GetAt(0)->IsItemSelected());
    EXPECT_FALSE(group->GetAt(1)->GetEnabled());
    // A closed group is brought up to date when it opens.
    CXTPTaskPanelGroup* arcs = GroupNamed(palette, "Arc");
    ASSERT_FALSE(arcs->IsExpanded());
    palette->m_wndTaskPanel.ToggleGroup(arcs);
    EXPECT_TRUE(arcs->IsExpanded());
    EXPECT_TRUE(arcs->GetAt(0)->IsItemSelected());
    EXPECT_EQ(LONG(arcs->GetAt(0)->GetID()), arc);

    HostTakeFrameEvents();
    const RECT r = group->GetAt(0)->GetRect();
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(palette->m_wndTaskPanel.m_hWnd, &at);
    gx::MouseDown(gx::MouseButton::Left, at);
    gx::MouseUp(gx::MouseButton::Left, at);
    PumpIdle();
    gx::MouseDown(gx::MouseButton::Right, at);
    gx::MouseUp(gx::MouseButton::Right, at);
    PumpIdle();
    const std::vector<std::string> events = HostTakeFrameEvents();
    const std::string all = [&] {
        std::string s;
        for (const std::string& e : events) s += e + "\n";
        return s;
    }();
    EXPECT_NE(all.find("run " + std::to_string(line) + " Draw|Line|Line\n"), std::string::npos) << all;
    EXPECT_NE(all.find("right click " + std::to_string(line) + "\n"), std::string::npos) << all;
}

// The toolbar's host tools find their command through slot 32 and run it through slot 33; their
// buttons take the command's states.
TEST_F(PaletteTest, TheToolbarsHostToolsGoThroughTheApplicationSlots) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    HostClearSlotCalls();
    HostTakeFrameEvents();
    SendMessageA(window_, WM_COMMAND, ID_TOOL_HYPERLINK, 0);
    SendMessageA(window_, WM_COMMAND, ID_TOOL_PROPERTY, 0); // no command
    std::string calls;
    for (const HostSlotCall& c : HostSlotCalls())
        calls += std::to_string(c.slot) + " " + c.text + (c.args.empty() ? "" : " " + std::to_string(c.args[0])) + ";";
    const LONG hyperlink = CommandOf("Selection", "Hyperlink");
    EXPECT_EQ(calls, "32 #CMD_HYPERLINK;33  " + std::to_string(hyperlink) + ";");
    const std::vector<std::string> events = HostTakeFrameEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "run " + std::to_string(hyperlink) + " Draw|Selection|Hyperlink");

    // The update: a disabled command disables its button.
    HostCommandInfo info;
    ASSERT_TRUE(HostFindCommand(app_, CommandOf("Selection", "Select"), &info));
    IHostCustomApplication* custom = AppGetCustomInterface(app_);
    IHostApplication* host = nullptr;
    custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host));
    custom->Release();
    host->SetToolInt(info.family, info.tool, 8, 0);
    host->Release();
    palette->m_wndToolBar.OnUpdateCmdUI(palette, TRUE);
    EXPECT_FALSE(palette->m_wndToolBar.FindControl(ID_TOOL_SELECT)->GetEnabled());
    EXPECT_TRUE(palette->m_wndToolBar.FindControl(ID_TOOL_HYPERLINK)->GetEnabled());
}

// Collapsing a group writes its state into the current template, which is saved at destruction: the
// next palette shows it collapsed. A section without state keys opens its first panel only.
TEST_F(PaletteTest, ACollapsedGroupStaysCollapsedAfterARestart) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    palette->m_wndTaskPanel.ToggleGroup(GroupNamed(palette, "Line"));
    palette->m_wndTaskPanel.ToggleGroup(GroupNamed(palette, "Arc"));
    Close();
    palette = Open();
    ASSERT_TRUE(palette);
    EXPECT_EQ(GroupsOf(palette), "Snap Modes (open);Line;Circle/Ellipse (open);Arc (open);Curve;Double Line;Multiline;"
                                 "Constraints (open);Dimension;Point;");
    Close();

    // The "&" of a toolbar name leaves its caption, and its state still reaches the template.
    // The settings object is read after the INI file: both hold the template.
    char path[4096] = "";
    AppGetINIFileName(app_, path, sizeof path);
    for (const std::string& file : {std::string(path), HostSettingsFile()})
        std::ofstream(file) << "[ToolPal_Templates]\nTemplatesCount=1\n[TP_Template-0]\nName=Mine\nCount=2\n"
                               "0=Boolean & Facet\n1=Line\n";
    palette = Open();
    ASSERT_TRUE(palette);
    EXPECT_EQ(GroupsOf(palette), "Boolean  Facet (open);Line;");
    palette->m_wndTaskPanel.ToggleGroup(GroupNamed(palette, "Boolean  Facet"));
    EXPECT_EQ(palette->m_templates[0].m_states[0], 0);
    Close();
    EXPECT_EQ(IniValue(app_, "TP_Template-0", "State0"), "0");
    EXPECT_EQ(IniValue(app_, "TP_Template-0", "State1"), "0");
}

// The combo box picks another template; a name that names none shows no groups.
TEST_F(PaletteTest, TheTemplatesComboChoosesTheTemplate) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    palette->m_pTemplatesCombo->SetEditText("Modify");
    SendMessageA(window_, WM_COMMAND, ID_TEMPLATES_COMBO, 0);
    EXPECT_EQ(std::string(palette->m_current), "Modify");
    EXPECT_EQ(GroupsOf(palette), "Modify (open);Align (open);Distribute (open);Double Line Modify;Transform;");
    palette->m_pTemplatesCombo->SetEditText("modify");
    SendMessageA(window_, WM_COMMAND, ID_TEMPLATES_COMBO, 0);
    EXPECT_EQ(GroupsOf(palette), "");
    EXPECT_EQ(std::string(palette->m_current), "Modify");
}

// With the focus in the combo box's edit field the palette leaves it there; with the focus in the
// palette and the cursor away, the drawing gets it back ("WM_RESTORE_DRAWING_FOCUS"; the frame itself
// without a drawing view).
TEST_F(PaletteTest, TheIdleFocusRule) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    CComboBox* combo = palette->m_pTemplatesCombo->GetComboBox();
    ASSERT_TRUE(combo);
    HWND edit = GetWindow(combo->m_hWnd, GW_CHILD);
    HWND target = edit ? edit : combo->m_hWnd;
    SetFocus(target);
    gx::MouseMove(POINT{2000, 2000});
    HostTakeFrameEvents();
    SendMessageA(window_, WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(GetFocus(), target);

    SetFocus(palette->m_wndTaskPanel.m_hWnd);
    SendMessageA(window_, WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(GetFocus(), frame_);
    const std::vector<std::string> events = HostTakeFrameEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "restore drawing focus 0");

    // The cursor over the task panel brings the focus there.
    RECT panel{};
    GetWindowRect(palette->m_wndTaskPanel.m_hWnd, &panel);
    gx::MouseMove(POINT{(panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2});
    PumpIdle();
    SendMessageA(window_, WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(GetFocus(), palette->m_wndTaskPanel.m_hWnd);
}

// "WM_ENVIRONMENT_CHANGED": 2 rebuilds, 16 saves and 32 loads through the object given, and without
// an object 16 and 32 do nothing.
TEST_F(PaletteTest, EnvironmentChanges) {
    CTaskDeckDlg* palette = Open();
    ASSERT_TRUE(palette);
    const UINT changed = RegisterWindowMessageA("WM_ENVIRONMENT_CHANGED");
    IHostSettings* object = nullptr;
    ASSERT_EQ(SendMessageA(frame_, WM_GET_PPM, reinterpret_cast<WPARAM>(&object), 1), 1);
    ASSERT_TRUE(object);
    palette->m_theme = 7;
    EXPECT_EQ(SendMessageA(window_, changed, 16, 0), 0);
    EXPECT_STREQ(object->ReadString("ToolPal_Templates", "Thene", "none"), "none");
    EXPECT_EQ(SendMessageA(window_, changed, 16, reinterpret_cast<LPARAM>(object)), 0);
    EXPECT_STREQ(object->ReadString("ToolPal_Templates", "Thene", "none"), "7");

    object->WriteString("ToolPal_Templates", "TemplatesCount", "1");
    object->WriteString("ToolPal_Templates", "Current", "Small");
    object->WriteString("TP_Template-0", "Name", "Small");
    object->WriteString("TP_Template-0", "Count", "1");
    object->WriteString("TP_Template-0", "0", "Point");
    EXPECT_EQ(SendMessageA(window_, changed, 32, 0), 0);
    EXPECT_EQ(std::string(palette->m_current), "Sketch");
    EXPECT_EQ(SendMessageA(window_, changed, 32, reinterpret_cast<LPARAM>(object)), 0);
    EXPECT_EQ(GroupsOf(palette), "Point (open);");
    EXPECT_EQ(palette->m_pTemplatesCombo->GetCount(), 1);

    // 2: the host's toolbars changed; the groups are built again.
    palette->m_wndTaskPanel.RemoveAllGroups();
    EXPECT_EQ(SendMessageA(window_, changed, 2, 0), 0);
    EXPECT_EQ(GroupsOf(palette), "Point (open);");
    EXPECT_EQ(SendMessageA(window_, changed, 5, reinterpret_cast<LPARAM>(object)), 0);
}

// A main window that answers more buttons than the capacity: only 255 entries are read.
LRESULT CALLBACK GreedyHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GET_TBAR_BUTTONS) {
        auto* block = reinterpret_cast<INT32*>(lParam);
        const INT32 capacity = block[0];
        for (INT32 i = 0; i < capacity; ++i) {
            block[2 + 2 * i] = BAR_CONTROL_BUTTON;
            block[3 + 2 * i] = 40000 + i;
        }
        block[1] = 100000;
        return 100000;
    }
    if (message == WM_GET_COMMAND_STRING) {
        // A text that fills the whole buffer, without a terminator of its own.
        std::memset(reinterpret_cast<char*>(lParam), 'x', 1025);
        reinterpret_cast<char*>(lParam)[3] = '\n';
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(PaletteTest, AHostAnsweringTooManyButtonsIsReadUpToTheCapacity) {
    WNDCLASSA cls{};
    cls.lpfnWndProc = GreedyHost;
    cls.lpszClassName = "TpGreedyHost";
    RegisterClassA(&cls);
    HWND greedy = CreateWindowExA(0, "TpGreedyHost", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(greedy);
    CTaskDeckDlg* palette = Open(greedy);
    ASSERT_TRUE(palette);
    CXTPTaskPanelGroup* first = palette->m_wndTaskPanel.GetAt(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetItemCount(), kToolbarButtonCapacity);
    EXPECT_EQ(first->GetAt(0)->GetCaption().GetLength(), 1024 - 4);
    // Without the host's routing nothing answers the updates: the items are disabled.
    EXPECT_FALSE(first->GetAt(0)->GetEnabled());
    Close();
    DestroyWindow(greedy);
}

} // namespace tppalette
