// The mini frame: its creation (a registered class, the tool window's small caption, the mini-frame
// styles taken out through PreCreateWindow), the caption's active state with MFS_SYNCACTIVE, window
// classes registered by their values, and the non-client, system-command and right-button entries
// of its message map reached by real input.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace miniframe_test {

// Takes a CMiniFrameWnd subclass through creation, activation and input, and reads the results
// back from the window, its class and a log. CPalette can add style bits or refuse creation in
// PreCreateWindow, and its message handlers write to g_log without calling the base class. Its
// settings have to be in place before Create, which is when they are read. Only the last test
// looks at g_log, and it clears the log once its window exists.
std::vector<std::string> g_log;

class CPalette : public CMiniFrameWnd {
public:
    DWORD m_addStyle = MFS_SYNCACTIVE;
    BOOL m_accept = TRUE;
    std::string m_seenClass;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override {
        // A std::string must not be built from a null pointer, so a missing class name is stored
        // as empty.
        m_seenClass = cs.lpszClass ? cs.lpszClass : "";
        // Joins the bits passed to Create, so mini-frame styles can arrive by either way.
        cs.style |= m_addStyle;
        return m_accept;
    }
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point) {
        g_log.push_back("nclbuttondown " + std::to_string(nHitTest) + " " + std::to_string(point.x) + "," +
                        std::to_string(point.y));
    }
    afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint) { g_log.push_back("ncrbuttondown " + std::to_string(nHitTest)); }
    afx_msg void OnRButtonUp(UINT, CPoint point) {
        g_log.push_back("rbuttonup " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    // The system uses the low four bits of the command for itself, so they are masked off before
    // the command is logged.
    afx_msg void OnSysCommand(UINT nID, LPARAM) { g_log.push_back("syscommand " + std::to_string(nID & 0xFFF0)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPalette, CMiniFrameWnd)
ON_WM_NCLBUTTONDOWN()
ON_WM_NCRBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

TEST(MiniFrame, RegistersItsClassAndKeepsTheMiniStylesApart) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 400},
                               nullptr, 0));
    CPalette frame;
    // MFS_BLOCKSYSMENU comes in through Create and MFS_SYNCACTIVE through PreCreateWindow. Both
    // must end up in the mini style and neither in the window style.
    ASSERT_TRUE(frame.Create(nullptr, "Palette", WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_BLOCKSYSMENU,
                             RECT{10, 10, 210, 310}, &owner, 0));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // No class was passed, so the name was filled in before PreCreateWindow saw it.
    EXPECT_EQ(frame.m_seenClass.rfind("Afx:", 0), 0u);
    EXPECT_EQ(frame.GetMiniStyle(), DWORD(MFS_SYNCACTIVE | MFS_BLOCKSYSMENU));
    const DWORD style = DWORD(GetWindowLongPtrA(frame.m_hWnd, GWL_STYLE));
    EXPECT_EQ(style & (MFS_SYNCACTIVE | MFS_BLOCKSYSMENU), 0u);
    // WS_CAPTION is made of two bits, so the masked value is compared whole; a non-zero test would
    // accept a mere border.
    EXPECT_EQ(style & WS_CAPTION, DWORD(WS_CAPTION));
    EXPECT_TRUE(GetWindowLongPtrA(frame.m_hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    WNDCLASSA cls{};
    ASSERT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), frame.m_seenClass.c_str(), &cls));
    EXPECT_EQ(cls.style, UINT(CS_DBLCLKS));
    RECT client{};
    frame.GetClientRect(&client);
    // The window is 310 - 10 = 300 high, and only the small caption is taken from the client
    // height.
    EXPECT_EQ(client.bottom, 300 - SMALL_CAPTION_HEIGHT);

    // The caption follows the owner with MFS_SYNCACTIVE, only the frame itself without it.
    CPalette plain;
    plain.m_addStyle = 0;
    ASSERT_TRUE(plain.Create(nullptr, "Plain", WS_POPUP | WS_CAPTION, RECT{220, 10, 320, 110}, &owner, 0));
    struct Case {
        CWnd* active;
        BOOL synced, unsynced;
    };
    // Activating the owner lights only the synced frame. Activating plain lights only plain,
    // because then neither the synced frame nor its owner is active.
    const Case cases[] = {{&owner, TRUE, FALSE}, {&frame, TRUE, FALSE}, {&plain, FALSE, TRUE}};
    for (const Case& c : cases) {
        SetActiveWindow(c.active->m_hWnd);
        EXPECT_EQ(frame.IsCaptionActive(), c.synced);
        EXPECT_EQ(plain.IsCaptionActive(), c.unsynced);
    }
    plain.DestroyWindow();

    // A refusal of PreCreateWindow fails the creation.
    CPalette refused;
    refused.m_accept = FALSE;
    EXPECT_FALSE(refused.Create(nullptr, "No", WS_POPUP, RECT{0, 0, 10, 10}));
    EXPECT_EQ(refused.m_hWnd, nullptr);
    frame.DestroyWindow();
    owner.DestroyWindow();
}

TEST(MiniFrame, ClassesAreRegisteredOncePerSetOfValues) {
    // Win32 takes a system colour index plus one in place of a brush, so that index 0 is not
    // confused with a null brush.
    const HBRUSH face = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    LPCSTR a = AfxRegisterWndClass(CS_DBLCLKS, nullptr, face);
    LPCSTR b = AfxRegisterWndClass(CS_DBLCLKS, nullptr, face);
    LPCSTR c = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW, nullptr, face);
    ASSERT_NE(a, nullptr);
    // Compares the pointers, not the text: equal values must give back the very same stored name.
    EXPECT_EQ(a, b);
    // Compares the text, as two different pointers could still hold the same class name.
    EXPECT_NE(std::string(a), std::string(c));
    WNDCLASSA cls{};
    ASSERT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), c, &cls));
    EXPECT_EQ(cls.style, UINT(CS_DBLCLKS | CS_HREDRAW));
    EXPECT_EQ(cls.hbrBackground, face);
}

TEST(MiniFrame, CaptionAndRightButtonReachTheMap) {
    CPalette frame;
    ASSERT_TRUE(frame.Create(nullptr, "Palette", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                             RECT{500, 100, 700, 300}));
    g_log.clear();
    // The first point lies 3 pixels in from the right edge (700 - 3 = 697) and 3 below the top, on
    // the caption's box; the second is in the middle of the caption.
    const POINT box{700 - 3, 103}, bar{600, 105};
    gx::MouseDown(gx::MouseButton::Left, box);
    gx::MouseUp(gx::MouseButton::Left, box);
    gx::MouseDown(gx::MouseButton::Right, bar);
    gx::MouseUp(gx::MouseButton::Right, bar);
    POINT inside{600, 200};
    // The press inside the client area has no map entry, so only its release is logged. The
    // caption is the other way round: its right press is logged and its release is not.
    gx::MouseDown(gx::MouseButton::Right, inside);
    gx::MouseUp(gx::MouseButton::Right, inside);
    gx::PumpMessages();
    // Sent directly after the pump, so its entry comes last.
    frame.SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
    // Converted only now, because the simulated input needed screen coordinates while the handler
    // logs client ones.
    ScreenToClient(frame.m_hWnd, &inside);
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "nclbuttondown " + std::to_string(HTSYSMENU) + " 697,103",
                         "ncrbuttondown " + std::to_string(HTCAPTION),
                         "rbuttonup " + std::to_string(inside.x) + "," + std::to_string(inside.y),
                         "syscommand " + std::to_string(SC_KEYMENU)}));
    frame.DestroyWindow();
}

} // namespace miniframe_test
