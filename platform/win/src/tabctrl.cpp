// The tab control: a row of tabs over a raised panel, the current tab raised and joined to the panel.
// Tabs are as wide as their texts in the control's font plus a margin; a click or Left/Right changes the
// current tab after asking the parent.
#include "window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gx::win::tabctrl {

// Each window's state is one TabModel, and TabProc is where messages read or change it. Geometry
// is never cached: Layout measures the texts again on each call, and painting, hit testing and
// TCM_GETITEMRECT all start from its rectangles, so they agree after a change of text or font.
// Mouse and keyboard go through PickByUser, which notifies the parent, while TCM_SETCURSEL changes
// the tab silently. The window class is registered through a hook that a static initializer hands
// to the common-control setup.
constexpr int kRowTop = 2;       // the tabs' row starts this far below the control's top
constexpr int kFirstLeft = 2;    // and the first tab this far from its left
constexpr int kTextMargin = 6;   // on each side of a tab's text
constexpr int kMinTabWidth = 24; // an empty tab still shows
constexpr int kRaise = 2;        // the current tab grows this much on each side but the bottom
constexpr int kPanelMargin = 4;  // between the panel's edge and its display area

struct TabItem {
    std::string text;
    // -1 stays in place when an inserted item does not set TCIF_IMAGE.
    int image = -1;
    LPARAM param = 0;
};

struct TabModel : ControlModel {
    std::vector<TabItem> items;
    // Index into items, or -1 when no tab is current. Inserting and deleting shift it so that it
    // keeps naming the same tab.
    int current = -1;
    // The caller's handle: it is stored and handed back, and this struct has no destructor that
    // would free it.
    HIMAGELIST images = nullptr;
};

