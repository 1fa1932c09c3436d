// The layout dialog over a page record, the options dialog and its colour buttons with a picker
// window, played by a user.
#include "dialogfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace layoutoptions_test {

using webpubtest::Enabled;

std::string ControlText(HWND dialog, int id) {
    char text[512] = {};
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}
void Type(HWND dialog, int id, const char* text) {
    SetWindowTextA(GetDlgItem(dialog, id), text);
}
const int kPositionButtons[] = {IDC_WP_ABOVE, IDC_WP_BELOW, IDC_WP_RIGHT, IDC_WP_LEFT};

// Whether a size box shows its whole text: the text's width in the box's font within the part of the
// box its arrows leave (the edit's client area, less the margins an edit keeps).
bool ShowsWhole(HWND dialog, int id) {
    HWND edit = GetDlgItem(dialog, id);
    const std::string text = ControlText(dialog, id);
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(edit, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    RECT client{};
    GetClientRect(edit, &client);
    RECT arrows{};
    for (HWND spin = GetWindow(edit, GW_HWNDNEXT); spin && GetWindowRect(spin, &arrows);) {
        // The arrows that sit on the box take their part of it.
        RECT box{};
        GetWindowRect(edit, &box);
        if (arrows.left < box.right && arrows.right > box.left) client.right -= std::min(box.right, arrows.right) - arrows.left;
        break;
    }
    return size.cx + 4 <= client.right - client.left;
}

// The ink of every label that has a box to its right on its row ends at least four pixels before that
// box, in the dialog's last painting (labels "touch" their boxes otherwise).
void ExpectLabelsClearOfTheirBoxes(HWND dialog) {
    UpdateWindow(dialog);
    HBITMAP shot = gx::WindowSnapshot(dialog);
    ASSERT_NE(shot, nullptr);
    DIBSECTION ds{};
    gx::FlushBitmap(shot, &ds);
    const auto pixel = [&](int x, int y) {
        const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + size_t(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    const auto place = [dialog](HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.left));
        ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.right));
        return r;
    };
    int labels = 0;
    for (HWND label = GetWindow(dialog, GW_CHILD); label; label = GetWindow(label, GW_HWNDNEXT)) {
        char kind[32] = {};
        GetClassNameA(label, kind, sizeof kind);
        if (lstrcmpiA(kind, "Static") != 0 || GetWindowTextLengthA(label) == 0) continue;
        const RECT text = place(label);
        // The nearest control to the right whose rows meet the label's.
        HWND box = nullptr;
        RECT boxRect{};
        for (HWND other = GetWindow(dialog, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
            const RECT r = place(other);
            if (other == label || r.left < text.left + 1 || r.top >= text.bottom || r.bottom <= text.top) continue;
            if (!box || r.left < boxRect.left) {
                box = other;
                boxRect = r;
            }
        }
        if (!box) continue;
        const COLORREF face = pixel(text.left, text.top);
        int ink = -1;
        for (int x = text.left; x < boxRect.left; ++x)
            for (int y = std::max(text.top, boxRect.top); y < std::min(text.bottom, boxRect.bottom); ++y)
                if (pixel(x, y) != face) ink = x;
        char caption[64] = {};
        GetWindowTextA(label, caption, sizeof caption);
        EXPECT_GE(ink, text.left) << caption << ": no ink beside its box";
        EXPECT_GE(boxRect.left - ink - 1, 4) << caption << " ends at " << ink << ", its box starts at " << boxRect.left;
        ++labels;
    }
    EXPECT_GT(labels, 0);
    DeleteObject(shot);
}

class LayoutDialog : public webpubtest::DialogTest {
protected:
    WebPageRecord Record() const {
        WebPageRecord r;
        r.strName = r.strSpaceName = "Sheet 2";
        r.strFormat = "PNG";
        r.strLayout = "Custom";
        return r;
    }
};

