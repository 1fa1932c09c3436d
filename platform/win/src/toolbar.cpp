// The toolbar control (TOOLBARCLASSNAME): a row of buttons with images from an image list, laid out
// left to right (wrapping into further rows when it is wrapable and too narrow), hot tracking when
// flat, pressing and releasing with the mouse (WM_COMMAND to the owner), and its own plain painting.
#include "window.h"
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gx::win {
namespace toolbar_impl {

constexpr int kDefaultSeparator = 8; // a separator's width when its button record gives none

struct Button {
    int image = 0; // for a separator: its width
    int command = 0;
    BYTE state = 0;
    BYTE style = 0;
    DWORD_PTR data = 0;
    INT_PTR string = 0;
    int width = 0; // TBIF_SIZE: the button's own width, 0 for the bar's
};

struct Toolbar : ControlModel {
    std::vector<Button> buttons;
    SIZE bitmap{16, 15};
    SIZE button{23, 22};
    bool buttonSizeSet = false; // TB_SETBUTTONSIZE given: the size no longer follows the bitmaps
    HIMAGELIST images = nullptr;
    bool ownsImages = false; // made by TB_ADDBITMAP, destroyed with the bar
    HWND owner = nullptr;    // TB_SETPARENT; the parent when none
    HWND tips = nullptr;     // TB_SETTOOLTIPS, or its own with TBSTYLE_TOOLTIPS
    bool ownsTips = false;
    int hot = -1;
    int pressed = -1; // the button the left mouse button went down on
    ~Toolbar() override {
        if (ownsImages) ImageList_Destroy(images);
    }
};

Toolbar* Model(HWND window) {
    Window* w = Find(window);
    return w ? &ModelOf<Toolbar>(*w) : nullptr;
}

bool IsSeparator(const Button& b) {
    return (b.style & TBSTYLE_SEP) != 0;
}

// The buttons' rectangles in client coordinates, hidden ones empty: left to right from the top-left
// corner; a button with TBSTATE_WRAP ends its row, and a wrapable bar starts a new row where a
// button would reach past the client area's right edge.
std::vector<RECT> Layout(HWND window, const Toolbar& t) {
    std::vector<RECT> rects(t.buttons.size(), RECT{0, 0, 0, 0});
    RECT client{};
    GetClientRect(window, &client);
    const bool wrapable = (GetWindowLongA(window, GWL_STYLE) & TBSTYLE_WRAPABLE) && client.right > 0;
    int x = 0, y = 0;
    for (size_t i = 0; i < t.buttons.size(); ++i) {
        const Button& b = t.buttons[i];
        if (b.state & TBSTATE_HIDDEN) continue;
        const int width = IsSeparator(b) ? (b.image > 0 ? b.image : kDefaultSeparator)
                                         : (b.width > 0 ? b.width : t.button.cx);
        if (wrapable && x > 0 && x + width > client.right) {
            x = 0;
            y += t.button.cy;
        }
        rects[i] = RECT{x, y, x + width, y + t.button.cy};
        x += width;
        if (b.state & TBSTATE_WRAP) {
            x = 0;
            y += t.button.cy;
        }
    }
    return rects;
}

bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// TB_HITTEST: the index of the button (no separator) under the point; else -1 - the index of the
// separator under it, or of the last shown button before the point in reading order (rows above it,
// then those left of it in its row); -1 when there is none.
int HitTest(HWND window, const Toolbar& t, POINT p) {
    const std::vector<RECT> rects = Layout(window, t);
    int nearest = -1;
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        if (r.right <= r.left) continue;
        if (Inside(r, p)) return IsSeparator(t.buttons[i]) ? -1 - static_cast<int>(i) : static_cast<int>(i);
        if (r.top <= p.y && (r.left <= p.x || r.bottom <= p.y)) nearest = static_cast<int>(i);
    }
    return -1 - std::max(nearest, 0);
}

int IndexOfCommand(const Toolbar& t, int command) {
    for (size_t i = 0; i < t.buttons.size(); ++i)
        if (t.buttons[i].command == command) return static_cast<int>(i);
    return -1;
}

// The flat bar's button that the mouse may make hot: an enabled button that is no separator.
bool Trackable(const Toolbar& t, int index) {
    if (index < 0 || index >= static_cast<int>(t.buttons.size())) return false;
    const Button& b = t.buttons[static_cast<size_t>(index)];
    return !IsSeparator(b) && (b.state & TBSTATE_ENABLED) && !(b.state & TBSTATE_HIDDEN);
}

void SetHot(HWND window, Toolbar& t, int index) {
    if (t.hot == index) return;
    t.hot = index;
    RepaintControl(window);
}

// Changes the state bits of the button with the command; FALSE when there is none.
LRESULT ChangeState(HWND window, Toolbar& t, int command, BYTE bits, bool on) {
    const int index = IndexOfCommand(t, command);
    if (index < 0) return FALSE;
    Button& b = t.buttons[static_cast<size_t>(index)];
    const BYTE state = on ? static_cast<BYTE>(b.state | bits) : static_cast<BYTE>(b.state & ~bits);
    if (state != b.state) {
        b.state = state;
        if ((bits & TBSTATE_ENABLED) && !on && t.hot == index) t.hot = -1;
        RepaintControl(window);
    }
    return TRUE;
}

LRESULT StateBit(const Toolbar& t, int command, BYTE bit) {
    const int index = IndexOfCommand(t, command);
    return index < 0 ? 0 : (t.buttons[static_cast<size_t>(index)].state & bit);
}

Button FromRecord(const TBBUTTON& r) {
    Button b;
    b.image = r.iBitmap;
    b.command = r.idCommand;
    b.state = r.fsState;
    b.style = r.fsStyle;
    b.data = r.dwData;
    b.string = r.iString;
    return b;
}

// TB_ADDBITMAP: a bitmap of the module (hInst) or one given by handle (hInst null), appended to the
// bar's image list (made here at the bitmap size when the bar has none). The index of its first
// image, -1 on failure.
LRESULT AddBitmap(Toolbar& t, const TBADDBITMAP* add) {
    if (!add) return -1;
    HBITMAP bitmap = add->hInst ? LoadBitmapA(add->hInst, MAKEINTRESOURCEA(add->nID))
                                : reinterpret_cast<HBITMAP>(add->nID);
    if (!bitmap) return -1;
    if (!t.images) {
        t.images = ImageList_Create(t.bitmap.cx, t.bitmap.cy, ILC_COLOR24 | ILC_MASK, 4, 4);
        t.ownsImages = t.images != nullptr;
    }
    int first = -1;
    if (t.images) {
        const int before = ImageList_GetImageCount(t.images);
        // The face grey of the bitmaps shows the bar through.
        if (ImageList_AddMasked(t.images, bitmap, RGB(192, 192, 192)) >= 0) first = before;
    }
    if (add->hInst) DeleteObject(bitmap);
    return first;
}

LRESULT GetButtonInfo(HWND window, const Toolbar& t, WPARAM wParam, TBBUTTONINFOA* info) {
    if (!info || info->cbSize < sizeof(TBBUTTONINFOA)) return -1;
    const int index = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam)
                                                     : IndexOfCommand(t, static_cast<int>(wParam));
    if (index < 0 || index >= static_cast<int>(t.buttons.size())) return -1;
    const Button& b = t.buttons[static_cast<size_t>(index)];
    if (info->dwMask & TBIF_COMMAND) info->idCommand = b.command;
    if (info->dwMask & TBIF_IMAGE) info->iImage = b.image;
    if (info->dwMask & TBIF_STATE) info->fsState = b.state;
    if (info->dwMask & TBIF_STYLE) info->fsStyle = b.style;
    if (info->dwMask & TBIF_LPARAM) info->lParam = b.data;
    if (info->dwMask & TBIF_SIZE) {
        const RECT r = Layout(window, t)[static_cast<size_t>(index)];
        info->cx = static_cast<WORD>(r.right > r.left ? r.right - r.left : (b.width > 0 ? b.width : t.button.cx));
    }
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) info->pszText[0] = '\0';
    return index;
}

