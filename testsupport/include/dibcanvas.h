// A memory device context with a bottom-up 24-bit DIB section, white, for tests that look at the
// pixels something drew.
#pragma once

#include <gxwin.h>
#include <windows.h>

#include <vector>

namespace gxtest {

// A memory device context with a bottom-up 24-bit DIB section, white.
class DibCanvas {
public:
    DibCanvas(int width, int height) : m_width(width), m_height(height) {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        m_bitmap =
            CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        PatBlt(m_dc, 0, 0, width, height, WHITENESS);
    }
    ~DibCanvas() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The pixel at (x, y), y from the top.
    COLORREF At(int x, int y) {
        GdiFlush();
        const size_t stride = (size_t(m_width) * 3 + 3) & ~size_t{3};
        const BYTE* p = m_bits + size_t(m_height - 1 - y) * stride + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // Every pixel unlike white, as (x, y).
    std::vector<POINT> Ink() {
        GdiFlush();
        std::vector<POINT> ink;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != RGB(255, 255, 255)) ink.push_back(POINT{x, y});
        return ink;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    BYTE* m_bits = nullptr;
};

} // namespace gxtest
