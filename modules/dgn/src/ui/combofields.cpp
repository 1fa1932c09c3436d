/*
 * Extends the Windows combo box in three layers: a box that can draw items whose data are text
 * pointers, a subclass for the box's edit child, and a data-entry field that joins the two. Typing
 * in the edit posts a message to the combo, which completes the text from the list. Changes of
 * text or selection are posted to the combo as well and compared with the last known text. Real
 * changes, Enter and list picks then reach the parent window as posted messages.
 */
#include "ui/combofields.h"

#include <cctype>

namespace {

constexpr DWORD kComboStyle = WS_CHILD | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;

CString ComboTextOf(HWND window) {
    CString text;
    const int length = GetWindowTextLengthA(window);
    GetWindowTextA(window, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer(length);
    return text;
}

} // namespace

// ---- CComBox ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CComBox, CComboBox)
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_CB_SYNCSELECTION, &CComBox::OnSyncSelection)
ON_CONTROL_REFLECT_EX(CBN_DROPDOWN, &CComBox::OnDropDown)
ON_CONTROL_REFLECT_EX(CBN_CLOSEUP, &CComBox::OnCloseUp)
ON_CONTROL_REFLECT_EX(CBN_SELENDOK, &CComBox::OnSelEndOk)
END_MESSAGE_MAP()

CComBox::CComBox() = default;
CComBox::~CComBox() = default;

// An owner-drawn box is treated as holding text pointers in its item data, so the methods below
// read the texts themselves instead of asking the control.
bool CComBox::OwnerDrawn() const {
    return (CWnd::GetStyle() & CBS_OWNERDRAWFIXED) != 0;
}

// MFC calls this whenever it needs the original window procedure, which makes it a place for setup
// once the window exists. m_cachedStyle is set before the messages are sent, because handling them
// comes back here and must not repeat the setup.
WNDPROC* CComBox::GetSuperWndProcAddr() {
    if (m_cachedStyle == -1 && m_hWnd) {
        m_cachedStyle = static_cast<int>(CWnd::GetStyle());
        if (m_cachedStyle & CBS_OWNERDRAWFIXED) {
            const int h = GetItemHeight();
            SendMessage(CB_SETITEMHEIGHT, 0, h);
            // Index -1 addresses the selection field: a font height of 13 gives a field of 19, and
            // 16 gives 24.
            SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), h < 16 ? h + 6 : h + 8);
        }
    }
    return CWnd::GetSuperWndProcAddr();
}

CComboBox* CComBox::GetComboBox() {
    return this;
}

// A failed lookup becomes 0, which TextOfData turns into an empty text instead of reading through
// -1 as a pointer.
DWORD_PTR CComBox::GetItemDataOrZero(int nIndex) {
    const LRESULT data = SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex));
    return data == CB_ERR ? 0 : static_cast<DWORD_PTR>(data);
}

int CComBox::SelectString(int nStart, LPCSTR lpszText) {
    if (!OwnerDrawn()) return CComboBox::SelectString(nStart, lpszText);
    const int index = FindString(nStart, lpszText);
    SetCurSel(index);
    return index;
}

int CComBox::FindStringEx(int nStart, LPCSTR lpszText, BOOL bExact) {
    if (!OwnerDrawn())
        return bExact ? CComboBox::FindStringExact(nStart, lpszText) : CComboBox::FindString(nStart, lpszText);
    const CString text(lpszText ? lpszText : "");
    if (text.IsEmpty()) return -1;
    const int count = static_cast<int>(SendMessage(CB_GETCOUNT));
    if (count <= 0) return -1;
    const int start = nStart < -1 || nStart >= count ? -1 : nStart;
    // The search begins after start and wraps round, so start itself comes last: with 5 items and
    // start 3 it visits 4, 0, 1, 2, 3. A start of -1 begins at item 0.
    for (int n = 1; n <= count; ++n) {
        const int i = (start + n) % count;
        CString item;
        ItemText(i, item);
        // Cutting the item to the length of the text makes this a prefix match, so ab finds Abc.
        if (!bExact) item = item.Left(text.GetLength());
        if (lstrcmpiA(item, text) == 0) return i;
    }
    return -1;
}

