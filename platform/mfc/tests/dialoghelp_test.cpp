// The "&Help" button of a dialog (ID_HELP) asks the application for the dialog's help context; an
// application that has no help does nothing with it.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

namespace dialoghelptest {

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

class CHelpDialog : public CDialog {
public:
    explicit CHelpDialog(UINT helpId) : CDialog("IDD_MFC_HELP"), m_help(helpId) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetHelpID(m_help);
        return TRUE;
    }
    UINT m_help;
};

// An application without help: its requests end there.
class CNoHelpApp : public CWinApp {
public:
    CNoHelpApp() : CWinApp("nohelp") {}
    void WinHelp(DWORD_PTR data, UINT) override { asked.push_back(data); }
    std::vector<DWORD_PTR> asked;
};

// Presses Help, then closes the dialog with Cancel.
void PressHelp() {
    gx::SetDialogResponder([](HWND dialog, const std::string&) {
        EXPECT_TRUE(gx::ClickDlgItem(dialog, ID_HELP));
        EXPECT_TRUE(IsWindow(dialog)); // Help leaves the dialog open
        gx::ClickDlgItem(dialog, IDCANCEL);
    });
}

TEST(DialogHelp, HelpAsksTheApplicationForTheDialogsContext) {
    AfxSetResourceHandle(Self());
    PressHelp();
    {
        CWinApp app("help");
        gx::mfc::TakeWinHelpRequests();
        CHelpDialog dialog(4154);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        const std::vector<gx::mfc::WinHelpRequest> requests = gx::mfc::TakeWinHelpRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].data, DWORD_PTR(HID_BASE_RESOURCE + 4154));
        EXPECT_EQ(requests[0].command, UINT(HELP_CONTEXT));
    }
    {
        CNoHelpApp app;
        CHelpDialog dialog(4152);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(app.asked, (std::vector<DWORD_PTR>{HID_BASE_RESOURCE + 4152}));
        EXPECT_TRUE(gx::mfc::TakeWinHelpRequests().empty());
    }
    gx::SetDialogResponder(nullptr);
}

} // namespace dialoghelptest
