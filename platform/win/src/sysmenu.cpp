// The window menu (GetSystemMenu, WM_SYSCOMMAND's default handling) and the small caption of tool
// windows: its place above the client area and its hit areas.
#include "window.h"

#include <unordered_map>

namespace {

// Keeps one menu per window, built when GetSystemMenu first asks and destroyed by DropSystemMenu.
// DefSysCommand greys its items to match the window's style, shows it, and sends the choice back
// as another WM_SYSCOMMAND. Minimized and maximized are only style bits here, which IsIconic and
// IsZoomed read back. The small caption is room at the top of the window's frame, and hit testing
// relies on the same height.
std::unordered_map<HWND, HMENU>& Menus() {
    static std::unordered_map<HWND, HMENU> menus;
    return menus;
}

HMENU MakeStandardMenu() {
    HMENU menu = CreatePopupMenu();
    // The item ids are the SC_ codes themselves, so a chosen id can be sent on as a command
    // unchanged.
    AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(menu, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close");
    return menu;
}

bool HasSmallCaption(const gx::win::Window& w) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. A window with only a border must not
    // pass, hence the comparison with the whole mask.
    return (w.exStyle & WS_EX_TOOLWINDOW) && (w.style & WS_CAPTION) == WS_CAPTION;
}

} // namespace

namespace gx::win {

void PlaceSmallCaption(Window& w) {
    // Only the caption's own share of the frame changes; a control's borders and bars are its own.
    static_assert(SMALL_CAPTION_HEIGHT > 0);
    if (w.className == "ListBox" || w.className == WC_TREEVIEWA) return;
    if (HasSmallCaption(w)) w.frame.top = SMALL_CAPTION_HEIGHT;
    else if (w.frame.top == SMALL_CAPTION_HEIGHT) w.frame.top = 0; // the caption went
}

UINT CaptionHitCode(const Window& w, POINT screen) {
    if (!HasSmallCaption(w)) return 0;
    const POINT o = ScreenOrigin(w);
    const LONG x = screen.x - o.x, y = screen.y - o.y;
    const LONG width = w.rect.right - w.rect.left;
    if (x < 0 || x >= width || y < 0 || y >= SMALL_CAPTION_HEIGHT) return 0;
    // The system box: the bar's rightmost square, one pixel inside.
    const LONG box = SMALL_CAPTION_HEIGHT - 2;
    // With a caption height of 16 and a width of 100, box is 14 and the square covers x 85 to 98
    // and y 1 to 14.
    if ((w.style & WS_SYSMENU) && x >= width - 1 - box && x < width - 1 && y >= 1 && y < 1 + box) return HTSYSMENU;
    return HTCAPTION;
}

LRESULT DefSysCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    // The low four bits of a system command are reserved for the system, so 0xF063 counts as
    // 0xF060.
    const UINT command = static_cast<UINT>(wParam & 0xFFF0);
    switch (command) {
    case SC_CLOSE:
        SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE:
        // Needs the minimize box, and clears the opposite state so that both bits are never set by
        // this command; SC_MAXIMIZE mirrors it.
        if (w->style & WS_MINIMIZEBOX) SetWindowLongPtrA(window, GWL_STYLE, (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE);
        return 0;
    case SC_MAXIMIZE:
        if (w->style & WS_MAXIMIZEBOX) SetWindowLongPtrA(window, GWL_STYLE, (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE);
        return 0;
    case SC_RESTORE:
        SetWindowLongPtrA(window, GWL_STYLE, w->style & ~(WS_MINIMIZE | WS_MAXIMIZE));
        return 0;
    case SC_KEYMENU:
    case SC_MOUSEMENU: {
        HMENU menu = GetSystemMenu(window, FALSE);
        if (!menu) return 0;
        const DWORD style = w->style;
        const bool minimized = style & WS_MINIMIZE, maximized = style & WS_MAXIMIZE;
        auto enable = [&](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
        enable(SC_RESTORE, minimized || maximized);
        enable(SC_MOVE, (style & WS_CAPTION) == WS_CAPTION && !maximized);
        enable(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
        enable(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
        enable(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
        POINT at{0, 0};
        ClientToScreen(window, &at);
        // TPM_RETURNCMD makes the call return the chosen id, or 0 if the menu was dismissed.
        const UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD, at.x, at.y, 0, window, nullptr));
        // The window may have been destroyed while the menu was open, so it is checked before the
        // choice is sent.
        if (chosen && IsWindow(window)) SendMessageA(window, WM_SYSCOMMAND, chosen, lParam);
        return 0;
    }
    default:
        return 0;
    }
}

// Does nothing for a window that never had a menu made.
void DropSystemMenu(HWND window) {
    auto& menus = Menus();
    const auto it = menus.find(window);
    if (it == menus.end()) return;
    DestroyMenu(it->second);
    menus.erase(it);
}

} // namespace gx::win

extern "C" {

HMENU GetSystemMenu(HWND window, BOOL revert) {
    gx::win::Window* w = gx::win::Find(window);
    if (!w || !(w->style & WS_SYSMENU)) return nullptr;
    auto& menus = Menus();
    // Reverting only drops the menu and answers null; the next call without revert builds a
    // standard one.
    if (revert) {
        gx::win::DropSystemMenu(window);
        return nullptr;
    }
    HMENU& menu = menus[window];
    // A first request finds the null handle the lookup just inserted. IsMenu also catches a stored
    // menu that was destroyed elsewhere, and a new one replaces it.
    if (!menu || !IsMenu(menu)) menu = MakeStandardMenu();
    return menu;
}

BOOL IsIconic(HWND window) {
    const gx::win::Window* w = gx::win::Find(window);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    const gx::win::Window* w = gx::win::Find(window);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

} // extern "C"