int CComBox::FindString(int nStart, LPCSTR lpszText) {
    return FindStringEx(nStart, lpszText, FALSE);
}

int CComBox::FindStringExact(int nStart, LPCSTR lpszText) {
    return FindStringEx(nStart, lpszText, TRUE);
}

void CComBox::SetCurSel(int nIndex) {
    CComboBox::SetCurSel(nIndex);
    if (!OwnerDrawn()) return;
    // A list that holds only pointers cannot fill the edit, so the text is written here; index -1
    // leaves it empty.
    CString text;
    if (nIndex >= 0) ItemText(nIndex, text);
    SetWindowText(text);
}

int CComBox::GetLBTextLen(int nIndex) {
    if (!OwnerDrawn()) return CComboBox::GetLBTextLen(nIndex);
    CString text;
    ItemText(nIndex, text);
    return text.GetLength();
}

void CComBox::GetLBText(int nIndex, CString& out) {
    ItemTextAt(nIndex, out);
}

int CComBox::GetLBText(int nIndex, LPSTR lpszBuffer) {
    if (!OwnerDrawn()) return CComboBox::GetLBText(nIndex, lpszBuffer);
    CString text;
    ItemText(nIndex, text);
    // The copy has no bound: the buffer needs GetLBTextLen + 1 bytes.
    lstrcpyA(lpszBuffer, text);
    return text.GetLength();
}

void CComBox::TextOfItemData(DWORD_PTR dwData, CString& out) {
    TextOfData(dwData, out);
}

void CComBox::ItemTextAt(int nIndex, CString& out) {
    ItemText(nIndex, out);
}

// The item data must point to a null-terminated string that stays valid as long as the item is in
// the list.
void CComBox::TextOfData(DWORD_PTR dwData, CString& out) {
    const auto* text = reinterpret_cast<const char*>(dwData);
    out = text ? text : "";
}

void CComBox::ItemText(int nIndex, CString& out) {
    if (OwnerDrawn())
        TextOfData(GetItemDataOrZero(nIndex), out);
    else
        CComboBox::GetLBText(nIndex, out);
}

HBRUSH CComBox::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // MFC numbers the control types in the order of the messages, so CTLCOLOR_BTN, which is 3,
    // gives WM_CTLCOLORMSGBOX + 3, the value of WM_CTLCOLORBTN. The list is sent as an edit so
    // that the parent colours both alike.
    const UINT message = nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_LISTBOX
                             ? static_cast<UINT>(WM_CTLCOLOREDIT)
                             : WM_CTLCOLORMSGBOX + nCtlColor;
    return reinterpret_cast<HBRUSH>(::SendMessageA(::GetParent(m_hWnd), message,
                                                   reinterpret_cast<WPARAM>(pDC ? pDC->GetSafeHdc() : nullptr),
                                                   reinterpret_cast<LPARAM>(pWnd ? pWnd->GetSafeHwnd() : nullptr)));
}

int CComBox::GetItemHeight() {
    HDC dc = ::GetDC(m_hWnd);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    const HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    if (previous) ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    return static_cast<int>(tm.tmHeight);
}

LRESULT CComBox::OnSyncSelection(WPARAM, LPARAM) {
    // State 2 stops DrawItem from posting this message again. The edit's text then selects the
    // first item that begins with it, or nothing when the edit is empty.
    m_dropState = 2;
    const CString text = ComboTextOf(m_hWnd);
    SetCurSel(text.IsEmpty() ? -1 : FindString(-1, text));
    SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    return 0;
}

void CComBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    const DRAWITEMSTRUCT& dis = *lpDrawItemStruct;
    if (dis.itemID == static_cast<UINT>(-1) || !(dis.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    const HDC dc = dis.hDC;
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    COLORREF oldBk = 0, oldText = 0;
    if (selected) {
        // In state 1 the list has just dropped and the edit must keep its text for OnSyncSelection
        // to match; in the other states the highlighted item is copied to the edit.
        if (m_dropState != 1) {
            CString text;
            ItemText(static_cast<int>(dis.itemID), text);
            SetWindowText(text);
        }
        oldBk = ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        oldText = ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        const HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
        ::FillRect(dc, &dis.rcItem, brush);
        ::DeleteObject(brush);
    } else {
        // The parent sets the colours in the DC and returns a brush that it keeps, so this brush
        // is not deleted as the one above is.
        const auto brush = reinterpret_cast<HBRUSH>(
            ::SendMessageA(::GetParent(m_hWnd), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd)));
        if (brush) ::FillRect(dc, &dis.rcItem, brush);
    }
    CString text;
    TextOfItemData(dis.itemData, text);
    ::TabbedTextOutA(dc, dis.rcItem.left, dis.rcItem.top, text, text.GetLength(), m_tabCount, m_tabStops,
                     dis.rcItem.left);
    if (selected) {
        ::SetBkColor(dc, oldBk);
        ::SetTextColor(dc, oldText);
        // Posted, so that the selection changes only after this drawing is finished.
        if (m_dropState == 1) PostMessage(WM_CB_SYNCSELECTION);
    }
}

void CComBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    lpMeasureItemStruct->itemHeight = static_cast<UINT>(GetItemHeight());
}

int CComBox::CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
    CString first, second;
    TextOfData(lpCompareItemStruct->itemData1, first);
    TextOfData(lpCompareItemStruct->itemData2, second);
    return lstrcmpiA(first, second);
}

BOOL CComBox::OnDropDown() {
    // An unsorted list starts in state 1 and is matched to the edit when a selected item is first
    // drawn; a sorted one goes straight to state 2. Returning FALSE lets the parent receive the
    // notification as well.
    if (OwnerDrawn()) m_dropState = (CWnd::GetStyle() & CBS_SORT) ? 2 : 1;
    return FALSE;
}

BOOL CComBox::OnCloseUp() {
    if (OwnerDrawn()) m_dropState = 0;
    return FALSE;
}

BOOL CComBox::OnSelEndOk() {
    if (OwnerDrawn() && m_dropState != 1) {
        CString text;
        ItemText(CComboBox::GetCurSel(), text);
        SetWindowText(text);
        // The box sends itself an edit change, which CCBFrm::WindowProc turns into the same posted
        // message as typing.
        SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), 0);
    }
    return FALSE;
}

// ---- CCBEdWnd -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCBEdWnd, CEditStr)
ON_WM_KEYUP()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_GETDLGCODE()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

BOOL CCBEdWnd::Create(CWnd* pParent, DWORD dwStyle) {
    if (m_pOwner && m_pOwner->GetSafeHwnd()) return TRUE;
    // It is the combo that is created; its edit child is attached to this object in
    // CCBFrm::GetSuperWndProcAddr.
    return m_pOwner ? m_pOwner->Create(pParent, dwStyle) : FALSE;
}

void CCBEdWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (FilterKeyUp(nChar, nRepCnt, nFlags)) return;
    if (nChar == VK_RETURN) {
        // OnConfirmed runs inside the SendMessage and posts to the parent first, so the parent
        // receives WM_FRM_CONFIRMED before WM_FRM_COMBOENTER.
        const HWND combo = ::GetParent(m_hWnd);
        ::SendMessageA(combo, WM_FRM_CONFIRMED, 0, 0);
        ::PostMessageA(::GetParent(combo), WM_FRM_COMBOENTER, static_cast<WPARAM>(::GetDlgCtrlID(combo)), 0);
    }
    DefWindowProc(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CCBEdWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (FilterKeyDown(nChar, nRepCnt, nFlags)) return;
    DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}

// Only printable characters post WM_CB_CHARTYPED: after Backspace a completion would put the
// deleted text straight back.
void CCBEdWnd::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (FilterChar(nChar, nRepCnt, nFlags)) return;
    // The combo box looks at the text once the character is in.
    if (IsCharAlphaNumericA(static_cast<CHAR>(nChar)) || (nChar < 0x100 && std::isprint(static_cast<int>(nChar))))
        ::PostMessageA(::GetParent(m_hWnd), WM_CB_CHARTYPED, 0, 0);
    DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
}

