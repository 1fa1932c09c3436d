// A memory device context with a bottom-up 24-bit DIB section, for tests that look at the pixels
// something drew.
#pragma once

#include <gxwin.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gxtest {

// A memory device context with a bottom-up 24-bit DIB section selected, filled with `ground`.
class DibCanvas {
public:
    DibCanvas(int width, int height, COLORREF ground = RGB(255, 255, 255)) : m_width(width), m_height(height) {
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
        HBRUSH brush = CreateSolidBrush(ground);
        HGDIOBJ oldBrush = SelectObject(m_dc, brush);
        PatBlt(m_dc, 0, 0, width, height, PATCOPY);
        SelectObject(m_dc, oldBrush);
        DeleteObject(brush);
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
    BYTE* bits() const { return m_bits; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    size_t stride() const { return (static_cast<size_t>(m_width) * 3 + 3) & ~size_t{3}; }

    // The pixel at (x, y), y from the top, read from the DIB's rows after GdiFlush.
    COLORREF At(int x, int y) {
        GdiFlush();
        const BYTE* p =
            m_bits + static_cast<size_t>(m_height - 1 - y) * stride() + static_cast<size_t>(x) * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // Every pixel unlike `ground`, as (x, y).
    std::vector<POINT> Ink(COLORREF ground = RGB(255, 255, 255)) {
        std::vector<POINT> ink;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != ground) ink.push_back(POINT{x, y});
        return ink;
    }
    // The box of the pixels unlike `ground`: left, top, right, bottom exclusive; {width, height, 0, 0}
    // when there are none.
    RECT InkBox(COLORREF ground = RGB(255, 255, 255)) {
        RECT box{m_width, m_height, 0, 0};
        for (const POINT& p : Ink(ground)) {
            box.left = std::min<LONG>(box.left, p.x);
            box.top = std::min<LONG>(box.top, p.y);
            box.right = std::max<LONG>(box.right, p.x + 1);
            box.bottom = std::max<LONG>(box.bottom, p.y + 1);
        }
        return box;
    }
    // The rows as text, one character per pixel: '.' for `ground`, 'x' for anything else.
    std::vector<std::string> Picture(COLORREF ground = RGB(255, 255, 255)) {
        std::vector<std::string> rows;
        for (int y = 0; y < m_height; ++y) {
            std::string row;
            for (int x = 0; x < m_width; ++x)
                row += At(x, y) == ground ? '.' : 'x';
            rows.push_back(row);
        }
        return rows;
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
