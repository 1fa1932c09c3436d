// The toolbar control (layout, hit test, button information, states, images, mouse, painting) and the
// tooltip control asking for its text on the virtual clock.
#include "gdicanvas.h" // RECT comparison
#include "gxwin.h"

#include <commctrl.h>
#include <imagestrip.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace toolbar_test {

// Shared by every window made with MakeParent, since they use the same ParentProc; SetUp clears
// it, so entries from one test don't reach the next.
std::vector<std::string> g_commands;  // WM_COMMAND of the parent, as "id/code"
std::vector<UINT> g_asked;            // the codes of the tip's text requests
bool g_wideParent = false;            // the parent answers WM_NOTIFYFORMAT with NFR_UNICODE
int g_answerKind = 0;                 // 0 into the buffer, 1 a text of its own, 2 nothing, 3 the buffer full

// Stands in for the owner of the bar and the tip. Commands and notifications are recorded in the
// globals, and g_wideParent and g_answerKind choose the answers, so a test sets those before the
// event it wants answered.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        g_commands.push_back(std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)));
        return 0;
    case WM_NOTIFYFORMAT:
        return g_wideParent ? NFR_UNICODE : NFR_ANSI;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        g_asked.push_back(header->code);
        // Numbered after the push: the first request since g_asked was cleared gets "Tip 1", the
        // second "Tip 2". Tests use the number to tell a fresh request from an old text.
        const std::string text = "Tip " + std::to_string(g_asked.size());
        if (header->code == TTN_NEEDTEXTW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            // The wide branch writes the text for kinds 0, 1 and 2 alike; just kind 3 changes the
            // result.
            const std::u16string wide = gx::AnsiToWide(text);
            std::copy(wide.begin(), wide.end(), info->szText);
            info->szText[wide.size()] = 0;
            // Overwrites the terminator as well, so no null is left in the buffer and the reader
            // has to stop at its size.
            if (g_answerKind == 3) std::fill(std::begin(info->szText), std::end(info->szText), u'w');
        } else if (header->code == TTN_NEEDTEXTA) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // Static because the tooltip reads the pointer after this handler has returned; an
            // automatic array would be gone by then.
            static char own[] = "Own text";
            // The count of 80 includes the terminating null, so at most 79 characters are copied.
            if (g_answerKind == 0) lstrcpynA(info->szText, text.c_str(), 80);
            if (g_answerKind == 1) info->lpszText = own;
            if (g_answerKind == 3) std::fill(std::begin(info->szText), std::end(info->szText), 'a');
        }
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Makes a new window on each call, which the caller must destroy. The class is registered on the
// first call alone, because registering the same name again in one process fails.
HWND MakeParent() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA cls{};
        cls.lpfnWndProc = ParentProc;
        cls.lpszClassName = "ToolbarTestParent";
        RegisterClassA(&cls);
        registered = true;
    }
    return CreateWindowExA(0, "ToolbarTestParent", "parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                           nullptr, nullptr, nullptr);
}

// Fields without a parameter, such as the button's string and data, stay zero from the
// initialiser.
TBBUTTON Button(int command, int image, BYTE state = TBSTATE_ENABLED, BYTE style = TBSTYLE_BUTTON) {
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = command;
    b.fsState = state;
    b.fsStyle = style;
    return b;
}

// For a separator the image field holds its width in pixels. Zero asks for the default, which the
// layout test expects to be 8. The command and state are 0 too.
TBBUTTON Separator(int width = 0) {
    return Button(0, width, 0, TBSTYLE_SEP);
}

