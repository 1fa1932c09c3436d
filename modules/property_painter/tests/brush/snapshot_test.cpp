// The pane with a hatch style selected: the list, "Hatch Patterns" with pattern 1's values and the
// preview hatched with the whole style, the selected pattern drawn over it in red. Every button of the
// pane and its pages shows its whole caption inside the pane.
#include "brushfixture.h"

#include <cstring>
#include <string>

namespace brushsnapshottest {

using namespace brushtest;

TEST_F(BrushEditorTest, HatchStyleSnapshot) {
    OpenPane();
    SelectListed("Bricks");
    SetWindowPos(pane_->m_hWnd, nullptr, 0, 0, 260, 720, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(Text(PageItem(IDC_HP_X)), "0");
    SavePicture(pane_->m_hWnd, "hatch.png");
}

// Each push button (and push-like check box) of the pane and of its three pages is wide enough for
// its caption in the pane's font, and lies within the pane's width as its template makes it.
TEST_F(BrushEditorTest, EveryButtonShowsItsWholeCaption) {
    OpenPane();
    RECT pane{};
    GetWindowRect(pane_->m_hWnd, &pane);
    int checked = 0;
    for (HWND page : {pane_->m_hWnd, pane_->m_hatch->m_hWnd, pane_->m_bitmap->m_hWnd, pane_->m_gradient->m_hWnd})
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[32] = "", caption[128] = "";
            GetClassNameA(child, cls, sizeof cls);
            const LONG style = GetWindowLongA(child, GWL_STYLE);
            const bool push = std::string(cls) == "Button" &&
                              ((style & 0xF) == BS_PUSHBUTTON || (style & 0xF) == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE));
            GetWindowTextA(child, caption, sizeof caption);
            if (!push || !caption[0]) continue;
            RECT r{};
            GetWindowRect(child, &r);
            HDC dc = GetDC(child);
            const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)));
            SIZE text{};
            GetTextExtentPoint32A(dc, caption, int(std::strlen(caption)), &text);
            SelectObject(dc, old);
            ReleaseDC(child, dc);
            EXPECT_LE(text.cx + 4, r.right - r.left) << caption;
            EXPECT_LE(r.right, pane.left + (pane.right - pane.left)) << caption;
            ++checked;
        }
    EXPECT_GT(checked, 20);
}

} // namespace brushsnapshottest
