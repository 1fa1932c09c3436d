// Message-map entries of controls and timers, reflection of a control's notifications, the catch of
// a handler's exception, the list box wrapper, the application object and the wait cursor.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace wndmsg_test {

// Handlers append here in the order they run, so a test compares one whole sequence. SetUp empties
// it, and a test with several stages clears it between them.
std::vector<std::string> g_events;

class CFailure : public CSimpleException {
public:
    // The handler tests look for this exact text in the message box log.
    LPCSTR GetMessageText() const override { return "handler failed"; }
};

class CChild : public CListBox {
public:
    bool reflect = true;
    void OnSelChange() { g_events.push_back("child:selchange"); }
    void OnTimer(UINT_PTR id) { g_events.push_back("child:timer" + std::to_string(id)); }
    void OnKeyUp(UINT key, UINT, UINT) {
        // The event is logged before the throw, so the log proves that the handler ran. The
        // exception is thrown as a pointer, as MFC does, and whoever catches it has to delete it.
        g_events.push_back("child:keyup" + std::to_string(key));
        throw new CFailure;
    }
    void OnRButtonDown(UINT flags, CPoint p) {
        g_events.push_back("child:rbutton" + std::to_string(flags) + "@" + std::to_string(p.x) + "," +
                           std::to_string(p.y));
    }
    UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        // With reflect off, this returns FALSE without asking the base class, so the notification
        // counts as unhandled and goes on to the parent's own map entry.
        return reflect && CListBox::OnChildNotify(message, wParam, lParam, pResult);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CChild, CListBox)
ON_CONTROL_REFLECT(LBN_SELCHANGE, &CChild::OnSelChange)
ON_WM_TIMER()
ON_WM_KEYUP()
ON_WM_RBUTTONDOWN()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

class CParent : public CWnd {
public:
    void OnListChange() { g_events.push_back("parent:selchange"); }
    void OnSetFocus(CWnd*) { g_events.push_back("parent:setfocus"); }

protected:
    DECLARE_MESSAGE_MAP()
};

// The 7 must match the control id SetUp gives the list box, or the parent's entry is not found.
BEGIN_MESSAGE_MAP(CParent, CWnd)
ON_LBN_SELCHANGE(7, &CParent::OnListChange)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Lets a plain window answer as an MDI client: the active child is the handle kept in its user
    // data, null until a test stores one, and the child is reported as maximized.
    if (m == WM_MDIGETACTIVE) {
        if (lp) *reinterpret_cast<BOOL*>(lp) = TRUE;
        return static_cast<LRESULT>(GetWindowLongPtrA(w, GWLP_USERDATA));
    }
    return DefWindowProcA(w, m, wp, lp);
}

class WndMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        gx::ClearMessageBoxLog();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "MfcPlain";
        RegisterClassA(&wc);
        top_ = CreateWindowExA(0, "MfcPlain", "Top", WS_POPUP, 10, 10, 200, 200, nullptr, nullptr, nullptr,
                               nullptr);
        // For a child window the menu argument carries the control id. LBS_NOTIFY is what makes
        // the list box send LBN_SELCHANGE.
        list_ = CreateWindowExA(0, "ListBox", "", WS_CHILD | LBS_NOTIFY, 20, 30, 100, 100, top_,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(7)), nullptr, nullptr);
        // Both windows exist before they are subclassed, so no creation message reaches the
        // handlers under test. AddString needs the attached handle and so comes after.
        ASSERT_TRUE(parent_.SubclassWindow(top_));
        ASSERT_TRUE(child_.SubclassWindow(list_));
        child_.AddString("a");
        child_.AddString("b");
    }
    void TearDown() override {
        // Destroying the top window destroys the list box with it. This comes before
        // UnregisterClassA, which fails while a window of the class still exists.
        DestroyWindow(top_);
        CWnd::DeleteTempMap();
        gx::PumpMessages();
        UnregisterClassA("MfcPlain", nullptr);
    }
    HWND top_ = nullptr, list_ = nullptr;
    CParent parent_;
    CChild child_;
};

