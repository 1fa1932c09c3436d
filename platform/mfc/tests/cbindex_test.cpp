// A drop-down list's index exchanged with a member (DDX_CBIndex): shown when the dialog opens, read
// back on OK after the user's choice; an index past the items shows no selection and reads back -1.
// The dialog's help id is kept for the help system.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

namespace cbindex_test {

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

class CIndexDialog : public CDialog {
public:
    explicit CIndexDialog(int index) : CDialog("IDD_MFC_CBINDEX"), m_index(index) {}
    int m_index;

    BOOL OnInitDialog() override {
        for (const char* item : {"Thin", "Medium", "Thick"})
            SendDlgItemMessageA(m_hWnd, 1101, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        CDialog::OnInitDialog();
        SetHelpID(4321);
        return TRUE;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_CBIndex(pDX, 1101, m_index); }
};

class CbIndexTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceHandle(Self()); }
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        AfxSetResourceHandle(nullptr);
    }
};

TEST_F(CbIndexTest, TheIndexShowsAndComesBackAfterTheUsersChoice) {
    struct Case {
        int start;
        int shown;      // the list's selection when the dialog opens
        int downs;      // Down presses in the dropped list, then Enter (none: no choice)
        int result;     // the member after OK
    } cases[] = {{1, 1, 1, 2}, {0, 0, 0, 0}, {5, -1, 0, -1}, {-1, -1, 1, 0}, {2, 2, 3, 2}};
    for (const Case& c : cases) {
        CIndexDialog dialog(c.start);
        EXPECT_EQ(dialog.m_nIDHelp, 0u);
        int shown = -9;
        gx::SetDialogResponder([&](HWND d, const std::string&) {
            HWND list = GetDlgItem(d, 1101);
            shown = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
            EXPECT_EQ(dialog.m_nIDHelp, 4321u);
            SetFocus(list);
            if (c.downs > 0) {
                gx::PressKey(VK_F4);
                for (int i = 0; i < c.downs; ++i)
                    gx::PressKey(VK_DOWN);
                gx::PressKey(VK_RETURN);
                gx::PumpMessages();
            }
            gx::ClickDlgItem(d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << c.start;
        EXPECT_EQ(shown, c.shown) << c.start;
        EXPECT_EQ(dialog.m_index, c.result) << c.start;
    }
}

} // namespace cbindex_test
