// Map entries over id ranges, update handlers through CCmdUI, WM_NOTIFY routing and reflection,
// modeless dialogs from templates, and the pre-translation of pumped messages.
#include <afxwin.h>
#include <commctrl.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgroute_test {

// Sends commands, notifications and posted messages through a template dialog and a chain of
// nested windows, and checks which handlers ran and in what order. The handlers write to the
// shared g_log. The RoutesTest fixture makes a frame window for each test and wraps it as the
// parent of a CRoutesDialog, which subclasses its control 200 with a CReflecting object. A
// notification from that control is offered to its own object first and, unless used up there, to
// the dialog's map.
std::vector<std::string> g_log;

void Log(const std::string& s) {
    g_log.push_back(s);
}

// Finds the module through the address of a function linked into it, so that the dialog templates
// are looked up there.
HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Log));
}

// A control object answering its own notifications: NM_CLICK and NM_DBLCLK used up, NM_RCLICK passed
// on.
class CReflecting : public CWnd {
protected:
    // A plain reflected handler returns nothing and so counts as having handled the click: the
    // dialog's OnClick is not called, and 5 becomes the answer of the sent WM_NOTIFY.
    void OnClick(NMHDR*, LRESULT* pResult) {
        Log("reflected click");
        *pResult = 5;
    }
    // Leaves the result alone and returns FALSE, so the search goes on to the dialog's own entry.
    BOOL OnRClick(NMHDR*, LRESULT*) {
        Log("reflected rclick");
        return FALSE;
    }
    // TRUE stops the routing, so the answer stays 3 instead of the 7 that the dialog's OnDblClk
    // would store.
    BOOL OnDblClk(NMHDR*, LRESULT* pResult) {
        Log("reflected dblclk");
        *pResult = 3;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflecting, CWnd)
ON_NOTIFY_REFLECT(NM_CLICK, &CReflecting::OnClick)
ON_NOTIFY_REFLECT_EX(NM_RCLICK, &CReflecting::OnRClick)
ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CReflecting::OnDblClk)
END_MESSAGE_MAP()

class CRoutesDialog : public CDialog {
public:
    // Owned by the test that sets it; while it is null, accelerator translation is skipped.
    HACCEL m_accel = nullptr;
    CReflecting m_edit;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The template's controls exist by the time of OnInitDialog, so the edit can be bound to
        // its object here and not before.
        m_edit.SubclassDlgItem(200, this);
        Log("init");
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        // As a palette does: its accelerators, then the dialog's own handling, whatever they did.
        if (m_accel) TranslateAcceleratorA(m_hWnd, m_accel, pMsg);
        return CDialog::PreTranslateMessage(pMsg);
    }

protected:
    void OnRange(UINT nID) { Log("command " + std::to_string(nID)); }
    // Shows the three effects by id: even ids are enabled, only 102 is checked and only 103 gets
    // new text. For 103 this gives a disabled item reading "three".
    void OnUpdateRange(CCmdUI* pCmdUI) {
        pCmdUI->Enable(pCmdUI->m_nID % 2 == 0);
        pCmdUI->SetCheck(pCmdUI->m_nID == 102 ? 1 : 0);
        if (pCmdUI->m_nID == 103) pCmdUI->SetText("three");
    }
    // Reports the item as not handled. DoUpdate then answers FALSE and falls back on whether a
    // command handler exists for the id.
    void OnUpdatePassed(CCmdUI* pCmdUI) { pCmdUI->ContinueRouting(); }
    // Serves two ids, so it logs idFrom to tell them apart.
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
        Log("dblclk " + std::to_string(pNMHDR->idFrom));
        *pResult = 7;
    }
    // Takes the notification for a real child id and passes it on for id 0. The 0 stored here is
    // then overwritten by the next entry's 9.
    BOOL OnTip(UINT nID, NMHDR*, LRESULT* pResult) {
        Log("tip " + std::to_string(nID));
        *pResult = 0;
        return nID != 0;
    }
    void OnTipAfter(UINT nID, NMHDR*, LRESULT* pResult) {
        Log("tip after " + std::to_string(nID));
        *pResult = 9;
    }
    void OnClick(NMHDR*, LRESULT*) { Log("parent click"); }
    void OnRClick(NMHDR*, LRESULT*) { Log("parent rclick"); }
    DECLARE_MESSAGE_MAP()
};

