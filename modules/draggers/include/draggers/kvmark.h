// A mark drawn directly on a view window, outside the drawing: a small shape at a work-plane point.
#pragma once

#include <coredb.h>
#include <windows.h>

// Shapes of a mark; each spans the square from its centre - h to its centre + h (h: the half-size).
enum KVMarkShape : int {
    KVMARK_PLUS = 1,
    KVMARK_CROSS = 2,
    KVMARK_FILLED_SQUARE = 3,
    KVMARK_SQUARE = 4,
    KVMARK_FILLED_CIRCLE = 5,
    KVMARK_CIRCLE = 6,
    KVMARK_FILLED_DIAMOND = 7,
    KVMARK_DIAMOND = 8,
    KVMARK_THICK_CROSS = 9,
};
// Drawing modes: 0 saves the picture under the mark, then draws with a copy pen (hiding puts the
// picture back); 4 draws with a copy pen and saves nothing (hiding leaves the mark); any other value
// draws in exclusive-or with a white pen (hiding draws it again).
enum : int {
    KVMARK_MODE_SAVE = 0,
    KVMARK_MODE_COPY = 4,
    KVMARK_MODE_XOR = 1,
};

class KVMark {
public:
    // A mark of the shape, colour, size in pixels (0: 3 on a screen at most 1100 pixels wide, else 4)
    // and mode, at -100, -100 until first shown.
    KVMark(int shape, COLORREF colour, int size = 0, int mode = KVMARK_MODE_SAVE);
    // Frees the saved picture and the vertex (a mark still shown stays on the window).
    virtual ~KVMark();
    KVMark(const KVMark&) = delete;
    KVMark& operator=(const KVMark&) = delete;

    // Moves the mark to (x, y, its z) of the work plane, within the current drawing's active viewport
    // (the mark's from then on when it has none): a mark shown is hidden and shown there again.
    virtual void SetPosition(double x, double y);
    // The vertex becomes (x, y, z) with the flags, then SetPosition(x, y).
    virtual void SetPositionEx(double x, double y, double z, double flags);
    // Shows the mark on the viewport's window (the mark's viewport; the first one given becomes it).
    // Answers 1 when it was drawn or a viewport whose state word has bit 0x1000 asked for nothing;
    // 0 for another viewport, a point outside the active floating viewport, a point that cannot be
    // taken to the window or one outside the viewport's extents.
    virtual int Show(ViewportStruct* viewport);
    // Takes a drawn mark off its window (see the modes); `update` repaints the window at once where
    // the picture could not be put back.
    virtual void Hide(BOOL update);
    // Draws the mark at its screen position on the device context (of `window`).
    virtual void DrawMark(HWND window, HDC dc);
    virtual int GetMode();
    // A copy of the mark's vertex (work-plane co-ordinates).
    virtual VertexStruct GetPosition();

    // The screen position (logical units of the window) the mark was last shown at.
    POINT GetScreenPosition() const;
    // Whether a point in view co-ordinates (pixels of the window) hits the mark, with dx and dy the
    // distances from its position and s its size: squares (3, 4) dx <= s and dy <= s; circles (5, 6)
    // dx + dy <= s + 1 (s when both are 0); diamonds (7, 8) dx + dy <= s; other shapes never.
    BOOL HitTest(int x, int y) const;

    BOOL IsDrawn() const { return m_drawn; }
    int Size() const { return m_size; }
    ViewportStruct* Viewport() const { return m_viewport; }
    // The half-size in logical units of every mark: the last mark shown sets it.
    static int HalfSize();

protected:
    // The picture under the mark's square into the host's mark bitmap, and back.
    void SaveBackground(HWND window, HDC dc);
    bool RestoreBackground(HDC dc);
    RECT MarkRect() const;

    ViewportStruct* m_viewport = nullptr;
    int m_x = -100, m_y = -100;         // screen position
    int m_viewX = -100, m_viewY = -100; // position in view co-ordinates
    VertexStruct* m_vertex = nullptr;
    int m_shape = KVMARK_PLUS;
    int m_mode = KVMARK_MODE_SAVE;
    // The saved picture: the bitmap, where it was taken and the screen rectangle it covers.
    HBITMAP m_savedBitmap = nullptr;
    HWND m_savedWindow = nullptr;
    ViewportStruct* m_savedViewport = nullptr;
    int m_savedWidth = 0, m_savedHeight = 0;
    RECT m_savedRect{};
    BOOL m_drawn = FALSE;
    int m_size = 3;
    COLORREF m_colour = 0;
    HWND m_window = nullptr;
};
