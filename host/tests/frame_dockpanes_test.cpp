// The main frame's docked panes: panes docked with 4529 stand at the right edge, one below the other,
// at their records' sizes grown to what their windows hold, and show; a pane hinted to the bottom edge
// spans the frame's bottom; the frame's view windows keep clear of them; 4530 takes a pane out by
// command id, hides it and moves the panes below up; both are logged.
#include "coredb_fixture.h"

#include <hostapp.h>
#include <gxwin.h>
#include <hostframe.h>
#include <hosttools.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class DockColumnTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        frame_ = AppGetWindow(app_);
        ASSERT_TRUE(frame_);
        ShowWindow(frame_, SW_SHOW); // as a view window shows it
        HostTakeMainWindowLog();
        HostTakeFrameEvents();
    }
    // A pane smaller than the records below give, and holding nothing.
    HWND Pane() {
        HWND w = CreateWindowExA(0, "Static", "", WS_CHILD, 7, 7, 100, 80, frame_, nullptr, nullptr, nullptr);
        EXPECT_TRUE(w);
        return w;
    }
    LRESULT Dock(HWND pane, const char* title, LONG commandId, LONG width, LONG height, LONG hint1 = 0) {
        DockPaneRecord r;
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.title, title, sizeof r.title - 1);
        r.style = 20498;
        r.width = width;
        r.height = height;
        r.window = HostWindowToDword(pane);
        r.commandId = commandId;
        r.hint1 = hint1;
        return SendMessageA(frame_, HOST_MSG_DOCK_PANE, 0, reinterpret_cast<LPARAM>(&r));
    }
    // The pane's rectangle in the frame's client co-ordinates.
    RECT Place(HWND pane) {
        RECT r{};
        GetWindowRect(pane, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(frame_, &a);
        ScreenToClient(frame_, &b);
        return RECT{a.x, a.y, b.x, b.y};
    }
    LONG Right() {
        RECT c{};
        GetClientRect(frame_, &c);
        return c.right;
    }
    LONG Bottom() {
        RECT c{};
        GetClientRect(frame_, &c);
        return c.bottom;
    }
    HWND frame_ = nullptr;
};

TEST_F(DockColumnTest, PanesStackAtTheRightEdgeAndLeaveByCommandId) {
    HWND painter = Pane(), editor = Pane();
    EXPECT_EQ(Dock(painter, "Format Painter", 1000, 150, 250), 1);
    EXPECT_EQ(Dock(editor, "Brush Editor", 1001, 120, 90), 1);
    const LONG right = Right();
    struct Expect {
        HWND pane;
        RECT place;
    };
    for (const Expect& e : {Expect{painter, {right - 150, 0, right, 250}}, Expect{editor, {right - 120, 250, right, 340}}}) {
        const RECT p = Place(e.pane);
        EXPECT_EQ(p.left, e.place.left);
        EXPECT_EQ(p.top, e.place.top);
        EXPECT_EQ(p.right, e.place.right);
        EXPECT_EQ(p.bottom, e.place.bottom);
        EXPECT_TRUE(IsWindowVisible(e.pane));
    }

    // The first leaves: hidden, still a window; the second moves up. An unknown id takes nothing.
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REMOVE_PANE, 1, 1000), 1);
    EXPECT_TRUE(IsWindow(painter));
    EXPECT_FALSE(IsWindowVisible(painter));
    EXPECT_EQ(Place(editor).top, 0);
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REMOVE_PANE, 1, 1000), 0);
    // Docked again it comes last.
    EXPECT_EQ(Dock(painter, "Format Painter", 1000, 150, 250), 1);
    EXPECT_EQ(Place(painter).top, 90);
    EXPECT_TRUE(IsWindowVisible(painter));

    EXPECT_EQ(HostTakeFrameEvents(),
              (std::vector<std::string>{"dock 1000 \"Format Painter\" 150x250", "dock 1001 \"Brush Editor\" 120x90",
                                        "undock 1000", "undock 1000", "dock 1000 \"Format Painter\" 150x250"}));
    std::vector<UINT> messages;
    for (const HostWindowMessage& m : HostTakeMainWindowLog())
        if (m.message == HOST_MSG_DOCK_PANE || m.message == HOST_MSG_REMOVE_PANE) messages.push_back(m.message);
    EXPECT_EQ(messages, (std::vector<UINT>{4529, 4529, 4530, 4530, 4529}));
    DestroyWindow(painter);
    DestroyWindow(editor);
}

