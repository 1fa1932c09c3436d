// The owner-drawn button: every face is drawn by the parent through WM_DRAWITEM, the whole face on
// painting, the pressed state and the focus as they change. Also the buttons' BM_SETSTYLE and the
// dialog's default button id.
#include "window.h"

namespace gx::win {

namespace ownerdraw {

// Runs a button whose look is left to its parent. WM_PAINT asks the parent for the whole face,
// while pushes and focus changes are drawn at once through DrawNow, both from the state kept in
// the model. A mouse click goes from button down through moves to button up, which sends BM_CLICK,
// which in turn sends WM_COMMAND to the parent. The last two functions change button types and
// move a dialog's default id between its push buttons.
struct OwnerDrawModel : ControlModel {
    bool pushed = false;
    bool tracking = false; // the left button went down on the button
};

UINT StateOf(HWND window, const OwnerDrawModel& m) {
    UINT state = 0;
    if (m.pushed) state |= ODS_SELECTED;
    if (GetFocus() == window) state |= ODS_FOCUS;
    if (!IsWindowEnabled(window)) state |= ODS_DISABLED;
    return state;
}

// Sends WM_DRAWITEM with `action` over the device context `dc`.
void Draw(HWND window, HDC dc, UINT action, const OwnerDrawModel& m) {
    const HWND parent = GetParent(window);
    if (!parent) return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    dis.itemID = 0;
    dis.itemAction = action;
    dis.itemState = StateOf(window, m);
    dis.hwndItem = window;
    dis.hDC = dc;
    GetClientRect(window, &dis.rcItem);
    // The structure lives on the stack; that works because SendMessageA returns only after the
    // parent has handled it.
    SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// A change drawn at once on the window's device context.
void DrawNow(HWND window, UINT action, const OwnerDrawModel& m) {
    // A hidden button loses nothing here: the model already holds the change, and the next
    // WM_PAINT draws from it.
    if (!IsWindowVisible(window)) return;
    HDC dc = GetDC(window);
    if (!dc) return;
    Draw(window, dc, action, m);
    ReleaseDC(window, dc);
}

void SetPushed(HWND window, OwnerDrawModel& m, bool pushed) {
    if (m.pushed == pushed) return;
    // Stored before drawing, since StateOf reads it to set ODS_SELECTED.
    m.pushed = pushed;
    DrawNow(window, ODA_SELECT, m);
}

} // namespace ownerdraw

LRESULT OwnerDrawButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace ownerdraw;
    Window* w = Find(window);
    if (!w) return 0;
    OwnerDrawModel& m = ModelOf<OwnerDrawModel>(*w);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        if (dc) {
            Draw(window, dc, ODA_DRAWENTIRE, m);
            EndPaint(window, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the owner draws the whole face
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Gaining and losing focus share one path because StateOf asks GetFocus which it was.
        DrawNow(window, ODA_FOCUS, m);
        return 0;
    case WM_ENABLE:
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        RepaintControl(window);
        return result;
    }
    case BM_GETSTATE:
        return (m.pushed ? BST_PUSHED : 0) | (GetFocus() == window ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(window, m, wParam != 0);
        return 0;
    case BM_GETCHECK:
    case BM_SETCHECK:
        return 0;
    case BM_CLICK: {
        if (w->style & WS_DISABLED) return 0;
        const HWND parent = GetParent(window);
        if (parent)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                         reinterpret_cast<LPARAM>(window));
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (GetFocus() != window) SetFocus(window);
        m.tracking = true;
        // Capture keeps moves and the release coming here after the cursor leaves the button, so
        // tracking can end.
        SetCapture(window);
        SetPushed(window, m, true);
        return 0;
    case WM_MOUSEMOVE:
        if (m.tracking) {
            RECT r{};
            GetClientRect(window, &r);
            // With capture the cursor may be left of or above the button, so the words are read as
            // signed: 0xFFFB is -5, PtInRect fails and the button pops up until the cursor
            // returns.
            const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            SetPushed(window, m, PtInRect(&r, p) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!m.tracking) return 0;
        m.tracking = false;
        ReleaseCapture();
        // Read before SetPushed clears it: a release outside the button finds it already up and
        // makes no click.
        const bool click = m.pushed;
        SetPushed(window, m, false);
        // Sent last, as the parent's WM_COMMAND handler may do anything, even destroy the button;
        // m is not touched afterwards.
        if (click) SendMessageA(window, BM_CLICK, 0, 0);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_BUTTON;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT SetButtonStyle(HWND window, WPARAM style, LPARAM redraw) {
    Window* w = Find(window);
    if (!w) return 0;
    const DWORD type = w->style & BS_TYPEMASK;
    // An owner-drawn button stays owner-drawn when made the default or given it back.
    const bool keep = type == BS_OWNERDRAW && (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON;
    // Only the type bits change. BS_AUTOCHECKBOX, 3, lies above BS_DEFPUSHBUTTON, 1, so it does
    // replace the type of an owner-drawn button.
    if (!keep) w->style = (w->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(style) & BS_TYPEMASK);
    if (redraw) RepaintControl(window);
    return 0;
}

// Returns true with *result filled for the two default-id messages; false leaves *result
// untouched.
bool DialogDefIdMessage(HWND dialog, UINT message, WPARAM wParam, LRESULT* result) {
    Window* w = Find(dialog);
    if (!w) return false;
    if (message == DM_GETDEFID) {
        *result = w->defId ? MAKELONG(w->defId, DC_HASDEFID) : 0;
        return true;
    }
    if (message != DM_SETDEFID) return false;
    const int id = static_cast<int>(wParam);
    auto restyle = [&](HWND button, WPARAM style) {
        Window* b = Find(button);
        if (!b || b->className != "Button") return;
        const DWORD type = b->style & BS_TYPEMASK;
        // Other button types, owner-drawn ones included, are passed over, so becoming the default
        // never turns them into push buttons.
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) SendMessageA(button, BM_SETSTYLE, style, TRUE);
    };
    // Old defaults are found by their style, not by w->defId, so a button created as the default
    // is reset too.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) != id && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            restyle(c, BS_PUSHBUTTON);
    if (HWND button = GetDlgItem(dialog, id)) restyle(button, BS_DEFPUSHBUTTON);
    // Stored even when no child has this id. An id of 0 makes DM_GETDEFID answer 0, without
    // DC_HASDEFID.
    w->defId = id;
    *result = TRUE;
    return true;
}

} // namespace gx::win