UINT CCBEdWnd::OnGetDlgCode() {
    return AddGridDlgCode(static_cast<UINT>(DefWindowProc(WM_GETDLGCODE, 0, 0)) | DLGC_DEFPUSHBUTTON);
}

void CCBEdWnd::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_gridMode) {
        const HWND combo = ::GetParent(m_hWnd);
        POINT p = point;
        ::ClientToScreen(m_hWnd, &p);
        ::ScreenToClient(combo, &p);
        ::SendMessageA(combo, WM_MOUSEMOVE, nFlags, MAKELPARAM(p.x, p.y));
    }
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
}

void CCBEdWnd::ShowAt(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    CCBFrm* combo = m_pOwner;
    if (!combo || !combo->GetSafeHwnd()) return;
    combo->SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), nHeight);
    combo->SendMessage(WM_SETFONT, static_cast<WPARAM>(::SendMessageA(::GetParent(combo->GetSafeHwnd()), WM_GETFONT, 0, 0)),
                       FALSE);
    // The height of a drop-down combo includes its open list: items of 16 pixels give 96 pixels
    // for field and list together.
    combo->MoveWindow(x, y, nWidth, 6 * static_cast<int>(combo->SendMessage(CB_GETITEMHEIGHT, 0)), FALSE);
    SetFocus();
    SetSel(0, -1);
    combo->ModifyStyle(0, WS_VISIBLE);
    if (bRepaint) combo->CWnd::Invalidate(TRUE);
}

BOOL CCBEdWnd::Hide() {
    // A value that Commit refuses keeps the field visible, and the caller gets FALSE.
    if (!m_pOwner || !m_pOwner->Commit()) return FALSE;
    m_pOwner->ModifyStyle(WS_VISIBLE, 0);
    return TRUE;
}

// ---- CCBFrm -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCBFrm, CComBox)
ON_MESSAGE(WM_CB_TEXTCHANGED, &CCBFrm::OnTextChangedMessage)
ON_MESSAGE(WM_CB_CHARTYPED, &CCBFrm::OnCharTyped)
ON_MESSAGE(WM_FRM_CONFIRMED, &CCBFrm::OnConfirmed)
ON_WM_TIMER()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_CONTROL_REFLECT_EX(CBN_SETFOCUS, &CCBFrm::OnSetFocusNotify)
ON_CONTROL_REFLECT_EX(CBN_SELENDOK, &CCBFrm::OnSelEndOkNotify)
END_MESSAGE_MAP()

CCBFrm::CCBFrm(BOOL bUpperCase, BOOL bListOnly) : m_listOnly(bListOnly ? 1 : 0) {
    m_edit.m_upperCase = bUpperCase ? 1 : 0;
    m_edit.m_pOwner = this;
}

CCBFrm::CCBFrm(CRecordDArray* pSource, BOOL bUpperCase, BOOL bListOnly) : CCBFrm(bUpperCase, bListOnly) {
    m_pSource = pSource;
}

CCBFrm::~CCBFrm() {
    if (m_fillTimer && m_hWnd) ::KillTimer(m_hWnd, static_cast<UINT_PTR>(m_fillTimer));
}

WNDPROC* CCBFrm::GetSuperWndProcAddr() {
    WNDPROC* super = CComBox::GetSuperWndProcAddr();
    // While the combo is being created its edit child may not exist yet; the loop then finds
    // nothing and a later call tries again.
    if (!m_edit.GetSafeHwnd() && m_hWnd) {
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            char name[16] = "";
            ::GetClassNameA(child, name, sizeof name);
            if (lstrcmpiA(name, "Edit") != 0) continue;
            if (m_edit.SubclassWindow(child) && m_edit.m_upperCase)
                ::SetWindowLongA(child, GWL_STYLE, ::GetWindowLongA(child, GWL_STYLE) | ES_UPPERCASE);
            break;
        }
    }
    return super;
}

