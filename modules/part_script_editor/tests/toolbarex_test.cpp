// The palette's toolbars: their set-up, the command updates routed to the palette (CToolCmdUIEx), the
// tip asked again for each button, and their background and button states in pixels.
#include "resource.h"
#include "toolbarex.h"

#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace toolbarex_test {

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

constexpr UINT kPushButton = 3030; // a control of the palette updated with the bars
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A palette with update handlers for the bars' commands, a white background and the tip texts
// ("tip <command>") of the button under the cursor.
class CTestPalette : public CWnd {
public:
    BOOL m_bEnableNew = TRUE;
    BOOL m_bUpdateMode = FALSE;
    int m_nOpenCheck = 0;
    CToolBarEx* m_pBar = nullptr;
    std::vector<UINT> m_tipCodes;

protected:
    void OnUpdateNew(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bEnableNew); }
    void OnUpdateOpen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nOpenCheck); }
    void OnUpdateUpdateMode(CCmdUI* pCmdUI) {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(m_bUpdateMode);
        pCmdUI->SetText("not shown");
    }
    void OnUpdatePushButton(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    void OnPlay() {}
    BOOL OnEraseBkgnd(CDC* pDC) {
        RECT r{};
        GetClientRect(&r);
        pDC->FillSolidRect(&r, kWhite);
        return TRUE;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code != TTN_NEEDTEXTA || !m_pBar) return CWnd::OnNotify(wParam, lParam, pResult);
        m_tipCodes.push_back(header->code);
        POINT p{};
        ::GetCursorPos(&p);
        m_pBar->ScreenToClient(&p);
        const int index = static_cast<int>(m_pBar->SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        std::snprintf(info->szText, sizeof info->szText, "tip %u", index >= 0 ? m_pBar->GetItemID(index) : 0u);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPalette, CWnd)
ON_UPDATE_COMMAND_UI(ID_PPM_NEW, &CTestPalette::OnUpdateNew)
ON_UPDATE_COMMAND_UI(ID_PPM_OPEN, &CTestPalette::OnUpdateOpen)
ON_UPDATE_COMMAND_UI(ID_PPM_UPDATEMODE, &CTestPalette::OnUpdateUpdateMode)
ON_UPDATE_COMMAND_UI(kPushButton, &CTestPalette::OnUpdatePushButton)
ON_COMMAND(ID_PPM_PLAY, &CTestPalette::OnPlay)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

LRESULT CALLBACK PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The colour of a pixel of a window as it was last painted.
COLORREF Painted(HWND window, int x, int y) {
    HBITMAP snapshot = gx::WindowSnapshot(window);
    DIBSECTION section{};
    gx::FlushBitmap(snapshot, &section);
    const int row = section.dsBmih.biHeight > 0 ? section.dsBmih.biHeight - 1 - y : y;
    const auto* p = static_cast<const BYTE*>(section.dsBm.bmBits) + row * section.dsBm.bmWidthBytes + 3 * x;
    const COLORREF color = RGB(p[2], p[1], p[0]);
    DeleteObject(snapshot);
    return color;
}

class ToolBarExTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(Self());
        gx::ClearTooltipLog();
        WNDCLASSA cls{};
        cls.lpfnWndProc = PaletteProc;
        cls.lpszClassName = "PpmTestPalette";
        RegisterClassA(&cls);
        ASSERT_TRUE(palette_.CreateEx(0, "PpmTestPalette", "palette", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200},
                                      nullptr, 0));
        button_ = CreateWindowExA(0, "BUTTON", "Push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 200, 150, 60, 20,
                                  palette_.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPushButton)),
                                  nullptr, nullptr);
        ASSERT_TRUE(CreatePaletteBar(main_, &palette_, IDC_PPM_MAINBAR, IDR_PPM_MAINBAR, 10, 10));
        ASSERT_TRUE(CreatePaletteBar(ident_, &palette_, IDC_PPM_IDENTBAR, IDR_PPM_IDENTBAR, 10, 170));
        palette_.m_pBar = &main_;
    }
    void TearDown() override {
        main_.DestroyWindow();
        ident_.DestroyWindow();
        palette_.DestroyWindow();
        UnregisterClassA("PpmTestPalette", nullptr);
        AfxSetResourceHandle(nullptr);
    }
    UINT Style(UINT id) { return main_.GetButtonStyle(main_.CommandToIndex(id)); }
    // The user's mouse over the main bar.
    void MoveTo(int x, int y) {
        POINT p{x, y};
        main_.ClientToScreen(&p);
        gx::MouseMove(p);
        gx::PumpMessages();
    }

    CTestPalette palette_;
    HWND button_ = nullptr;
    CToolBarEx main_, ident_;
};

