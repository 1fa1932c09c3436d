// The screen's size, which device contexts and the system metrics report.
#include "internal.h"
#include "window.h"

#include <gxwin.h>
#include <windows.h>

#include <algorithm>
#include <atomic>

namespace {
// Keeps the screen's size in two atomics that SetScreenSize writes and the two getters load, with
// GetSystemMetrics answering its screen indexes through those getters.
std::atomic<int> g_width{1920};
std::atomic<int> g_height{1080};
} // namespace

int gx::detail::ScreenWidth() {
    return g_width.load();
}

int gx::detail::ScreenHeight() {
    return g_height.load();
}

void gx::SetScreenSize(int width, int height) {
    // Sizes below 1 are raised to 1, so 0 or -5 is stored as 1 and no reader gets an empty screen.
    g_width = std::max(width, 1);
    g_height = std::max(height, 1);
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return gx::detail::ScreenWidth();
    case SM_CYSCREEN:
        return gx::detail::ScreenHeight();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return gx::win::kScrollBarSize;
    default:
        return 0;
    }
}
