// The palette frame: the exports of Swatchbook.so through the palette protocol, attaching while shown,
// the hide and show timers, the notification table with its busy handling, and a frame destroyed
// while attached.
#include "smdialog.h"
#include "smfixture.h"

#include <coredb/graphicprops.h>
#include <coredb/mainwindow.h>
#include <hostpalette.h>
#include <olectl.h>
#include <uictrls/tlframe.h>

#include <filesystem>
#include <tuple>

namespace smdialog_test {

using smfixture::kPipes;
using smfixture::kWalls;

TEST(SwatchbookModule, AnswersThePaletteProtocol) {
    HostResetApplication();
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "swatchbook", 0, nullptr, &object);
    ASSERT_TRUE(app);
    {
        HostPalette::LoadResult loaded = HostPalette::Load(SWATCHBOOK_MODULE);
        ASSERT_EQ(loaded.status, HostPalette::LoadStatus::Loaded) << loaded.message;
        HostPalette& p = *loaded.palette;
        const HostPaletteInfo info = p.Describe();
        EXPECT_EQ(info.name, "Style Manager");
        EXPECT_EQ(info.command, "#CMD_PLTSTYLEMANAGER");
        EXPECT_EQ(info.description, "Style Manager Palette...");
        EXPECT_EQ(info.helpId, 0);
        for (VARTYPE vt : {VT_EMPTY, VT_I2, VT_I4, VT_BOOL, VT_BSTR}) {
            VARIANT q;
            VariantInit(&q);
            q.vt = vt;
            VARIANT a = p.query(q);
            EXPECT_EQ(a.vt, VT_R4) << vt;
            EXPECT_FLOAT_EQ(a.fltVal, 7.1f) << vt;
        }
        for (const auto& [large, w, h] : {std::tuple{FALSE, 16, 16}, std::tuple{TRUE, 24, 23}, std::tuple{7, 24, 23}}) {
            IDispatch* picture = p.getPicture(large, FALSE);
            ASSERT_TRUE(picture);
            IPicture* pic = nullptr;
            ASSERT_EQ(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&pic)), S_OK);
            OLE_HANDLE handle = 0;
            pic->get_Handle(&handle);
            BITMAP bm{};
            GetObjectA(reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(handle)), sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, w);
            EXPECT_EQ(bm.bmHeight, h);
            pic->Release();
            picture->Release();
        }
        HWND area = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 150, 300, nullptr, nullptr, nullptr, nullptr);
        HWND window = p.createWindow(area, 77);
        ASSERT_TRUE(window);
        EXPECT_TRUE(IsChild(area, window));
        EXPECT_FALSE(IsWindowVisible(window));
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        EXPECT_EQ(style & (WS_CHILD | WS_SYSMENU), WS_CHILD | WS_SYSMENU);
        RECT r{};
        GetWindowRect(window, &r);
        EXPECT_EQ(r.right - r.left, 200);
        EXPECT_EQ(r.bottom - r.top, 300);
        char title[64] = "";
        GetWindowTextA(window, title, sizeof title);
        EXPECT_STREQ(title, "Style Manager");
        EXPECT_TRUE(GetDlgItem(window, 59266)); // the panel
        DestroyWindow(area);
        EXPECT_FALSE(IsWindow(window));
    }
    if (object) object->Release();
    HostResetApplication();
}

