// CMenu over the run-time menus, the mouse, cursor, scroll and registered-message entries of message
// maps, and the find dialog that deletes itself when its window goes.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace menu_test {

// Creates real windows and menus, feeds them simulated input and checks what comes out. CTarget's
// handlers turn messages into short strings in g_events, so the second test can compare arguments
// and order in a single vector. Whatever window creation leaves behind has to be pumped and
// cleared before the input under test. The first test does not read g_events; it follows the
// ownership of menu handles from one CMenu to the next.
std::vector<std::string> g_events;
// The number is handed out at run time for the string, so the map needs an entry that reads a
// variable instead of a compile-time constant.
const UINT kFindMessage = RegisterWindowMessageA(FINDMSGSTRINGA);

class CTarget : public CWnd {
public:
    // Does not own the dialog, which deletes itself; OnFind sets this to null on closing so that
    // no dangling pointer is left.
    CFindReplaceDialog* find = nullptr;

protected:
    void OnLButtonDown(UINT flags, CPoint p) { Log("down", flags, p); }
    void OnLButtonUp(UINT flags, CPoint p) { Log("up", flags, p); }
    void OnNcMouseMove(UINT hit, CPoint p) { Log("ncmove", hit, p); }
    BOOL OnSetCursor(CWnd* pWnd, UINT hit, UINT message) {
        g_events.push_back("setcursor" + std::to_string(hit) + "/" + std::to_string(message) +
                           (pWnd == this ? " self" : ""));
        // TRUE ends the cursor handling here, so the window's default does not set a cursor of its
        // own.
        return TRUE;
    }
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
        g_events.push_back("vscroll" + std::to_string(code) + "/" + std::to_string(pos) + (bar ? " bar" : ""));
    }
    void OnHScroll(UINT code, UINT pos, CScrollBar*) {
        g_events.push_back("hscroll" + std::to_string(code) + "/" + std::to_string(pos));
    }
    // GetNotifier gets the dialog object back from lParam. Closing is tested first, and the
    // pointer is dropped then because the object is about to delete itself.
    LRESULT OnFind(WPARAM, LPARAM lParam) {
        CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
        EXPECT_EQ(dialog, find);
        if (dialog->IsTerminating()) {
            g_events.push_back("find closing");
            find = nullptr;
        } else if (dialog->FindNext()) {
            g_events.push_back("find \"" + std::string(dialog->GetFindString()) + "\"" +
                               (dialog->MatchCase() ? " case" : "") + (dialog->SearchDown() ? " down" : " up"));
        }
        return 0;
    }
    void Log(const char* what, UINT flags, CPoint p) {
        g_events.push_back(std::string(what) + std::to_string(flags) + "@" + std::to_string(p.x) + "," +
                           std::to_string(p.y));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTarget, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_NCMOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_REGISTERED_MESSAGE(kFindMessage, &CTarget::OnFind)
END_MESSAGE_MAP()

TEST(CMenuTest, BuildsTracksAndDestroysWhatItHolds) {
    CTarget owner;
    ASSERT_TRUE(owner.CreateEx(0, "#32770", "owner", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    HMENU kept = nullptr;
    {
        CMenu sub;
        ASSERT_TRUE(sub.CreatePopupMenu());
        // An object that already holds a menu refuses to create another, so the first handle is
        // not lost.
        EXPECT_FALSE(sub.CreatePopupMenu());
        sub.AppendMenu(MF_STRING, 5, "&Five");
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING | MF_GRAYED, 4, "&Four");
        menu.AppendMenu(MF_SEPARATOR);
        // With MF_POPUP the id argument carries the submenu's handle. Detach makes the parent menu
        // its only owner; otherwise the destructors of both objects would destroy it.
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "&Sub");
        EXPECT_EQ(menu.GetMenuItemCount(), 3u);
        EXPECT_EQ(menu.GetMenuItemID(0), 4u);
        EXPECT_EQ(menu.GetMenuState(4, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
        CString text;
        // Command 5 sits in the submenu, so the search by command goes down into it. The answer is
        // the text length, ampersand included: "&Five" has 5 characters.
        EXPECT_EQ(menu.GetMenuString(5, text, MF_BYCOMMAND), 5);
        EXPECT_STREQ(text, "&Five");
        CMenu* inner = menu.GetSubMenu(2);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->GetMenuItemID(0), 5u);
        EXPECT_EQ(menu.GetSubMenu(0), nullptr);
        // Stands in for the user while the menu is tracked: it picks command 5, which line by line
        // ends up as the answer in the menu log. It is taken out again right after the call.
        gx::SetMenuResponder([](HMENU, UINT, POINT) { return 5u; });
        EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 3, 4, &owner));
        gx::SetMenuResponder(nullptr);
        // Saved before the removal, since position 2 no longer leads to the submenu afterwards.
        kept = inner->m_hMenu;
        EXPECT_TRUE(menu.RemoveMenu(2, MF_BYPOSITION));
        EXPECT_TRUE(IsMenu(kept)); // detached, not destroyed
        CMenu adopter;
        EXPECT_TRUE(adopter.Attach(kept));
        EXPECT_FALSE(adopter.Attach(kept));
    }
    EXPECT_FALSE(IsMenu(kept)); // the adopter destroyed it
    EXPECT_EQ(gx::MenuLog().back().answer, 5u);
    gx::ClearMenuLog();
    owner.DestroyWindow();
    // Frees the temporary wrappers that the library makes for handles without a permanent object.
    CWnd::DeleteTempMap();
}