// Opening from the record (its name as title when it has none), the enabled states that follow the
// include flag, OK storing every field, Cancel and Reset leaving the record as it was.
TEST_F(LayoutDialog, OpensEditsResetsAndStores) {
    WebPageRecord record = Record();
    record.strText = "kept";
    CLayoutDlg dialog;
    dialog.m_pRecord = &record;
    dialog.m_pApp = app_object_;
    EXPECT_EQ(Run(dialog,
                  [&](HWND d) {
                      EXPECT_EQ(ControlText(d, IDC_WP_TITLE), "Sheet 2");
                      EXPECT_EQ(ControlText(d, IDC_WP_WIDTH), "700");
                      EXPECT_EQ(ControlText(d, IDC_WP_HEIGHT), "600");
                      EXPECT_EQ(IsDlgButtonChecked(d, IDC_WP_LEFT), BST_CHECKED);
                      EXPECT_EQ(IsDlgButtonChecked(d, IDC_WP_INCLUDE_TEXT), BST_CHECKED);
                      for (int id : kPositionButtons)
                          EXPECT_TRUE(Enabled(d, id)) << id;
                      EXPECT_NE(SendDlgItemMessageA(d, IDC_WP_ABOVE, BM_GETIMAGE, IMAGE_ICON, 0), 0);
                      // The arrows stop at 8..16000; typed values stay as typed.
                      int low = 0, high = 0;
                      SendDlgItemMessageA(d, IDC_WP_WIDTH_SPIN, UDM_GETRANGE32, WPARAM(&low), LPARAM(&high));
                      EXPECT_EQ(low, 8);
                      EXPECT_EQ(high, 16000);
                      for (const int id : {IDC_WP_WIDTH, IDC_WP_HEIGHT}) {
                          Type(d, id, "16000");
                          EXPECT_TRUE(ShowsWhole(d, id)) << id;
                      }
                      Type(d, IDC_WP_TITLE, "Changed");
                      Type(d, IDC_WP_WIDTH, "5");
                      gx::ClickDlgItem(d, IDC_WP_ABOVE);
                      gx::ClickDlgItem(d, IDC_WP_INCLUDE_TEXT);
                      EXPECT_FALSE(Enabled(d, IDC_WP_TEXT));
                      for (int id : kPositionButtons)
                          EXPECT_FALSE(Enabled(d, id)) << id;
                      webpubtest::SaveSnapshot(d, "layout.png");
                      gx::ClickDlgItem(d, IDC_WP_RESET);
                      EXPECT_EQ(ControlText(d, IDC_WP_TITLE), "Sheet 2");
                      EXPECT_EQ(ControlText(d, IDC_WP_WIDTH), "700");
                      EXPECT_TRUE(Enabled(d, IDC_WP_TEXT));
                      EXPECT_EQ(IsDlgButtonChecked(d, IDC_WP_LEFT), BST_CHECKED);
                      Type(d, IDC_WP_WIDTH, "5");
                      Type(d, IDC_WP_TEXT, "Line one\r\nLine two");
                      gx::ClickDlgItem(d, IDC_WP_BELOW);
                      gx::ClickDlgItem(d, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(std::string(record.strTitle), "Sheet 2");
    EXPECT_EQ(record.nWidth, 5);
    EXPECT_EQ(record.nHeight, 600);
    EXPECT_EQ(record.nTextPosition, 1);
    EXPECT_EQ(record.bIncludeText, 1);
    EXPECT_EQ(std::string(record.strText), "Line one\r\nLine two");

    // Cancel leaves the record; a record without text opens with the text controls disabled.
    record.bIncludeText = 0;
    CLayoutDlg again;
    again.m_pRecord = &record;
    EXPECT_EQ(Run(again,
                  [&](HWND d) {
                      EXPECT_FALSE(Enabled(d, IDC_WP_TEXT));
                      EXPECT_FALSE(Enabled(d, IDC_WP_ABOVE));
                      Type(d, IDC_WP_TITLE, "Other");
                      gx::ClickDlgItem(d, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(std::string(record.strTitle), "Sheet 2");
}

// A size that is no whole number is refused on OK with the class library's box: the dialog stays
// open and the record unchanged; Help asks the application for topic 20003.
TEST_F(LayoutDialog, IntegerValidationAndHelp) {
    WebPageRecord record = Record();
    gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    CLayoutDlg dialog;
    dialog.m_pRecord = &record;
    dialog.m_pApp = app_object_;
    HostClearSlotCalls();
    Run(dialog, [&](HWND d) {
        Type(d, IDC_WP_HEIGHT, "tall");
        gx::ClickDlgItem(d, IDOK);
        EXPECT_TRUE(IsWindow(d));
        EXPECT_TRUE(IsWindowVisible(d));
        gx::ClickDlgItem(d, IDC_WP_LAYOUT_HELP);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    const auto boxes = gx::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please enter an integer.");
    EXPECT_EQ(record.nHeight, 600);
    bool helped = false;
    for (const HostSlotCall& call : HostSlotCalls())
        if (call.slot == 52 && !call.args.empty() && call.args[0] == WP_HELP_LAYOUT) helped = true;
    EXPECT_TRUE(helped);
}

// ---- options and colour buttons -------------------------------------------------------------------

// A picker window: answers WM_PICKCOLOR with `answer` and `color`; it may press a button while it
// handles the request.
struct Picker {
    HWND window = nullptr;
    LRESULT answer = 0;
    COLORREF color = 0;
    int requests = 0;
    std::function<void()> during;
};
Picker* g_picker = nullptr;
LRESULT CALLBACK PickerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_picker && message == WebPublisherPickColorMessage()) {
        ++g_picker->requests;
        auto* request = reinterpret_cast<WebPickColorRequest*>(wParam);
        auto* place = reinterpret_cast<WebPickColorPlace*>(lParam);
        EXPECT_NE(place->button, nullptr);
        EXPECT_EQ(request->reserved, 0u);
        if (g_picker->during) g_picker->during();
        if (g_picker->answer) request->color = g_picker->color;
        return g_picker->answer;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class OptionsDialog : public webpubtest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PickerProc;
        wc.lpszClassName = "WebPublisherTestPicker";
        RegisterClassA(&wc);
        picker_.window = CreateWindowExA(0, "WebPublisherTestPicker", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                         nullptr, nullptr);
        g_picker = &picker_;
        gx::ClearColorDialogLog();
    }
    void TearDown() override {
        g_picker = nullptr;
        DestroyWindow(picker_.window);
        gx::SetColorDialogResponder(nullptr);
        DialogTest::TearDown();
    }
    // The colour button's commands its parent received: counted by a hook on the dialog's messages.
    static void ClickColor(HWND d, int id) {
        HWND button = GetDlgItem(d, id);
        PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        gx::PumpMessages();
    }
    Picker picker_;
};

TEST_F(OptionsDialog, SetDefaultsAndOk) {
    COptionDlg dialog;
    dialog.m_nMainX = 100;
    dialog.m_nMainY = 90;
    dialog.m_nMaxX = 1000;
    dialog.m_nMaxY = 900;
    dialog.m_clrText = RGB(0, 0, 255);
    dialog.m_clrBack = RGB(255, 255, 0);
    EXPECT_EQ(Run(dialog,
                  [&](HWND d) {
                      EXPECT_EQ(ControlText(d, IDC_WP_MAIN_X), "100");
                      EXPECT_EQ(ControlText(d, IDC_WP_MAX_Y), "900");
                      webpubtest::SaveSnapshot(d, "options.png");
                      gx::ClickDlgItem(d, IDC_WP_DEFAULTS);
                      EXPECT_EQ(ControlText(d, IDC_WP_MAIN_X), "700");
                      EXPECT_EQ(ControlText(d, IDC_WP_MAIN_Y), "600");
                      EXPECT_EQ(ControlText(d, IDC_WP_MAX_X), "16000");
                      EXPECT_EQ(ControlText(d, IDC_WP_MAX_Y), "16000");
                      // The largest size shows whole in every box.
                      for (const int id : {IDC_WP_MAIN_X, IDC_WP_MAIN_Y, IDC_WP_MAX_X, IDC_WP_MAX_Y}) {
                          Type(d, id, "16000");
                          EXPECT_TRUE(ShowsWhole(d, id)) << id;
                      }
                      gx::PumpMessages();
                      webpubtest::SaveSnapshot(d, "options-largest.png");
                      gx::ClickDlgItem(d, IDC_WP_DEFAULTS);
                      gx::ClickDlgItem(d, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(dialog.m_clrText, COLORREF(0));
    EXPECT_EQ(dialog.m_clrBack, COLORREF(0xFFFFFF));
    EXPECT_EQ(dialog.m_nMaxX, 16000);
}

// The picker first: the same colour back does nothing, not even the colour dialog; a new colour is
// taken; an answer of 0, or a request while another runs, opens the colour dialog.
TEST_F(OptionsDialog, ColourButtonsAskThePickerFirst) {
    gx::SetColorDialogResponder([](const gx::ColorDialogRequest&) { return std::optional<COLORREF>(RGB(255, 240, 200)); });
    COptionDlg dialog;
    dialog.m_nMainX = 700;
    dialog.m_nMainY = 600;
    dialog.m_nMaxX = 16000;
    dialog.m_nMaxY = 16000;
    dialog.m_hPicker = picker_.window;
    dialog.m_clrText = RGB(10, 20, 30);
    dialog.m_clrBack = RGB(200, 200, 200);
    Run(dialog, [&](HWND d) {
        picker_.answer = 1;
        picker_.color = RGB(10, 20, 30);
        ClickColor(d, IDC_WP_TEXT_COLOR);
        EXPECT_EQ(picker_.requests, 1);
        EXPECT_TRUE(gx::ColorDialogLog().empty());
        EXPECT_EQ(dialog.m_btnText.GetColor(), RGB(10, 20, 30));

        picker_.color = RGB(0, 128, 0);
        ClickColor(d, IDC_WP_TEXT_COLOR);
        EXPECT_EQ(dialog.m_btnText.GetColor(), RGB(0, 128, 0));
        EXPECT_TRUE(gx::ColorDialogLog().empty());

        picker_.answer = 0;
        ClickColor(d, IDC_WP_BACK_COLOR);
        ASSERT_EQ(gx::ColorDialogLog().size(), 1u);
        const gx::ColorDialogRequest asked = gx::ColorDialogLog()[0].request;
        EXPECT_EQ(asked.initial, RGB(200, 200, 200));
        EXPECT_EQ(asked.flags & (CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR), DWORD(CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR));
        EXPECT_EQ(dialog.m_btnBack.GetColor(), RGB(255, 240, 200));

        // Pressing the other button while the picker handles a request: the colour dialog, no second
        // request.
        gx::ClearColorDialogLog();
        picker_.answer = 1;
        picker_.requests = 0;
        picker_.during = [&] { ClickColor(d, IDC_WP_BACK_COLOR); };
        ClickColor(d, IDC_WP_TEXT_COLOR);
        picker_.during = nullptr;
        EXPECT_EQ(picker_.requests, 1);
        EXPECT_EQ(gx::ColorDialogLog().size(), 1u);
        webpubtest::SaveSnapshot(d, "options-colours.png");
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(dialog.m_clrText, RGB(0, 128, 0));
    EXPECT_EQ(dialog.m_clrBack, RGB(255, 240, 200));
}

// Both dialogs' size labels stand clear of their boxes.
TEST_F(LayoutDialog, LabelsStandClearOfTheirBoxesInBothDialogs) {
    WebPageRecord record = Record();
    CLayoutDlg layout;
    layout.m_pRecord = &record;
    layout.m_pApp = app_object_;
    COptionDlg options;
    for (CDialog* dialog : {static_cast<CDialog*>(&options), static_cast<CDialog*>(&layout)})
        EXPECT_EQ(Run(*dialog,
                      [](HWND d) {
                          ExpectLabelsClearOfTheirBoxes(d);
                          gx::ClickDlgItem(d, IDCANCEL);
                      }),
                  IDCANCEL);
}

} // namespace layoutoptions_test