class PaletteFrame : public smfixture::StylesPanel {
protected:
    void SetUp() override {
        smfixture::StylesPanel::SetUp();
        m_area = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 240, 500, nullptr, nullptr, nullptr, nullptr);
        HWND window = SmCreatePaletteWindow(m_area);
        ASSERT_NE(window, nullptr);
        m_window = window;
        m_sm = static_cast<CSmDialog*>(CWnd::FromHandlePermanent(window));
        ASSERT_NE(m_sm, nullptr);
        m_sm->m_wndInfo.m_bDelayedUpdate = FALSE;
        m_panel = nullptr;
    }
    void TearDown() override {
        if (IsWindow(m_area)) DestroyWindow(m_area);
        smfixture::StylesPanel::TearDown();
    }
    // Shown as the host's pane shows it.
    void Show() {
        SetWindowPos(m_window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        gx::PumpMessages();
    }
    void Hide() {
        SetWindowPos(m_window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        gx::PumpMessages();
    }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            gx::AdvanceClock(CSmDialog::kTimerDelay);
            gx::PumpMessages();
        }
    }
    CSmInfoDialog& Panel() { return m_sm->m_wndInfo; }
    CTreeCtrl& FrameTree() { return m_sm->m_wndInfo.m_wndStyleTree; }
    void Send(DWORD code, const void* object, std::vector<VARIANT> params = {}) {
        HostSendNotify(AppGetNotifyManager(app_), code, object, params);
        gx::PumpMessages();
    }
    static void AddStyleTo(DrawingStruct* drawing, LONG category, const char* name) {
        ASSERT_NE(DrawingAddCategoryStyle(drawing, category, name, name, 0, 0, 0, 0), 0);
    }
    static VARIANT I4(LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }

    HWND m_area = nullptr;
    HWND m_window = nullptr;
    CSmDialog* m_sm = nullptr;
};

TEST_F(PaletteFrame, AttachesWhileShownAndEmptiesOnlyWhenTheHostStopsWaiting) {
    EXPECT_FALSE(m_sm->IsAttached());
    EXPECT_EQ(FrameTree().GetCount(), 0u);
    Show();
    EXPECT_TRUE(m_sm->IsAttached());
    EXPECT_EQ(m_sm->m_pDrawing, drawing_);
    EXPECT_GT(FrameTree().GetCount(), 0u);
    // Hidden: detached at once, the tree stays while the host asks to keep waiting.
    HostSetPaletteKeepWaiting(2);
    Hide();
    EXPECT_FALSE(m_sm->IsAttached());
    EXPECT_NE(m_sm->m_nHideTimer, 0u);
    Tick(2);
    EXPECT_GT(FrameTree().GetCount(), 0u);
    EXPECT_NE(m_sm->m_nHideTimer, 0u);
    Tick();
    EXPECT_EQ(FrameTree().GetCount(), 0u);
    EXPECT_EQ(m_sm->m_nHideTimer, 0u);
    EXPECT_EQ(m_sm->m_pDrawing, nullptr);
    // Shown again by ShowWindow: the show timer attaches.
    ShowWindow(m_window, SW_SHOW);
    gx::PumpMessages();
    EXPECT_NE(m_sm->m_nShowTimer, 0u);
    Tick();
    EXPECT_TRUE(m_sm->IsAttached());
    EXPECT_GT(FrameTree().GetCount(), 0u);
    EXPECT_EQ(m_sm->m_nShowTimer, 0u);
}

// Each code with the busy flag as found: whether the panel acted and the flag afterwards.
TEST_F(PaletteFrame, NotificationsFollowTheBusyTable) {
    Show();
    struct Row {
        DWORD code;
        int busyBefore;
        bool acts;      // the tree is rebuilt with the renamed style's label
        int busyAfter;
    };
    const Row rows[] = {
        {39, 0, true, 0}, {39, 1, false, 1}, {12, 1, false, 1}, {28, 1, false, 1}, {30, 1, false, 1},
        {31, 1, false, 1}, {38, 1, false, 0}, {9, 1, false, 0}, {32, 1, false, 0}, {41, 1, false, 0},
        {77, 1, false, 0},  {8, 1, false, 1},
    };
    int n = 0;
    for (const Row& row : rows) {
        const std::string name = "Renamed" + std::to_string(++n);
        ASSERT_NE(DrawingSetStyleName(drawing_, SmStyleKey(kWalls, 2), name.c_str()), 0);
        m_sm->m_nBusy = row.busyBefore;
        Send(row.code, drawing_, {I4(static_cast<LONG>(SmStyleKey(kWalls, 2)))});
        const bool acted = m_panel == nullptr && Panel().SelectedStyleKey() == SmStyleKey(kWalls, 2) &&
                           std::string(FrameTree().GetItemText(FrameTree().GetSelectedItem())) == name;
        EXPECT_EQ(acted, row.acts) << row.code;
        EXPECT_EQ(m_sm->m_nBusy, row.busyAfter) << row.code;
        m_sm->m_nBusy = 0;
        Panel().Refresh(drawing_, 0, FALSE);
    }
}