LRESULT SetButtonInfo(HWND window, Toolbar& t, WPARAM wParam, const TBBUTTONINFOA* info) {
    if (!info || info->cbSize < sizeof(TBBUTTONINFOA)) return FALSE;
    const int index = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam)
                                                     : IndexOfCommand(t, static_cast<int>(wParam));
    if (index < 0 || index >= static_cast<int>(t.buttons.size())) return FALSE;
    Button& b = t.buttons[static_cast<size_t>(index)];
    if (info->dwMask & TBIF_COMMAND) b.command = info->idCommand;
    if (info->dwMask & TBIF_IMAGE) b.image = info->iImage;
    if (info->dwMask & TBIF_STATE) b.state = info->fsState;
    if (info->dwMask & TBIF_STYLE) b.style = info->fsStyle;
    if (info->dwMask & TBIF_LPARAM) b.data = info->lParam;
    if (info->dwMask & TBIF_SIZE) {
        if (IsSeparator(b)) b.image = info->cx;
        else b.width = info->cx;
    }
    RepaintControl(window);
    return TRUE;
}

// The plain face: the bar in the face colour, each shown button as PaintToolButton draws it, each
// separator of a flat bar with its etched line.
void Paint(HWND window, HDC dc) {
    Toolbar* t = Model(window);
    if (!t) return;
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    const bool flat = (GetWindowLongA(window, GWL_STYLE) & TBSTYLE_FLAT) != 0;
    const std::vector<RECT> rects = Layout(window, *t);
    for (size_t i = 0; i < rects.size(); ++i) {
        const Button& b = t->buttons[i];
        const RECT& r = rects[i];
        if (r.right <= r.left) continue;
        if (IsSeparator(b)) {
            if (flat) PaintToolSeparator(dc, r, false);
            continue;
        }
        unsigned look = 0;
        if (!(b.state & TBSTATE_ENABLED) || (b.state & TBSTATE_INDETERMINATE)) look |= kToolDisabled;
        if (b.state & TBSTATE_CHECKED) look |= kToolChecked;
        if (b.state & TBSTATE_PRESSED) look |= kToolPressed;
        if (flat && t->hot == static_cast<int>(i)) look |= kToolHot;
        // A bar that is not flat shows every button raised.
        if (!flat && !(look & (kToolChecked | kToolPressed))) look |= kToolHot;
        PaintToolButton(dc, r, t->images, b.image, look);
    }
}

