// The painting cycle: update areas, WM_ERASEBKGND and WM_PAINT from the queue and UpdateWindow, the
// device contexts of windows on their top-level window's surface, snapshots and PNG files.
#include "gdicanvas.h"

#include <png.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace paint_test {

// What the windows of a test were sent, in order: "paint:<name>{l,t,r,b}" with the paint rectangle,
// "erase:<name>".
std::vector<std::string> g_log;
// The colour each window fills its paint area with, by its text; -1: WM_PAINT is taken and ignored.
COLORREF g_fill = RGB(200, 0, 0);

std::string NameOf(HWND w) {
    char text[32] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

LRESULT CALLBACK PaintProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) g_log.push_back("erase:" + NameOf(w));
    if (message == WM_PAINT) {
        if (NameOf(w) == "ignores") {
            g_log.push_back("ignored:" + NameOf(w));
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        const RECT& r = ps.rcPaint;
        g_log.push_back("paint:" + NameOf(w) + "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom) + "}");
        RECT client{};
        GetClientRect(w, &client);
        HBRUSH brush = CreateSolidBrush(g_fill);
        FillRect(dc, &client, brush); // the context keeps it to the update area
        DeleteObject(brush);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        gx::PumpMessages();
        g_log.clear();
        g_fill = RGB(200, 0, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PaintProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        wc.lpszClassName = "GxPaintTest";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        for (HWND w : made_)
            DestroyWindow(w);
        UnregisterClassA("GxPaintTest", nullptr);
    }
    HWND Make(const char* name, DWORD style, int x, int y, int width, int height, HWND parent = nullptr) {
        HWND w = CreateWindowExA(0, "GxPaintTest", name, style, x, y, width, height, parent, nullptr, nullptr,
                                 nullptr);
        if (!parent) made_.push_back(w);
        return w;
    }
    // The snapshot of a window's client area, as a picture of one character per pixel: '.' white,
    // 'r' the fill colour, 'x' anything else.
    static std::vector<std::string> Picture(HWND w) {
        HBITMAP shot = gx::WindowSnapshot(w);
        DIBSECTION ds{};
        EXPECT_TRUE(gx::FlushBitmap(shot, &ds));
        std::vector<std::string> rows;
        const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
        for (LONG y = 0; y < ds.dsBm.bmHeight; ++y) {
            std::string row;
            const BYTE* p = bits + static_cast<size_t>(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes;
            for (LONG x = 0; x < ds.dsBm.bmWidth; ++x, p += 3) {
                const COLORREF c = RGB(p[2], p[1], p[0]);
                row += c == RGB(255, 255, 255) ? '.' : c == g_fill ? 'r' : 'x';
            }
            rows.push_back(row);
        }
        DeleteObject(shot);
        return rows;
    }
    std::vector<HWND> made_;
};

TEST_F(PaintTest, QueuePaintsVisibleWindowsParentsFirstWhenNothingElseWaits) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, 10, 10, 8, 6);
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, 2, 1, 4, 3, top);
    Make("hidden", WS_POPUP, 0, 0, 5, 5);
    PostMessageA(top, WM_NULL, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL)); // posted messages first
    EXPECT_EQ(gx::PumpMessages(), 2);
    // New windows are invalid whole and erased; the hidden one waits.
    EXPECT_EQ(g_log, (std::vector<std::string>{"erase:top", "paint:top{0,0,8,6}", "erase:child",
                                               "paint:child{0,0,4,3}"}));
    EXPECT_EQ(gx::PumpMessages(), 0);

    // An area of the parent covers part of the child: both paint again, each only there.
    g_log.clear();
    g_fill = RGB(0, 0, 200);
    RECT area{0, 0, 3, 2};
    InvalidateRect(top, &area, FALSE);
    EXPECT_EQ(gx::Invalidations(top).count, 1);
    EXPECT_EQ(gx::Invalidations(child).count, 0);
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"paint:top{0,0,3,2}", "paint:child{0,0,1,1}"}));
    g_fill = RGB(200, 0, 0);
    EXPECT_EQ(Picture(top), (std::vector<std::string>{"xxxrrrrr", //
                                                      "xxxrrrrr", //
                                                      "rrrrrrrr", //
                                                      "rrrrrrrr", //
                                                      "rrrrrrrr", //
                                                      "rrrrrrrr"}));
}

// A child made and painted at once while its parent waits to paint: the parent paints over it, so
// it paints again after the parent.
TEST_F(PaintTest, AChildMadeUnderAWaitingParentPaintsAgainAfterIt) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, 10, 10, 8, 6);
    gx::PumpMessages();
    g_log.clear();
    InvalidateRect(top, nullptr, TRUE);
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, 2, 1, 4, 3, top);
    UpdateWindow(child);
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"erase:child", "paint:child{0,0,4,3}", "erase:top",
                                               "paint:top{0,0,8,6}", "erase:child", "paint:child{0,0,4,3}"}));
}

TEST_F(PaintTest, WindowContextsDrawAtTheClientOriginWithinEveryParent) {
    HWND top = Make("top", WS_POPUP, 0, 0, 10, 6);
    HWND middle = Make("middle", WS_CHILD, 1, 1, 6, 4, top);
    HWND inner = Make("inner", WS_CHILD, 3, 1, 6, 6, middle); // reaches past its parent's right and bottom
    HDC dc = GetDC(top);
    RECT all{0, 0, 10, 6};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(top, dc);
    dc = GetDC(inner);
    HBRUSH red = CreateSolidBrush(g_fill);
    RECT big{-5, -5, 50, 50};
    FillRect(dc, &big, red);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 2, 0); // two pixels at the client origin, the end point left out
    EXPECT_EQ(ReleaseDC(top, dc), 0); // another window's context
    EXPECT_EQ(ReleaseDC(inner, dc), 1);
    DeleteObject(red);
    EXPECT_EQ(Picture(top), (std::vector<std::string>{"..........", //
                                                      "..........", //
                                                      "....xxr...", //
                                                      "....rrr...", //
                                                      "....rrr...", //
                                                      ".........."}));
    // A child's snapshot is its own client area; what lies outside the parents shows the surface.
    EXPECT_EQ(Picture(inner)[0], "xxr...");
}