TEST_F(PaletteFrame, ANotificationForAnotherDrawingIsIgnored) {
    Show();
    DrawingStruct* other = HostDrawingNew(app_);
    ASSERT_NE(DrawingSetStyleName(drawing_, SmStyleKey(kWalls, 2), "Elsewhere"), 0);
    Send(39, other, {I4(static_cast<LONG>(SmStyleKey(kWalls, 2)))});
    EXPECT_EQ(Panel().SelectedStyleKey(), 0u);
    // Too few arguments, or of another type: no style named.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"x");
    Send(39, drawing_, {text});
    VariantClear(&text);
    EXPECT_EQ(Panel().SelectedStyleKey(), 0u);
    Send(31, drawing_, {});
    EXPECT_EQ(m_sm->m_nBusy, 0);
    HostDrawingClose(&other);
}

TEST_F(PaletteFrame, CreateIgnoresNotificationsOfTheNewStyle) {
    Show();
    Panel().SelectStyle(kPipes, 2);
    gx::PumpMessages();
    AnswerNames({"Created"});
    ::SendMessageA(m_window, WM_COMMAND, 120, 0);
    EXPECT_EQ(m_asked, 1u);
    EXPECT_EQ(m_sm->m_nBusy, 0);
    EXPECT_EQ(Panel().SelectedStyleKey(), SmStyleKey(kPipes, 4));
}

TEST_F(PaletteFrame, ActiveDrawingChangesReattach) {
    Show();
    DrawingStruct* other = HostDrawingNew(app_);
    AddStyleTo(other, kPipes, "Elsewhere");
    Send(8, other);
    EXPECT_EQ(m_sm->m_pDrawing, other);
    EXPECT_EQ(Panel().m_pDrawing, other);
    // The same drawing with its space mode unchanged: nothing, unless it was read anew.
    Panel().SelectStyle(kPipes, 1);
    gx::PumpMessages();
    Send(8, other);
    EXPECT_EQ(Panel().SelectedStyleKey(), SmStyleKey(kPipes, 1));
    HostDrawingSetReloaded(other, true);
    Send(8, other);
    EXPECT_EQ(Panel().SelectedStyleKey(), 0u);
    Send(8, drawing_);
    EXPECT_EQ(m_sm->m_pDrawing, drawing_);
    HostDrawingClose(&other);
}

