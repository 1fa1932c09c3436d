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

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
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

// Saves a snapshot of the frame under test-output/style_manager/ and has pngcheck read it (skipped
// when it is missing, except under CI).
void SaveSnapshot(HWND window, const char* name) {
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "style_manager";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    HBITMAP shot = gx::WindowSnapshot(window);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(gx::SavePng(shot, path));
    DeleteObject(shot);
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q \"" + path + "\"").c_str()), 0) << path;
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
    const LONG original = PenColor(SmStyleKey(kPipes, 2));
    // The user opens the pen's group.
    if (HTREEITEM group = list.GetParentItem(row)) list.Expand(group, TVE_EXPAND);
    list.EnsureVisible(row);
    gx::PumpMessages();
    ASSERT_TRUE(gx::PropListTypeValue(list, row, std::to_string(original + 1).c_str()));
    gx::PumpMessages();
    // The tree still shows the style; the list shows the working copy, the changed value in bold.
    EXPECT_EQ(Panel().SelectedStyleKey(), SmStyleKey(kPipes, 2));
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 2)), original);
    EXPECT_EQ(PenColor(Panel().m_dwWorkingCopyKey), original + 1);
    EXPECT_TRUE(Panel().m_bPendingChanges);
    row = list.FindPropertyRow(HOST_PROPERTY_PEN_COLOR);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(list.IsItemBold(row, 1));
    EXPECT_EQ(std::string(list.GetItemText(row, 1)), std::to_string(original + 1));
    SaveSnapshot(m_window, "palette_pending.png");
    // Apply: one undo step.
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    ::SendMessageA(m_window, WM_COMMAND, 124, 0);
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 2)), original + 1);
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
    SaveSnapshot(m_window, "palette_docked.png");
}

// A listener beside the frame that keeps what the drawing's manager sends.
class Spy : public CNotifyCallback {
public:
    struct Seen {
        DWORD code;
        std::vector<VARTYPE> types;
        std::vector<LONG> values; // lVal of each argument
        void* byref = nullptr;    // argument 0 when it is by reference
    };
    void OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) override {
        Seen s{code, {}, {}, nullptr};
        for (WORD i = 0; i < count; ++i) {
            s.types.push_back(args[i].vt);
            s.values.push_back(args[i].lVal);
        }
        if (count && (args[0].vt & VT_BYREF)) s.byref = args[0].byref;
        seen.push_back(s);
    }
    void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}
    std::vector<Seen> seen;
};

