// What a publishing dialog asks of the class library: integer data exchange that keeps the dialog
// open on a bad number, the list control's check boxes and sub-items, the colour dialog, a combo box
// that hears its own notifications reflected, and a window object that deletes itself.
#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace publishcontrols_test {

// Runs dialog and control wrappers against live windows, with responders standing in for the user.
// The fixture makes an active frame window that owns or parents what the tests create, and selects
// this module's resources so that dialog templates are found. Responders act while DoModal is
// running, and the message box and colour dialog logs show afterwards what was asked. The combo
// test follows notifications reflected by the subclassed frame until the control deletes itself.
HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

class CIntegerDialog : public CDialog {
public:
    CIntegerDialog() : CDialog("IDD_MFC_INTEGER") {}
    int m_nWidth = 640;
    int m_nHeight = 480;

protected:
    // Runs in both directions: the members fill the edits when the dialog opens, and OK reads the
    // edits back. A text that does not parse stops the exchange and so keeps the dialog open.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 2011, m_nWidth);
        DDX_Text(pDX, 2014, m_nHeight);
    }
};

LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class PublishControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(Self());
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "MfcPublishFrame";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "MfcPublishFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        // A dialog made without a parent takes the active window as its owner, which the colour
        // dialog test relies on.
        SetActiveWindow(frame_);
        gx::ClearMessageBoxLog();
    }
    void TearDown() override {
        // The responders may hold references to locals of the finished test, so they are removed
        // before anything else runs.
        gx::SetDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        DestroyWindow(frame_);
        gx::PumpMessages();
        // A window class can only be unregistered once its windows are gone, so this follows
        // DestroyWindow.
        UnregisterClassA("MfcPublishFrame", nullptr);
        AfxSetResourceHandle(nullptr);
    }
    HWND frame_ = nullptr;
};

TEST_F(PublishControlsTest, AnIntegerThatDoesNotParseKeepsTheDialogOpen) {
    CIntegerDialog dialog;
    // Answers the box at once, since otherwise it would wait for a user.
    gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    std::vector<std::string> shown;
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        char text[32] = "";
        GetWindowTextA(GetDlgItem(d, 2011), text, sizeof text);
        shown.push_back(text);
        const struct {
            const char* width;
            bool refused;
        } tries[] = {{"abc", true}, {"12x", true}, {"", true}, {"99999999999", true}, {"  -77 ", false}};
        for (const auto& t : tries) {
            SCOPED_TRACE(t.width);
            gx::ClearMessageBoxLog();
            SetWindowTextA(GetDlgItem(d, 2011), t.width);
            gx::ClickDlgItem(d, IDOK);
            // The accepted value ends the dialog, so the checks for a window that is still open no
            // longer apply.
            if (!t.refused) break;
            EXPECT_TRUE(IsWindow(d));
            const auto boxes = gx::MessageBoxLog();
            ASSERT_EQ(boxes.size(), 1U);
            EXPECT_EQ(boxes[0].text, "Please enter an integer.");
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
            // The focus goes to the edit, its whole text selected.
            EXPECT_EQ(GetFocus(), GetDlgItem(d, 2011));
            // Starting at 9 shows that the zeros really came from the edit control. For "abc" the
            // selection runs from 0 to 3, for the empty text from 0 to 0.
            DWORD from = 9, to = 9;
            SendDlgItemMessageA(d, 2011, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            EXPECT_EQ(from, 0U);
            EXPECT_EQ(to, static_cast<DWORD>(std::string(t.width).size()));
        }
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // A single entry shows that the responder ran once and that m_nWidth had reached the edit
    // before the first try.
    EXPECT_EQ(shown, (std::vector<std::string>{"640"}));
    EXPECT_EQ(dialog.m_nWidth, -77);
    EXPECT_EQ(dialog.m_nHeight, 480);
    // The log was cleared before the last try, so an empty log means that -77 was accepted without
    // a message.
    EXPECT_TRUE(gx::MessageBoxLog().empty());
}

TEST_F(PublishControlsTest, ListControlChecksSubItemsAndExtendedStyles) {
    CWnd parent;
    ASSERT_TRUE(parent.Attach(frame_));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, RECT{0, 0, 280, 150}, &parent, 1003));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    EXPECT_EQ(list.GetExtendedStyle(), DWORD(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES));
    int column = 0;
    for (const char* title : {"Publish", "Workspace", "Format...", "Layout..."}) {
        EXPECT_EQ(list.InsertColumn(column, title, LVCFMT_LEFT, 70), column);
        ++column;
    }
    EXPECT_EQ(list.InsertItem(0, ""), 0);
    list.SetItemText(0, 1, "Model space");
    list.SetItemText(0, 2, "JPG");
    list.SetItemText(0, 3, "Default");
    EXPECT_EQ(list.InsertItem(1, ""), 1);
    list.SetItemText(1, 1, "Sheet 2");
    EXPECT_EQ(list.GetItemText(0, 2), CString("JPG"));
    EXPECT_EQ(list.GetItemText(1, 1), CString("Sheet 2"));
    // A sub-item that was never set reads as empty text.
    EXPECT_EQ(list.GetItemText(1, 3), CString(""));
    EXPECT_FALSE(list.GetCheck(0));
    EXPECT_TRUE(list.SetCheck(1));
    EXPECT_TRUE(list.GetCheck(1));
    EXPECT_TRUE(list.SetCheck(1, FALSE));
    EXPECT_FALSE(list.GetCheck(1));
    // There is no row 7, so the check fails instead of adding one.
    EXPECT_FALSE(list.SetCheck(7));
    EXPECT_EQ(list.GetColumnWidth(2), 70);
    RECT r{};
    EXPECT_TRUE(list.GetItemRect(1, &r, LVIR_BOUNDS));
    // The bounds span all four columns: 4 * 70 = 280.
    EXPECT_EQ(r.right - r.left, 280);
    list.DestroyWindow();
    // Hands frame_ back to the fixture, which destroys it in TearDown.
    parent.Detach();
}

