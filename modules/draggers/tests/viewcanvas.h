// A white 24-bit bitmap that a drawing's active viewport draws into, for tests that look at the
// pixels tools draw and leave a PNG of them under the build's test-output/draggers.
#pragma once

#include <coredb.h>
#include <coredb/redraw.h>
#include <gxwin.h>
#include <windows.h>

#include <filesystem>
#include <string>

class ViewCanvas {
public:
    // The drawing's active viewport shows (x1, y1) - (x2, y2) of the model on w x h pixels.
    ViewCanvas(DrawingStruct* drawing, double x1, double y1, double x2, double y2, int w, int h)
        : m_width(w), m_height(h) {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        m_bitmap =
            CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        PatBlt(m_dc, 0, 0, w, h, WHITENESS);
        ViewportStruct* viewport = DrawingGetActiveViewport(drawing);
        const RECT rect{0, 0, w, h};
        ViewportSetRect(viewport, &rect);
        ViewportSetExtentsEx(viewport, x1, y1, 0, x2, y2, 0, VIEWPORT_EXTENTS_MODEL);
        ViewportSetDrawing(viewport, drawing);
        ViewportSetGDIStuff(viewport, nullptr, m_dc, MM_TEXT);
    }
    ~ViewCanvas() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    ViewCanvas(const ViewCanvas&) = delete;
    ViewCanvas& operator=(const ViewCanvas&) = delete;

    // The pixel at (x, y), y from the top.
    COLORREF At(int x, int y) {
        GdiFlush();
        const size_t stride = (size_t(m_width) * 3 + 3) & ~size_t{3};
        const BYTE* p = m_bits + size_t(m_height - 1 - y) * stride + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // How many pixels have the colour.
    int Count(COLORREF colour) {
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                n += At(x, y) == colour ? 1 : 0;
        return n;
    }
    // Saves the picture as test-output/draggers/NAME of the build folder; answers the path.
    std::string Save(const std::string& name) {
        const std::filesystem::path dir =
            std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "draggers";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / name).string();
        GdiFlush();
        gx::SavePng(m_bitmap, path);
        return path;
    }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    BYTE* m_bits = nullptr;
};
