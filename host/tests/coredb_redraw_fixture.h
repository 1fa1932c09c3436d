// A drawing drawn through a viewport into a 24-bit DIB section, for tests that look at pixels.
#pragma once

#include "coredb/layouts.h"
#include "coredb/redraw.h"
#include "coredb_fixture.h"

#include <gxwin.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace redrawtest {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory device context with a bottom-up 24-bit DIB section, white.
class Canvas {
public:
    Canvas(int width, int height) : m_width(width), m_height(height) {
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
    ~Canvas() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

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
                if (At(x, y) != kWhite) ink.push_back(POINT{x, y});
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

} // namespace redrawtest

// A drawing and a viewport showing extents (x1, y1) - (x2, y2) in a canvas.
class RedrawTest : public DrawingTest {
protected:
    void TearDown() override {
        ViewportDispose(&vp_);
        canvas_.reset();
        DrawingTest::TearDown();
    }

    // A viewport of the given space on a new canvas of w x h pixels.
    void Show(double x1, double y1, double x2, double y2, int w, int h, bool paper = false) {
        canvas_ = std::make_unique<redrawtest::Canvas>(w, h);
        ViewportDispose(&vp_);
        vp_ = ViewportNewEx(nullptr, 0);
        ViewportSetSpaceMode(vp_, paper ? VIEWPORT_SPACE_PAPER : VIEWPORT_SPACE_MODEL);
        const RECT rect{0, 0, w, h};
        ViewportSetRect(vp_, &rect);
        ViewportSetExtentsEx(vp_, x1, y1, 0, x2, y2, 0,
                             paper ? VIEWPORT_EXTENTS_PAPER : VIEWPORT_EXTENTS_MODEL);
        ViewportSetDrawing(vp_, d_);
        ViewportSetGDIStuff(vp_, nullptr, canvas_->dc(), MM_TEXT);
    }
    int Redraw() { return DrawingRedraw(d_, vp_, nullptr, 1 | 4, 0, 0); }

    // A polyline in model space (or under `parent`) through the points, pen colour `colour`.
    GraphicStruct* Line(std::initializer_list<std::pair<double, double>> points, LONG colour,
                        GraphicStruct* parent = nullptr) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
        for (const auto& [x, y] : points)
            AddPoint(g, x, y, 0);
        GraphicSetPenColor(g, colour);
        GraphicAdd(parent ? parent : DrawingGetModelRoot(d_), g);
        return g;
    }

    ViewportStruct* vp_ = nullptr;
    std::unique_ptr<redrawtest::Canvas> canvas_;
};