TEST_F(ToolBarExTest, BarsAreMadeWithoutBordersAtTheirLargestSize) {
    struct Expected {
        CToolBarEx* bar;
        UINT id;
        std::vector<UINT> commands;
        RECT place;
    };
    const Expected rows[] = {
        {&main_, 100, {ID_PPM_NEW, ID_PPM_OPEN, ID_PPM_SAVE, ID_PPM_PLAY, ID_PPM_UPDATEMODE}, {10, 10, 10 + 5 * 23, 32}},
        {&ident_, 101, {ID_PPM_VIEWIDENTIFIER}, {10, 170, 33, 192}},
    };
    for (const Expected& e : rows) {
        SCOPED_TRACE(e.id);
        CToolBarEx& bar = *e.bar;
        EXPECT_EQ(static_cast<UINT>(bar.GetDlgCtrlID()), e.id);
        EXPECT_EQ(bar.GetStyle() & (WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_WRAPABLE),
                  static_cast<DWORD>(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_WRAPABLE));
        EXPECT_EQ(bar.m_dwStyle, static_cast<DWORD>(CBRS_SIZE_FIXED | CBRS_TOOLTIPS | CBRS_FLYBY));
        EXPECT_EQ(bar.m_cxLeftBorder + bar.m_cyTopBorder + bar.m_cxRightBorder + bar.m_cyBottomBorder, 0);
        std::vector<UINT> commands;
        for (int i = 0; i < bar.GetToolBarCtrl().GetButtonCount(); ++i)
            commands.push_back(bar.GetItemID(i));
        EXPECT_EQ(commands, e.commands);
        RECT place{};
        bar.GetWindowRect(&place);
        POINT corners[] = {{place.left, place.top}, {place.right, place.bottom}};
        for (POINT& p : corners)
            palette_.ScreenToClient(&p);
        EXPECT_EQ(corners[0].x, e.place.left);
        EXPECT_EQ(corners[0].y, e.place.top);
        EXPECT_EQ(corners[1].x, e.place.right);
        EXPECT_EQ(corners[1].y, e.place.bottom);
        EXPECT_EQ(bar.GetOwner(), &palette_);
        EXPECT_EQ(bar.m_hWndTarget, palette_.m_hWnd);
        // Its own tip: always-tip, the bar window its one tool; made once.
        const HWND tip = bar.m_wndToolTip.m_hWnd;
        ASSERT_NE(tip, nullptr);
        EXPECT_NE(::GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP, 0);
        EXPECT_EQ(bar.m_wndToolTip.GetToolCount(), 1);
        EXPECT_TRUE(bar.CreateToolTips());
        EXPECT_EQ(bar.m_wndToolTip.m_hWnd, tip);
        EXPECT_EQ(bar.m_nHotButton, -1);
        EXPECT_TRUE(bar.m_bCustomSeparators);
        EXPECT_FALSE(bar.m_bEtchedSeparators);
    }
    // A toolbar resource that is not there.
    CToolBarEx missing;
    EXPECT_FALSE(CreatePaletteBar(missing, &palette_, 102, 9999, 0, 0));
}

