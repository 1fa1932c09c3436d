// The middle and first extra mouse buttons of the headless input, and moving the cursor.
#include "window.h"

#include <gxwin.h>
#include <windows.h>

namespace gx {

// Translates the headless input's buttons between window messages, MK_ flags and key bytes. A
// button message updates the mask, and the mask then sets the key bytes. The mask belongs to the
// caller; only the cursor position is passed on to be remembered.
UINT MouseButtonMessage(MouseButton button, bool down) {
    switch (button) {
    case MouseButton::Left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case MouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case MouseButton::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case MouseButton::X1: return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    }
    return WM_MOUSEMOVE;
}

} // namespace gx

namespace gx::win {

UINT ExtraButtonsAfter(UINT message, UINT buttons) {
    switch (message) {
    case WM_MBUTTONDOWN: return buttons | MK_MBUTTON;
    case WM_MBUTTONUP: return buttons & ~static_cast<UINT>(MK_MBUTTON);
    case WM_XBUTTONDOWN: return buttons | MK_XBUTTON1;
    case WM_XBUTTONUP: return buttons & ~static_cast<UINT>(MK_XBUTTON1);
    default: return buttons;
    }
}

WPARAM ExtraButtonWParam(UINT message, WPARAM wParam) {
    // In these two messages the high word of wParam names the extra button, so XBUTTON1 replaces
    // whatever was there while the low word's flags pass through.
    if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP) return MAKEWPARAM(LOWORD(wParam), XBUTTON1);
    return wParam;
}

void SetExtraButtonKeys(BYTE* keys, UINT buttons) {
    // 0x80 marks a key as down; a released button writes 0 over an earlier mark.
    keys[VK_MBUTTON] = (buttons & MK_MBUTTON) ? 0x80 : 0;
    keys[VK_XBUTTON1] = (buttons & MK_XBUTTON1) ? 0x80 : 0;
}

} // namespace gx::win

extern "C" BOOL SetCursorPos(int x, int y) {
    gx::win::RememberCursor(POINT{x, y});
    return TRUE;
}