// Entries are tried from top to bottom. OnTip and OnTipAfter cover the same code and ids, so OnTip
// has to stand first for its FALSE to lead to OnTipAfter. Update entries end at 105 while commands
// run to 109, which leaves 106 to 109 with a command handler only.
BEGIN_MESSAGE_MAP(CRoutesDialog, CDialog)
ON_UPDATE_COMMAND_UI_RANGE(100, 104, &CRoutesDialog::OnUpdateRange)
ON_UPDATE_COMMAND_UI(105, &CRoutesDialog::OnUpdatePassed)
ON_COMMAND_RANGE(100, 109, &CRoutesDialog::OnRange)
ON_NOTIFY(NM_DBLCLK, 101, &CRoutesDialog::OnDblClk)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CRoutesDialog::OnTip)
ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CRoutesDialog::OnTipAfter)
ON_NOTIFY(NM_CLICK, 200, &CRoutesDialog::OnClick)
ON_NOTIFY(NM_RCLICK, 200, &CRoutesDialog::OnRClick)
ON_NOTIFY(NM_DBLCLK, 200, &CRoutesDialog::OnDblClk)
END_MESSAGE_MAP()

class RoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        // Has to be set before a test calls Create, which looks for the template in this module.
        AfxSetResourceHandle(Self());
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MfcRoutesFrame";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "MfcRoutesFrame", "frame", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        SetActiveWindow(frame_);
        parent_.Attach(frame_);
    }
    void TearDown() override {
        // The wrapper gives up the handle before the window is destroyed, so parent_ is not left
        // bound to a dead window.
        parent_.Detach();
        DestroyWindow(frame_);
        // A class can only be unregistered once its windows are gone, hence after DestroyWindow.
        // The next SetUp registers the same name again.
        UnregisterClassA("MfcRoutesFrame", nullptr);
        AfxSetResourceHandle(nullptr);
        CWnd::DeleteTempMap();
    }
    // Sends what a control would send to its parent. The header can live on the stack because
    // SendMessageA returns only after the handlers have run.
    LRESULT Notify(HWND from, UINT_PTR id, UINT code) {
        NMHDR header{from, id, code};
        return SendMessageA(dialog_.m_hWnd, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
    }
    HWND frame_ = nullptr;
    CWnd parent_;
    CRoutesDialog dialog_;
};

TEST_F(RoutesTest, ModelessDialogFromTheResourceHandleRunsOnInitDialog) {
    // The failed attempt must leave the object unbound, since the next Create uses the same one.
    ASSERT_TRUE(dialog_.Create(MAKEINTRESOURCEA(0), &parent_) == FALSE); // no such template
    EXPECT_TRUE(g_log.empty());
    ASSERT_TRUE(dialog_.Create("IDD_MFC_ROUTES", &parent_));
    // Read without pumping: OnInitDialog has already run when Create returns.
    EXPECT_EQ(g_log, (std::vector<std::string>{"init"}));
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog_.m_hWnd), &dialog_);
    EXPECT_EQ(::GetParent(dialog_.m_hWnd), frame_);
    // The dialog log may hold entries of other tests, so only its last one is looked at.
    EXPECT_TRUE(gx::DialogLog().empty() || gx::DialogLog().back().templateName != "IDD_MFC_ROUTES")
        << "no modal run";
    EXPECT_FALSE(dialog_.Create("IDD_MFC_ROUTES", &parent_)) << "bound already";
    dialog_.DestroyWindow();
    EXPECT_EQ(dialog_.m_hWnd, nullptr);
    // By number, as a palette asks for its template.
    CRoutesDialog second;
    EXPECT_FALSE(second.Create(4321, &parent_));
    EXPECT_EQ(second.m_hWnd, nullptr);
}