TEST_F(WndMsgTest, ReflectedNotificationRunsTheControlsHandlerInstead) {
    SendMessageA(list_, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(g_events, (std::vector<std::string>{"child:selchange"}));
    g_events.clear();
    child_.reflect = false;
    SendMessageA(list_, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 20));
    EXPECT_EQ(g_events, (std::vector<std::string>{"parent:selchange"}));
    // Setting the selection in code tells nobody.
    g_events.clear();
    child_.SetCurSel(0);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(WndMsgTest, MapEntriesOfTimersMouseFocusAndDialogCodes) {
    child_.SetTimer(3, 100);
    // The clock is moved by exactly the timer's period and the pump then delivers WM_TIMER, so the
    // test does not wait in real time.
    gx::AdvanceClock(100);
    gx::PumpMessages();
    child_.KillTimer(3);
    SendMessageA(list_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 5));
    ::SetFocus(top_);
    ::SetFocus(nullptr);
    // MK_RBUTTON is 2 and MAKELPARAM(4, 5) unpacks to x 4, y 5, which gives "rbutton2@4,5".
    EXPECT_EQ(g_events, (std::vector<std::string>{"child:timer3", "child:rbutton2@4,5", "parent:setfocus"}));
    EXPECT_EQ(SendMessageA(list_, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);

    // ModifyStyle returns TRUE if the style changed. The same call repeated finds the one bit gone
    // and the other set, so it returns FALSE.
    EXPECT_TRUE(child_.ModifyStyle(LBS_NOTIFY, LBS_MULTIPLESEL));
    EXPECT_FALSE(child_.ModifyStyle(LBS_NOTIFY, LBS_MULTIPLESEL));
    EXPECT_EQ(child_.GetStyle() & (LBS_NOTIFY | LBS_MULTIPLESEL), static_cast<DWORD>(LBS_MULTIPLESEL));
    child_.SelItemRange(TRUE, 0, 1);
    EXPECT_EQ(child_.GetSelCount(), 2);
    child_.SelItemRange(FALSE, 0, 0);
    EXPECT_EQ(child_.GetSel(0), 0);
    CString text;
    child_.GetText(1, text);
    EXPECT_STREQ(text, "b");

    child_.Invalidate(FALSE);
    EXPECT_EQ(gx::Invalidations(list_).count, 1);
    CWnd::DeleteTempMap();
    EXPECT_EQ(child_.GetFont(), nullptr);
    // The value stands for no real font; the test checks that the same handle comes back through
    // the wrapper.
    SendMessageA(list_, WM_SETFONT, 0x1230, 0);
    ASSERT_NE(child_.GetFont(), nullptr);
    EXPECT_EQ(static_cast<HFONT>(*child_.GetFont()), reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x1230)));
}

TEST_F(WndMsgTest, HandlerExceptionIsReportedOnceAndTheWindowGoesOn) {
    // One message is sent and one posted, so both ways of delivery are covered. VK_DELETE is 46,
    // hence "child:keyup46" twice, and two boxes mean one report for each throw.
    SendMessageA(list_, WM_KEYUP, VK_DELETE, 0);
    child_.PostMessage(WM_KEYUP, VK_DELETE, 0);
    gx::PumpMessages();
    EXPECT_EQ(g_events, (std::vector<std::string>{"child:keyup46", "child:keyup46"}));
    const auto boxes = gx::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "handler failed");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_TRUE(IsWindow(list_));
}

// A window whose creation handler raises: the creation fails, the error is reported.
class CFailingCreate : public CWnd {
public:
    LRESULT OnCreate(WPARAM, LPARAM) { throw new CFailure; }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFailingCreate, CWnd)
ON_MESSAGE(WM_CREATE, &CFailingCreate::OnCreate)
END_MESSAGE_MAP()

CWnd* g_binding = nullptr;
HHOOK g_bindHook = nullptr;
// A CBT hook runs before the new window gets WM_CREATE, so subclassing here lets the object's map
// see that message. The exchange clears g_binding, so one creation is bound and later ones pass
// through.
LRESULT CALLBACK BindOnCreate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_binding)
        std::exchange(g_binding, nullptr)->SubclassWindow(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(g_bindHook, code, wParam, lParam);
}

TEST_F(WndMsgTest, RaisingCreationHandlerFailsTheCreation) {
    CFailingCreate wnd;
    g_binding = &wnd;
    g_bindHook = SetWindowsHookExA(WH_CBT, BindOnCreate, nullptr, GetCurrentThreadId());
    EXPECT_EQ(CreateWindowExA(0, "MfcPlain", "x", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // Unhooked at once, so that windows created by later tests do not pass through BindOnCreate.
    UnhookWindowsHookEx(g_bindHook);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    ASSERT_EQ(gx::MessageBoxLog().size(), 1u);
    EXPECT_EQ(gx::MessageBoxLog()[0].text, "handler failed");
}

TEST_F(WndMsgTest, ApplicationMainWindowAndActiveMdiChild) {
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    {
        // The inner scope ends the application object's life, so the check after it can show that
        // AfxGetApp is null again.
        CWinApp app("Test App");
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_STREQ(AfxGetAppName(), "Test App");
        CMDIFrameWnd frame;
        app.m_pMainWnd = &frame;
        EXPECT_EQ(AfxGetMainWnd(), &frame);
        EXPECT_EQ(frame.MDIGetActive(), nullptr); // no client
        // The fixture's top window serves as the client: CParent has no entry for WM_MDIGETACTIVE,
        // so PlainProc answers it. Its user data is still zero, hence no active child.
        frame.m_hWndMDIClient = top_;
        EXPECT_EQ(frame.MDIGetActive(), nullptr); // no active child
        SetWindowLongPtrA(top_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(list_));
        BOOL maximized = FALSE;
        // The stored handle is the list box's, which child_ is attached to, so the call returns
        // that very object and not a temporary wrapper.
        EXPECT_EQ(frame.MDIGetActive(&maximized), &child_);
        EXPECT_TRUE(maximized);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST_F(WndMsgTest, WaitCursorRestoresTheCursor) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(arrow);
    {
        // The constructor sets the wait cursor and the destructor puts back the earlier one, so
        // the scope decides how long it shows.
        CWaitCursor wait;
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), arrow);
}

} // namespace wndmsg_test
