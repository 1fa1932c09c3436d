// Data exchange of radio groups, check boxes and texts, and the check list box.
#include <afxwin.h>

#include <algorithm>

// ---- data exchange ------------------------------------------------------------------------------

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND button = pDX->PrepareCtrl(nIDC);
    // Stays -1 when no button of the group is checked.
    if (pDX->m_bSaveAndValidate) value = -1;
    for (int index = 0; button; ++index) {
        if (pDX->m_bSaveAndValidate) {
            // The first checked button wins: with the second and the third checked, value is 1.
            if (SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED && value < 0) value = index;
        } else {
            // Every button is set, so the old choice is cleared too; a value of -1 clears the
            // whole group.
            SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        button = GetWindow(button, GW_HWNDNEXT);
        // WS_GROUP starts the next group. It is tested only after a step, so the style on the
        // first button does not end the walk. Each window passed counts one index.
        if (button && (GetWindowLongA(button, GWL_STYLE) & WS_GROUP)) break;
    }
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND box = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(SendMessageA(box, BM_GETCHECK, 0, 0));
    else
        SendMessageA(box, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const int length = GetWindowTextLengthA(control);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        GetWindowTextA(control, text.data(), length + 1);
        // c_str() ends the copy at the first null, as the reported length may exceed the text.
        value = text.c_str();
    } else {
        SetWindowTextA(control, value);
    }
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& value) {
    HWND list = pDX->PrepareCtrl(nIDC);
    // CB_GETCURSEL gives -1 when nothing is selected, and -1 sent back clears the selection, so
    // the value survives the round trip.
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
    else
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

// ---- the check list box -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

BEGIN_MESSAGE_MAP(CCheckListBox, CListBox)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {
constexpr int kBoxSize = 13;
constexpr int kBoxMargin = 2;
} // namespace

CCheckListBox::CCheckListBox() = default;
CCheckListBox::~CCheckListBox() = default;

void CCheckListBox::SetCheckStyle(UINT nStyle) {
    m_nStyle = nStyle;
}

void CCheckListBox::SetCheck(int nIndex, int nCheck) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    // m_checks grows only when needed: an item past its end counts as unchecked in GetCheck.
    if (static_cast<size_t>(nIndex) >= m_checks.size()) m_checks.resize(static_cast<size_t>(nIndex) + 1, 0);
    m_checks[static_cast<size_t>(nIndex)] = nCheck;
    RECT r;
    if (m_hWnd && GetItemRect(nIndex, &r) != LB_ERR) InvalidateRect(&r);
}

int CCheckListBox::GetCheck(int nIndex) const {
    return nIndex >= 0 && static_cast<size_t>(nIndex) < m_checks.size() ? m_checks[static_cast<size_t>(nIndex)] : 0;
}

int CCheckListBox::AddString(LPCSTR lpszItem) {
    // Goes through InsertString, where -1 means the end, so that the check states keep step with
    // the items.
    return InsertString(-1, lpszItem);
}

int CCheckListBox::InsertString(int nIndex, LPCSTR lpszItem) {
    const int at = CListBox::InsertString(nIndex, lpszItem);
    if (at >= 0) {
        // Missing states before the new item are filled in first, since insert needs a valid
        // position: with no states and at = 3, the vector grows to 3 and ends with 4.
        if (m_checks.size() < static_cast<size_t>(at)) m_checks.resize(static_cast<size_t>(at), 0);
        m_checks.insert(m_checks.begin() + at, 0);
    }
    return at;
}

int CCheckListBox::DeleteString(UINT nIndex) {
    const int left = CListBox::DeleteString(nIndex);
    // A failed deletion returns a negative value and leaves the states alone; otherwise the later
    // states move up with their items.
    if (left >= 0 && nIndex < m_checks.size()) m_checks.erase(m_checks.begin() + nIndex);
    return left;
}

void CCheckListBox::ResetContent() {
    CListBox::ResetContent();
    m_checks.clear();
}

void CCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // 13 + 2 * 2 = 17 pixels: the box with its margin above and below.
    lpMeasureItemStruct->itemHeight = kBoxSize + 2 * kBoxMargin;
}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (static_cast<int>(dis->itemID) < 0) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const RECT& item = dis->rcItem;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&item, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The box, with a tick when checked.
    const int top = item.top + (item.bottom - item.top - kBoxSize) / 2;
    RECT box{item.left + kBoxMargin, top, item.left + kBoxMargin + kBoxSize, top + kBoxSize};
    dc->FillSolidRect(&box, RGB(255, 255, 255));
    CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&frame);
    dc->MoveTo(box.left, box.top);
    // The right and bottom of the box are exclusive, so its last pixels lie at right - 1 and
    // bottom - 1.
    dc->LineTo(box.right - 1, box.top);
    dc->LineTo(box.right - 1, box.bottom - 1);
    dc->LineTo(box.left, box.bottom - 1);
    dc->LineTo(box.left, box.top);
    if (GetCheck(static_cast<int>(dis->itemID))) {
        dc->MoveTo(box.left + 3, box.top + 6);
        dc->LineTo(box.left + 5, box.top + 9);
        dc->LineTo(box.left + 10, box.top + 3);
        dc->MoveTo(box.left + 3, box.top + 7);
        dc->LineTo(box.left + 5, box.top + 10);
        dc->LineTo(box.left + 10, box.top + 4);
    }
    // The pen in frame must not be selected any more when it is destroyed at the end of the
    // method.
    dc->SelectObject(old);
    CString text;
    GetText(static_cast<int>(dis->itemID), text);
    RECT textRect = item;
    textRect.left = box.right + kBoxMargin + 1;
    dc->SetBkMode(TRANSPARENT);
    const int textColour = !IsWindowEnabled() ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    dc->SetTextColor(GetSysColor(textColour));
    // In the list's own font (the dialog's), as the list itself draws.
    const HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    const HGDIOBJ oldFont = font ? ::SelectObject(dis->hDC, font) : nullptr;
    dc->DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (oldFont) ::SelectObject(dis->hDC, oldFont);
}

void CCheckListBox::ToggleCheck(int nIndex) {
    // Three states run 0, 1, 2, 0 and two run 0, 1, 0. The parent is told after the change, so
    // GetCheck gives it the new state.
    const int states = m_nStyle == BS_AUTO3STATE ? 3 : 2;
    SetCheck(nIndex, (GetCheck(nIndex) + 1) % states);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CCheckListBox::OnLButtonDown(UINT nFlags, CPoint point) {
    const int count = GetCount();
    for (int i = std::max(0, GetTopIndex()); i < count; ++i) {
        RECT r;
        // Items run downwards from the first visible one, so a point above this item's top can lie
        // in no later one.
        if (GetItemRect(i, &r) == LB_ERR || point.y < r.top) break;
        if (point.y >= r.bottom) continue;
        // Only the width of the box counts as a hit, x 2 to 14 from the item's left, but over the
        // item's full height.
        if (point.x >= r.left + kBoxMargin && point.x < r.left + kBoxMargin + kBoxSize &&
            (m_nStyle == BS_AUTOCHECKBOX || m_nStyle == BS_AUTO3STATE)) {
            SetCheck(i, (GetCheck(i) + 1) % (m_nStyle == BS_AUTO3STATE ? 3 : 2));
            // The default handling of the click runs before the parent is told, so the
            // notification comes last, after the new check state is stored.
            DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
            if (CWnd* parent = GetParent())
                parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE),
                                    reinterpret_cast<LPARAM>(m_hWnd));
            return;
        }
        break;
    }
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

void CCheckListBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_SPACE && (m_nStyle == BS_AUTOCHECKBOX || m_nStyle == BS_AUTO3STATE)) {
        const int caret = GetCurSel();
        if (caret >= 0) ToggleCheck(caret);
    }
    // The key goes on to the default handling in any case, with repeat count and flags packed back
    // into the low and high word.
    DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}
