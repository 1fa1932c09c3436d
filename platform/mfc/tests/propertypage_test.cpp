// Property pages: made from their template as a child of the dialog that holds them, read from the
// resource module of their construction, titled, and never ending their holder themselves.
#include <afxdlgs.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>

namespace propertypage_test {

// Creates property pages inside a running modal dialog and checks their window, position, captions
// and lifetime. The page takes its template from the module that was current when it was
// constructed, so the tests set the resource handle first and one clears it again before the page
// is created. The checks on the live page run in the dialog responder while DoModal is active, and
// those on its end follow after DoModal returns.
HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

class CTestPage : public CPropertyPage {
public:
    CTestPage() : CPropertyPage("IDD_MFC_PAGE") {}
    CEdit m_edit;
    int m_inits = 0;
    BOOL OnInitDialog() override {
        CPropertyPage::OnInitDialog();
        ++m_inits;
        return TRUE;
    }

protected:
    // Binds m_edit to control 201, which the test later confirms by looking the window up in the
    // permanent map.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 201, m_edit); }
};

class PropertyPageTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The responder and the resource handle outlast a single test, so both are put back here.
        gx::SetDialogResponder(nullptr);
        AfxSetResourceHandle(nullptr);
    }
};

TEST_F(PropertyPageTest, MadeAsAChildOfItsHolderFromTheModuleOfItsConstruction) {
    AfxSetResourceHandle(Self());
    CTestPage page;
    // The holder runs while another module's resources are current: the page still finds its template.
    AfxSetResourceHandle(nullptr);
    CDialog holder;
    HRSRC r = FindResourceA(Self(), "IDD_MFC_TEST", RT_DIALOG);
    // The holder gets its template as a pointer, so it does not depend on the resource handle that
    // was just cleared.
    holder.InitModalIndirect(static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(Self(), r))));
    HWND pageWindow = nullptr;
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        ASSERT_TRUE(page.CreatePage(&holder, POINT{7, 9}));
        EXPECT_FALSE(page.CreatePage(&holder, POINT{0, 0})) << "once";
        pageWindow = page.m_hWnd;
        EXPECT_EQ(::GetParent(pageWindow), d);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(pageWindow, GWL_STYLE));
        // These styles are what lets the page sit inside its holder; popup, caption and frame
        // styles must be absent.
        EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | DS_CONTROL), DWORD(WS_CHILD | WS_VISIBLE | DS_CONTROL));
        EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME), 0u);
        RECT rect{};
        ::GetWindowRect(pageWindow, &rect);
        // The point given to CreatePage is in the holder's client coordinates, so the screen
        // position is converted back to compare with 7, 9.
        POINT at{rect.left, rect.top};
        ::ScreenToClient(d, &at);
        EXPECT_EQ(at.x, 7);
        EXPECT_EQ(at.y, 9);
        EXPECT_EQ(page.m_inits, 1);
        EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(pageWindow, 201)), &page.m_edit);
        // OK and Cancel reaching the page end nothing: only the holder ends.
        ::SendMessageA(pageWindow, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ::SendMessageA(pageWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindow(pageWindow));
        EXPECT_TRUE(page.OnKillActive());
        // Clicking the holder's own OK is what ends DoModal.
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(holder.DoModal(), IDOK);
    EXPECT_FALSE(IsWindow(pageWindow)) << "gone with its holder";
    // The page object outlives its window, so its handle must have been cleared.
    EXPECT_EQ(page.m_hWnd, nullptr);
}

TEST_F(PropertyPageTest, TitleAndMissingTemplate) {
    AfxSetResourceHandle(Self());
    CTestPage page;
    // The caption can be read before a window has been created.
    EXPECT_EQ(std::string(page.GetCaption()), "Page") << "the template's caption";
    // The second argument is a string resource id, and its text replaces the template's caption.
    CPropertyPage titled("IDD_MFC_PAGE", 7400);
    EXPECT_EQ(std::string(titled.GetCaption()), "Titled Page");
    HWND parent =
        CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    CWnd holder;
    holder.Attach(parent);
    CPropertyPage missing(9999u);
    EXPECT_FALSE(missing.CreatePage(&holder, POINT{0, 0}));
    CPropertyPage unbound("IDD_MFC_PAGE");
    CWnd none;
    EXPECT_FALSE(unbound.CreatePage(&none, POINT{0, 0})) << "no holder window";
    // Detached first so that the destructor of holder does not touch the window destroyed on the
    // next line.
    holder.Detach();
    DestroyWindow(parent);
}

} // namespace propertypage_test