// What each code does while the frame is not busy, on the attached drawing.
TEST_F(PaletteFrame, NotificationsActAsTheTableSays) {
    Show();
    CSmInfoDialog& panel = Panel();
    const DWORD thick = SmStyleKey(kPipes, 2);
    auto setPen = [&](DWORD key, LONG value, BOOL immediate) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return panel.OnStylePropertyChange(panel.m_pPropertyObject, drawing_, key, HOST_PROPERTY_PEN_COLOR, &v) ||
               !immediate;
    };
    auto selectDelayed = [&](BOOL delayed) {
        panel.m_bDelayedUpdate = delayed;
        panel.Refresh(drawing_, 0, FALSE);
        panel.SelectStyle(kPipes, 2);
        gx::PumpMessages();
    };
    const LONG original = PenColor(thick);

    // 9: the space mode changed: the tree is rebuilt for the other space kind (Sheets now listed).
    selectDelayed(FALSE);
    const int mode = DrawingGetSpaceMode(drawing_);
    DrawingSetSpaceMode(drawing_, mode ? 0 : 1);
    Send(9, drawing_);
    EXPECT_EQ(m_sm->m_nSpaceMode, mode ? 0 : 1);
    EXPECT_EQ(panel.SelectedStyleKey(), 0u);
    bool sheets = false;
    for (HTREEITEM c = FrameTree().GetRootItem(); c; c = FrameTree().GetNextSiblingItem(c))
        sheets = sheets || std::string(FrameTree().GetItemText(c)) == "Sheets";
    EXPECT_TRUE(sheets);
    DrawingSetSpaceMode(drawing_, mode);
    Send(9, drawing_);
    // 9 while editing a profile with the drawing out of edit content: the editing ends.
    selectDelayed(FALSE);
    panel.m_bEditingGeometry = TRUE;
    Send(9, drawing_);
    EXPECT_FALSE(panel.m_bEditingGeometry);

    // 28 and 41 ask about pending changes (28 only for the attached drawing).
    selectDelayed(TRUE);
    m_boxAnswer = IDNO;
    DrawingStruct* other = HostDrawingNew(app_);
    for (const auto& [code, object, asks] :
         {std::tuple{28u, other, false}, std::tuple{28u, drawing_, true}, std::tuple{41u, other, true}}) {
        ASSERT_TRUE(setPen(panel.m_dwWorkingCopyKey, original + 1, FALSE));
        ASSERT_TRUE(panel.m_bPendingChanges);
        gx::ClearMessageBoxLog();
        Send(code, object);
        EXPECT_EQ(BoxTexts().size(), asks ? 1u : 0u) << code;
        EXPECT_EQ(panel.m_bPendingChanges, !asks) << code;
        panel.AskApplyChanges();
    }
    HostDrawingClose(&other);

    // 12: the pending values are read again from the selected style, the copy shown again.
    selectDelayed(TRUE);
    ASSERT_TRUE(setPen(panel.m_dwWorkingCopyKey, original + 1, FALSE));
    VARIANT outside;
    VariantInit(&outside);
    outside.vt = VT_I4;
    outside.lVal = original + 5;
    ASSERT_NE(DrawingSetStyleProperty(drawing_, static_cast<LONG>(thick), HOST_PROPERTY_PEN_COLOR, &outside, 1, 1), 0);
    Send(12, drawing_);
    VARIANT* held = nullptr;
    ASSERT_TRUE(panel.m_changeMap.Lookup(HOST_PROPERTY_PEN_COLOR, held));
    VariantChangeType(held, held, 0, VT_I4);
    EXPECT_EQ(held->lVal, original + 5);
    EXPECT_TRUE(panel.m_bPendingChanges);
    panel.m_bDiscardSilently = TRUE;
    panel.AskApplyChanges();

    // 30 from the shown property object, without delay: the style changes and 31 is raised back on
    // the manager with the drawing by reference, the key and the property id.
    selectDelayed(FALSE);
    Spy spy;
    CNotifyManager* manager = DrawingGetNotifyManager(drawing_);
    const DWORD cookie = manager->Advise(&spy);
    VARIANT args[5];
    for (VARIANT& v : args) VariantInit(&v);
    args[0].vt = VT_UNKNOWN;
    args[0].punkVal = panel.m_pPropertyObject;
    args[1].vt = VT_BYREF;
    args[1].byref = drawing_;
    args[2].vt = VT_I4;
    args[2].lVal = static_cast<LONG>(thick);
    args[3].vt = VT_I4;
    args[3].lVal = HOST_PROPERTY_PEN_COLOR;
    args[4].vt = VT_I4;
    args[4].lVal = original + 7;
    manager->Notify(30, 5, args);
    gx::PumpMessages();
    manager->Unadvise(cookie);
    EXPECT_EQ(PenColor(thick), original + 7);
    // The frame hears 30 first and raises 31 to every listener before the spy hears 30.
    ASSERT_EQ(spy.seen.size(), 2u);
    const Spy::Seen& raised = spy.seen[0];
    EXPECT_EQ(raised.code, 31u);
    EXPECT_EQ(spy.seen[1].code, 30u);
    EXPECT_EQ(raised.types, (std::vector<VARTYPE>{VT_BYREF, VT_I4, VT_I4}));
    EXPECT_EQ(raised.byref, drawing_);
    ASSERT_EQ(raised.values.size(), 3u);
    EXPECT_EQ(raised.values[1], static_cast<LONG>(thick));
    EXPECT_EQ(raised.values[2], HOST_PROPERTY_PEN_COLOR);
    EXPECT_EQ(m_sm->m_nBusy, 0);

    // 31 for the selected style: its label and properties are read again; for another style it only
    // clears discard silently.
    ASSERT_NE(DrawingSetStyleName(drawing_, static_cast<LONG>(thick), "Relabelled"), 0);
    panel.m_bDiscardSilently = TRUE;
    Send(31, drawing_, {I4(static_cast<LONG>(SmStyleKey(kPipes, 3))), I4(0)});
    EXPECT_FALSE(panel.m_bDiscardSilently);
    EXPECT_EQ(std::string(FrameTree().GetItemText(FrameTree().GetSelectedItem())), "Thick2");
    Send(31, drawing_, {I4(static_cast<LONG>(thick)), I4(HOST_PROPERTY_PEN_COLOR)});
    EXPECT_EQ(std::string(FrameTree().GetItemText(FrameTree().GetSelectedItem())), "Relabelled");

    // 38: a preview of the request's values, or none.
    Send(38, drawing_, {I4(0), I4(0), I4(0)});
    EXPECT_EQ(panel.m_wndPreview.GetViewer()->GetGraphic(), nullptr);
    Send(38, drawing_, {I4(0), I4(0), I4(1)});
    EXPECT_NE(panel.m_wndPreview.GetViewer()->GetGraphic(), nullptr);
    EXPECT_EQ(m_sm->m_nBusy, 0);
}

