// The tree view's custom draw: NM_CUSTOMDRAW to the parent before and after a paint and, when the
// pre-paint answer asks for it (CDRF_NOTIFYITEMDRAW), before and after each row, whose text and
// background colours the parent may change (NMTVCUSTOMDRAW).
#include "treeview.h"

namespace gx::win::treeview {

LRESULT CustomDrawStage(HWND window, HDC dc, const RECT& client, DWORD stage) {
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = client;
    return NotifyParent(window, NM_CUSTOMDRAW, draw.nmcd.hdr);
}

LRESULT CustomDrawItem(HWND window, TreeModel& m, uint32_t i, HDC dc, const RECT& row, DWORD stage,
                       ItemColors& colors) {
    const Node& n = m.N(i);
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = row;
    draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(ItemHandle(m, i));
    if (n.state & TVIS_SELECTED) draw.nmcd.uItemState |= CDIS_SELECTED;
    if (i == m.caret && GetFocus() == window) draw.nmcd.uItemState |= CDIS_FOCUS;
    draw.nmcd.lItemlParam = n.lParam;
    draw.clrText = colors.text;
    draw.clrTextBk = colors.back;
    draw.iLevel = static_cast<int>(n.level);
    const LRESULT answer = NotifyParent(window, NM_CUSTOMDRAW, draw.nmcd.hdr);
    colors.text = draw.clrText;
    colors.back = draw.clrTextBk;
    return answer;
}

} // namespace gx::win::treeview