TEST(CMenuTest, MouseCursorScrollAndRegisteredEntries) {
    // Messages still queued from earlier work would otherwise be logged among those of this test.
    gx::PumpMessages();
    g_events.clear();
    CTarget target;
    ASSERT_TRUE(target.CreateEx(0, "ListBox", "t", WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL,
                                RECT{100, 100, 140, 120}, nullptr, 0));
    for (int i = 0; i < 5; ++i)
        target.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
    gx::PumpMessages();
    g_events.clear();
    // Screen point 105,106 less the window corner 100,100 and the one-pixel border gives client
    // point 4,5. The flags are MK_LBUTTON (1) plus MK_CONTROL (8), hence "down9@4,5"; on release
    // no button or key is held, hence "up0".
    gx::MouseDown(gx::MouseButton::Left, POINT{105, 106}, MK_CONTROL);
    gx::MouseUp(gx::MouseButton::Left, POINT{105, 106});
    gx::MouseMove(POINT{135, 110}); // over the bar
    gx::ScrollBarInput(target, SB_VERT, SB_THUMBPOSITION, 2);
    gx::ScrollBarInput(target, SB_HORZ, SB_LINERIGHT, 0);
    gx::PumpMessages();
    // The scroll entries come first because they arrive at once, while the mouse input waits in
    // the queue for the pump. Each mouse message is preceded by its cursor query. The move over
    // the bar keeps screen coordinates, as non-client messages do, and hit code 7 is HTVSCROLL.
    EXPECT_EQ(g_events, (std::vector<std::string>{"vscroll4/2", "hscroll1/0", "setcursor1/513 self", "down9@4,5",
                                                  "setcursor1/514 self", "up0@4,5", "setcursor7/512 self",
                                                  "ncmove7@135,110"}));

    // The find dialog: its requests reach the owner's registered entry; it deletes itself on closing.
    g_events.clear();
    // Must come from the heap, because the dialog deletes itself when its window goes.
    target.find = new CFindReplaceDialog;
    ASSERT_TRUE(target.find->Create(TRUE, "abc", nullptr, FR_DOWN | FR_HIDEWHOLEWORD, &target));
    HWND dialog = target.find->GetSafeHwnd();
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog), target.find);
    // Turns match case on and the downward search off, replacing the FR_DOWN given at creation;
    // the log therefore reads "case up".
    gx::FindDialogSetOptions(dialog, true, false);
    gx::FindDialogFindNext(dialog);
    gx::FindDialogClose(dialog);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(target.find, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"find \"abc\" case up", "find closing"}));
    CFindReplaceDialog unmade;
    EXPECT_FALSE(unmade.Create(FALSE, "x")); // no replace dialog
    target.DestroyWindow();
    CWnd::DeleteTempMap();
}

} // namespace menu_test