TEST_F(DockColumnTest, ARecordWithoutAWindowOrADestroyedPaneDocksNothing) {
    EXPECT_EQ(Dock(nullptr, "none", 7, 150, 250), 0);
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_DOCK_PANE, 0, 0), 0);
    HWND gone = Pane(), kept = Pane();
    Dock(gone, "Gone", 1, 100, 100);
    Dock(kept, "Kept", 2, 100, 100);
    DestroyWindow(gone);
    // The column forgets a destroyed pane at its next change.
    HWND third = Pane();
    Dock(third, "Third", 3, 100, 100);
    EXPECT_EQ(Place(kept).top, 0);
    EXPECT_EQ(Place(third).top, 100);
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REMOVE_PANE, 1, 1), 0);
    DestroyWindow(kept);
    DestroyWindow(third);
}

// Each pane shows all it holds: a dialog pane whose controls reach past the record's size docks at the
// size they need (its edges and scroll bars besides); a pane hinted to the bottom edge (hint 8, as the
// console asks) spans the frame's width at its own height; a view window gives way to both, and takes
// its own size again once they are gone.
TEST_F(DockColumnTest, PanesTakeTheRoomTheirContentNeedsAndViewsGiveWay) {
    DrawingStruct* d = HostDrawingNew(app_);
    HWND view = HostOpenViewWindow(d, 800, 600);
    ASSERT_TRUE(view);
    HWND dialog = CreateWindowExA(WS_EX_CLIENTEDGE, "Static", "", WS_CHILD | WS_VSCROLL, 0, 0, 120, 100, frame_, nullptr,
                                  nullptr, nullptr);
    CreateWindowExA(0, "Button", "Far", WS_CHILD | WS_VISIBLE, 20, 300, 230, 20, dialog, nullptr, nullptr, nullptr);
    RECT window{}, client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    const LONG frameW = (window.right - window.left) - client.right, frameH = (window.bottom - window.top) - client.bottom;
    ASSERT_GT(frameW, 0) << "the edge and the scroll bar take room";
    ASSERT_EQ(Dock(dialog, "Brush Editor", 1001, 150, 250), 1);
    const LONG right = Right(), bottom = Bottom();
    RECT p = Place(dialog);
    EXPECT_EQ(p.right - p.left, 250 + frameW);
    EXPECT_EQ(p.bottom - p.top, 320 + frameH);
    EXPECT_EQ(p.right, right);
    RECT v = Place(view);
    EXPECT_EQ(v.right, std::min<LONG>(800, p.left)) << "the view keeps left of the column";

    HWND console = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 280, 150, frame_, nullptr, nullptr, nullptr);
    ASSERT_EQ(Dock(console, "Bimerra Console", 1002, 244, 29, 8), 1);
    const RECT c = Place(console);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.right, right);
    EXPECT_EQ(c.bottom, bottom);
    EXPECT_EQ(c.top, bottom - 150);
    v = Place(view);
    EXPECT_EQ(v.bottom, std::min<LONG>(600, c.top)) << "the view keeps above the band";
    EXPECT_EQ(Place(dialog).top, 0) << "the column stands above the band";

    // Gone, the panes leave the view its own size.
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REMOVE_PANE, 1, 1001), 1);
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REMOVE_PANE, 1, 1002), 1);
    v = Place(view);
    EXPECT_EQ(v.right - v.left, 800);
    EXPECT_EQ(v.bottom - v.top, 600);
    DestroyWindow(dialog);
    DestroyWindow(console);
    HostDrawingClose(&d);
}

// A snapshot of the frame shows the docked pane where the column holds it.
TEST_F(DockColumnTest, TheFramesPictureShowsTheDockedPane) {
    HWND pane = CreateWindowExA(0, "Static", "Format Painter", WS_CHILD | WS_BORDER, 0, 0, 10, 10, frame_, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(pane);
    ASSERT_EQ(Dock(pane, "Format Painter", 1000, 150, 250), 1);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(frame_);
    ASSERT_TRUE(shot);
    if (const char* keep = std::getenv("GX_KEEP_PNG")) gx::SavePng(shot, keep);
    DIBSECTION section{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &section));
    // The colour at a client point (24-bit rows, bottom-up).
    auto at = [&](LONG x, LONG y) {
        const auto* row = static_cast<const BYTE*>(section.dsBm.bmBits) +
                          size_t(section.dsBm.bmHeight - 1 - y) * size_t(section.dsBm.bmWidthBytes);
        return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    };
    const LONG right = Right();
    EXPECT_EQ(at(right - 75, 125), at(right - 10, 240)) << "the pane's face";
    EXPECT_NE(at(right - 75, 125), at(right - 160, 125)) << "left of the column";
    EXPECT_NE(at(right - 75, 125), at(right - 75, 260)) << "below the pane";
    DeleteObject(shot);
    DestroyWindow(pane);
}

} // namespace
