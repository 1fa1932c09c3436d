// The static control: a text (or picture) that paints itself (controlpaint.cpp) and repaints when its
// text or enabled state changes.
#include "window.h"

namespace gx::win {

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintStatic(window);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painting fills the face
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        RepaintControl(window);
        return result;
    }
    case WM_ENABLE:
        RepaintControl(window);
        return 0;
    case STM_SETIMAGE:
    case STM_GETIMAGE:
        return StaticImageMessage(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace gx::win
