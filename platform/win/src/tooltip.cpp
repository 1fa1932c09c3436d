// The tooltip control (TOOLTIPS_CLASS): tools by window or by rectangle, the mouse messages relayed
// to it (TTM_RELAYEVENT), and the tip shown once the mouse has rested on a tool for the initial delay
// of the virtual clock, its text asked of the tool's window (TTN_NEEDTEXTA, or TTN_NEEDTEXTW when the
// window answers WM_NOTIFYFORMAT with NFR_UNICODE) when the tool's text comes by callback.
#include "window.h"
#include <commctrl.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace gx::win {
namespace tooltip_impl {

constexpr UINT_PTR kShowTimer = 1;    // the initial (or reshow) delay ran out: show the tip
constexpr UINT_PTR kAutoPopTimer = 2; // the tip has shown long enough: hide it

struct Tool {
    UINT flags = 0;
    HWND window = nullptr; // the window that contains the tool and answers its text requests
    UINT_PTR id = 0;       // with TTF_IDISHWND the tool's own window
    RECT rect{};
    HINSTANCE instance = nullptr;
    bool callback = false;
    UINT stringId = 0; // a string of the instance's table
    std::string text;
    LPARAM data = 0;
    bool wide = false; // its window asked for wide notifications
};

struct Tip : ControlModel {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1; // the tool under the mouse
    bool shown = false;
    bool recentlyShown = false; // a tip showed and the mouse went on to another tool
    UINT initial = 500, autoPop = 5000, reshow = 100;
};

std::vector<TooltipRecord>& Log() {
    static auto* log = new std::vector<TooltipRecord>;
    return *log;
}

Tip* Model(HWND window) {
    Window* w = Find(window);
    return w ? &ModelOf<Tip>(*w) : nullptr;
}

int FindTool(const Tip& t, HWND window, UINT_PTR id) {
    for (size_t i = 0; i < t.tools.size(); ++i)
        if (t.tools[i].window == window && t.tools[i].id == id) return static_cast<int>(i);
    return -1;
}

void Hide(HWND tip, Tip& t) {
    KillTimer(tip, kAutoPopTimer);
    if (t.shown) {
        t.shown = false;
        ShowWindow(tip, SW_HIDE);
    }
}

// Leaves the current tool: the tip goes and the delay starts anew on the next tool.
void Pop(HWND tip, Tip& t) {
    KillTimer(tip, kShowTimer);
    if (t.shown) t.recentlyShown = true;
    Hide(tip, t);
    t.current = -1;
}

// The tool under a relayed mouse message: a window tool when the message is its window's, a rectangle
// tool when the message is its window's and the point lies in the rectangle.
int ToolAt(const Tip& t, const MSG& m) {
    const POINT p{static_cast<SHORT>(LOWORD(m.lParam)), static_cast<SHORT>(HIWORD(m.lParam))};
    for (size_t i = 0; i < t.tools.size(); ++i) {
        const Tool& tool = t.tools[i];
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == m.hwnd) return static_cast<int>(i);
        } else if (tool.window == m.hwnd && p.x >= tool.rect.left && p.x < tool.rect.right &&
                   p.y >= tool.rect.top && p.y < tool.rect.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The narrow or wide record, filled and sent to the tool's window with `code`; the text is a string of
// a module's table (hinst and an id in lpszText), a text of the window's (lpszText), or what it wrote
// into the 80-character buffer (read only that far).
template <class Info, class Char>
std::string AskTextWith(HWND tip, const Tool& tool, UINT code, std::string (*toAnsi)(const Char*, size_t)) {
    Info info{};
    info.hdr = NMHDR{tip, tool.id, code};
    info.lpszText = info.szText;
    info.uFlags = tool.flags;
    info.lParam = tool.data;
    SendMessageA(tool.window, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID(tip)), reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
        char buffer[256] = "";
        LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(info.lpszText)), buffer, sizeof buffer);
        return buffer;
    }
    const Char* text = info.lpszText ? info.lpszText : info.szText;
    const size_t limit = text == info.szText ? std::size(info.szText) : SIZE_MAX;
    size_t length = 0;
    while (length < limit && text[length]) ++length;
    return toAnsi(text, length);
}