// The frame's small caption and window menu: a press and release on the system box closes (hides)
// the frame and records the visibility variable; a release elsewhere does not; the window menu opens
// at the client's corner with Move enabled by the caption, and its choice comes back as a system
// command; with destroy on close the window goes.
TEST_F(PaletteFrame, TheSystemBoxAndTheWindowMenuCloseTheFrame) {
    constexpr int kVariable = 7001;
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    ASSERT_NE(TableSetIntVar(vars, kVariable, 1), 0);
    auto* frame = new CKVPalette(kVariable, 1);
    ASSERT_TRUE(frame->Create(nullptr, "Palette", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                              RECT{500, 100, 700, 300}));
    HWND window = frame->m_hWnd;
    auto visible = [&] { return IsWindowVisible(window) != FALSE; };
    auto variable = [&] {
        int value = -1;
        TableGetIntVar(vars, kVariable, &value);
        return value;
    };
    const POINT box{700 - 3, 103}, inside{600, 200};
    // Pressed on the box, released inside: still there.
    gx::MouseDown(gx::MouseButton::Left, box);
    gx::MouseUp(gx::MouseButton::Left, inside);
    gx::PumpMessages();
    EXPECT_TRUE(visible());
    EXPECT_FALSE(frame->m_bTracking);
    EXPECT_EQ(GetCapture(), nullptr);
    // Pressed and released on the box: hidden, the variable records it.
    gx::MouseDown(gx::MouseButton::Left, box);
    gx::PumpMessages();
    EXPECT_TRUE(frame->m_bTracking);
    gx::MouseUp(gx::MouseButton::Left, box);
    gx::PumpMessages();
    EXPECT_FALSE(visible());
    EXPECT_EQ(variable(), 0);
    EXPECT_FALSE(frame->m_bClosedByUser);
    // Shown again by the program: the variable stays.
    ShowWindow(window, SW_SHOW);
    EXPECT_EQ(variable(), 0);
    // The window menu: Move enabled (caption), Size, Minimize, Maximize and Restore not; Close chosen.
    std::vector<UINT> enabled;
    POINT shownAt{-1, -1};
    gx::SetMenuResponder([&](HMENU menu, UINT, POINT point) -> UINT {
        shownAt = point;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            const UINT id = GetMenuItemID(menu, i);
            if (id && !(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED)) enabled.push_back(id);
        }
        return SC_CLOSE;
    });
    frame->SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
    gx::PumpMessages();
    gx::SetMenuResponder(nullptr);
    EXPECT_EQ(enabled, (std::vector<UINT>{SC_MOVE, SC_CLOSE}));
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    EXPECT_EQ(shownAt.x, corner.x);
    EXPECT_EQ(shownAt.y, corner.y);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(frame->m_bSysCommandPending);
    // Destroy on close: the window goes (and the frame with it).
    frame->m_bDestroyOnClose = true;
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
}

// Tooltip texts: the module string of the tool's id (or of the control of a tool given by window),
// narrow or wide.
TEST_F(PaletteFrame, TooltipsShowTheCommandStrings) {
    HWND button = CreateWindowExA(0, "Button", "", WS_CHILD, 0, 0, 10, 10, m_window,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(121)), nullptr, nullptr);
    HWND tip = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        UINT_PTR id;
        UINT flags;
        bool wide;
        const char* text;
    };
    const Case cases[] = {
        {120, 0, false, "Create New Style"},
        {122, 0, true, "Delete Style"},
        {reinterpret_cast<UINT_PTR>(button), TTF_IDISHWND, false, "Rename Style"},
        {127, 0, true, "Finish to Edit Geometry"},
    };
    for (const Case& c : cases) {
        NMTTDISPINFOA narrow{};
        NMTTDISPINFOW wide{};
        NMHDR& hdr = c.wide ? wide.hdr : narrow.hdr;
        hdr.hwndFrom = tip;
        hdr.idFrom = c.id;
        hdr.code = c.wide ? TTN_NEEDTEXTW : TTN_NEEDTEXTA;
        (c.wide ? wide.uFlags : narrow.uFlags) = c.flags;
        SendMessageA(m_window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
        std::string text;
        if (c.wide)
            for (const WCHAR* w = wide.szText; *w; ++w) text += static_cast<char>(*w);
        else
            text = narrow.szText;
        EXPECT_EQ(text, c.text) << c.id;
    }
    DestroyWindow(tip);
    DestroyWindow(button);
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
