// The palette set takes the palette panes (and only those) out of the main frame's dock column.
#include <uictrls.h>

#include <coredb.h>
#include <hostapp.h>
#include <hostframe.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Docks a small child window in the frame under the given style and command id. The window stays
// the caller's to destroy.
HWND DockPane(HWND frame, DWORD style, LONG commandId) {
    HWND pane = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    DockPaneRecord r;
    // Zeroing the record also ends the title, because strncpy below leaves the last byte alone.
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.title, "pane", sizeof r.title - 1);
    r.style = style;
    r.width = 150;
    r.height = 150;
    r.window = HostWindowToDword(pane);
    r.commandId = commandId;
    // Sent, not posted: the frame handles the message before this returns, so a record on the
    // stack will do.
    SendMessageA(frame, HOST_MSG_DOCK_PANE, 0, reinterpret_cast<LPARAM>(&r));
    return pane;
}

TEST(ToolPalettes, RemoveAllDockWndTakesThePalettePanesOut) {
    HostResetApplication();
    HWND frame = AppGetWindow(AppGetCurrentApp());
    ASSERT_TRUE(frame);
    // Drops earlier entries, so the log compared below starts with this test's own palette set.
    HostTakeToolPalettesLog();
    HWND a = DockPane(frame, kToolPaletteDockStyle, 33001);
    HWND tool = DockPane(frame, 0x5012, 1000);
    HWND b = DockPane(frame, kToolPaletteDockStyle, 33002);
    SendMessageA(frame, HOST_MSG_REMOVE_PANE, 0, 33002); // hidden panes go too
    {
        CToolPalettes palettes;
        EXPECT_EQ(palettes.RemoveAllDockWnd(), 2);
        ASSERT_EQ(HostDockedPanes(frame).size(), 1u);
        EXPECT_EQ(HostDockedPanes(frame)[0].window, tool);
        EXPECT_TRUE(IsWindow(a)) << "the windows stay their owners'";
        EXPECT_EQ(palettes.RemoveAllDockWnd(), 0);
    }
    // Read after the block has closed, so that the destructor's entry is in it. The second call,
    // which found nothing, is logged too.
    EXPECT_EQ(HostTakeToolPalettesLog(),
              (std::vector<std::string>{"construct", "RemoveAllDockWnd 2", "RemoveAllDockWnd 0", "destruct"}));
    for (HWND w : {a, tool, b}) DestroyWindow(w);
    HostResetApplication();
}

} // namespace