LRESULT CCBFrm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A change of the list's selection or of the edit's text comes back as 1126 once it is handled.
    if (message == WM_COMMAND && (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == EN_CHANGE))
        PostMessage(WM_CB_TEXTCHANGED, wParam, lParam);
    return CComBox::WindowProc(message, wParam, lParam);
}

int CCBFrm::GetStartIndex() {
    const int selected = GetCurSel();
    // Searches begin with the item after the start index, so one less than the selection tries the
    // selected item first: selection 4 gives 3, selection 0 gives -1.
    return selected < 0 ? -1 : selected - 1;
}

int CCBFrm::SelectString(int nStart, LPCSTR lpszText) {
    // Searching first keeps a miss from clearing the selection in an owner-drawn box. After a hit,
    // a start of index - 1 makes the base class find the same item.
    const int index = FindString(nStart, lpszText);
    if (index < 0) return index;
    return CComBox::SelectString(index - 1, lpszText);
}

void CCBFrm::ReportInvalid() {
    ShowMessage(IDS_FRM_COMBOBOX_VALUE);
}

void CCBFrm::SetMaxLength(int nLength) {
    SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nLength));
}

BOOL CCBFrm::Create(CWnd* pParent, DWORD dwStyle) {
    if (m_hWnd) return TRUE;
    if (!CComboBox::Create(dwStyle ? dwStyle : kComboStyle, RECT{1, 1, 1, 1}, pParent, 1)) return FALSE;
    SendMessage(WM_SETFONT, static_cast<WPARAM>(pParent->SendMessage(WM_GETFONT)), 0);
    m_gridMode = 1;
    CWnd::SetFocus();
    GetSuperWndProcAddr();
    m_edit.m_gridMode = 1;
    return TRUE;
}

