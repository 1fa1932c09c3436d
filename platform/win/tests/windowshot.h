// The pixels of a window's snapshot, for tests that look at what a window paints.
#pragma once

#include "gxwin.h"

#include <gtest/gtest.h>

namespace wintest {

class WindowShot {
public:
    explicit WindowShot(HWND window) : m_bitmap(gx::WindowSnapshot(window)) {
        EXPECT_TRUE(gx::FlushBitmap(m_bitmap, &m_ds));
    }
    ~WindowShot() { DeleteObject(m_bitmap); }
    WindowShot(const WindowShot&) = delete;
    WindowShot& operator=(const WindowShot&) = delete;

    COLORREF At(int x, int y) const {
        const auto* bits = static_cast<const BYTE*>(m_ds.dsBm.bmBits);
        const BYTE* p = bits + static_cast<size_t>(m_ds.dsBm.bmHeight - 1 - y) * m_ds.dsBm.bmWidthBytes +
                        static_cast<size_t>(x) * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // Whether a pixel of [left, right) x [top, bottom) passes the test.
    template <class Test>
    bool Any(RECT r, Test test) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (test(At(x, y))) return true;
        return false;
    }
    bool Has(RECT r, COLORREF color) const {
        return Any(r, [&](COLORREF c) { return c == color; });
    }
    bool Only(RECT r, COLORREF color) const {
        return !Any(r, [&](COLORREF c) { return c != color; });
    }
    // The rows (top to bottom) of column x in [top, bottom) that have the colour.
    int Count(int x, int top, int bottom, COLORREF colour) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            n += At(x, y) == colour;
        return n;
    }
    // The first row of column x at or below `top` that has the colour, -1 when none.
    int First(int x, int top, int bottom, COLORREF colour) const {
        for (int y = top; y < bottom; ++y)
            if (At(x, y) == colour) return y;
        return -1;
    }
    HBITMAP bitmap() const { return m_bitmap; }

private:
    HBITMAP m_bitmap;
    DIBSECTION m_ds{};
};

} // namespace wintest
