// The dock column's hide and show by command id (4530 with wParam 0, 4529 with the id and the window)
// and the reader of its panes.
#include "coredb_fixture.h"

#include <gxwin.h>
#include <hostapp.h>
#include <hostframe.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class DockShowTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        frame_ = AppGetWindow(app_);
        ASSERT_TRUE(frame_);
        // IsWindowVisible is true only if the parents are visible too, so with a hidden frame no
        // docked pane would ever count as shown.
        ShowWindow(frame_, SW_SHOW);
        HostTakeFrameEvents();
    }
    HWND Dock(const char* title, LONG commandId, LONG height, LONG hint1) {
        // The pane is made 10 by 10 and without WS_VISIBLE, so the size and visibility checked
        // later can come only from docking.
        HWND pane = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, frame_, nullptr, nullptr, nullptr);
        DockPaneRecord r;
        // Zeroing the record also ends the title, because strncpy copies at most one character
        // less than the field holds.
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.title, title, sizeof r.title - 1);
        r.style = 0x1012;
        r.valueA = 30;
        r.valueB = 31;
        r.width = 150;
        r.height = height;
        r.window = HostWindowToDword(pane);
        r.commandId = commandId;
        r.hint1 = hint1;
        r.hint2 = 4;
        EXPECT_EQ(SendMessageA(frame_, HOST_MSG_DOCK_PANE, 0, reinterpret_cast<LPARAM>(&r)), 1);
        return pane;
    }
    // The window's top edge in the frame's client co-ordinates, so 0 is the top of the column
    // wherever the frame stands on the screen.
    LONG Top(HWND pane) {
        RECT r{};
        GetWindowRect(pane, &r);
        POINT a{r.left, r.top};
        ScreenToClient(frame_, &a);
        return a.y;
    }
    HWND frame_ = nullptr;
};

TEST_F(DockShowTest, HiddenPanesKeepTheirPlaceAndShowAgainByCommandId) {
    HWND first = Dock("Probe Palette", 33001, 150, 2); // a hint of 8 would dock it in the bottom band
    HWND second = Dock("Other", 33002, 100, 0);
    std::vector<HostDockedPane> panes = HostDockedPanes();
    ASSERT_EQ(panes.size(), 2u);
    const HostDockedPane& p = panes[0];
    EXPECT_EQ(p.title, "Probe Palette");
    EXPECT_EQ(p.style, 0x1012u);
    EXPECT_EQ(p.valueA, 30);
    EXPECT_EQ(p.valueB, 31);
    EXPECT_EQ(p.width, 150);
    EXPECT_EQ(p.height, 150);
    EXPECT_EQ(p.window, first);
    EXPECT_EQ(p.commandId, 33001);
    EXPECT_EQ(p.hint1, 2);
    EXPECT_EQ(p.hint2, 4);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(Top(second), 150);

    // wParam 0 hides the pane and keeps its entry; wParam 1, used at the end, takes the entry out.
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REMOVE_PANE, 0, 33001), 1);
    panes = HostDockedPanes(frame_);
    ASSERT_EQ(panes.size(), 2u) << "hidden, still in the column";
    EXPECT_FALSE(panes[0].visible);
    EXPECT_FALSE(IsWindowVisible(first));
    EXPECT_EQ(Top(second), 0) << "a hidden pane takes no room";

    // Another window under the id, or an id without a pane, shows nothing.
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_DOCK_PANE, 33001, reinterpret_cast<LPARAM>(second)), 0);
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_DOCK_PANE, 33009, reinterpret_cast<LPARAM>(first)), 0);
    // Both the id and the window must match the same entry. The pane then regains its old place at
    // the top, and the second moves from 0 back to 150, the first one's height.
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_DOCK_PANE, 33001, reinterpret_cast<LPARAM>(first)), 1);
    EXPECT_TRUE(HostDockedPanes()[0].visible);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_EQ(Top(first), 0);
    EXPECT_EQ(Top(second), 150);
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REMOVE_PANE, 0, 33009), 0);
    // Refused requests are logged as well: the first "show 33001" is the one with the wrong
    // window, and 33009 never named a pane.
    EXPECT_EQ(HostTakeFrameEvents(),
              (std::vector<std::string>{"dock 33001 \"Probe Palette\" 150x150", "dock 33002 \"Other\" 150x100",
                                        "hide 33001", "show 33001", "show 33009", "show 33001", "hide 33009"}));

    // Removed (4530 with wParam 1): out of the column.
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REMOVE_PANE, 1, 33001), 1);
    ASSERT_EQ(HostDockedPanes().size(), 1u);
    DestroyWindow(second);
    // Only the second pane was still listed, and destroying its window is enough to drop it. The
    // first left the list earlier but is still a window, so it is destroyed separately.
    EXPECT_TRUE(HostDockedPanes().empty());
    DestroyWindow(first);
}

} // namespace
