// The internal error's report (window information, dialog stack, time, template) and its handling
// when a window-message handler raises one.
#include "ui/editfrm.h"

#include "uitest.h"

#include <gtest/gtest.h>
#include <gxwin.h>

#include <regex>
#include <string>

namespace report_test {

const char kTimeLine[] = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n";

LRESULT CALLBACK ClientProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The MDI client answers its active child, kept in the user data.
    if (m == WM_MDIGETACTIVE) return static_cast<LRESULT>(GetWindowLongPtrA(w, GWLP_USERDATA));
    return DefWindowProcA(w, m, wp, lp);
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        gx::ClearMessageBoxLog();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ClientProc;
        wc.lpszClassName = "UiReportWindow";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        for (HWND w : made_)
            DestroyWindow(w);
        CWnd::DeleteTempMap();
        FormDialogStack() = nullptr;
        AfxSetResourceHandle(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        UnregisterClassA("UiReportWindow", nullptr);
    }
    HWND Make(const char* title) {
        HWND w = CreateWindowExA(0, "UiReportWindow", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        made_.push_back(w);
        return w;
    }
    static CBugException Bug() {
        return CBugException("CCommonD: Value is NULL", "src/ui/cvdata.h", "Mon Jan 05 10:00:00 2026",
                             "Jan 06 2026", "11:12:13", 123);
    }
    std::vector<HWND> made_;
};

// The part of the report after the time line, which the test cannot know.
std::string AfterTime(const std::string& text, const std::string& before) {
    const std::regex pattern(
        "^" + std::regex_replace(before, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)") + kTimeLine);
    std::smatch match;
    EXPECT_TRUE(std::regex_search(text, match, pattern)) << text;
    return match.empty() ? text : match.suffix().str();
}

TEST_F(ReportTest, WithoutMainWindowOrDialogsAndTheTemplateOfTheResources) {
    const std::string text = Bug().ReportText().GetString();
    EXPECT_EQ(AfterTime(text, "\n*** Internal error ***\t"),
              "\n\nActive window: None\nDialog stack:\n\nCCommonD: Value is NULL\n\nFile:\tsrc/ui/cvdata.h\n"
              "..created: Mon Jan 05 10:00:00 2026\n..compiled: Jan 06 2026 at 11:12:13\nLine 123\n"
              "\n\tTry to continue?\n");
}

TEST_F(ReportTest, BuiltInTemplatePutsTheTimeOnItsOwnLine) {
    // A module without string 24000: the platform library.
    AfxSetResourceHandle(gx::ModuleFromAddress(reinterpret_cast<const void*>(&GetTickCount)));
    const std::string text = Bug().ReportText().GetString();
    EXPECT_EQ(AfterTime(text, "\n*** Internal error ***\n"),
              "\nActive window: None\nDialog stack:\n\n\nCCommonD: Value is NULL\n\nFile:\tsrc/ui/cvdata.h\n"
              "..created: Mon Jan 05 10:00:00 2026\n..compiled: Jan 06 2026 at 11:12:13\nLine 123\n"
              "\n\tTry to continue?\n");
}

TEST_F(ReportTest, FrameChildDialogStackCaptionAndAnswer) {
    CWinApp app("DGN Forms");
    CMDIFrameWnd frame;
    frame.Attach(Make("Main Frame"));
    HWND client = Make("client");
    HWND child = Make("Drawing1");
    frame.m_hWndMDIClient = client;
    app.m_pMainWnd = &frame;

    const auto windows = [](const std::string& text) {
        const size_t from = text.find("Active window: "), to = text.find("\n\n", from);
        return text.substr(from, to - from + 1);
    };
    EXPECT_EQ(windows(Bug().ReportText().GetString()),
              "Active window: MDIFrameWnd \"Main Frame\"\nDialog stack:\n");
    SetWindowLongPtrA(client, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(child));
    EXPECT_EQ(windows(Bug().ReportText().GetString()),
              "Active window: MDIChildWnd \"Drawing1\"\nDialog stack:\n");
    EXPECT_EQ(GetActiveFormWindow()->GetSafeHwnd(), child);

    CDlgStackEntry older{Make("Export options"), "CDGNExportDialog", nullptr};
    CDlgStackEntry newer{Make("Fonts"), "CFontsDialog", &older};
    FormDialogStack() = &newer;
    EXPECT_EQ(windows(Bug().ReportText().GetString()),
              "Active window: Dialog\t\"Fonts\"\nDialog stack:\n  CFontsDialog\t\"Fonts\"\n"
              "  CDGNExportDialog\t\"Export options\"\n");

    HWND owner = nullptr;
    gx::SetMessageBoxResponder([&](HWND o, const std::string&, const std::string&, UINT) {
        owner = o;
        return IDNO;
    });
    EXPECT_EQ(Bug().ShowReport(MB_YESNO | MB_ICONSTOP), IDNO);
    const auto boxes = gx::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "DGN Forms");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONSTOP));
    EXPECT_EQ(owner, newer.window);
    frame.Detach();
}

// A window whose handler breaks an invariant of the library.
class CFailingWnd : public CWnd {
public:
    int calls = 0;
    LRESULT OnRead(WPARAM, LPARAM) {
        ++calls;
        CDateD date;
        date.Get();
        return 1;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFailingWnd, CWnd)
ON_MESSAGE(WM_USER + 50, &CFailingWnd::OnRead)
END_MESSAGE_MAP()

TEST_F(ReportTest, RaisingHandlerShowsOneBoxAndTheProgramGoesOn) {
    CFailingWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(Make("failing")));
    EXPECT_EQ(wnd.SendMessage(WM_USER + 50), 0);
    ASSERT_EQ(gx::MessageBoxLog().size(), 1u);
    EXPECT_EQ(gx::MessageBoxLog()[0].text, "CCommonD: Value is NULL");
    wnd.PostMessage(WM_USER + 50);
    EXPECT_EQ(gx::PumpMessages(), 1);
    EXPECT_EQ(wnd.calls, 2);
    EXPECT_EQ(gx::MessageBoxLog().size(), 2u);
    EXPECT_TRUE(IsWindow(wnd.GetSafeHwnd()));
}

} // namespace report_test