class Toolbar : public ::testing::Test {
protected:
    // Builds the five-button bar that the tests' coordinates rely on. Globals and the tooltip log
    // outlive a fixture, so they are reset before the windows exist.
    void SetUp() override {
        InitCommonControls();
        g_commands.clear();
        g_asked.clear();
        g_wideParent = false;
        g_answerKind = 0;
        gx::ClearTooltipLog();
        parent_ = MakeParent();
        // CCS_NORESIZE keeps the given 200 x 30 instead of letting the bar fit itself to its
        // parent. Points such as (150, 5), right of the buttons but still on the bar, depend on
        // this.
        bar_ = CreateWindowExA(0, TOOLBARCLASSNAME, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, 0, 0,
                               200, 30, parent_, reinterpret_cast<HMENU>(50), nullptr, nullptr);
        ASSERT_NE(bar_, nullptr);
        // Has to come before buttons are added: it tells the control how large the caller's
        // TBBUTTON record is.
        SendMessageA(bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        // 101, a separator of the default width, 102, 103 (hidden), 104.
        TBBUTTON buttons[] = {Button(101, 0), Separator(), Button(102, 1),
                              Button(103, 2, TBSTATE_ENABLED | TBSTATE_HIDDEN), Button(104, 2)};
        ASSERT_TRUE(SendMessageA(bar_, TB_ADDBUTTONS, 5, reinterpret_cast<LPARAM>(buttons)));
        gx::PumpMessages();
    }
    // Destroying the parent takes its child bar with it, and also the tooltip that the derived
    // fixture creates as a popup owned by this window.
    void TearDown() override { DestroyWindow(parent_); }

    // Answers a rectangle of -1s when the control refuses, as for a hidden button, so a refusal
    // can be compared like an ordinary result and can't pass for a real position.
    RECT ItemRect(int index) {
        RECT r{-1, -1, -1, -1};
        if (!SendMessageA(bar_, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
            return RECT{-1, -1, -1, -1};
        return r;
    }
    // The answer is signed: negative values mean a separator or a point outside the buttons.
    int HitTest(int x, int y) {
        POINT p{x, y};
        return static_cast<int>(SendMessageA(bar_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
    }
    // The user's mouse at a point of the bar's client area.
    void Mouse(UINT message, int x, int y) {
        // The input goes in at a screen position instead of being sent to the bar, so the window
        // under that point receives it. A point at y = 100 lies below the bar and reaches the
        // parent. Messages other than the three named here only pump the queue.
        POINT p{x, y};
        ClientToScreen(bar_, &p);
        if (message == WM_MOUSEMOVE) gx::MouseMove(p);
        if (message == WM_LBUTTONDOWN) gx::MouseDown(gx::MouseButton::Left, p);
        if (message == WM_LBUTTONUP) gx::MouseUp(gx::MouseButton::Left, p);
        gx::PumpMessages();
    }

    HWND parent_ = nullptr;
    HWND bar_ = nullptr;
};

TEST_F(Toolbar, LaysButtonsOutInRowsAndHitTestsThem) {
    // Separators and hidden buttons count and keep their indexes.
    EXPECT_EQ(SendMessageA(bar_, TB_BUTTONCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageA(bar_, TB_GETBUTTONSIZE, 0, 0), MAKELONG(23, 22)); // the bitmaps' 16 x 15 + 7
    const RECT hidden{-1, -1, -1, -1};
    // Widths add up from the left: 23, then 23 + 8 = 31, then 31 + 23 = 54. The hidden button
    // takes no room, so 104 starts at 54 and ends at 77.
    const RECT oneRow[] = {{0, 0, 23, 22}, {23, 0, 31, 22}, {31, 0, 54, 22}, hidden, {54, 0, 77, 22}};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(ItemRect(i) == oneRow[i]) << "button " << i;

    // The separator at index 1 gives -1 - 1 = -2, and a point past the last button, index 4, gives
    // -1 - 4 = -5. The extra -1 keeps index 0 distinct from a miss.
    struct Hit {
        int x, y, index;
    };
    // A button answers its index; a separator -1 - its index; a point past the buttons (right of them
    // or below) -1 - the last button before it in reading order.
    for (const Hit& h : {Hit{5, 5, 0}, Hit{25, 5, -2}, Hit{40, 21, 2}, Hit{60, 5, 4}, Hit{150, 5, -5}, Hit{5, 25, -5}})
        EXPECT_EQ(HitTest(h.x, h.y), h.index) << h.x << "," << h.y;

    // Wrapable and 60 wide: 104 goes to the second row; TBSTATE_WRAP ends a row of its own accord.
    SetWindowLongA(bar_, GWL_STYLE, GetWindowLongA(bar_, GWL_STYLE) | TBSTYLE_WRAPABLE);
    // 102 still fits, ending at 54, but 104 would end at 77, past 60, so it starts a row at y =
    // 22.
    MoveWindow(bar_, 0, 0, 60, 50, FALSE);
    EXPECT_TRUE(ItemRect(4) == (RECT{0, 22, 23, 44}));
    EXPECT_EQ(HitTest(5, 30), 4);
    // The row now ends after 101. The separator opens the second row at 0 to 8, 102 follows to 31,
    // and 104 fits beside it up to 54.
    SendMessageA(bar_, TB_SETSTATE, 101, MAKELONG(TBSTATE_ENABLED | TBSTATE_WRAP, 0));
    EXPECT_TRUE(ItemRect(1) == (RECT{0, 22, 8, 44}));
    EXPECT_TRUE(ItemRect(4) == (RECT{31, 22, 54, 44}));

    // Another button size lays them out again.
    EXPECT_TRUE(SendMessageA(bar_, TB_SETBUTTONSIZE, 0, MAKELONG(30, 26)));
    // The low word of the size is the width and the high word the height.
    EXPECT_TRUE(ItemRect(0) == (RECT{0, 0, 30, 26}));
}

TEST_F(Toolbar, FindsDeletesAndInsertsButtons) {
    // The index is 2 because the separator between 101 and 102 counts.
    EXPECT_EQ(SendMessageA(bar_, TB_COMMANDTOINDEX, 102, 0), 2);
    EXPECT_EQ(SendMessageA(bar_, TB_COMMANDTOINDEX, 999, 0), -1);
    // Removes the separator. Four buttons remain, indexes 0 to 3, so deleting index 4 must fail,
    // and 102 moves left from 31 to 23.
    EXPECT_TRUE(SendMessageA(bar_, TB_DELETEBUTTON, 1, 0));
    EXPECT_FALSE(SendMessageA(bar_, TB_DELETEBUTTON, 4, 0));
    EXPECT_EQ(SendMessageA(bar_, TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(bar_, TB_COMMANDTOINDEX, 102, 0), 1);
    EXPECT_TRUE(ItemRect(1) == (RECT{23, 0, 46, 22}));
    RECT byCommand{};
    EXPECT_TRUE(SendMessageA(bar_, TB_GETRECT, 102, reinterpret_cast<LPARAM>(&byCommand)));
    EXPECT_TRUE(byCommand == ItemRect(1));
    EXPECT_FALSE(SendMessageA(bar_, TB_GETRECT, 103, reinterpret_cast<LPARAM>(&byCommand))); // hidden

    TBBUTTON inserted = Button(105, 7);
    // Inserted before index 0, which shifts the others up by one. There are five buttons again, so
    // index 5 below is the first one out of range.
    EXPECT_TRUE(SendMessageA(bar_, TB_INSERTBUTTON, 0, reinterpret_cast<LPARAM>(&inserted)));
    TBBUTTON got{};
    EXPECT_TRUE(SendMessageA(bar_, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.idCommand, 105);
    EXPECT_EQ(got.iBitmap, 7);
    EXPECT_EQ(got.fsState, TBSTATE_ENABLED);
    EXPECT_FALSE(SendMessageA(bar_, TB_GETBUTTON, 5, reinterpret_cast<LPARAM>(&got)));
}

TEST_F(Toolbar, GetsAndSetsButtonInformationByCommandOrIndex) {
    TBBUTTONINFOA info{};
    // The control checks the size before it uses the record; the last case of this test shows a
    // short one refused.
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    info.iImage = 9;
    EXPECT_TRUE(SendMessageA(bar_, TB_SETBUTTONINFO, 104, reinterpret_cast<LPARAM>(&info)));
    // Cleared so that the 9 read back below comes from the control and not from the record just
    // sent.
    info = TBBUTTONINFOA{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE | TBIF_COMMAND | TBIF_STATE | TBIF_STYLE | TBIF_SIZE;
    // Success is the button's index, here 4, not TRUE; failure is -1, because 0 is a valid index.
    EXPECT_EQ(SendMessageA(bar_, TB_GETBUTTONINFO, 104, reinterpret_cast<LPARAM>(&info)), 4);
    EXPECT_EQ(info.iImage, 9);
    EXPECT_EQ(info.idCommand, 104);
    EXPECT_EQ(info.fsState, TBSTATE_ENABLED);
    EXPECT_EQ(info.fsStyle, TBSTYLE_BUTTON);
    EXPECT_EQ(info.cx, 23);

    // By index: a new command, and the separator's width.
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND;
    // With TBIF_BYINDEX the message's number is an index, not a command. The record still holds
    // the values read above, but the mask lets just the command through.
    info.idCommand = 204;
    EXPECT_TRUE(SendMessageA(bar_, TB_SETBUTTONINFO, 4, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(SendMessageA(bar_, TB_COMMANDTOINDEX, 204, 0), 4);
    info.dwMask = TBIF_BYINDEX | TBIF_SIZE;
    info.cx = 3;
    EXPECT_TRUE(SendMessageA(bar_, TB_SETBUTTONINFO, 1, reinterpret_cast<LPARAM>(&info)));
    // The separator starts at 23 and is now 3 wide, so it ends at 26.
    EXPECT_TRUE(ItemRect(1) == (RECT{23, 0, 26, 22}));

    // An unknown button or a short record.
    EXPECT_EQ(SendMessageA(bar_, TB_GETBUTTONINFO, 999, reinterpret_cast<LPARAM>(&info)), -1);
    EXPECT_FALSE(SendMessageA(bar_, TB_SETBUTTONINFO, 999, reinterpret_cast<LPARAM>(&info)));
    // Command 204 exists since the change above, so the short size is the one reason for the
    // refusal.
    info.cbSize = 8;
    EXPECT_EQ(SendMessageA(bar_, TB_GETBUTTONINFO, 204, reinterpret_cast<LPARAM>(&info)), -1);
}

TEST_F(Toolbar, ChangesAndAnswersButtonStates) {
    // Pairs the message that sets a state with the one that asks for it and the bit that
    // TB_GETSTATE should show.
    struct Change {
        UINT set, ask;
        BYTE bit;
    };
    for (const Change& c : {Change{TB_CHECKBUTTON, TB_ISBUTTONCHECKED, TBSTATE_CHECKED},
                            Change{TB_PRESSBUTTON, TB_ISBUTTONPRESSED, TBSTATE_PRESSED},
                            Change{TB_HIDEBUTTON, TB_ISBUTTONHIDDEN, TBSTATE_HIDDEN},
                            Change{TB_INDETERMINATE, TB_ISBUTTONINDETERMINATE, TBSTATE_INDETERMINATE}}) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(SendMessageA(bar_, c.set, 102, MAKELONG(TRUE, 0)));
        EXPECT_NE(SendMessageA(bar_, c.ask, 102, 0), 0);
        // An exact comparison: the new bit joins TBSTATE_ENABLED and nothing else changes, for
        // example 4 | 1 = 5 when checked. It needs the previous round's bit to be cleared, as the
        // end of the loop does.
        EXPECT_EQ(SendMessageA(bar_, TB_GETSTATE, 102, 0), TBSTATE_ENABLED | c.bit);
        EXPECT_TRUE(SendMessageA(bar_, c.set, 102, MAKELONG(FALSE, 0)));
        EXPECT_EQ(SendMessageA(bar_, c.ask, 102, 0), 0);
    }
    EXPECT_TRUE(SendMessageA(bar_, TB_ENABLEBUTTON, 102, MAKELONG(FALSE, 0)));
    EXPECT_EQ(SendMessageA(bar_, TB_ISBUTTONENABLED, 102, 0), 0);
    // Enabled was the one bit set, so the state is now 0. An unknown command gives -1, which keeps
    // it apart from a button with no state bits.
    EXPECT_EQ(SendMessageA(bar_, TB_GETSTATE, 102, 0), 0);
    EXPECT_EQ(SendMessageA(bar_, TB_GETSTATE, 999, 0), -1);
    EXPECT_FALSE(SendMessageA(bar_, TB_ENABLEBUTTON, 999, MAKELONG(TRUE, 0)));
    // Showing the hidden button lays it out.
    EXPECT_TRUE(SendMessageA(bar_, TB_HIDEBUTTON, 103, MAKELONG(FALSE, 0)));
    // 103 takes the place at 54 and pushes 104 right by its width, from 54 to 77.
    EXPECT_TRUE(ItemRect(3) == (RECT{54, 0, 77, 22}));
    EXPECT_TRUE(ItemRect(4) == (RECT{77, 0, 100, 22}));
}

TEST_F(Toolbar, TracksTheHotButtonAndSendsClicksToItsOwner) {
    Mouse(WM_MOUSEMOVE, 40, 5);
    // The hot item is an index, not a command: x = 40 lies in 102, which spans 31 to 54.
    EXPECT_EQ(SendMessageA(bar_, TB_GETHOTITEM, 0, 0), 2);
    Mouse(WM_MOUSEMOVE, 25, 5); // the separator
    EXPECT_EQ(SendMessageA(bar_, TB_GETHOTITEM, 0, 0), -1);
    // Answers the previous hot item, -1, while making button 0 hot.
    EXPECT_EQ(SendMessageA(bar_, TB_SETHOTITEM, 0, 0), -1);
    EXPECT_EQ(SendMessageA(bar_, TB_GETHOTITEM, 0, 0), 0);
    // Leaving the bar for its parent clears the hot button.
    Mouse(WM_MOUSEMOVE, 5, 5);
    EXPECT_EQ(SendMessageA(bar_, TB_GETHOTITEM, 0, 0), 0);
    Mouse(WM_MOUSEMOVE, 5, 100);
    EXPECT_EQ(SendMessageA(bar_, TB_GETHOTITEM, 0, 0), -1);

    // Pressed while the mouse button is down; the click goes to the owner on release over it.
    Mouse(WM_LBUTTONDOWN, 5, 5);
    EXPECT_NE(SendMessageA(bar_, TB_ISBUTTONPRESSED, 101, 0), 0);
    Mouse(WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(SendMessageA(bar_, TB_ISBUTTONPRESSED, 101, 0), 0);
    // Released elsewhere: no command; a disabled button takes no click.
    Mouse(WM_LBUTTONDOWN, 40, 5);
    // Still on the bar but right of the last button, so the press on 102 ends without a command.
    Mouse(WM_LBUTTONUP, 150, 5);
    SendMessageA(bar_, TB_ENABLEBUTTON, 104, MAKELONG(FALSE, 0));
    Mouse(WM_LBUTTONDOWN, 60, 5);
    Mouse(WM_LBUTTONUP, 60, 5);
    // A check button flips; TB_SETPARENT sends the commands elsewhere.
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE;
    info.fsStyle = TBSTYLE_CHECK;
    SendMessageA(bar_, TB_SETBUTTONINFO, 102, reinterpret_cast<LPARAM>(&info));
    Mouse(WM_LBUTTONDOWN, 40, 5);
    Mouse(WM_LBUTTONUP, 40, 5);
    EXPECT_NE(SendMessageA(bar_, TB_ISBUTTONCHECKED, 102, 0), 0);
    // Covers every click so far. The broken-off press on 102 and the click on disabled 104 left no
    // entry; "102/0" comes from the check button's click.
    EXPECT_EQ(g_commands, (std::vector<std::string>{"101/0", "102/0"}));
    HWND other = MakeParent();
    ShowWindow(other, SW_HIDE); // not over the bar
    // The new owner shares ParentProc, so its commands land in g_commands too. The list is cleared
    // next to hold just the click that follows.
    SendMessageA(bar_, TB_SETPARENT, reinterpret_cast<WPARAM>(other), 0);
    g_commands.clear();
    Mouse(WM_LBUTTONDOWN, 40, 5);
    Mouse(WM_LBUTTONUP, 40, 5);
    // This second click flips the check button back off.
    EXPECT_EQ(SendMessageA(bar_, TB_ISBUTTONCHECKED, 102, 0), 0);
    EXPECT_EQ(g_commands, (std::vector<std::string>{"102/0"}));
    DestroyWindow(other);
}

// The colour of a pixel of a 24-bit DIB section (its rows bottom-up).
COLORREF Pixel(HBITMAP bitmap, int x, int y) {
    DIBSECTION section{};
    gx::FlushBitmap(bitmap, &section);
    // A positive height means the bottom row is stored first: with 30 rows, y = 11 is stored row
    // 30 - 1 - 11 = 18. A negative height means top-down, where y is the row itself.
    const int at = section.dsBmih.biHeight > 0 ? section.dsBmih.biHeight - 1 - y : y;
    const auto* row = static_cast<const BYTE*>(section.dsBm.bmBits) + at * section.dsBm.bmWidthBytes;
    // Bytes lie in the order blue, green, red, three to a pixel.
    return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

TEST_F(Toolbar, AddsBitmapsToItsImageListAndPaintsIntoAGivenContext) {
    // The bar has no image list until the first bitmap is added.
    EXPECT_EQ(SendMessageA(bar_, TB_GETIMAGELIST, 0, 0), 0);
    HBITMAP first = gx::test::SolidImageStrip({RGB(255, 0, 0), RGB(0, 0, 255)});
    HBITMAP second = gx::test::SolidImageStrip({RGB(0, 128, 0)});
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(first)};
    // The answer is the index of the first image added: 0 for the strip of two, then 2 for the
    // next strip.
    EXPECT_EQ(SendMessageA(bar_, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&add)), 0);
    add.nID = reinterpret_cast<UINT_PTR>(second);
    EXPECT_EQ(SendMessageA(bar_, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&add)), 2);
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(bar_, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 3);
    // The source bitmaps go before anything is painted, so the colours checked below have to come
    // from the image list itself.
    DeleteObject(first);
    DeleteObject(second);
    // Without a module, nID is a bitmap handle, so 0 means no bitmap and the addition fails with
    // -1.
    add.hInst = nullptr;
    add.nID = 0;
    EXPECT_EQ(SendMessageA(bar_, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&add)), -1);

    // 101 shows image 0, 102 image 1 (disabled: greyed), 104 image 2.
    SendMessageA(bar_, TB_ENABLEBUTTON, 102, MAKELONG(FALSE, 0));
    BITMAPINFO bi{};
    // As large as the bar, with 24 bits a pixel to match what Pixel reads; the positive height
    // makes the rows bottom-up.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 200, 30, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP canvas = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(canvas, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    // A device context passed with WM_PAINT makes the bar draw there instead of into its window.
    SendMessageA(bar_, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    // The points are button middles: 0 + 11, 31 + 11 = 42 and 54 + 11 = 65. The disabled 102 shows
    // the shadow colour in place of its blue.
    EXPECT_EQ(Pixel(canvas, 11, 11), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(canvas, 42, 11), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(canvas, 65, 11), RGB(0, 128, 0));
    // Near the corner of 101, outside its image, where a flat button shows plain face colour. The
    // next point lies past the last button, on the empty part of the bar.
    EXPECT_EQ(Pixel(canvas, 1, 1), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Pixel(canvas, 150, 20), GetSysColor(COLOR_BTNFACE));
    // A bitmap can't be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
}

// ---- tooltips -----------------------------------------------------------------------------------

class Tooltip : public Toolbar {
protected:
    // The base comes first because the tooltip needs parent_ as its owner.
    void SetUp() override {
        Toolbar::SetUp();
        tip_ = CreateWindowExA(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(tip_, nullptr);
    }
    // The bar window itself as the tool, its parent answering.
    void AddBarTool(LPSTR text = LPSTR_TEXTCALLBACKA) {
        // With TTF_IDISHWND the id is a window handle, so the whole bar is one tool, while hwnd
        // names the window that is asked for text. The default text value requests that question;
        // a real string avoids it.
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = parent_;
        ti.uId = reinterpret_cast<UINT_PTR>(bar_);
        ti.lpszText = text;
        ASSERT_TRUE(SendMessageA(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    // Tells the tooltip about a mouse move without moving the simulated pointer or sending the
    // move to the window itself.
    void Relay(HWND window, int x, int y) {
        MSG msg{window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), GetTickCount(), {x, y}};
        SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // Advancing the clock makes timers due; pumping then delivers their messages.
    void Wait(DWORD ms) {
        gx::AdvanceClock(ms);
        gx::PumpMessages();
    }
    HWND tip_ = nullptr;
};

TEST_F(Tooltip, AsksTheToolsWindowForTheTextAfterTheInitialDelay) {
    AddBarTool();
    EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    Relay(bar_, 5, 5);
    // Together with the next wait this pins the delay exactly: nothing at 499 ms, the request at
    // 500.
    Wait(499);
    EXPECT_TRUE(g_asked.empty());
    Wait(1);
    ASSERT_EQ(gx::TooltipLog().size(), 1u);
    const gx::TooltipRecord record = gx::TooltipLog()[0];
    EXPECT_EQ(record.tooltip, tip_);
    EXPECT_EQ(record.window, parent_);
    EXPECT_EQ(record.id, reinterpret_cast<UINT_PTR>(bar_));
    // The parent answered the format question with NFR_ANSI, so the request is the ANSI one.
    EXPECT_EQ(record.code, TTN_NEEDTEXTA);
    EXPECT_EQ(record.text, "Tip 1");
    EXPECT_TRUE(IsWindowVisible(tip_));
    // Moving on over the same tool asks nothing more; the tip goes after its time.
    Relay(bar_, 40, 5);
    Wait(1000);
    EXPECT_EQ(g_asked.size(), 1u);
    // 1000 + 4000 makes 5000 ms since the tip appeared, and by then it must be hidden.
    Wait(4000);
    EXPECT_FALSE(IsWindowVisible(tip_));

    // Deactivated and activated again, the next move asks anew.
    SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
    SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
    Relay(bar_, 60, 5);
    // The whole initial delay runs again after reactivation, not a shorter one.
    Wait(499);
    EXPECT_EQ(g_asked.size(), 1u);
    Wait(1);
    EXPECT_EQ(g_asked, (std::vector<UINT>{TTN_NEEDTEXTA, TTN_NEEDTEXTA}));
    EXPECT_EQ(gx::TooltipLog().back().text, "Tip 2");
    SendMessageA(tip_, TTM_POP, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(Tooltip, TakesTheAnswerWhereTheWindowLeftIt) {
    // These strings live outside the loop because the cases keep pointers into them.
    const std::string a80(80, 'a'), w80(80, 'w');
    struct Case {
        bool wide;
        int kind;
        UINT code;
        const char* text;
        bool shown;
    };
    for (const Case& c : {Case{false, 0, TTN_NEEDTEXTA, "Tip 1", true}, Case{false, 1, TTN_NEEDTEXTA, "Own text", true},
                          Case{false, 2, TTN_NEEDTEXTA, "", false}, Case{true, 0, TTN_NEEDTEXTW, "Tip 1", true},
                          // An answer that fills the 80 characters without ending is read that far.
                          Case{false, 3, TTN_NEEDTEXTA, a80.c_str(), true}, Case{true, 3, TTN_NEEDTEXTW, w80.c_str(), true}}) {
        SCOPED_TRACE(c.text);
        // Starts the numbering afresh, so each round that uses the buffer text expects "Tip 1".
        g_asked.clear();
        gx::ClearTooltipLog();
        g_wideParent = c.wide;
        g_answerKind = c.kind;
        // Follows the change of g_wideParent, so the parent's answer for this round is the one in
        // force when the text is requested.
        AddBarTool(); // asks for the format again
        // A move over a window that is not a tool ends the stay on the bar, so the next move
        // enters it anew and starts the delay.
        Relay(parent_, 0, 0);
        Relay(bar_, 5, 5);
        Wait(500);
        // The request is logged even when the answer is empty; in that case just the tip stays
        // hidden.
        ASSERT_EQ(gx::TooltipLog().size(), 1u);
        EXPECT_EQ(gx::TooltipLog()[0].code, c.code);
        EXPECT_EQ(gx::TooltipLog()[0].text, c.text);
        EXPECT_EQ(IsWindowVisible(tip_) != FALSE, c.shown);
    }
}

TEST_F(Tooltip, KeepsQuietWhenInactiveOrWithoutTheTool) {
    char text[] = "Fixed";
    AddBarTool(text);
    SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
    Relay(bar_, 5, 5);
    Wait(1000);
    EXPECT_TRUE(gx::TooltipLog().empty());
    // Active: a tool with its own text asks nobody.
    SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
    Relay(parent_, 5, 5);
    Relay(bar_, 5, 5);
    Wait(500);
    ASSERT_EQ(gx::TooltipLog().size(), 1u);
    // Code 0 marks a text taken from the tool itself, with no notification sent.
    EXPECT_EQ(gx::TooltipLog()[0].code, 0u);
    EXPECT_EQ(gx::TooltipLog()[0].text, "Fixed");
    EXPECT_TRUE(g_asked.empty());
    // Deleted, the tool shows nothing more.
    TOOLINFOA ti{};
    // Window and id together name the tool to delete, so they must match what AddBarTool
    // registered.
    ti.cbSize = sizeof ti;
    ti.hwnd = parent_;
    ti.uId = reinterpret_cast<UINT_PTR>(bar_);
    SendMessageA(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
    // The tip was still up from the wait above; deleting its tool takes it down.
    EXPECT_FALSE(IsWindowVisible(tip_));
    Relay(parent_, 5, 5);
    Relay(bar_, 5, 5);
    Wait(1000);
    // The one entry is the earlier "Fixed"; the deleted tool added nothing.
    EXPECT_EQ(gx::TooltipLog().size(), 1u);
}

TEST_F(Tooltip, BarWithTooltipsStyleAsksItsOwnerForEachButtonsTip) {
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAME, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, 0, 40, 200,
                               30, parent_, nullptr, nullptr, nullptr);
    TBBUTTON buttons[] = {Button(301, 0), Separator(), Button(302, 1)};
    SendMessageA(bar, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));
    // The style makes the bar create its own tooltip control; tip_ plays no part in this test.
    const HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    g_wideParent = true;
    // Sent straight to the bar, so the simulated pointer's place doesn't matter. x = 5 lies on
    // 301, and x = 40 on 302, past the separator.
    SendMessageA(bar, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    Wait(500);
    SendMessageA(bar, WM_MOUSEMOVE, 0, MAKELPARAM(40, 5));
    // Much less than the initial 500 ms is enough here, because a tip is already showing when the
    // mouse reaches the next button.
    Wait(100);
    const std::vector<gx::TooltipRecord> log = gx::TooltipLog();
    ASSERT_EQ(log.size(), 2u);
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].tooltip, tips);
        // The bar is the window named in the record and the command is the id, though the text
        // comes from the bar's owner.
        EXPECT_EQ(log[i].window, bar);
        EXPECT_EQ(log[i].id, i == 0 ? 301u : 302u);
        EXPECT_EQ(log[i].code, TTN_NEEDTEXTW); // the owner's answer to the format question
    }
    // One tool for each button; the separator gets none.
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    DestroyWindow(bar);
    // The bar owns the tooltip it created and takes it along when destroyed.
    EXPECT_FALSE(IsWindow(tips));
}

} // namespace toolbar_test
