// Windows, message maps, data exchange and modal dialogs of the class library.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs dialogs modally with a scripted responder standing in for the user, then checks events,
// exchanged data and the binding between window handles and their objects. The fixture registers a
// window class and activates a frame that becomes the dialogs' owner. DoModal calls the responder
// while the dialog is open, and the responder must click a closing button for DoModal to return.
// Handlers log to this vector, which SetUp empties for each test.
std::vector<std::string> g_events;

class CTestDialog : public CDialog {
public:
    CTestDialog() : CDialog("IDD_MFC_TEST") {}
    CButton m_check;
    // Stays -1 unless data is saved, so a test can tell "never saved" from a saved 0.
    int m_saved = -1;

    BOOL OnInitDialog() override {
        // The base call runs the data exchange that binds m_check to control 1001; SetCheck below
        // needs that window.
        CDialog::OnInitDialog();
        g_events.push_back("init");
        m_check.SetCheck(1);
        return TRUE;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        // Runs in both directions and comes first, because GetCheck needs a bound control.
        DDX_Control(pDX, 1001, m_check);
        if (pDX->m_bSaveAndValidate) m_saved = m_check.GetCheck();
    }
    void OnHelp() { g_events.push_back("help"); }
    BOOL OnHelpInfo(HELPINFO* info) {
        g_events.push_back("helpinfo:" + std::to_string(info->iCtrlId));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
ON_COMMAND(9, &CTestDialog::OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        AfxSetResourceHandle(Self());
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "MfcTestFrame";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "MfcTestFrame", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        // A dialog created without a parent takes the active window as its owner, which the first
        // test compares with frame_.
        SetActiveWindow(frame_);
    }
    void TearDown() override {
        // Responders capture test locals by reference, so none may stay installed after the test
        // body ends.
        gx::SetDialogResponder(nullptr);
        DestroyWindow(frame_);
        UnregisterClassA("MfcTestFrame", nullptr);
        AfxSetResourceHandle(nullptr);
    }
    HWND frame_ = nullptr;
};

TEST_F(DialogTest, OkExchangesDataThroughTheMapAndControls) {
    CTestDialog dialog;
    HWND seen = nullptr;
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        seen = d;
        EXPECT_EQ(name, "IDD_MFC_TEST");
        EXPECT_EQ(CWnd::FromHandlePermanent(d), &dialog);
        EXPECT_EQ(CWnd::FromHandlePermanent(GetDlgItem(d, 1001)), &dialog.m_check); // subclassed by DDX_Control
        EXPECT_EQ(dialog.GetOwner()->m_hWnd, frame_); // no parent given: the active window owns it
        EXPECT_EQ(IsDlgButtonChecked(d, 1001), 1u);
        gx::ClickDlgItem(d, 9);    // ON_COMMAND
        gx::PressF1(d);            // ON_WM_HELPINFO, from the focused OK button
        // Initialisation set the check to 1; this click makes it 0, and the OK click then saves
        // that 0 into m_saved.
        gx::ClickDlgItem(d, 1001); // the check box clears
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(g_events, (std::vector<std::string>{"init", "help", "helpinfo:1"}));
    EXPECT_EQ(dialog.m_saved, 0); // OnOK ran UpdateData(TRUE)
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_check.m_hWnd, nullptr);
}

TEST_F(DialogTest, CancelAndMissingTemplates) {
    CTestDialog dialog;
    gx::SetDialogResponder([](HWND d, const std::string&) { gx::ClickDlgItem(d, IDCANCEL); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel ends the dialog without the saving pass; the exchange at start-up ran with
    // m_bSaveAndValidate false and left m_saved alone.
    EXPECT_EQ(dialog.m_saved, -1);
    CDialog none;
    // With no template there is nothing to create, so DoModal returns -1 and the responder is not
    // needed.
    EXPECT_EQ(none.DoModal(), -1);
    CDialog missing("IDD_NOT_THERE");
    EXPECT_EQ(missing.DoModal(), -1);
    // A template in memory, found by name by the caller.
    HRSRC r = FindResourceA(Self(), "IDD_MFC_TEST", RT_DIALOG);
    CDialog indirect;
    indirect.InitModalIndirect(static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(Self(), r))));
    // The responder installed at the top is still active and cancels this dialog too.
    EXPECT_EQ(indirect.DoModal(), IDCANCEL);
}

// A dialog that makes class-library windows while it initialises and while it runs: each is bound
// to its object, and the dialog ends normally.
class CMakingDialog : public CDialog {
public:
    CMakingDialog() : CDialog("IDD_MFC_TEST") {}
    CWnd m_first;
    CWnd m_second;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Creates a window from inside the dialog's own initialisation, so binding the child must
        // not disturb the dialog's binding. The class comes from the fixture's SetUp.
        m_first.Create("MfcTestFrame", "first", WS_CHILD, RECT{0, 0, 10, 10}, this, 77);
        return TRUE;
    }
};

TEST_F(DialogTest, WindowsMadeDuringAModalRunAreBoundToTheirObjects) {
    CMakingDialog dialog;
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        EXPECT_TRUE(dialog.m_second.Create("MfcTestFrame", "second", WS_CHILD, RECT{0, 0, 5, 5}, &dialog, 78));
        EXPECT_EQ(CWnd::FromHandlePermanent(GetDlgItem(d, 77)), &dialog.m_first);
        EXPECT_EQ(CWnd::FromHandlePermanent(GetDlgItem(d, 78)), &dialog.m_second);
        EXPECT_EQ(CWnd::FromHandlePermanent(d), &dialog);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // No hook is left behind: a plain window afterwards binds to nothing.
    HWND plain = CreateWindowExA(0, "MfcTestFrame", "plain", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    DestroyWindow(plain);
}

TEST_F(DialogTest, OwnerIsExplicitElseTheParent) {
    HWND child = CreateWindowExA(0, "MfcTestFrame", "child", WS_CHILD, 0, 0, 1, 1, frame_, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "MfcTestFrame", "other", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    CWnd wnd;
    ASSERT_TRUE(wnd.Attach(child));
    CWnd second;
    // A handle has at most one permanent object, so the second Attach is refused and wnd keeps the
    // child.
    EXPECT_FALSE(second.Attach(child)); // bound already
    EXPECT_EQ(wnd.GetOwner()->m_hWnd, frame_);
    CWnd otherWnd;
    otherWnd.Attach(other);
    wnd.SetOwner(&otherWnd);
    EXPECT_EQ(wnd.GetOwner(), &otherWnd);
    EXPECT_EQ(CWnd::FromHandle(frame_), CWnd::FromHandle(frame_)); // one temporary object per window
    EXPECT_EQ(CWnd::FromHandlePermanent(frame_), nullptr);
    // Frees the temporary wrappers, including the one for frame_, so pointers from FromHandle must
    // not be used after this.
    CWnd::DeleteTempMap();
    // Detach drops the map entry but leaves the window alive; the child is later destroyed with
    // frame_ in TearDown.
    EXPECT_EQ(wnd.Detach(), child);
    EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
    otherWnd.Detach();
    // This popup has no parent to take it down, so it is destroyed here, before TearDown
    // unregisters its class.
    DestroyWindow(other);
}

} // namespace
