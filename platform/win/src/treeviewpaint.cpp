// How the tree view paints: only the rows in view, each with its indentation, the lines that join it
// to its parent and siblings, its expand box, state image, image and label, the caret and the drop
// target highlighted, an item's overlay image over its image and the image of a cut item faded. The
// brushes are made once per control, so a paint allocates nothing per row.
// The check boxes of TVS_CHECKBOXES are state images the control draws for itself once.
#include "treeview.h"

namespace gx::win::treeview {

namespace {

void EnsureBrushes(Brushes& b) {
    if (b.window) return;
    b.window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    b.text = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
    b.highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    b.face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    b.lines = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
}

void Box(HDC dc, LONG left, LONG top, LONG right, LONG bottom, HBRUSH brush) {
    const RECT r{left, top, right, bottom};
    if (left < right && top < bottom) FillRect(dc, &r, brush);
}

// The middle of an item's column of lines (the column before its content).
int LineX(const TreeModel& m, int column) {
    return (column - 1) * m.indent + m.indent / 2;
}

struct RowPaint {
    HWND window;
    const Window& w;
    TreeModel& m;
    HDC dc;
    int height;
    int right; // the client area's right edge
    bool focused;
    bool enabled;
    bool notifyItems; // the parent asked for each row's custom draw
};

void PaintRow(const RowPaint& p, uint32_t i, int y) {
    TreeModel& m = p.m;
    const Node& n = m.N(i);
    const RowLayout row = LayoutRow(p.window, p.w, m, i, p.dc);
    const int column = ColumnOf(p.w, m, i);
    const int middle = y + p.height / 2;
    if ((p.w.style & TVS_HASLINES) && column >= 1) {
        const int x = LineX(m, column);
        Box(p.dc, x, middle, row.content, middle + 1, m.brushes.lines);
        if (n.prev != kNil || n.parent != kRoot) Box(p.dc, x, y, x + 1, middle, m.brushes.lines);
        if (n.next != kNil) Box(p.dc, x, middle, x + 1, y + p.height, m.brushes.lines);
        // An ancestor with a sibling below it has its line pass through this row.
        for (uint32_t a = n.parent; a != kRoot && a != kNil; a = m.N(a).parent) {
            const int ancestorColumn = ColumnOf(p.w, m, a);
            if (ancestorColumn >= 1 && m.N(a).next != kNil) {
                const int ax = LineX(m, ancestorColumn);
                Box(p.dc, ax, y, ax + 1, y + p.height, m.brushes.lines);
            }
        }
    }
    if ((p.w.style & TVS_HASBUTTONS) && column >= 1 && HasChildren(p.window, m, i)) {
        const int x = LineX(m, column);
        const int left = x - kButtonSize / 2, top = middle - kButtonSize / 2;
        Box(p.dc, left, top, left + kButtonSize, top + kButtonSize, m.brushes.lines);
        Box(p.dc, left + 1, top + 1, left + kButtonSize - 1, top + kButtonSize - 1, m.brushes.window);
        Box(p.dc, left + 2, middle, left + kButtonSize - 2, middle + 1, m.brushes.text);
        if (!(n.state & TVIS_EXPANDED)) Box(p.dc, x, top + 2, x + 1, top + kButtonSize - 2, m.brushes.text);
    }
    // The drop target alone is highlighted while there is one; else the caret, in the highlight while
    // the control has the focus, in the face colour without it when the selection always shows. With
    // TVS_FULLROWSELECT the highlight runs from the item's content to the right edge.
    const bool anyDrop = m.drop != kNil;
    const bool highlight =
        (n.state & TVIS_DROPHILITED) || ((n.state & TVIS_SELECTED) && !anyDrop && p.focused);
    const bool grey = !highlight && (n.state & TVIS_SELECTED) && !anyDrop && (p.w.style & TVS_SHOWSELALWAYS);
    const bool fullRow = (p.w.style & TVS_FULLROWSELECT) != 0;
    const RECT label{fullRow ? row.content : row.labelLeft, y,
                     fullRow ? std::max(p.right, row.labelRight) : row.labelRight, y + p.height};
    COLORREF color = GetSysColor(p.enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    LRESULT itemAnswer = CDRF_DODEFAULT;
    ItemColors colors;
    const RECT whole{0, y, p.right, y + p.height};
    if (p.notifyItems) {
        // The parent may change the colours the row would have; the label takes its background.
        colors = ItemColors{highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT) : color,
                            GetSysColor(highlight ? COLOR_HIGHLIGHT : grey ? COLOR_BTNFACE : COLOR_WINDOW)};
        const uint8_t generation = n.generation;
        itemAnswer = CustomDrawItem(p.window, m, i, p.dc, whole, CDDS_ITEMPREPAINT, colors);
        if (itemAnswer & CDRF_SKIPDEFAULT) return;
        if (!n.live || n.generation != generation) return;
        FillSolid(p.dc, label, colors.back);
        color = colors.text;
    } else if (highlight) {
        FillRect(p.dc, &label, m.brushes.highlight);
        color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (grey) {
        FillRect(p.dc, &label, m.brushes.face);
    }
    const int stateIndex = static_cast<int>((n.state & TVIS_STATEIMAGEMASK) >> 12);
    if (m.stateImages && stateIndex > 0)
        ImageList_Draw(m.stateImages, stateIndex, p.dc, row.stateLeft, y + (p.height - row.stateHeight) / 2,
                       ILD_TRANSPARENT);
    if (m.normal) {
        // The item's overlay over its image; a cut item's image faded halfway into the window colour.
        const int image = ItemImage(p.window, m, i);
        const UINT overlay = n.state & TVIS_OVERLAYMASK;
        const bool cut = (n.state & TVIS_CUT) != 0;
        if (image >= 0)
            ImageList_DrawEx(m.normal, image, p.dc, row.imageLeft, y + (p.height - row.imageHeight) / 2, 0, 0,
                             CLR_NONE, cut ? GetSysColor(COLOR_WINDOW) : CLR_DEFAULT,
                             ILD_TRANSPARENT | overlay | (cut ? ILD_BLEND50 : 0));
    }
    if (row.length > 0) {
        SetTextColor(p.dc, color);
        const RECT clip{row.labelLeft, y, label.right, y + p.height};
        ExtTextOutA(p.dc, row.labelLeft + 2, y + (p.height - m.textHeight) / 2, ETO_CLIPPED, &clip, row.text,
                    static_cast<UINT>(row.length), nullptr);
    }
    if (i == m.caret && p.focused) DrawFocusRect(p.dc, &label);
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT) CustomDrawItem(p.window, m, i, p.dc, whole, CDDS_ITEMPOSTPAINT, colors);
}

} // namespace

void PaintTree(HWND window, TreeModel& m, HDC dc, const RECT& area, bool fillBackground) {
    Window* w = Find(window);
    if (!w) return;
    Sync(window, m);
    EnsureBrushes(m.brushes);
    const HGDIOBJ oldFont = w->font ? SelectObject(dc, w->font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    RECT client{};
    GetClientRect(window, &client);
    RECT fill{std::max(client.left, area.left), std::max(client.top, area.top),
              std::min(client.right, area.right), std::min(client.bottom, area.bottom)};
    if (fillBackground && fill.left < fill.right && fill.top < fill.bottom) FillRect(dc, &fill, m.brushes.window);
    const LRESULT asked = CustomDrawStage(window, dc, client, CDDS_PREPAINT);
    if (asked & CDRF_SKIPDEFAULT) {
        if (oldFont) SelectObject(dc, oldFont);
        return;
    }
    const RowPaint p{window,
                     *w,
                     m,
                     dc,
                     RowHeight(window, m),
                     static_cast<int>(client.right),
                     GetFocus() == window,
                     IsWindowEnabled(window) != FALSE,
                     (asked & CDRF_NOTIFYITEMDRAW) != 0};
    int y = 0;
    for (uint32_t i = m.top; i != kNil && y < client.bottom; i = NextRow(m, i), y += p.height)
        if (y + p.height > area.top && y < area.bottom) PaintRow(p, i, y);
    if (asked & CDRF_NOTIFYPOSTPAINT) CustomDrawStage(window, dc, client, CDDS_POSTPAINT);
    if (oldFont) SelectObject(dc, oldFont);
}

} // namespace gx::win::treeview
