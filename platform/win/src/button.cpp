// The button control: push buttons, check boxes, radio buttons and group boxes over a small model
// (the check state), painted by controlpaint.cpp.
#include "window.h"

namespace gx::win {

namespace {

// Keeps a button's check state and picture, and answers the messages that change, report or draw
// them. ButtonProc looks the window up, hands style changes and owner-drawn buttons to their own
// handlers, and switches on the message for the other types. State changes only ask for a repaint;
// WM_PAINT then draws the face from the model and lays the picture over it. A click updates the
// model first and tells the parent last.
struct ButtonModel : ControlModel {
    UINT check = BST_UNCHECKED;
    HANDLE image = nullptr; // BM_SETIMAGE's icon or bitmap, the caller's
    UINT imageType = IMAGE_ICON;
};

// A picture button's image over its painted face, centred, a pixel down and right while pushed in.
void PaintImage(HWND window, const ButtonModel& m, bool pushed) {
    // The picture shows only when an image is set and the style asks for one, so BM_SETIMAGE on a
    // plain button stores the handle without drawing it.
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    if (!m.image || !(style & (BS_ICON | BS_BITMAP))) return;
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    if (!dc) return;
    SIZE size{0, 0};
    if (m.imageType == IMAGE_ICON) {
        gx::IconSize(static_cast<HICON>(m.image), &size);
    } else {
        BITMAP bm{};
        if (GetObjectA(m.image, sizeof bm, &bm)) size = SIZE{bm.bmWidth, bm.bmHeight};
    }
    // A 32-pixel icon in a client area 100 wide lands at x = (100 - 32) / 2 = 34, or 35 while
    // pushed in.
    const int shift = pushed ? 1 : 0;
    const int x = (client.right - size.cx) / 2 + shift, y = (client.bottom - size.cy) / 2 + shift;
    if (m.imageType == IMAGE_ICON) {
        DrawIconEx(dc, x, y, static_cast<HICON>(m.image), 0, 0, 0, nullptr, DI_NORMAL);
    } else if (HDC source = CreateCompatibleDC(dc)) {
        HGDIOBJ old = SelectObject(source, m.image);
        BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
        // The caller's bitmap must be out of the memory DC before that DC is deleted, because a
        // bitmap can be selected into only one DC at a time.
        SelectObject(source, old);
        DeleteDC(source);
    }
    ReleaseDC(window, dc);
}

// The type is a number in the low style bits, not a set of flags, so it is masked out and compared
// with ==.
UINT TypeOf(const Window& w) {
    return w.style & BS_TYPEMASK;
}

bool Checkable(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// Clears the other automatic radio buttons of the group of `button`: the siblings from the one with
// WS_GROUP at or before it up to the next one with WS_GROUP.
void ClearGroup(HWND button) {
    // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A, then clears
    // A and B and stops at D. Without any WS_GROUP before it, the group starts at the first
    // sibling.
    HWND first = button;
    while (!(GetWindowLongA(first, GWL_STYLE) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous) break;
        first = previous;
    }
    for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c != first && (GetWindowLongA(c, GWL_STYLE) & WS_GROUP)) break;
        Window* w = Find(c);
        // Plain BS_RADIOBUTTON siblings keep their check, since their owner sets it. Going through
        // BM_SETCHECK lets each sibling repaint itself only if its state changes.
        if (c != button && w && w->className == "Button" && TypeOf(*w) == BS_AUTORADIOBUTTON)
            SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

} // namespace

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    const UINT type = TypeOf(*w);
    // Tested before the owner-draw branch, so an owner-drawn button has its style changed here
    // too.
    if (message == BM_SETSTYLE) return SetButtonStyle(window, wParam, lParam);
    if (type == BS_OWNERDRAW) return OwnerDrawButtonProc(window, message, wParam, lParam);
    switch (message) {
    case BM_GETCHECK:
        return Checkable(type) ? ModelOf<ButtonModel>(*w).check : BST_UNCHECKED;
    case BM_SETCHECK:
        if (Checkable(type)) {
            const bool three = type == BS_3STATE || type == BS_AUTO3STATE;
            UINT& check = ModelOf<ButtonModel>(*w).check;
            // A two-state button has no third state, so BST_INDETERMINATE is stored as
            // BST_CHECKED.
            const UINT now = wParam == BST_INDETERMINATE && !three ? BST_CHECKED : static_cast<UINT>(wParam & 3);
            if (now != check) RepaintControl(window);
            check = now;
        }
        return 0;
    case BM_CLICK: {
        if ((w->style & WS_DISABLED) || type == BS_GROUPBOX) return 0;
        ButtonModel& model = ModelOf<ButtonModel>(*w);
        if (type == BS_AUTOCHECKBOX) model.check = model.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
        if (type == BS_AUTO3STATE) model.check = (model.check + 1) % 3;
        if (type == BS_AUTORADIOBUTTON) {
            model.check = BST_CHECKED;
            ClearGroup(window);
        }
        if (Checkable(type)) RepaintControl(window);
        const HWND parent = GetParent(window);
        const int id = GetDlgCtrlID(window);
        // Sent after the model is updated, so a parent that asks with BM_GETCHECK sees the new
        // state. For BS_CHECKBOX and BS_RADIOBUTTON nothing has changed yet; the parent sets the
        // check itself. The handler may destroy the window, so nothing here uses w or the model
        // afterwards.
        if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(window));
        return 0;
    }
    case WM_GETDLGCODE:
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return type == BS_GROUPBOX ? DLGC_STATIC : DLGC_BUTTON;
    case WM_PAINT: {
        const UINT check = Checkable(type) ? ModelOf<ButtonModel>(*w).check : BST_UNCHECKED;
        PaintButton(window, check);
        // The window is looked up again after PaintButton, and the picture is skipped if it is
        // gone. Only a checked push-like button counts as pushed in here.
        if ((w = Find(window))) PaintImage(window, ModelOf<ButtonModel>(*w), (w->style & BS_PUSHLIKE) && check != BST_UNCHECKED);
        return 0;
    }
    case BM_SETIMAGE: {
        if (wParam != IMAGE_ICON && wParam != IMAGE_BITMAP) return 0;
        ButtonModel& model = ModelOf<ButtonModel>(*w);
        // The old handle is returned only if it is of the kind being set; setting an icon over a
        // bitmap returns null. The handles are not freed here.
        const HANDLE previous = model.imageType == wParam ? model.image : nullptr;
        model.image = reinterpret_cast<HANDLE>(lParam);
        model.imageType = static_cast<UINT>(wParam);
        RepaintControl(window);
        return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE: {
        const ButtonModel& model = ModelOf<ButtonModel>(*w);
        return model.imageType == wParam ? reinterpret_cast<LRESULT>(model.image) : 0;
    }
    case WM_ERASEBKGND:
        // A group box leaves what lies inside it; the others fill their whole face when they paint.
        return 1;
    case WM_SETTEXT: {
        // The default handling runs first, so that the repaint shows the new text.
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        RepaintControl(window);
        return result;
    }
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        RepaintControl(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace gx::win
