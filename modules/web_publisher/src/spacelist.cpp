// The space list's cell editing: hit-testing rows and columns, the drop-down over the cell, and the
// drop-down's end of edit.
#include "spacelist.h"

#include "resource.h"
#include "webpubutil.h"

#include <commctrl.h>

#include <algorithm>

BEGIN_MESSAGE_MAP(CWorkSpaces, CListCtrl)
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CWorkSpaces::OnEndLabelEdit)
END_MESSAGE_MAP()

BOOL CWorkSpaces::CellFromPoint(POINT point, int& row, int& column) const {
    row = -1;
    column = 0;
    // Outside report view there are no cells, so only a row is looked up and the column stays 0.
    if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT) {
        row = const_cast<CWorkSpaces*>(this)->HitTest(point);
        return row >= 0;
    }
    const int top = GetTopIndex();
    // With top row 3, ten rows to a page and eight items, the scan covers rows 3 to 7.
    const int last = std::min(top + GetCountPerPage(), GetItemCount());
    for (int i = top; i < last; ++i) {
        RECT rect;
        if (!GetItemRect(i, &rect, LVIR_BOUNDS)) continue;
        if (point.y < rect.top || point.y >= rect.bottom) continue;
        row = i;
        // The row's left edge turns negative once the list is scrolled sideways, so column edges
        // counted from it match the client point.
        int x = rect.left;
        // The loop ends at the first column that does not exist; a point right of the last column
        // keeps column 0. With widths 100, 150, 100 and a left edge of 0, x = 260 falls into
        // column 2, which spans 250 to 349.
        for (int col = 0;; ++col) {
            LVCOLUMNA info = {};
            info.mask = LVCF_WIDTH;
            if (!GetColumn(col, &info)) break;
            if (point.x >= x && point.x < x + info.cx) {
                column = col;
                break;
            }
            x += info.cx;
        }
        return TRUE;
    }
    return FALSE;
}

void CWorkSpaces::OnLButtonDown(UINT nFlags, CPoint point) {
    // The list control's own handling runs first, so check box, selection and focus are up to date
    // when the cell is looked up.
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
    int row = -1, column = 0;
    if (!CellFromPoint(point, row, column)) return;
    // If the focus is still on another row, this click only moves selection and focus; no
    // drop-down opens.
    if (GetNextItem(-1, LVNI_FOCUSED) != row) {
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    CStringArray texts;
    int selected = 0;
    if (column == 2) {
        const CString current = GetItemText(row, column);
        for (INT_PTR i = 0; i < m_aFormats.GetSize(); ++i) {
            CString ext = m_aFormats[i];
            ext.MakeUpper();
            // Paper spaces have no three-dimensional formats.
            if (row != 0 && (ext == "WRL" || ext == "MTX")) continue;
            // The index counts offered entries, not m_aFormats: with JPG, WRL, PNG in a paper
            // space showing PNG, WRL is skipped and PNG gets index 1. A current format that is not
            // offered leaves index 0.
            if (ext == current) selected = int(texts.GetSize());
            texts.Add(ext);
        }
    } else if (column == 3) {
        texts.Add(WebPublisherString(IDS_WP_DEFAULT));
        // CWebPublisher::DoPublish recognises a custom layout by comparing the cell with this same
        // resource string.
        texts.Add(WebPublisherString(IDS_WP_CUSTOM));
    } else {
        return;
    }
    ShowInPlaceList(row, column, texts, selected);
}

CWnd* CWorkSpaces::ShowInPlaceList(int row, int column, const CStringArray& texts, int selected) {
    // Scrolling the row into view moves its rectangle, so this must come before GetItemRect.
    if (!EnsureVisible(row, TRUE)) return nullptr;
    LVCOLUMNA info = {};
    info.mask = LVCF_WIDTH;
    if (!GetColumn(column, &info)) return nullptr;
    const int width = GetColumnWidth(column);
    // Columns narrower than 10 pixels leave no usable room for a drop-down.
    if (width < 10) return nullptr;
    // The widths before the column give its offset: for column 2 behind widths 100 and 150 it is
    // 250.
    int offset = 0;
    for (int i = 0; i < column; ++i)
        offset += GetColumnWidth(i);
    RECT rect;
    GetItemRect(row, &rect, LVIR_BOUNDS);
    RECT client;
    GetClientRect(&client);
    // A cell starting outside the client area is scrolled to the left edge. With rect.left -300
    // and offset 250 it starts at -50; scrolling by -50 makes rect.left -250 and the cell start at
    // 0.
    if (offset + rect.left < 0 || offset + rect.left > client.right) {
        const CSize size(offset + rect.left, 0);
        Scroll(size);
        rect.left -= size.cx;
    }
    const int rowHeight = rect.bottom - rect.top;
    RECT place;
    place.left = rect.left + offset + 4;
    place.right = std::min<LONG>(place.left + width - 3, client.right);
    place.top = rect.top;
    // A drop-down combo's height includes its opened list, so five more row heights make room for
    // the entries.
    place.bottom = rect.bottom + 5 * rowHeight;
    auto* combo = new CLayoutCombo(row, column, texts, selected);
    combo->m_pOwnerList = this;
    if (!combo->Create(WS_BORDER | WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, place, this,
                       IDC_WP_INPLACE)) {
        delete combo;
        return nullptr;
    }
    // The combo now owns itself: PostNcDestroy deletes it and clears this pointer.
    m_pEdit = combo;
    combo->SetItemHeight(-1, UINT(rowHeight));
    combo->SendMessage(CB_SETHORIZONTALEXTENT, WPARAM(width));
    combo->ShowDropDown();
    return combo;
}

void CWorkSpaces::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    // A null text means the edit was cancelled with Escape, and the cell keeps its old text.
    if (info->item.pszText) SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText);
    // The dialog recomputes its button states.
    NMLISTVIEW changed = {};
    // The notification names no row (-1); it only makes the dialog's OnItemChanged recount, since
    // a new format can change whether a raster row is checked.
    changed.hdr.hwndFrom = m_hWnd;
    changed.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    changed.hdr.code = LVN_ITEMCHANGED;
    changed.iItem = -1;
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&changed));
    *pResult = 0;
}

