// Small rectangle, drawing and tool-tip helpers that the panel and the toolbar share.
#pragma once

#include <afxcmn.h>

#include <cstring>
#include <memory>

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

// A tooltip control of the window with one tool (id 1, text by callback) whose rectangle follows the
// hot element; null when the control cannot be made.
inline std::unique_ptr<CToolTipCtrl> MakeTip(CWnd* window) {
    auto tip = std::make_unique<CToolTipCtrl>();
    if (!tip->Create(window)) return nullptr;
    const RECT none{0, 0, 0, 0};
    tip->AddTool(window, LPSTR_TEXTCALLBACK, &none, 1);
    return tip;
}
// The tool now covers the hot element's rectangle (none: an empty one); a shown tip goes.
inline void MoveTip(CToolTipCtrl& tip, CWnd* window, const RECT* hot) {
    const RECT none{0, 0, 0, 0};
    tip.Pop();
    tip.SetToolRect(window, 1, hot ? hot : &none);
}
// Answers the control's text request (TTN_NEEDTEXTA) with `text`; false for other notifications.
inline bool AnswerTipText(LPARAM lParam, const CString& text, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || hdr->code != TTN_NEEDTEXTA) return false;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    std::strncpy(info->szText, text.GetString(), sizeof info->szText - 1);
    info->szText[sizeof info->szText - 1] = 0;
    info->lpszText = info->szText;
    if (pResult) *pResult = 0;
    return true;
}
// The mouse's move over the window, as the message the tooltip control is relayed.
inline MSG MoveMessage(HWND window, UINT flags, POINT point) {
    return MSG{window, WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y), 0, {point.x, point.y}};
}

} // namespace xtp_impl
