// Windows made by their objects, the superclass slot asked as the class library asks it, edits and
// combo boxes, and owner drawing, colours and _EX notifications reflected to the control.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mfc_controls_test {

// Checks that a window created through its C++ object is bound to that object before its first
// message arrives, and that messages sent to the host are passed back to the control. The combo's
// and host's handlers append to this shared log. The test clears it before each phase and compares
// the whole vector, so a missing, extra or reordered entry fails.
std::vector<std::string> g_seen;

// A combo box that logs what reaches its object.
class CLoggingCombo : public CComboBox {
public:
    int superAsked = 0;
    bool sawCreate = false;
    void DrawItem(LPDRAWITEMSTRUCT dis) override { g_seen.push_back("draw:" + std::to_string(dis->itemID)); }
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        g_seen.push_back("measure:" + std::to_string(static_cast<int>(mis->itemID)));
        mis->itemHeight = 21;
    }
    // The list has no strings, so CBS_SORT orders by item data through this override: adding 30,
    // 10, 20 gives 10, 20, 30, and index 0 holds 10.
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override {
        return cis->itemData1 < cis->itemData2 ? -1 : (cis->itemData1 > cis->itemData2 ? 1 : 0);
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
        g_seen.push_back("ctlcolor:" + std::to_string(type) + (dc && wnd ? "" : "?"));
        return nullptr;
    }
    BOOL OnDropDown() {
        g_seen.push_back("combo:dropdown");
        // FALSE means the reflected notification was not consumed, so the host's own handler runs
        // next and logs "host:dropdown" after "combo:dropdown".
        return FALSE;
    }

protected:
    WNDPROC* GetSuperWndProcAddr() override {
        ++superAsked;
        // Set only when the slot is asked while m_hWnd is already filled in, which shows that the
        // handle was bound by then.
        if (m_hWnd && !sawCreate) sawCreate = true;
        return CComboBox::GetSuperWndProcAddr();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLoggingCombo, CComboBox)
ON_WM_CTLCOLOR()
ON_CONTROL_REFLECT_EX(CBN_DROPDOWN, &CLoggingCombo::OnDropDown)
END_MESSAGE_MAP()

class CHost : public CWnd {
public:
    void OnDropDown() { g_seen.push_back("host:dropdown"); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHost, CWnd)
ON_CONTROL(CBN_DROPDOWN, 5, &CHost::OnDropDown)
END_MESSAGE_MAP()

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

TEST(MfcControls, CreateBindsBeforeTheFirstMessageAndReflectsToTheControl) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "MfcHost";
    RegisterClassA(&wc);
    CHost host;
    ASSERT_TRUE(host.CreateEx(0, "MfcHost", "host", WS_POPUP, RECT{0, 0, 300, 200}, nullptr, 0));
    g_seen.clear();

    CLoggingCombo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, RECT{5, 5, 105, 105}, &host,
                             5));
    EXPECT_TRUE(combo.sawCreate);
    EXPECT_GT(combo.superAsked, 1); // when made, and for messages left to the default
    EXPECT_EQ(combo.GetDlgCtrlID(), 5);
    // WM_MEASUREITEM arrives while the window is still being created, so these entries need the
    // early binding. Item -1 is the selection field, 0 the list rows.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"measure:-1", "measure:0"}));
    EXPECT_EQ(combo.GetItemHeight(-1), 21);
    for (LPARAM v : {30, 10, 20})
        combo.SendMessage(CB_ADDSTRING, 0, v);
    EXPECT_EQ(combo.GetItemData(0), 10u);
    g_seen.clear();
    combo.SetCurSel(2);
    combo.ShowDropDown();
    // Sent straight to the combo; the logged type 2 is WM_CTLCOLORLISTBOX minus WM_CTLCOLORMSGBOX.
    combo.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(GetDC(nullptr)), reinterpret_cast<LPARAM>(combo.m_hWnd));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"draw:2", "combo:dropdown", "host:dropdown", "ctlcolor:2"}));

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | ES_UPPERCASE, RECT{5, 120, 105, 140}, &host, 6));
    edit.SetWindowText("abc");
    int s = 0, e = 0;
    // An end of -1 selects to the end of the text: in "ABC" that is 1 to 3, so replacing "BC" with
    // "x" leaves "AX".
    edit.SetSel(1, -1);
    edit.GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    edit.ReplaceSel("x");
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "AX");

    CButton button;
    ASSERT_TRUE(button.Create("Go", WS_CHILD | BS_PUSHBUTTON, RECT{5, 150, 55, 170}, &host, 7));
    EXPECT_EQ(button.SendMessage(WM_GETDLGCODE), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    CEdit failed;
    EXPECT_FALSE(failed.Create(WS_CHILD, RECT{0, 0, 1, 1}, nullptr, 8)); // a child needs a parent
    EXPECT_EQ(failed.m_hWnd, nullptr);
    // The host takes its child windows with it, and must be gone before its class can be
    // unregistered.
    host.DestroyWindow();
    CWnd::DeleteTempMap();
    UnregisterClassA("MfcHost", nullptr);
}

} // namespace mfc_controls_test