TEST_F(PaintTest, BeginPaintErasesAndClipsToTheUpdateArea) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, 0, 0, 6, 4);
    gx::PumpMessages();
    g_log.clear();
    g_fill = RGB(0, 200, 0);
    RECT area{1, 1, 3, 3};
    InvalidateRect(top, &area, TRUE);
    RECT more{4, 2, 5, 3};
    InvalidateRect(top, &more, FALSE); // one rectangle bounds both
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
    EXPECT_EQ(update, (RECT{1, 1, 5, 3}));
    EXPECT_TRUE(UpdateWindow(top)); // at once, not through the queue
    EXPECT_EQ(g_log, (std::vector<std::string>{"erase:top", "paint:top{1,1,5,3}"}));
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
    EXPECT_EQ(update, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(Picture(top), (std::vector<std::string>{"xxxxxx", "xrrrrx", "xrrrrx", "xxxxxx"}));
}

TEST_F(PaintTest, ValidationTakesOutWholeRowsOrColumnsOfTheArea) {
    HWND top = Make("top", WS_POPUP, 0, 0, 20, 20);
    struct Case {
        RECT invalid, valid, left;
    } cases[] = {
        {{2, 2, 10, 10}, {0, 0, 20, 5}, {2, 5, 10, 10}},   // the top rows
        {{2, 2, 10, 10}, {6, 0, 20, 20}, {2, 2, 6, 10}},   // the right columns
        {{2, 2, 10, 10}, {4, 4, 6, 6}, {2, 2, 10, 10}},    // a hole: the bounding area stays
        {{2, 2, 10, 10}, {0, 0, 10, 10}, {0, 0, 0, 0}},    // all of it
        {{2, 2, 10, 10}, {2, 2, 10, 10}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ValidateRect(top, nullptr);
        InvalidateRect(top, &c.invalid, FALSE);
        ValidateRect(top, &c.valid);
        RECT left{};
        GetUpdateRect(top, &left, FALSE);
        EXPECT_EQ(left, c.left);
    }
    EXPECT_FALSE(ValidateRect(nullptr, nullptr));
}

TEST_F(PaintTest, RedrawOffSuspendsPaintingUntilLifted) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, 0, 0, 4, 4);
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, 0, 0, 2, 2, top);
    gx::PumpMessages();
    g_log.clear();
    SendMessageA(top, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(top, nullptr, FALSE);
    EXPECT_EQ(gx::PumpMessages(), 0);
    UpdateWindow(top);
    UpdateWindow(child); // its parent is suspended too
    EXPECT_TRUE(g_log.empty());
    SendMessageA(top, WM_SETREDRAW, TRUE, 0);
    EXPECT_EQ(gx::PumpMessages(), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"paint:top{0,0,4,4}", "paint:child{0,0,2,2}"}));
}

TEST_F(PaintTest, SnapshotsSaveAsPngFiles) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, 0, 0, 5, 3);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(top);
    ASSERT_NE(shot, nullptr);
    const std::string path = (std::filesystem::path(::testing::TempDir()) /
                              ("gx_paint_" + std::to_string(getpid()) + ".png"))
                                 .string();
    std::string error;
    ASSERT_TRUE(gx::SavePng(shot, path, &error)) << error;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str())) << png.message;
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.height, 3u);
    png.format = PNG_FORMAT_RGB;
    std::vector<BYTE> pixels(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) << png.message;
    EXPECT_EQ((std::vector<BYTE>(pixels.begin(), pixels.begin() + 3)), (std::vector<BYTE>{200, 0, 0}));
    std::filesystem::remove(path);
    // A one-bit bitmap is refused with a reason; so is a handle that is no bitmap.
    HBITMAP mono = CreateBitmap(4, 4, 1, 1, nullptr);
    EXPECT_FALSE(gx::SavePng(mono, path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(gx::SavePng(nullptr, path, nullptr));
    EXPECT_FALSE(std::filesystem::exists(path));
    DeleteObject(mono);
    DeleteObject(shot);
    EXPECT_EQ(gx::WindowSnapshot(nullptr), nullptr);
    // A compatible bitmap of a window's context is a 32-bit one that a memory context can draw on.
    HDC dc = GetDC(top);
    HBITMAP compatible = CreateCompatibleBitmap(dc, 3, 2);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(compatible, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    HDC memory = CreateCompatibleDC(dc);
    EXPECT_NE(SelectObject(memory, compatible), nullptr);
    DeleteDC(memory);
    ReleaseDC(top, dc);
    DeleteObject(compatible);
}

TEST(PaintIgnored, WindowLeavingItsUpdateAreaIsOfferedOnce) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintProc;
    wc.lpszClassName = "GxPaintIgnored";
    RegisterClassA(&wc);
    g_log.clear();
    HWND w = CreateWindowExA(0, "GxPaintIgnored", "ignores", WS_POPUP | WS_VISIBLE, 0, 0, 4, 4, nullptr, nullptr,
                             nullptr, nullptr);
    EXPECT_EQ(gx::PumpMessages(), 1);
    EXPECT_EQ(gx::PumpMessages(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"ignored:ignores"}));
    // A new invalidation is a new request.
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(gx::PumpMessages(), 1);
    DestroyWindow(w);
    UnregisterClassA("GxPaintIgnored", nullptr);
}

} // namespace paint_test
