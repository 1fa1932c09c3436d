// Small rectangle and drawing helpers that the panel and the toolbar share.
#pragma once

#include <afxwin.h>

namespace xtp_impl {

inline int Width(const RECT& r) {
    return r.right - r.left;
}
inline int Height(const RECT& r) {
    return r.bottom - r.top;
}
inline bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// A one-pixel frame: top and left in one colour, bottom and right in another.
inline void Frame(CDC& dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    dc.FillSolidRect(r.left, r.top, Width(r), 1, topLeft);
    dc.FillSolidRect(r.left, r.top, 1, Height(r), topLeft);
    dc.FillSolidRect(r.left, r.bottom - 1, Width(r), 1, bottomRight);
    dc.FillSolidRect(r.right - 1, r.top, 1, Height(r), bottomRight);
}
inline void Frame(CDC& dc, const RECT& r, COLORREF c) {
    Frame(dc, r, c, c);
}
// Registers a window class of the kit (the default procedure; the class library's objects handle
// the messages) once.
inline void RegisterKitClass(const char* name) {
    WNDCLASSA cls{};
    if (GetClassInfoA(nullptr, name, &cls)) return;
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = name;
    RegisterClassA(&cls);
}

} // namespace xtp_impl