void Click(HWND window, Toolbar& t, int index) {
    Button& b = t.buttons[static_cast<size_t>(index)];
    if ((b.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) {
        // One of a group: it becomes the checked one; the group runs between separators and group
        // starts.
        size_t first = static_cast<size_t>(index), last = static_cast<size_t>(index);
        while (first > 0 && (t.buttons[first - 1].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) --first;
        while (last + 1 < t.buttons.size() && (t.buttons[last + 1].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
            ++last;
        for (size_t i = first; i <= last; ++i)
            t.buttons[i].state = static_cast<BYTE>(t.buttons[i].state & ~TBSTATE_CHECKED);
        b.state |= TBSTATE_CHECKED;
    } else if (b.style & TBSTYLE_CHECK) {
        b.state ^= TBSTATE_CHECKED;
    }
    const HWND owner = t.owner ? t.owner : GetParent(window);
    if (owner)
        SendMessageA(owner, WM_COMMAND, MAKEWPARAM(b.command, BN_CLICKED), reinterpret_cast<LPARAM>(window));
}

LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Toolbar* t = Model(window);
    if (!t) return 0;
    switch (message) {
    case WM_CREATE:
        t->owner = GetParent(window);
        // Its own tips: a tool per button, whose text the owner gives (idFrom the command).
        if (GetWindowLongA(window, GWL_STYLE) & TBSTYLE_TOOLTIPS) {
            t->tips = CreateWindowExA(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, window, nullptr,
                                      nullptr, nullptr);
            t->ownsTips = t->tips != nullptr;
        }
        return 0;
    case WM_DESTROY:
        if (t->ownsTips) DestroyWindow(t->tips);
        t->tips = nullptr;
        return 0;
    case WM_NOTIFYFORMAT:
        // The tips' questions go on to the owner.
        return t->owner ? SendMessageA(t->owner, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(window), NF_QUERY) : NFR_ANSI;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->hwndFrom != t->tips || !t->owner) return 0;
        return SendMessageA(t->owner, WM_NOTIFY, wParam, lParam);
    }
    case TB_BUTTONSTRUCTSIZE:
        return 0;
    case TB_SETBITMAPSIZE:
        if (LOWORD(lParam) == 0 || HIWORD(lParam) == 0) return FALSE;
        t->bitmap = SIZE{LOWORD(lParam), HIWORD(lParam)};
        if (!t->buttonSizeSet) t->button = SIZE{t->bitmap.cx + 7, t->bitmap.cy + 7};
        return TRUE;
    case TB_SETBUTTONSIZE:
        if (LOWORD(lParam) == 0 || HIWORD(lParam) == 0) return FALSE;
        t->button = SIZE{LOWORD(lParam), HIWORD(lParam)};
        t->buttonSizeSet = true;
        RepaintControl(window);
        return TRUE;
    case TB_GETBUTTONSIZE:
        return MAKELONG(t->button.cx, t->button.cy);
    case TB_ADDBITMAP:
        return AddBitmap(*t, reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_ADDBUTTONSA:
    case TB_INSERTBUTTONA: {
        const auto* records = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!records) return FALSE;
        const size_t count = message == TB_ADDBUTTONSA ? static_cast<size_t>(wParam) : 1;
        size_t at = t->buttons.size();
        if (message == TB_INSERTBUTTONA && static_cast<INT_PTR>(wParam) >= 0)
            at = std::min(static_cast<size_t>(wParam), t->buttons.size());
        std::vector<Button> added;
        added.reserve(count);
        for (size_t i = 0; i < count; ++i)
            added.push_back(FromRecord(records[i]));
        t->buttons.insert(t->buttons.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        if (t->hot >= static_cast<int>(at)) t->hot += static_cast<int>(count);
        RepaintControl(window);
        return TRUE;
    }
    case TB_DELETEBUTTON: {
        const auto index = static_cast<INT_PTR>(wParam);
        if (index < 0 || index >= static_cast<INT_PTR>(t->buttons.size())) return FALSE;
        t->buttons.erase(t->buttons.begin() + index);
        if (t->hot == index) t->hot = -1;
        else if (t->hot > index) --t->hot;
        if (t->pressed == index) t->pressed = -1;
        else if (t->pressed > index) --t->pressed;
        RepaintControl(window);
        return TRUE;
    }
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(t->buttons.size());
    case TB_GETBUTTON: {
        auto* record = reinterpret_cast<TBBUTTON*>(lParam);
        if (!record || wParam >= t->buttons.size()) return FALSE;
        const Button& b = t->buttons[wParam];
        *record = TBBUTTON{};
        record->iBitmap = b.image;
        record->idCommand = b.command;
        record->fsState = b.state;
        record->fsStyle = b.style;
        record->dwData = b.data;
        record->iString = b.string;
        return TRUE;
    }
    case TB_COMMANDTOINDEX:
        return IndexOfCommand(*t, static_cast<int>(wParam));
    case TB_GETSTATE: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        return index < 0 ? -1 : t->buttons[static_cast<size_t>(index)].state;
    }
    case TB_SETSTATE: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        if (index < 0) return FALSE;
        t->buttons[static_cast<size_t>(index)].state = static_cast<BYTE>(LOWORD(lParam));
        if (!Trackable(*t, t->hot)) t->hot = -1;
        RepaintControl(window);
        return TRUE;
    }
    case TB_ENABLEBUTTON:
        return ChangeState(window, *t, static_cast<int>(wParam), TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
        return ChangeState(window, *t, static_cast<int>(wParam), TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
        return ChangeState(window, *t, static_cast<int>(wParam), TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: {
        const LRESULT done = ChangeState(window, *t, static_cast<int>(wParam), TBSTATE_HIDDEN, LOWORD(lParam) != 0);
        if (!Trackable(*t, t->hot)) t->hot = -1;
        return done;
    }
    case TB_INDETERMINATE:
        return ChangeState(window, *t, static_cast<int>(wParam), TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
        return StateBit(*t, static_cast<int>(wParam), TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
        return StateBit(*t, static_cast<int>(wParam), TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
        return StateBit(*t, static_cast<int>(wParam), TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
        return StateBit(*t, static_cast<int>(wParam), TBSTATE_HIDDEN);
    case TB_ISBUTTONINDETERMINATE:
        return StateBit(*t, static_cast<int>(wParam), TBSTATE_INDETERMINATE);
    case TB_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || wParam >= t->buttons.size()) return FALSE;
        const RECT r = Layout(window, *t)[wParam];
        if (r.right <= r.left) return FALSE; // hidden
        *rect = r;
        return TRUE;
    }
    case TB_GETRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        if (!rect || index < 0) return FALSE;
        const RECT r = Layout(window, *t)[static_cast<size_t>(index)];
        if (r.right <= r.left) return FALSE;
        *rect = r;
        return TRUE;
    }
    case TB_GETBUTTONINFOA:
        return GetButtonInfo(window, *t, wParam, reinterpret_cast<TBBUTTONINFOA*>(lParam));
    case TB_SETBUTTONINFOA:
        return SetButtonInfo(window, *t, wParam, reinterpret_cast<const TBBUTTONINFOA*>(lParam));
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(t->images);
    case TB_SETIMAGELIST: {
        HIMAGELIST previous = t->images;
        if (t->ownsImages && previous != reinterpret_cast<HIMAGELIST>(lParam)) {
            ImageList_Destroy(previous);
            previous = nullptr;
        }
        t->images = reinterpret_cast<HIMAGELIST>(lParam);
        t->ownsImages = false;
        RepaintControl(window);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TB_GETHOTITEM:
        return t->hot;
    case TB_SETHOTITEM: {
        const int previous = t->hot;
        const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        SetHot(window, *t, Trackable(*t, index) ? index : -1);
        return previous;
    }
    case TB_GETMAXSIZE: {
        // The extent of the shown buttons and separators as they are laid out now.
        auto* size = reinterpret_cast<SIZE*>(lParam);
        if (!size) return FALSE;
        *size = SIZE{0, 0};
        for (const RECT& r : Layout(window, *t)) {
            if (r.right <= r.left) continue;
            size->cx = std::max(size->cx, r.right);
            size->cy = std::max(size->cy, r.bottom);
        }
        return TRUE;
    }
    case TB_HITTEST: {
        const auto* point = reinterpret_cast<const POINT*>(lParam);
        return point ? HitTest(window, *t, *point) : -1;
    }
    case TB_AUTOSIZE:
        // The bar keeps the size its owner gives it (the class library's bars are never sized by
        // their control); the buttons are laid out again.
        RepaintControl(window);
        return 0;
    case TB_SETPARENT: {
        const HWND previous = t->owner;
        t->owner = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TB_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(t->tips);
    case TB_SETTOOLTIPS:
        t->tips = reinterpret_cast<HWND>(wParam);
        return 0;
    case WM_MOUSEMOVE: {
        const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const int index = HitTest(window, *t, p);
        if (t->tips) {
            if (t->ownsTips && index >= 0) {
                // The button's tool, at the button's place now.
                TOOLINFOA tool{};
                tool.cbSize = sizeof tool;
                tool.hwnd = window;
                tool.uId = static_cast<UINT_PTR>(t->buttons[static_cast<size_t>(index)].command);
                tool.rect = Layout(window, *t)[static_cast<size_t>(index)];
                tool.lpszText = LPSTR_TEXTCALLBACKA;
                SendMessageA(t->tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
            }
            MSG relay{window, message, wParam, lParam, GetTickCount(), {p.x, p.y}};
            SendMessageA(t->tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
        }
        if (GetWindowLongA(window, GWL_STYLE) & TBSTYLE_FLAT) {
            SetHot(window, *t, Trackable(*t, index) ? index : -1);
            // The hot button goes when the mouse leaves the bar.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
            if (t->hot >= 0) _TrackMouseEvent(&track);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        SetHot(window, *t, -1);
        return 0;
    case WM_LBUTTONDOWN: {
        const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const int index = HitTest(window, *t, p);
        if (!Trackable(*t, index)) return 0;
        t->pressed = index;
        t->buttons[static_cast<size_t>(index)].state |= TBSTATE_PRESSED;
        SetCapture(window);
        RepaintControl(window);
        return 0;
    }
    case WM_LBUTTONUP: {
        const int index = t->pressed;
        if (index < 0) return 0;
        t->pressed = -1;
        if (GetCapture() == window) ReleaseCapture();
        Button& b = t->buttons[static_cast<size_t>(index)];
        b.state = static_cast<BYTE>(b.state & ~TBSTATE_PRESSED);
        RepaintControl(window);
        const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        if (HitTest(window, *t, p) == index && Trackable(*t, index)) Click(window, *t, index);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (t->pressed >= 0 && reinterpret_cast<HWND>(lParam) != window) {
            t->buttons[static_cast<size_t>(t->pressed)].state &= static_cast<BYTE>(~TBSTATE_PRESSED);
            t->pressed = -1;
            RepaintControl(window);
        }
        return 0;
    case WM_PAINT: {
        // A device context in wParam is painted into as it is; else the bar's own painting.
        if (wParam) {
            Paint(window, reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(window, &ps)) {
            Paint(window, dc);
            EndPaint(window, &ps);
        }
        return 0;
    }
    case WM_SIZE:
        RepaintControl(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace toolbar_impl

LRESULT CALLBACK ToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return toolbar_impl::Proc(window, message, wParam, lParam);
}

} // namespace gx::win