// What a user does: selects a style, types a new pen colour into the list with delayed modification
// on, and applies it.
TEST_F(PaletteFrame, AUserChangesThePenColourAndAppliesIt) {
    m_sm->m_wndInfo.m_bDelayedUpdate = TRUE;
    SetWindowPos(m_window, nullptr, 0, 0, 240, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    Show();
    Panel().SelectStyle(kPipes, 2);
    gx::PumpMessages();
    CPropList& list = Panel().m_pPropListFrame->m_tree;
    HTREEITEM row = list.FindPropertyRow(HOST_PROPERTY_PEN_COLOR);
    ASSERT_NE(row, nullptr);
    auto pen = [&](DWORD key) {
        VARIANT v;
        VariantInit(&v);
        DrawingGetStyleProperty(drawing_, static_cast<LONG>(key), HOST_PROPERTY_PEN_COLOR, &v, 1, 1, 0);
        VariantChangeType(&v, &v, 0, VT_I4);
        return v.lVal;
    };
    const LONG original = pen(SmStyleKey(kPipes, 2));
    // The user opens the pen's group.
    if (HTREEITEM group = list.GetParentItem(row)) list.Expand(group, TVE_EXPAND);
    list.EnsureVisible(row);
    gx::PumpMessages();
    ASSERT_TRUE(gx::PropListTypeValue(list, row, std::to_string(original + 1).c_str()));
    gx::PumpMessages();
    // The tree still shows the style; the list shows the working copy, the changed value in bold.
    EXPECT_EQ(Panel().SelectedStyleKey(), SmStyleKey(kPipes, 2));
    EXPECT_EQ(pen(SmStyleKey(kPipes, 2)), original);
    EXPECT_EQ(pen(Panel().m_dwWorkingCopyKey), original + 1);
    EXPECT_TRUE(Panel().m_bPendingChanges);
    row = list.FindPropertyRow(HOST_PROPERTY_PEN_COLOR);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(list.IsItemBold(row, 1));
    EXPECT_EQ(std::string(list.GetItemText(row, 1)), std::to_string(original + 1));
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "style_manager";
    std::filesystem::create_directories(dir);
    if (HBITMAP shot = gx::WindowSnapshot(m_window)) {
        EXPECT_TRUE(gx::SavePng(shot, (dir / "palette_pending.png").string()));
        DeleteObject(shot);
    }
    // Apply: one undo step.
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    ::SendMessageA(m_window, WM_COMMAND, 124, 0);
    EXPECT_EQ(pen(SmStyleKey(kPipes, 2)), original + 1);
    EXPECT_FALSE(Panel().m_bPendingChanges);
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
}

// Docked as the host docks a pane: moved to its place, then shown; the panel fills it.
TEST_F(PaletteFrame, DockedThePanelFillsThePane) {
    MoveWindow(m_window, 10, 0, 150, 150, TRUE);
    ShowWindow(m_window, SW_SHOW);
    gx::PumpMessages();
    Tick();
    ASSERT_TRUE(IsWindowVisible(Panel().m_hWnd));
    RECT panel{};
    GetClientRect(Panel().m_hWnd, &panel);
    EXPECT_EQ(panel.right, 150);
    EXPECT_EQ(panel.bottom, 150);
    EXPECT_TRUE(IsWindowVisible(Panel().m_wndToolBar.m_hWnd));
    EXPECT_TRUE(IsWindowVisible(FrameTree().m_hWnd));
    EXPECT_GT(FrameTree().GetCount(), 0u);
    RECT bar{}, tree{};
    GetWindowRect(Panel().m_wndToolBar.m_hWnd, &bar);
    GetWindowRect(FrameTree().m_hWnd, &tree);
    EXPECT_LE(bar.bottom, tree.top);
    // Below the tree the property list, then the preview, all inside the pane.
    ASSERT_TRUE(IsWindowVisible(Panel().m_pPropListFrame->m_hWnd));
    ASSERT_TRUE(IsWindowVisible(Panel().m_wndPreview.m_hWnd));
    RECT list{}, preview{}, pane{};
    GetWindowRect(Panel().m_pPropListFrame->m_hWnd, &list);
    GetWindowRect(Panel().m_wndPreview.m_hWnd, &preview);
    GetWindowRect(Panel().m_hWnd, &pane);
    EXPECT_GT(tree.bottom, tree.top);
    EXPECT_LE(tree.bottom, list.top);
    EXPECT_GT(list.bottom, list.top);
    EXPECT_LE(list.bottom, preview.top);
    EXPECT_LE(preview.bottom, pane.bottom);
    EXPECT_LE(tree.right, pane.right);
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "style_manager";
    std::filesystem::create_directories(dir);
    if (HBITMAP shot = gx::WindowSnapshot(m_window)) {
        EXPECT_TRUE(gx::SavePng(shot, (dir / "palette_docked.png").string()));
        DeleteObject(shot);
    }
}

TEST_F(PaletteFrame, DestroyedWhileAttachedLeavesNoWorkingCopy) {
    m_sm->m_wndInfo.m_bDelayedUpdate = TRUE;
    Show();
    Panel().SelectStyle(kPipes, 2);
    gx::PumpMessages();
    const DWORD copy = Panel().m_dwWorkingCopyKey;
    ASSERT_NE(copy, 0u);
    ASSERT_NE(HostName(copy), "");
    ASSERT_EQ(StyleCount(kPipes), 4);
    DestroyWindow(m_area);
    EXPECT_FALSE(IsWindow(m_window));
    EXPECT_EQ(StyleCount(kPipes), 3);
    // Nothing listens any more.
    EXPECT_EQ(HostSendNotify(AppGetNotifyManager(app_), 41, drawing_), 0);
}

} // namespace smdialog_test