// Asks the tool's window for the text in the form it asked for when the tool was added.
std::string AskText(HWND tip, const Tool& tool, UINT* code) {
    if (tool.wide) {
        *code = TTN_NEEDTEXTW;
        return AskTextWith<NMTTDISPINFOW, char16_t>(tip, tool, TTN_NEEDTEXTW, [](const char16_t* text, size_t n) {
            return WideToAnsi(std::u16string_view(text, n));
        });
    }
    *code = TTN_NEEDTEXTA;
    return AskTextWith<NMTTDISPINFOA, char>(tip, tool, TTN_NEEDTEXTA,
                                            [](const char* text, size_t n) { return std::string(text, n); });
}

// Without TTS_ALWAYSTIP a tip shows only while its owner's top-level window is the active one (or
// while no window is active at all).
bool OwnerActive(HWND tip) {
    if (GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP) return true;
    const HWND active = GetActiveWindow();
    if (!active) return true;
    HWND owner = GetWindow(tip, GW_OWNER);
    if (!owner) owner = GetParent(tip);
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) && GetParent(owner))
        owner = GetParent(owner);
    return owner == active;
}

void Show(HWND tip, Tip& t) {
    KillTimer(tip, kShowTimer);
    if (!t.active || t.current < 0 || !OwnerActive(tip)) return;
    const Tool& tool = t.tools[static_cast<size_t>(t.current)];
    TooltipRecord record;
    record.tooltip = tip;
    record.window = tool.window;
    record.id = tool.id;
    std::string text;
    if (tool.callback) {
        text = AskText(tip, tool, &record.code);
    } else if (tool.stringId) {
        char buffer[256] = "";
        LoadStringA(tool.instance, tool.stringId, buffer, sizeof buffer);
        text = buffer;
    } else {
        text = tool.text;
    }
    record.text = text;
    Log().push_back(record);
    // The tool's entry may have gone while its window answered.
    if (!IsWindow(tip) || t.current < 0) return;
    if (text.empty()) return;
    SetWindowTextA(tip, text.c_str());
    POINT at{0, 0};
    GetCursorPos(&at);
    SIZE size{0, 0};
    if (HDC dc = GetDC(tip)) {
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ReleaseDC(tip, dc);
    }
    MoveWindow(tip, at.x, at.y + 20, size.cx + 8, size.cy + 4, FALSE);
    t.shown = true;
    ShowWindow(tip, SW_SHOW);
    SetTimer(tip, kAutoPopTimer, t.autoPop, nullptr);
}

void Relay(HWND tip, Tip& t, const MSG* m) {
    if (!m) return;
    switch (m->message) {
    case WM_MOUSEMOVE: {
        const int tool = ToolAt(t, *m);
        if (tool == t.current) return;
        const bool again = t.shown || t.recentlyShown;
        Pop(tip, t);
        if (tool < 0) {
            t.recentlyShown = false;
            return;
        }
        t.current = tool;
        if (t.active) SetTimer(tip, kShowTimer, again ? t.reshow : t.initial, nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // A click hides the tip; it shows again only on another tool.
        KillTimer(tip, kShowTimer);
        Hide(tip, t);
        return;
    default:
        return;
    }
}

void Paint(HWND tip) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tip, &ps);
    if (!dc) return;
    RECT client{};
    GetClientRect(tip, &client);
    HBRUSH back = CreateSolidBrush(RGB(255, 255, 225));
    FillRect(dc, &client, back);
    DeleteObject(back);
    char text[256] = "";
    GetWindowTextA(tip, text, sizeof text);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutA(dc, 4, 2, 0, nullptr, text, static_cast<UINT>(lstrlenA(text)), nullptr);
    EndPaint(tip, &ps);
}

