// The property pages' colour picker: an owner-drawn drop-down list of a colour table's colours.
#include "proppages.h"

#include "coredb.h"

#include <cstdio>
#include <cstring>

namespace {

// Fills a combo box from a colour table and draws each row as a swatch with its hex text. SetTable
// turns the entries into 0xRRGGBB values kept as item data, which SetColor searches and DrawItem
// paints from. A COLORCONTROL_SETCOLOR message drives both, table first and colour second, since
// the colour can only be selected in a filled list.
constexpr int kSwatchWidth = 24;
constexpr UINT kItemHeight = 16;

// 0xRRGGBB of a table's colour (red in the low byte), and back.
DWORD ToRgbText(COLORREF c) {
    return (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
}
COLORREF FromRgbText(DWORD rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

CColorControl::CColorControl(int flags) : m_flags(flags) {}

CColorControl::~CColorControl() = default;

BOOL CColorControl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The caller's list kind and fixed-height drawing are cleared, so they cannot mix with the
    // drop-down list and variable height that DrawItem and MeasureItem serve.
    const DWORD style = (dwStyle & ~DWORD(CBS_SIMPLE | CBS_DROPDOWN | CBS_OWNERDRAWFIXED)) | WS_CHILD | WS_VSCROLL |
                        CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
    return CComboBox::Create(style, rect, pParentWnd, nID);
}

void CColorControl::SetTable(TableStruct* table) {
    m_table = table;
    // Before the window exists only the pointer is kept; the list is filled by a later call.
    if (!m_hWnd) return;
    ResetContent();
    if (!table) return;
    HostPosition pos{};
    for (TableEntry e = TableEntryFirst(table, &pos); e; e = TableEntryNext(table, &pos)) {
        const auto* data = static_cast<const BYTE*>(TableEntryGetData(table, e));
        // Entries with less than a DWORD of data are left out, as the copy below would read past
        // them.
        if (!data || DBAPIGetSize(data) < sizeof(DWORD)) continue;
        DWORD value;
        std::memcpy(&value, data, sizeof value);
        const DWORD rgb = ToRgbText(COLORREF(value & 0xFFFFFF));
        char text[24];
        std::snprintf(text, sizeof text, "0x%06lX", static_cast<unsigned long>(rgb));
        const int item = AddString(text);
        // The value goes to the index AddString returned, which in a sorted list need not be the
        // last.
        if (item >= 0) SetItemData(item, rgb);
    }
}

void CColorControl::SetColor(DWORD colour) {
    m_colour = LONG(colour & 0xFFFFFF);
    if (!m_hWnd) return;
    // The first match is selected; with none, -1 clears the selection while m_colour keeps the
    // colour.
    int found = -1;
    for (int i = 0, n = GetCount(); i < n && found < 0; ++i)
        if (DWORD(GetItemData(i)) == DWORD(m_colour)) found = i;
    SetCurSel(found);
}

LRESULT CColorControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == COLORCONTROL_SETCOLOR) {
        const auto* request = reinterpret_cast<const ColorControlRequest*>(lParam);
        if (!request) return 0;
        // The list is rebuilt only for another table, or when it is empty, as after a SetTable
        // made before the window existed. A request without a table keeps the list.
        if (request->table && (request->table != m_table || GetCount() == 0)) SetTable(request->table);
        SetColor(request->colour);
        return 1;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

void CColorControl::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (mis) mis->itemHeight = kItemHeight;
}

void CColorControl::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis || !dis->hDC) return;
    HDC dc = dis->hDC;
    const RECT r = dis->rcItem;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    HBRUSH ground = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(dc, &r, ground);
    DeleteObject(ground);
    // An item of -1 is a row without an entry: it gets its background and nothing more.
    if (int(dis->itemID) < 0) return;
    const DWORD rgb = DWORD(dis->itemData);
    // In a row 16 high at 0,0 the swatch spans 2 to 26 across and 2 to 14 down, and the text
    // starts at 30.
    RECT swatch{r.left + 2, r.top + 2, r.left + 2 + kSwatchWidth, r.bottom - 2};
    HBRUSH fill = CreateSolidBrush(FromRgbText(rgb));
    FillRect(dc, &swatch, fill);
    DeleteObject(fill);
    FrameRect(dc, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    char text[24];
    std::snprintf(text, sizeof text, "0x%06lX", static_cast<unsigned long>(rgb));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    ExtTextOutA(dc, swatch.right + 4, r.top + 1, 0, nullptr, text, UINT(std::strlen(text)), nullptr);
}
