// A CButton subclass that draws itself: WM_DRAWITEM reflected from the dialog to DrawItem with the
// pressed, focus and disabled states; the dialog's default button moved with SetDefID.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <vector>

namespace ownerdrawbutton_test {

// Checks that a subclassed owner-draw button receives its own WM_DRAWITEM and that moving the
// dialog's default leaves its type alone. The dialog gets the message first; the reflected call
// lands in DrawItem, which records action and state as a Drawn, while CHost counts the draws
// nobody handled. The button must be subclassed before its drawing can be recorded, and pending
// messages are pumped before a repaint is checked.
struct Drawn {
    UINT action, state;
    bool operator==(const Drawn&) const = default;
};

class CSelfDrawn : public CButton {
public:
    std::vector<Drawn> drawn;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        drawn.push_back({dis->itemAction, dis->itemState});
        ::FillRect(dis->hDC, &dis->rcItem, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
};

class CHost : public CDialog {
public:
    int parentDraws = 0;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        const BOOL handled = CDialog::OnWndMsg(message, wParam, lParam, pResult);
        // The base class runs first because its result tells whether the child took the reflected
        // message. Only a draw left unhandled counts for the parent.
        if (message == WM_DRAWITEM && !handled) ++parentDraws;
        return handled;
    }
};

TEST(OwnerDrawButton, DrawItemIsReflectedAndTheDefaultMoves) {
    CHost dialog;
    ASSERT_TRUE(dialog.CreateEx(0, "#32770", "host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    HWND push = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 100, 10, 50, 20,
                                dialog.m_hWnd, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
    HWND drawnWindow = CreateWindowExA(0, "Button", "Up", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 30, 20,
                                       dialog.m_hWnd, reinterpret_cast<HMENU>(21), nullptr, nullptr);
    CSelfDrawn button;
    ASSERT_TRUE(button.SubclassWindow(drawnWindow));
    dialog.SetDefID(IDOK);
    // Drains the first paints and then clears the record, so that later checks see only the
    // drawing they caused.
    gx::PumpMessages();
    button.drawn.clear();

    button.Invalidate();
    gx::PumpMessages();
    ASSERT_FALSE(button.drawn.empty());
    EXPECT_EQ(button.drawn.back(), (Drawn{ODA_DRAWENTIRE, 0}));
    EXPECT_EQ(dialog.parentDraws, 0);

    button.SetState(TRUE);
    // SetState draws at once, so no messages are pumped before this check; the Invalidate and
    // EnableWindow repaints are checked after pumping.
    EXPECT_EQ(button.drawn.back(), (Drawn{ODA_SELECT, ODS_SELECTED}));
    EXPECT_EQ(button.GetState() & BST_PUSHED, static_cast<UINT>(BST_PUSHED));
    button.SetState(FALSE);
    button.EnableWindow(FALSE);
    gx::PumpMessages();
    EXPECT_EQ(button.drawn.back().state & ODS_DISABLED, static_cast<UINT>(ODS_DISABLED));
    button.EnableWindow(TRUE);

    // Made the default, the owner-drawn button keeps its type; the old default becomes a push button.
    EXPECT_EQ(dialog.GetDefID(), static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID)));
    dialog.SetDefID(21);
    EXPECT_EQ(dialog.GetDefID(), static_cast<DWORD>(MAKELONG(21, DC_HASDEFID)));
    EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
    EXPECT_EQ(GetWindowLongA(push, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    CButton ok;
    ASSERT_TRUE(ok.Attach(push));
    ok.SetButtonStyle(BS_DEFPUSHBUTTON);
    EXPECT_EQ(ok.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_DEFPUSHBUTTON));
    // Gives the handle back so that the destructor of ok does not destroy a window it only
    // borrowed.
    ok.Detach();

    // Undone while the button object still exists, before the dialog destroys its child windows.
    button.UnsubclassWindow();
    dialog.DestroyWindow();
    CWnd::DeleteTempMap();
}

} // namespace ownerdrawbutton_test