LRESULT Proc(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
    Tip* t = Model(tip);
    if (!t) return 0;
    switch (message) {
    case TTM_ACTIVATE:
        t->active = wParam != 0;
        if (!t->active) Pop(tip, *t);
        return 0;
    case TTM_SETDELAYTIME: {
        // A negative time brings the default back.
        const int given = static_cast<SHORT>(LOWORD(lParam));
        const UINT value = given >= 0 ? static_cast<UINT>(given)
                           : wParam == TTDT_AUTOPOP ? 5000u
                           : wParam == TTDT_RESHOW  ? 100u
                                                    : 500u;
        if (wParam == TTDT_INITIAL) t->initial = value;
        else if (wParam == TTDT_AUTOPOP) t->autoPop = value;
        else if (wParam == TTDT_RESHOW) t->reshow = value;
        else {
            t->initial = value;
            t->autoPop = value * 10;
            t->reshow = value / 5;
        }
        return 0;
    }
    case TTM_ADDTOOLA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
        if (!info || info->cbSize < offsetof(TOOLINFOA, lParam)) return FALSE;
        Tool tool;
        tool.flags = info->uFlags;
        tool.window = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        tool.instance = info->hinst;
        if (info->cbSize >= offsetof(TOOLINFOA, lpReserved)) tool.data = info->lParam;
        if (info->lpszText == LPSTR_TEXTCALLBACKA)
            tool.callback = true;
        else if (info->lpszText && IS_INTRESOURCE(info->lpszText))
            tool.stringId = static_cast<UINT>(reinterpret_cast<uintptr_t>(info->lpszText));
        else if (info->lpszText)
            tool.text = info->lpszText;
        // The tool's window says once which notifications it takes.
        tool.wide = tool.window && SendMessageA(tool.window, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(tip),
                                                NF_QUERY) == NFR_UNICODE;
        const int existing = FindTool(*t, tool.window, tool.id);
        if (existing >= 0) t->tools[static_cast<size_t>(existing)] = tool;
        else t->tools.push_back(tool);
        return TRUE;
    }
    case TTM_DELTOOLA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
        if (!info) return 0;
        const int index = FindTool(*t, info->hwnd, info->uId);
        if (index < 0) return 0;
        if (index == t->current) Pop(tip, *t);
        else if (index < t->current) --t->current;
        t->tools.erase(t->tools.begin() + index);
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        // The tool keeps its text; only its rectangle moves.
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
        if (!info) return 0;
        const int index = FindTool(*t, info->hwnd, info->uId);
        if (index >= 0) t->tools[static_cast<size_t>(index)].rect = info->rect;
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(t->tools.size());
    case TTM_RELAYEVENT:
        Relay(tip, *t, reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_POP:
        KillTimer(tip, kShowTimer);
        Hide(tip, *t);
        return 0;
    case WM_TIMER:
        if (wParam == kShowTimer) Show(tip, *t);
        else if (wParam == kAutoPopTimer) Hide(tip, *t);
        return 0;
    case WM_PAINT:
        Paint(tip);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CREATE:
        // The mouse goes through the tip to the window below it.
        SetWindowLongA(tip, GWL_STYLE, GetWindowLongA(tip, GWL_STYLE) | WS_DISABLED);
        return 0;
    default:
        return DefWindowProcA(tip, message, wParam, lParam);
    }
}

// InitCommonControlsEx registers the bar classes when asked for ICC_BAR_CLASSES.
const bool barClassesAdded = (gx::AddCommonControlClass(ICC_BAR_CLASSES, &gx::RegisterBarClasses), true);

} // namespace tooltip_impl

LRESULT CALLBACK TooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return tooltip_impl::Proc(window, message, wParam, lParam);
}

} // namespace gx::win

std::vector<gx::TooltipRecord> gx::TooltipLog() {
    return gx::win::tooltip_impl::Log();
}

void gx::ClearTooltipLog() {
    gx::win::tooltip_impl::Log().clear();
}

void gx::RegisterBarClasses() {
    WNDCLASSA bar{};
    bar.lpfnWndProc = gx::win::ToolbarProc;
    bar.lpszClassName = TOOLBARCLASSNAME;
    bar.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassA(&bar);
    WNDCLASSA tip{};
    tip.lpfnWndProc = gx::win::TooltipProc;
    tip.lpszClassName = TOOLTIPS_CLASS;
    RegisterClassA(&tip);
}