// ---- CLayoutCombo ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLayoutCombo, CComboBox)
    ON_MESSAGE(WM_CREATE, &CLayoutCombo::OnCreateWindow)
    ON_WM_CHAR()
    ON_CONTROL_REFLECT(CBN_KILLFOCUS, &CLayoutCombo::OnKillFocus)
    ON_CONTROL_REFLECT(CBN_CLOSEUP, &CLayoutCombo::OnCloseUp)
    ON_CONTROL_REFLECT(CBN_SELENDOK, &CLayoutCombo::OnSelEndOk)
    ON_CONTROL_REFLECT(CBN_SELCHANGE, &CLayoutCombo::OnSelChange)
END_MESSAGE_MAP()

CLayoutCombo::CLayoutCombo(int item, int subItem, const CStringArray& texts, int selected)
    : m_nItem(item), m_nSubItem(subItem), m_nSel(selected) {
    // The texts are copied because the caller's array is a local that is gone while the drop-down
    // is still open.
    m_list.Append(texts);
}

LRESULT CLayoutCombo::OnCreateWindow(WPARAM wParam, LPARAM lParam) {
    // The control must finish its own creation before it can take strings; -1 means that failed
    // and is passed on to stop the creation.
    const LRESULT result = DefWindowProc(WM_CREATE, wParam, lParam);
    if (result == -1) return result;
    if (CWnd* list = GetParent()) SetFont(list->GetFont());
    for (INT_PTR i = 0; i < m_list.GetSize(); ++i)
        AddString(m_list[i]);
    // m_nSel fits only while the entries keep their order, so the combo is created without a
    // sorting style.
    SetCurSel(m_nSel);
    SetFocus();
    return result;
}

BOOL CLayoutCombo::PreTranslateMessage(MSG* pMsg) {
    // Enter and Escape belong to the drop-down: the dialog never sees them.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        ::TranslateMessage(pMsg);
        ::DispatchMessageA(pMsg);
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

void CLayoutCombo::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The flag has to be set before the focus moves: SetFocus leads at once to OnKillFocus and
    // EndEdit, which reads it.
    if (nChar == VK_ESCAPE) m_bEscape = TRUE;
    if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
        if (CWnd* list = GetParent()) list->SetFocus();
        return;
    }
    DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CLayoutCombo::OnKillFocus() {
    EndEdit();
}

void CLayoutCombo::OnCloseUp() {
    // Closing the list hands the focus back, and the focus loss then ends the edit through
    // OnKillFocus.
    if (CWnd* list = GetParent()) list->SetFocus();
}

void CLayoutCombo::OnSelEndOk() {
    // The edit may end here and once more when the focus goes; each call reports the text the
    // combo shows at that moment.
    EndEdit();
}

void CLayoutCombo::OnSelChange() {}

void CLayoutCombo::EndEdit() {
    CWnd* list = GetParent();
    if (!list) return;
    CString text;
    GetWindowText(text);
    NMLVDISPINFOA info = {};
    // The list is named as the sender, so MFC reflects the notification from the dialog to
    // CWorkSpaces::OnEndLabelEdit.
    info.hdr.hwndFrom = list->m_hWnd;
    info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = m_nItem;
    info.item.iSubItem = m_nSubItem;
    info.item.pszText = m_bEscape ? nullptr : text.GetBuffer();
    info.item.cchTextMax = text.GetLength();
    if (CWnd* dialog = list->GetParent())
        dialog->SendMessage(WM_NOTIFY, WPARAM(list->GetDlgCtrlID()), LPARAM(&info));
    // The close is posted, not sent, because destroying the window deletes this object while its
    // own handlers are still running.
    PostMessage(WM_CLOSE);
}

void CLayoutCombo::PostNcDestroy() {
    // The list's pointer is cleared only if it still means this combo, as another may have been
    // opened before the posted close arrived.
    if (m_pOwnerList && m_pOwnerList->m_pEdit == this) m_pOwnerList->m_pEdit = nullptr;
    delete this;
}