TEST_F(PublishControlsTest, ColourDialogStartsAtItsColourAndAnswersTheChoice) {
    gx::ClearColorDialogLog();
    std::optional<COLORREF> answer = RGB(9, 8, 7);
    // The responder reads answer by reference, so the reset further down makes the second dialog
    // end as cancelled.
    gx::SetColorDialogResponder([&](const gx::ColorDialogRequest&) { return answer; });
    CColorDialog dialog(RGB(1, 2, 3), CC_FULLOPEN | CC_SOLIDCOLOR);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetColor(), RGB(9, 8, 7));
    answer.reset();
    CColorDialog black(0, CC_FULLOPEN);
    EXPECT_EQ(black.DoModal(), IDCANCEL);
    const auto log = gx::ColorDialogLog();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].request.initial, RGB(1, 2, 3));
    // CC_RGBINIT was not passed in; it is added because the starting colour is not zero.
    EXPECT_EQ(log[0].request.flags, DWORD(CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR));
    EXPECT_EQ(log[0].request.owner, frame_); // no parent: the active window owns it
    EXPECT_EQ(log[1].request.flags, DWORD(CC_FULLOPEN)); // black needs no initial colour
    ASSERT_EQ(log[0].request.customColors.size(), 16U);
    EXPECT_EQ(log[0].request.customColors[0], CColorDialog::GetSavedCustomColors()[0]);
    gx::SetColorDialogResponder(nullptr);
    gx::ClearColorDialogLog();
}

// What was heard and the deletion flag live outside the combo, because they are read after the
// object is gone.
std::vector<std::string> g_heard;
bool g_deleted = false;

// A drop-down that hears its own choice, close-up and focus loss through reflection and deletes
// itself when its window goes, as an in-place editor does.
class CSelfCombo : public CComboBox {
public:
    ~CSelfCombo() override { g_deleted = true; }

protected:
    void OnSelEndOk() { g_heard.push_back("selendok"); }
    void OnCloseUp() { g_heard.push_back("closeup"); }
    void OnKillFocus() {
        g_heard.push_back("killfocus");
        // Posted and not sent, so the window closes after this handler has returned. Closing it
        // here would delete the object while its own member function is still running.
        PostMessage(WM_CLOSE);
    }
    // Runs once the window is gone, as the last step of its life. The object therefore has to come
    // from new, and nobody else may delete it.
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfCombo, CComboBox)
ON_CONTROL_REFLECT(CBN_SELENDOK, &CSelfCombo::OnSelEndOk)
ON_CONTROL_REFLECT(CBN_CLOSEUP, &CSelfCombo::OnCloseUp)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, &CSelfCombo::OnKillFocus)
END_MESSAGE_MAP()

TEST_F(PublishControlsTest, ReflectedComboNotificationsAndASelfDeletingObject) {
    g_heard.clear();
    g_deleted = false;
    CWnd parent;
    ASSERT_TRUE(parent.SubclassWindow(frame_)); // the parent's class-library procedure reflects
    HWND other = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 200, 150, 40, 16, frame_, nullptr, nullptr, nullptr);
    auto* combo = new CSelfCombo;
    ASSERT_TRUE(combo->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST, RECT{10, 10, 110, 110}, &parent, 1004));
    // Kept because combo points to a deleted object once the focus has moved away.
    const HWND handle = combo->m_hWnd;
    combo->AddString("JPG");
    combo->AddString("PNG");
    combo->SetCurSel(0);
    combo->SetHorizontalExtent(140);
    EXPECT_EQ(combo->GetHorizontalExtent(), 140U);
    combo->SetFocus();
    combo->ShowDropDown(TRUE);
    // The arrow key moves the choice from item 0 to item 1 and Return accepts it, so the accepted
    // selection is heard before the list closes.
    gx::PressKey(VK_DOWN);
    gx::PressKey(VK_RETURN);
    gx::PumpMessages();
    EXPECT_EQ(g_heard, (std::vector<std::string>{"selendok", "closeup"}));
    EXPECT_EQ(combo->GetCurSel(), 1);
    ::SetFocus(other);
    gx::PumpMessages();
    // The focus loss posted WM_CLOSE: the window is gone and the object with it.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"selendok", "closeup", "killfocus"}));
    // Only the saved handle and the global flag are used from here on, not combo.
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(g_deleted);
    DestroyWindow(other);
    // Restores the frame's own procedure and releases the handle, so that TearDown can destroy the
    // window.
    parent.UnsubclassWindow();
}

} // namespace publishcontrols_test