TEST_F(RoutesTest, CommandRangesAndUpdateHandlersThroughCCmdUI) {
    ASSERT_TRUE(dialog_.Create("IDD_MFC_ROUTES", &parent_));
    // Both ends of the range count, so 100 and 109 are logged while 110 falls just outside and
    // leaves no trace.
    for (UINT id : {100u, 104u, 109u, 110u})
        SendMessageA(dialog_.m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"init", "command 100", "command 104", "command 109"}));

    struct Case {
        UINT id;
        BOOL disableIfNoHandler;
        BOOL handled; // DoUpdate's answer
        bool enabled;
        UINT checked;
        const char* text;
    } cases[] = {
        {100, TRUE, TRUE, true, 0, "100"},
        {101, TRUE, TRUE, false, 0, "101"},
        {102, TRUE, TRUE, true, 1, "102"},
        {103, TRUE, TRUE, false, 0, "three"},
        {105, TRUE, FALSE, true, 0, "105"},  // routing goes on; a command handler exists: enabled
        {107, TRUE, FALSE, true, 0, "107"},  // no update handler, a command handler
        {120, TRUE, FALSE, false, 0, "120"}, // neither: disabled
        {120, FALSE, FALSE, true, 0, "120"}, // ... unless asked not to
    };
    for (const Case& c : cases) {
        // Each round enables the item first. The second case for 120 depends on it, as the first
        // one has left the item disabled.
        HWND item = GetDlgItem(dialog_.m_hWnd, static_cast<int>(c.id));
        ASSERT_NE(item, nullptr);
        ::EnableWindow(item, TRUE);
        // Items with a check handler start out opposite to what is expected: 102 unchecked, the
        // others checked. A handler that did nothing would therefore show.
        CheckDlgButton(dialog_.m_hWnd, static_cast<int>(c.id), BST_CHECKED);
        if (c.id == 102) CheckDlgButton(dialog_.m_hWnd, 102, BST_UNCHECKED);
        CCmdUI ui;
        ui.m_nID = c.id;
        // The control that Enable, SetCheck and SetText act on.
        ui.m_pOther = CWnd::FromHandle(item);
        EXPECT_EQ(ui.DoUpdate(&dialog_, c.disableIfNoHandler), c.handled) << c.id;
        EXPECT_EQ(IsWindowEnabled(item) != FALSE, c.enabled) << c.id;
        // Only 100 to 104 have a handler that sets the check; the rest keep the preset above, so
        // their check says nothing.
        if (c.id <= 104) {
            EXPECT_EQ(IsDlgButtonChecked(dialog_.m_hWnd, static_cast<int>(c.id)), c.checked) << c.id;
        }
        char text[16] = "";
        GetWindowTextA(item, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.id;
        // Once DoUpdate has returned, no CCmdUI may remain as the current one.
        EXPECT_EQ(CCmdUI::Current(), nullptr);
    }
}

TEST_F(RoutesTest, NotificationsByCodeAndIdWithExHandlersPassingOn) {
    ASSERT_TRUE(dialog_.Create("IDD_MFC_ROUTES", &parent_));
    HWND item101 = GetDlgItem(dialog_.m_hWnd, 101);
    HWND edit = GetDlgItem(dialog_.m_hWnd, 200);
    // A top-level window, so it has no child id in the dialog; it stands for a tool tip.
    HWND popup = CreateWindowExA(0, "MfcRoutesFrame", "tip", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        HWND from;
        UINT_PTR idFrom;
        UINT code;
        LRESULT result;
        std::vector<std::string> log;
    } cases[] = {
        {item101, 101, NM_DBLCLK, 7, {"dblclk 101"}},
        {GetDlgItem(dialog_.m_hWnd, 102), 102, NM_DBLCLK, 0, {}}, // another control
        {item101, 101, NM_RCLICK, 0, {}},                         // another code
        {item101, 101, TTN_NEEDTEXTA, 0, {"tip 101"}},            // the _EX handler takes it
        // A tool tip is no child: id 0, which the _EX handler passes on to the next entry.
        {popup, reinterpret_cast<UINT_PTR>(item101), TTN_NEEDTEXTA, 9, {"tip 0", "tip after 0"}},
        // The edit's object answers its own clicks; its right clicks reach the parent too.
        {edit, 200, NM_CLICK, 5, {"reflected click"}},
        {edit, 200, NM_RCLICK, 0, {"reflected rclick", "parent rclick"}},
        {edit, 200, NM_DBLCLK, 3, {"reflected dblclk"}}, // an _EX handler answering TRUE keeps it
    };
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(Notify(c.from, c.idFrom, c.code), c.result) << c.code;
        EXPECT_EQ(g_log, c.log) << c.code;
    }
    // Neither the dialog nor the frame owns this window, so it has to go here, before TearDown
    // unregisters its class.
    DestroyWindow(popup);
}