// The height of the row of tabs: a line of the control's font and the margins.
int RowHeight(HWND window) {
    HDC dc = GetDC(window);
    Window* w = Find(window);
    // Without a font of its own the control is measured in the DC's default font; old is then null
    // and nothing needs restoring.
    HGDIOBJ old = w && w->font ? SelectObject(dc, w->font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(window, dc);
    return static_cast<int>(tm.tmHeight) + 6;
}

// Every tab's rectangle as if not raised, in order.
std::vector<RECT> Layout(HWND window, const TabModel& m) {
    std::vector<RECT> rects;
    rects.reserve(m.items.size());
    HDC dc = GetDC(window);
    Window* w = Find(window);
    HGDIOBJ old = w && w->font ? SelectObject(dc, w->font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Must equal RowHeight's result, because PanelTop is built on that and the tabs' bottoms have
    // to meet the panel's top. A font height of 13 gives 19, so tabs span y 2 to 21 and the panel
    // starts at 21.
    const int height = static_cast<int>(tm.tmHeight) + 6;
    int x = kFirstLeft;
    for (const TabItem& item : m.items) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        // A text 30 pixels wide gives 30 + 12 = 42, so the first tab runs from x 2 to 44 and the
        // next starts at 44. A text of 10 gives 22 and is widened to 24.
        const int width = std::max<int>(kMinTabWidth, size.cx + 2 * kTextMargin);
        rects.push_back(RECT{x, kRowTop, x + width, kRowTop + height});
        x += width;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(window, dc);
    return rects;
}

// The top of the panel: the bottom of the row of tabs.
int PanelTop(HWND window) {
    return kRowTop + RowHeight(window);
}

// Tests the point against Layout's rectangles in order and returns the first match, -1 for none.
// The current tab is enlarged exactly as Paint enlarges it, so its raised rim is clickable too;
// keep the two in step.
int HitTab(HWND window, const TabModel& m, POINT p) {
    const std::vector<RECT> rects = Layout(window, m);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        if (static_cast<int>(i) == m.current) {
            r.left -= kRaise;
            r.right += kRaise;
            r.top -= kRaise;
        }
        if (PtInRect(&r, p)) return static_cast<int>(i);
    }
    return -1;
}

// The user picks tab `index`: the parent may refuse with TCN_SELCHANGING.
void PickByUser(HWND window, TabModel& m, int index) {
    // This check lets callers pass an index unchecked: HitTab's -1 and an arrow key's step past
    // either end stop here, as does picking the current tab again, without any notification.
    if (index < 0 || index >= static_cast<int>(m.items.size()) || index == m.current) return;
    NMHDR header{};
    // Sent before current changes, so the parent still reads the old tab with TCM_GETCURSEL; by
    // TCN_SELCHANGE it reads the new one.
    if (NotifyParent(window, TCN_SELCHANGING, header) != 0) return;
    m.current = index;
    RepaintControl(window);
    NMHDR changed{};
    NotifyParent(window, TCN_SELCHANGE, changed);
}

void Paint(HWND window, const TabModel& m) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    Window* w = Find(window);
    HGDIOBJ oldFont = w && w->font ? SelectObject(dc, w->font) : nullptr;
    RECT client{};
    GetClientRect(window, &client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    // WM_ERASEBKGND erases nothing, so this fill has to cover the whole client area before
    // anything else is drawn.
    FillSolid(dc, client, face);
    // The panel: white above and to the left, grey and black below and to the right.
    const RECT panel{client.left, PanelTop(window), client.right, client.bottom};
    // The border is two pixels deep on the right and bottom, so a smaller panel gets none.
    if (panel.bottom - panel.top >= 2 && panel.right - panel.left >= 2) {
        SolidLine(dc, panel.left, panel.bottom - 1, panel.left, panel.top, light);
        SolidLine(dc, panel.left, panel.top, panel.right - 1, panel.top, light);
        SolidLine(dc, panel.right - 1, panel.top, panel.right - 1, panel.bottom, dark);
        SolidLine(dc, panel.right - 2, panel.top + 1, panel.right - 2, panel.bottom - 1, shadow);
        SolidLine(dc, panel.left, panel.bottom - 1, panel.right - 1, panel.bottom - 1, dark);
        SolidLine(dc, panel.left + 1, panel.bottom - 2, panel.right - 2, panel.bottom - 2, shadow);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const std::vector<RECT> rects = Layout(window, m);
    // The other tabs first, the current one last over its neighbours.
    auto drawTab = [&](size_t i) {
        RECT r = rects[i];
        const bool current = static_cast<int>(i) == m.current;
        if (current) {
            r.left -= kRaise;
            r.right += kRaise;
            r.top -= kRaise;
            // With the row ending at 21, the panel's light line lies at y 21; a bottom of 22 makes
            // the face fill below cover it.
            r.bottom += 1; // over the panel's top line: the tab joins the panel
        }
        // The fill comes before the edges and no bottom edge follows. For the current tab it also
        // wipes out the parts of its neighbours that it overlaps.
        FillSolid(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom}, face);
        SolidLine(dc, r.left, r.bottom - 1, r.left, r.top + 1, light);
        SolidLine(dc, r.left + 1, r.top, r.right - 1, r.top, light);
        SolidLine(dc, r.right - 1, r.top + 1, r.right - 1, r.bottom, dark);
        SolidLine(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom, shadow);
        // Starts from the rectangle that is not raised, so becoming current lifts the text by one
        // pixel without moving it sideways.
        RECT text = rects[i];
        if (current) {
            text.top -= 1;
            text.bottom -= 1;
        }
        const TabItem& item = m.items[i];
        DrawTextA(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (current && GetFocus() == window) {
            RECT focus = rects[i];
            focus.left += 2;
            focus.top += 2;
            focus.right -= 2;
            focus.bottom -= 2;
            DrawFocusRect(dc, &focus);
        }
    };
    for (size_t i = 0; i < rects.size(); ++i)
        if (static_cast<int>(i) != m.current) drawTab(i);
    // The range check covers current being -1, when no tab is drawn raised.
    if (m.current >= 0 && m.current < static_cast<int>(rects.size())) drawTab(static_cast<size_t>(m.current));
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

// The caller's mask chooses the fields to fill. Text is cut to cchTextMax - 1 characters plus the
// terminator; a null or empty buffer is skipped.
void CopyOut(const TabItem& item, TCITEMA& out) {
    if (out.mask & TCIF_TEXT) {
        if (out.pszText && out.cchTextMax > 0) lstrcpynA(out.pszText, item.text.c_str(), out.cchTextMax);
    }
    if (out.mask & TCIF_IMAGE) out.iImage = item.image;
    if (out.mask & TCIF_PARAM) out.lParam = item.param;
}

// Fields outside the mask keep their values, which lets TCM_SETITEMA change one field alone. A
// null text pointer leaves the text as it was.
void CopyIn(const TCITEMA& in, TabItem& item) {
    if ((in.mask & TCIF_TEXT) && in.pszText) item.text = in.pszText;
    if (in.mask & TCIF_IMAGE) item.image = in.iImage;
    if (in.mask & TCIF_PARAM) item.param = in.lParam;
}

LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    TabModel& m = ModelOf<TabModel>(*w);
    const int count = static_cast<int>(m.items.size());
    const int index = static_cast<int>(wParam);
    switch (message) {
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_INSERTITEMA: {
        const auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        if (!in || index < 0) return -1;
        // An index past the end appends: 10 with three tabs becomes 3, and that actual position is
        // returned.
        const int at = std::min(index, count);
        TabItem item;
        CopyIn(*in, item);
        m.items.insert(m.items.begin() + at, std::move(item));
        // With no current tab, tab 0 becomes current wherever the new one went. Otherwise an
        // insert at or before the current tab moves it along: current 1, insert at 1, current
        // becomes 2.
        if (m.current < 0)
            m.current = 0;
        else if (at <= m.current)
            ++m.current;
        RepaintControl(window);
        return at;
    }
    case TCM_GETITEMA: {
        auto* out = reinterpret_cast<TCITEMA*>(lParam);
        if (!out || index < 0 || index >= count) return FALSE;
        CopyOut(m.items[static_cast<size_t>(index)], *out);
        return TRUE;
    }
    case TCM_SETITEMA: {
        const auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        if (!in || index < 0 || index >= count) return FALSE;
        CopyIn(*in, m.items[static_cast<size_t>(index)]);
        RepaintControl(window);
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (index < 0 || index >= count) return FALSE;
        m.items.erase(m.items.begin() + index);
        // Deleting the current tab leaves none current; no neighbour takes over and the parent is
        // not notified. Deleting an earlier one shifts the index down by one.
        if (index == m.current)
            m.current = -1;
        else if (index < m.current)
            --m.current;
        RepaintControl(window);
        return TRUE;
    case TCM_DELETEALLITEMS:
        m.items.clear();
        m.current = -1;
        RepaintControl(window);
        return TRUE;
    case TCM_GETCURSEL:
        return m.current;
    case TCM_SETCURSEL: {
        if (index < 0 || index >= count) return -1;
        // Returned even when the tab does not change; -1 means that there was none or that the
        // index was out of range.
        const int previous = m.current;
        if (index != m.current) {
            m.current = index;
            RepaintControl(window);
        }
        return previous;
    }
    case TCM_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || index < 0 || index >= count) return FALSE;
        *out = Layout(window, m)[static_cast<size_t>(index)];
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        const int hit = HitTab(window, m, info->pt);
        info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
        return hit;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        // The row of tabs takes space at the top only. With a font height of 13 this is 21 + 4 =
        // 25, so a window rectangle of 0, 0, 200, 100 becomes the display area 4, 25, 196, 96, and
        // the other direction undoes it exactly.
        const int top = PanelTop(window) + kPanelMargin;
        if (wParam) { // display area -> window rectangle
            r->left -= kPanelMargin;
            r->right += kPanelMargin;
            r->bottom += kPanelMargin;
            r->top -= top;
        } else {
            r->left += kPanelMargin;
            r->right -= kPanelMargin;
            r->bottom -= kPanelMargin;
            r->top += top;
        }
        return 0;
    }
    case TCM_SETIMAGELIST: {
        HIMAGELIST previous = m.images;
        m.images = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(m.images);
    case WM_LBUTTONDOWN: {
        if (!(w->style & TCS_FOCUSNEVER) && GetFocus() != window) SetFocus(window);
        // The casts to SHORT keep the sign, so a coordinate left of or above the client area stays
        // negative.
        const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        PickByUser(window, m, HitTab(window, m, p));
        return 0;
    }
    case WM_KEYDOWN:
        // The ends do not wrap. With no current tab, Right gives -1 + 1 = 0 and picks the first
        // one, while Left gives -2 and does nothing.
        if (wParam == VK_LEFT) PickByUser(window, m, m.current - 1);
        if (wParam == VK_RIGHT) PickByUser(window, m, m.current + 1);
        return 0;
    case WM_GETDLGCODE:
        // Keeps a dialog from taking the arrow keys to move between its controls, so that they
        // arrive as WM_KEYDOWN.
        return DLGC_WANTARROWS;
    case WM_PAINT:
        Paint(window, m);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painting fills the face
    // Painting depends on the focus (focus rectangle), the enabled state (text colour) and the
    // size (panel), so a change in any of them needs a repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
        RepaintControl(window);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SETFONT: {
        // Default handling comes first, so that the repaint is requested after the font message
        // has been processed.
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        RepaintControl(window);
        return result;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The variable exists for its initializer: the comma expression makes the call during static
// initialization and then yields true.
[[maybe_unused]] const bool registered = (AddCommonControlClass(ICC_TAB_CLASSES, &RegisterTabControlClass), true);

} // namespace gx::win::tabctrl

void gx::RegisterTabControlClass() {
    WNDCLASSA existing{};
    // Returns early when the class already exists, so repeated calls do no harm.
    if (GetClassInfoA(nullptr, WC_TABCONTROLA, &existing)) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = gx::win::tabctrl::TabProc;
    wc.lpszClassName = WC_TABCONTROLA;
    // Windows takes a system colour index plus one in place of a brush handle, so that index 0 is
    // not mistaken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassA(&wc);
}