TEST_F(ToolBarExTest, IdleUpdatesGoToThePalettesHandlers) {
    struct Step {
        const char* name;
        BOOL enableNew, updateMode;
        int openCheck;
        bool pressNew; // New pressed before the update
        UINT newStyle, openStyle, updateStyle;
    };
    const UINT base = TBBS_BUTTON;
    // Open's handler checks it but leaves the enabling, and the palette has no command for it: it
    // stays disabled.
    const UINT open = TBBS_CHECKBOX | TBBS_DISABLED;
    const Step steps[] = {
        // Save has no handler and no command: disabled; Play has a command: enabled.
        {"first", TRUE, FALSE, 0, false, base, open, TBBS_CHECKBOX},
        {"update mode", TRUE, TRUE, 1, false, base, open | TBBS_CHECKED, TBBS_CHECKBOX | TBBS_CHECKED},
        // Disabled while pressed: no longer pressed.
        {"disabled", FALSE, TRUE, 2, true, TBBS_DISABLED, open | TBBS_INDETERMINATE, TBBS_CHECKBOX | TBBS_CHECKED},
        // Enabled again: the disabled style goes, the check stays.
        {"enabled again", TRUE, FALSE, 2, false, base, open | TBBS_INDETERMINATE, TBBS_CHECKBOX},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        palette_.m_bEnableNew = s.enableNew;
        palette_.m_bUpdateMode = s.updateMode;
        palette_.m_nOpenCheck = s.openCheck;
        if (s.pressNew) main_.GetToolBarCtrl().PressButton(ID_PPM_NEW, TRUE);
        gx::PumpMessages();
        EXPECT_EQ(Style(ID_PPM_NEW), s.newStyle);
        EXPECT_EQ(Style(ID_PPM_OPEN), s.openStyle);
        EXPECT_EQ(Style(ID_PPM_UPDATEMODE), s.updateStyle);
        EXPECT_EQ(Style(ID_PPM_SAVE), static_cast<UINT>(TBBS_DISABLED));
        EXPECT_EQ(Style(ID_PPM_PLAY), base);
        EXPECT_EQ(ident_.GetButtonStyle(0), static_cast<UINT>(TBBS_DISABLED));
        // The palette's own controls are updated with the bars.
        EXPECT_FALSE(::IsWindowEnabled(button_));
    }
    // Without a target the bar updates through the palette as its owner, as any toolbar.
    main_.m_hWndTarget = nullptr;
    ::EnableWindow(button_, TRUE);
    palette_.m_bEnableNew = FALSE;
    gx::PumpMessages();
    EXPECT_EQ(Style(ID_PPM_NEW), static_cast<UINT>(TBBS_DISABLED));
}

TEST_F(ToolBarExTest, MovingToAnotherButtonAsksTheTipAgain) {
    MoveTo(5, 5);
    EXPECT_EQ(main_.m_nHotButton, 0);
    gx::AdvanceClock(500);
    gx::PumpMessages();
    MoveTo(30, 5);
    EXPECT_EQ(main_.m_nHotButton, 1);
    gx::AdvanceClock(500);
    gx::PumpMessages();
    MoveTo(35, 5); // the same button: nothing new
    gx::AdvanceClock(500);
    gx::PumpMessages();
    std::vector<std::string> texts;
    for (const gx::TooltipRecord& r : gx::TooltipLog()) {
        EXPECT_EQ(r.tooltip, main_.m_wndToolTip.m_hWnd);
        EXPECT_EQ(r.window, palette_.m_hWnd);
        texts.push_back(r.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"tip 3021", "tip 3022"}));
    EXPECT_EQ(palette_.m_tipCodes.size(), 2u);
}

TEST_F(ToolBarExTest, PaintsTheFaceColourAndTheUpdateModePressed) {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // The erase fills what it is given with the face colour and says so.
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40, 20, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP canvas = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(canvas, nullptr);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, canvas);
    CDC::FromHandle(dc)->FillSolidRect(0, 0, 40, 20, kWhite);
    EXPECT_EQ(main_.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    DIBSECTION section{};
    gx::FlushBitmap(canvas, &section);
    const auto* p = static_cast<const BYTE*>(section.dsBm.bmBits) + 10 * section.dsBm.bmWidthBytes + 3 * 20;
    EXPECT_EQ(RGB(p[2], p[1], p[0]), face);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(canvas);

    // In the white palette: the bar, wider than its buttons, in the face colour beside them; update
    // mode (the fifth button, at 92) sunken, New at rest.
    main_.MoveWindow(10, 10, 200, 22);
    palette_.m_bUpdateMode = TRUE;
    gx::PumpMessages();
    palette_.Invalidate();
    palette_.UpdateWindow();
    main_.Invalidate();
    main_.UpdateWindow();
    EXPECT_EQ(Painted(palette_.m_hWnd, 5, 5), kWhite);
    EXPECT_EQ(Painted(main_.m_hWnd, 180, 10), face);
    EXPECT_EQ(Painted(main_.m_hWnd, 92, 0), ::GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Painted(main_.m_hWnd, 0, 0), face);
}

} // namespace toolbarex_test