// ---- pre-translation ----

class CTranslating : public CWnd {
public:
    // The name marks this window in the log; the answer decides whether it uses up the test
    // message.
    CTranslating(const char* name, bool answer) : m_name(name), m_answer(answer) {}
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_USER + 5) Log(m_name);
        // Other messages are never used up, so the normal traffic of the windows goes on
        // undisturbed.
        return m_answer && pMsg->message == WM_USER + 5;
    }
    std::string m_name;
    bool m_answer;

protected:
    // Logs delivery separately from the offers above, so a message that was offered but never
    // dispatched can be told apart.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER + 5) Log("dispatched to " + m_name);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(RoutesTest, PumpedMessagesAreOfferedFromTheTargetUpToItsTopLevelWindow) {
    struct Case {
        bool childAnswers;
        std::vector<std::string> log;
    } cases[] = {
        {false, {"grandchild", "child", "top", "dispatched to grandchild"}},
        {true, {"grandchild", "child"}}, // used up: neither the top-level window nor the dispatch
    };
    for (const Case& c : cases) {
        CTranslating top("top", false), child("child", c.childAnswers), grandchild("grandchild", false);
        // The top-level window is owned by the frame: the walk stops at it, not at its owner.
        ASSERT_TRUE(top.CreateEx(0, "MfcRoutesFrame", "top", WS_POPUP, RECT{0, 0, 50, 50}, &parent_, 0));
        ASSERT_TRUE(child.Create("MfcRoutesFrame", "child", WS_CHILD, RECT{0, 0, 20, 20}, &top, 1));
        ASSERT_TRUE(grandchild.Create("MfcRoutesFrame", "grandchild", WS_CHILD, RECT{0, 0, 5, 5}, &child, 2));
        gx::PumpMessages();
        g_log.clear();
        // Posted, not sent: only messages taken from the queue go through pre-translation.
        grandchild.PostMessage(WM_USER + 5);
        gx::PumpMessages();
        EXPECT_EQ(g_log, c.log);
        // Takes the child windows along, so all three objects are unbound before they leave scope.
        top.DestroyWindow();
    }
}

TEST_F(RoutesTest, DialogPreTranslationTranslatesAcceleratorsAndKeepsTheDialogKeyboard) {
    ASSERT_TRUE(dialog_.Create("IDD_MFC_ROUTES", &parent_));
    // FVIRTKEY makes 'N' a virtual-key code, which Ctrl+N matches. Command 104 lies in the
    // dialog's command range, so OnRange logs it.
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'N', 104}};
    dialog_.m_accel = CreateAcceleratorTableA(keys, 1);
    ::SetFocus(GetDlgItem(dialog_.m_hWnd, 200));
    gx::PumpMessages();
    g_log.clear();
    // The key goes to the focused edit, and the walk up from there reaches the dialog's
    // PreTranslateMessage, which holds the accelerators.
    gx::PressKey('N', gx::kCtrl);
    gx::PressKey(VK_TAB);
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"command 104"}));
    // Tab moved the focus through the dialog keyboard, from the edit to the first tab stop.
    EXPECT_NE(GetFocus(), GetDlgItem(dialog_.m_hWnd, 200));
    DestroyAcceleratorTable(dialog_.m_accel);
    // PreTranslateMessage tests this pointer, so it must not keep the destroyed table.
    dialog_.m_accel = nullptr;
}

} // namespace msgroute_test