void CCBFrm::GetEditSelection(int& start, int& end) {
    DWORD s = 0, e = 0;
    SendMessage(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

void CCBFrm::SetText(LPCSTR lpszText) {
    const CString text(lpszText ? lpszText : "");
    // Setting the text already shown keeps the caret and leaves the null and validated flags
    // alone, provided the list still has a matching item.
    if (!text.IsEmpty() && text == m_displayText) {
        int start = 0, end = 0;
        GetEditSelection(start, end);
        if (SelectString(GetStartIndex(), text) >= 0) {
            SetWindowText(text);
            SetEditSel(start, end);
            return;
        }
    }
    m_displayText = text;
    // The field counts as null until a list item or allowed free text proves otherwise, so a
    // rejected or empty text leaves it null.
    SetNull(TRUE);
    if (!text.IsEmpty()) {
        const int index = FindStringExact(GetStartIndex(), text);
        if (index >= 0) {
            SetCurSel(index);
            SetEditSel(-1, 0);
            SetNull(FALSE);
        } else if (m_listOnly) {
            SetWindowText(text);
            ReportInvalid();
            m_displayText.Empty();
            SetCurSel(-1);
            ::PostMessageA(::GetParent(m_hWnd), WM_FRM_MODIFIED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
        } else {
            SetNull(FALSE);
            SetCurSel(-1);
            // Taking the selection away clears the edit: the free text is shown again.
            SetWindowText(text);
            SetEditSel(text.GetLength(), -1);
            ::PostMessageA(::GetParent(m_hWnd), WM_FRM_MODIFIED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
        }
    } else {
        SetCurSel(-1);
    }
    m_validated = 1;
}

// Completes free text from the list: typing Ha with the item Harbor shows Harbor with rbor
// selected, so the next key replaces the added part. Without a match the text and caret are put
// back. List-only boxes are completed in OnTextChanged.
LRESULT CCBFrm::OnCharTyped(WPARAM, LPARAM) {
    if (m_listOnly) return 0;
    int start = 0, end = 0;
    GetEditSelection(start, end);
    const CString text = ComboTextOf(m_hWnd);
    if (SelectString(GetStartIndex(), text) < 0) {
        SetWindowText(text);
        SetEditSel(start, end);
    } else {
        SetEditSel(text.GetLength(), -1);
    }
    return 0;
}

LRESULT CCBFrm::OnTextChangedMessage(WPARAM wParam, LPARAM) {
    OnTextChanged(HIWORD(wParam));
    return 0;
}

void CCBFrm::OnTextChanged(UINT nNotification) {
    CString text = ComboTextOf(m_hWnd);
    if (nNotification == LBN_SELCHANGE) SetEditSel(0, -1);
    if (m_listOnly && !text.IsEmpty()) {
        int index = SelectString(GetStartIndex(), text);
        // Characters are dropped from the end until some item begins with the rest: with the item
        // Alpha, Alx misses, Al matches, and Alpha is shown with pha selected.
        while (index < 0 && !text.IsEmpty()) {
            text = text.Left(text.GetLength() - 1);
            if (!text.IsEmpty()) index = SelectString(GetStartIndex(), text);
        }
        if (index < 0) {
            SetWindowText(m_displayText);
            MessageBeep(0xFFFFFFFF);
        } else {
            SetEditSel(text.GetLength(), -1);
        }
    } else {
        // Free text is only matched whole here, and the caret is put back because SetCurSel can
        // move it.
        const int index = FindStringExact(GetStartIndex(), text);
        if (index >= 0) {
            int start = 0, end = 0;
            GetEditSelection(start, end);
            SetCurSel(index);
            SetEditSel(start, end);
        }
    }
    // The text is read again since the steps above may have changed it. Only a difference from
    // m_displayText is reported, which also ends the round of messages that changing the edit from
    // here sets off.
    const CString now = ComboTextOf(m_hWnd);
    if (now != m_displayText) {
        m_displayText = now;
        SetNull(now.IsEmpty());
        ::PostMessageA(::GetParent(m_hWnd), WM_FRM_MODIFIED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
        m_modified = 1;
        m_changed = 1;
        m_validated = 1;
    }
}

LRESULT CCBFrm::OnConfirmed(WPARAM, LPARAM) {
    ::PostMessageA(::GetParent(m_hWnd), WM_FRM_CONFIRMED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    return 0;
}

void CCBFrm::OnTimer(UINT_PTR nIDEvent) {
    OnFillTimer(nIDEvent);
}

void CCBFrm::OnRButtonDown(UINT nFlags, CPoint point) {
    ForwardRightButton(nFlags, point);
}

void CCBFrm::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_edit.m_gridMode) ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
}

BOOL CCBFrm::OnSetFocusNotify() {
    m_edit.SetSel(0, -1);
    return FALSE;
}

BOOL CCBFrm::OnSelEndOkNotify() {
    // Posting lets OnSelEndOk write the chosen text first. OnConfirmed then posts to the parent in
    // turn, so a text change queued by OnSelEndOk is handled before the parent hears of the
    // confirmation.
    PostMessage(WM_FRM_CONFIRMED);
    return CComBox::OnSelEndOk();
}

void CCBFrm::ResetContent() {
    SendMessage(CB_RESETCONTENT);
}

int CCBFrm::AddString(LPCSTR lpszItem) {
    // In an owner-drawn box without strings of its own the pointer itself is stored, so the text
    // must outlive the item.
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
}

int CCBFrm::GetCount() {
    return static_cast<int>(SendMessage(CB_GETCOUNT));
}

int CCBFrm::GetCurSel() {
    return static_cast<int>(SendMessage(CB_GETCURSEL));
}

void CCBFrm::SetCurSel(int nIndex) {
    CComBox::SetCurSel(nIndex);
}

DWORD_PTR CCBFrm::GetItemData(int nIndex) {
    // Unlike GetItemDataOrZero, this passes CB_ERR on to the caller for a bad index.
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}

void CCBFrm::SetItemData(int nIndex, DWORD_PTR dwData) {
    SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwData));
}

void CCBFrm::ClearText() {
    SetText("");
}

void CCBFrm::GetItemText(int nIndex, CString& out) {
    ItemText(nIndex, out);
}
