// Window placement in one call (position, size, stacking order, showing), the double-click time and
// modeless dialogs from a module's templates.
#include "window.h"

#include <algorithm>

using gx::win::Find;
using gx::win::Window;

namespace {

// Places the window in its stack as `insertAfter` asks; answers whether the order changed.
bool Restack(Window& w, HWND insertAfter) {
    std::vector<HWND>& stack = gx::win::StackOf(w);
    auto at = std::find(stack.begin(), stack.end(), w.handle);
    if (at == stack.end()) return false;
    // The order before the change, kept to compare at the end, so a window put back where it
    // already stood counts as not restacked.
    const std::vector<HWND> before = stack;
    // Children are listed top first; top-level windows are listed bottom first.
    const bool topFirst = (w.style & WS_CHILD) != 0;
    if (insertAfter == HWND_NOTOPMOST) return false;
    // Any other value must name a different window in the same stack. This is checked before the
    // erase, so a refused request leaves the window in its list.
    if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_BOTTOM &&
        (insertAfter == w.handle || std::find(stack.begin(), stack.end(), insertAfter) == stack.end()))
        return false;
    stack.erase(at);
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
        stack.insert(topFirst ? stack.begin() : stack.end(), w.handle);
    } else if (insertAfter == HWND_BOTTOM) {
        stack.insert(topFirst ? stack.end() : stack.begin(), w.handle);
    } else {
        // Right below the sibling: after it in a top-first list, before it in a bottom-first one.
        auto sibling = std::find(stack.begin(), stack.end(), insertAfter);
        // The sibling is looked up after the erase, which shifts positions. Moving C below A turns
        // the children A, B, C into A, C, B, and the top-level list A, B, C into C, A, B.
        stack.insert(topFirst ? sibling + 1 : sibling, w.handle);
    }
    return stack != before;
}

} // namespace

extern "C" {

// Applies the request to the record first, then activates, notifies and repaints. Each message can
// run code that destroys the window, so the handle is looked up again between steps.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = Find(window);
    if (!w) return FALSE;
    WINDOWPOS pos{window, insertAfter, x, y, cx, cy, flags};
    SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    w = Find(window);
    if (!w) return FALSE;
    // The WM_WINDOWPOSCHANGING handler may have edited the structure, so from here on the flags,
    // position, size and order come from `pos`, not from the parameters.
    flags = pos.flags;
    const RECT before = w->rect;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    RECT after = before;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges are set while `left` and `top` still hold the old corner: a rectangle from
        // 10 to 110 moved to x = 30 gets right = 130, then left = 30.
        after.right = pos.x + (after.right - after.left);
        after.bottom = pos.y + (after.bottom - after.top);
        after.left = pos.x;
        after.top = pos.y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the corner already moved above; a negative size becomes 0.
        after.right = after.left + std::max(pos.cx, 0);
        after.bottom = after.top + std::max(pos.cy, 0);
    }
    w->rect = after;
    const bool restacked = !(flags & SWP_NOZORDER) && Restack(*w, pos.hwndInsertAfter);
    if (flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    else if (flags & SWP_HIDEWINDOW)
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    const bool visible = (w->style & WS_VISIBLE) != 0;
    const bool moved = after.left != before.left || after.top != before.top;
    const bool sized = (after.right - after.left) != (before.right - before.left) ||
                       (after.bottom - after.top) != (before.bottom - before.top);

    if (!(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && visible) SetActiveWindow(window);
    w = Find(window);
    // The placement was already applied, so a window destroyed during activation still counts as
    // success.
    if (!w) return TRUE;
    // Reports the resulting rectangle, so position and size are filled in even under SWP_NOMOVE or
    // SWP_NOSIZE.
    WINDOWPOS done{window, pos.hwndInsertAfter, static_cast<int>(after.left), static_cast<int>(after.top),
                   static_cast<int>(after.right - after.left), static_cast<int>(after.bottom - after.top), flags};
    SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    // WM_MOVE carries the client area's corner, hence the frame added to the window's own.
    if (!(flags & SWP_NOMOVE) && IsWindow(window))
        SendMessageA(window, WM_MOVE, 0, MAKELPARAM(after.left + w->frame.left, after.top + w->frame.top));
    if (!(flags & SWP_NOSIZE) && IsWindow(window)) {
        w = Find(window);
        const SIZE client = gx::win::ClientSize(*w);
        SendMessageA(window, WM_SIZE, 0, MAKELPARAM(client.cx, client.cy));
    }
    w = Find(window);
    if (!w || (flags & SWP_NOREDRAW)) return TRUE;
    // The area the window left, or no longer covers, shows its parent again.
    if ((moved || sized || (wasVisible && !visible)) && (w->style & WS_CHILD))
        if (Window* parent = Find(w->parent)) gx::win::Invalidate(*parent, &before, true);
    if (visible && (moved || sized || restacked || !wasVisible)) InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

UINT GetDoubleClickTime() {
    return 500;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam) {
    HRSRC found = FindResourceA(instance, templateName, RT_DIALOG);
    if (!found) return nullptr;
    // The template stays in the module's resource memory, so nothing is freed here.
    const auto* dialogTemplate = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(instance, found)));
    if (!dialogTemplate) return nullptr;
    return CreateDialogIndirectParamA(instance, dialogTemplate, parent, dialogProc, initParam);
}

} // extern "C"
