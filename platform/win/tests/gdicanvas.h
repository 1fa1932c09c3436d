// A memory device context with a 24-bit DIB section selected, for tests that look at drawn pixels.
#pragma once

#include "gxwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace gditest {

class Canvas {
public:
    Canvas(int width, int height, COLORREF ground = RGB(255, 255, 255)) : m_width(width), m_height(height) {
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
    ~Canvas() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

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

    // The box of the pixels unlike `ground`: left, top, right, bottom exclusive; empty when there are none.
    RECT Ink(COLORREF ground = RGB(255, 255, 255)) {
        RECT box{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != ground) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    BYTE* m_bits = nullptr;
};

} // namespace gditest
