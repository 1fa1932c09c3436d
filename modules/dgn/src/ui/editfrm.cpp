/*
 * Implements what form fields share: a shown text, a null flag and a validated flag that together
 * decide what a field yields. Reading goes through GetDisplayText, which runs the virtual Validate
 * and ValueText on m_displayText, so a read can change the field's state. A list field adds rows
 * from m_pSource at m_position, in one pass or in timer batches, then sets its text again to
 * select the matching row. User changes set m_modified, which Commit turns into a posted message
 * to the parent. Grid keys are sent instead, because the grid's answer is needed at once.
 */
#include "ui/editfrm.h"

#include "dbutil/filterutil.h"

#include <cstring>

namespace {

constexpr UINT kFillPeriod = 250;
constexpr UINT kEmSetSel = 0x00B1;
constexpr UINT kEmScrollCaret = 0x00B7;

int g_fillTimerCounter = 0;

CString ClassOf(HWND window) {
    char name[100] = "";
    // A failed call leaves the buffer empty, so the class comparisons of the callers simply do not
    // match.
    GetClassNameA(window, name, sizeof name);
    return name;
}

CString TextOf(HWND window) {
    CString text;
    const int length = GetWindowTextLengthA(window);
    // The buffer holds length characters plus the terminator, which is why the count passed is one
    // more than the length.
    GetWindowTextA(window, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer(length);
    return text;
}

} // namespace

// ---- CFrm ---------------------------------------------------------------------------------------

CFrm::CFrm() = default;
CFrm::~CFrm() = default;

void CFrm::ValueText(CString& out, const CString& text) {
    out = text;
}

BOOL CFrm::Validate(const CString&) {
    m_validated = 1;
    return TRUE;
}

BOOL CFrm::IsUnvalidated() {
    return !m_validated;
}

void CFrm::ReportInvalid() {
    ShowMessage(IDS_FRM_LEGAL_VALUE);
}

void CFrm::SetMaxLength(int) {}

BOOL CFrm::FilterKeyUp(UINT, UINT, UINT) {
    return m_gridMode != 0;
}

BOOL CFrm::FilterKeyDown(UINT nChar, UINT, UINT) {
    // Tested before the switch, which would otherwise hand these two arrow keys to the grid.
    // GetKeyState is negative while the key is held down.
    if ((nChar == VK_UP || nChar == VK_DOWN) && GetKeyState(VK_CONTROL) < 0) return FALSE;
    switch (nChar) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
        break;
    default:
        // F2 to F12 are handed over like the navigation keys; F1 and ordinary keys such as Delete
        // stay with the editor.
        if (nChar < VK_F2 || nChar > VK_F12) return FALSE;
        break;
    }
    if (!m_gridMode) return FALSE;
    // Sent, not posted: the grid's nonzero answer means it took the key, and zero leaves the key
    // to the editor.
    return SendMessageA(HandOverTarget(), WM_FRM_GRIDKEY, nChar, 0) != 0;
}

BOOL CFrm::FilterChar(UINT nChar, UINT, UINT) {
    if (!m_gridMode) return FALSE;
    if (nChar != '\t' && nChar != '\r' && nChar != 0x1B && nChar != ' ') return FALSE;
    return SendMessageA(HandOverTarget(), WM_FRM_GRIDKEY, nChar, 0) != 0;
}

UINT CFrm::AddGridDlgCode(UINT code) {
    // DLGC_WANTALLKEYS keeps the dialog manager from using up Tab, Enter and Escape, so that they
    // arrive as characters and FilterChar can hand them over.
    return m_gridMode ? code | DLGC_WANTALLKEYS : code;
}

HWND CFrm::HandOverTarget() {
    CWnd* window = GetWindow();
    HWND parent = window ? ::GetParent(window->GetSafeHwnd()) : nullptr;
    if (parent && ClassOf(parent).CompareNoCase("ComboBox") == 0) parent = ::GetParent(parent);
    return parent;
}

BOOL CFrm::Create(CWnd*, DWORD) {
    return FALSE;
}

void CFrm::ShowAt(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    const HWND window = GetWindow()->GetSafeHwnd();
    const HWND parent = ::GetParent(window);
    SendMessageA(window, WM_SETFONT, static_cast<WPARAM>(SendMessageA(parent, WM_GETFONT, 0, 0)), FALSE);
    ::MoveWindow(window, x, y, nWidth, nHeight, FALSE);
    ::SetFocus(window);
    if (ClassOf(window).CompareNoCase("Edit") == 0) {
        // The range 0 to -1 selects the whole text, so typing replaces the old cell content.
        SendMessageA(window, kEmSetSel, 0, -1);
        SendMessageA(window, kEmScrollCaret, 0, 0);
    }
    // Setting the style bit directly does not paint anything, so the editor appears through the
    // Invalidate below or through a later repaint by the caller.
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_VISIBLE);
    if (bRepaint) Invalidate(TRUE);
}

BOOL CFrm::Hide() {
    // The commit comes first because a refused one must leave the editor visible for correction.
    if (!Commit()) return FALSE;
    const HWND window = GetWindow()->GetSafeHwnd();
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) & ~static_cast<LONG>(WS_VISIBLE));
    return TRUE;
}

BOOL CFrm::Commit() {
    return TRUE;
}

void CFrm::Invalidate(BOOL bErase) {
    ::InvalidateRect(GetWindow()->GetSafeHwnd(), nullptr, bErase);
}

void CFrm::SetText(LPCSTR) {
    m_validated = 1;
}

void CFrm::LoadFromField(CFrm*) {}

void CFrm::LoadValue(const CCommonD&) {}

CCommonD* CFrm::GetValue() {
    return &m_textValue;
}

BOOL CFrm::IsNull() {
    return m_null;
}

void CFrm::SetNull(BOOL bNull) {
    m_null = bNull ? 1 : 0;
}

BOOL CFrm::HasValue() {
    return !IsNull();
}

BOOL CFrm::GetText(CString& out) {
    out = GetDisplayText();
    // The null state is asked after GetDisplayText, so a Validate override that changes it is
    // reflected in the answer.
    return HasValue();
}

void CFrm::LoadTextValue(const CStringD& value) {
    // The limit is set before the text so that the text is shown under the new value's maximum
    // length.
    SetLimit(value.m_maxLength);
    if (value.IsNull())
        Clear();
    else
        SetText(value.GetValueOrEmpty());
    // Copied last, so the value's change flag stands whatever SetText did to the field's own.
    m_changed = value.m_changed;
}

void CFrm::Clear() {
    SetText("");
}

void CFrm::GetCaption(CString& out) {
    out = m_caption.IsEmpty() ? GetControlCaption(GetWindow(), FALSE) : m_caption;
}

CString CFrm::GetDisplayText() {
    if (IsNull()) {
        m_validated = 1;
        return CString();
    }
    // Validation runs on each read of a non-null field, and in typed fields it may also store the
    // value. A caller cannot tell refused text from empty text by the result alone.
    if (!Validate(m_displayText)) return CString();
    CString out;
    ValueText(out, m_displayText);
    return out;
}

CStringD* CFrm::GetTextValue() {
    AssertValidated();
    m_textValue.m_maxLength = m_maxLength;
    m_textValue.Set(GetDisplayText());
    // Set after the text so that the field's own null state has the last word. The returned object
    // is a member of the field: the next call overwrites it, and the caller must not delete it.
    m_textValue.SetNull(IsNull());
    m_textValue.m_changed = m_changed;
    return &m_textValue;
}

void CFrm::SetLimit(int nLength) {
    m_maxLength = nLength;
    SetMaxLength(nLength);
}

// Unlike LoadTextValue, this leaves the length limit and the change flag as they are.
void CFrm::LoadText(const CStringD& value) {
    if (value.IsNull())
        Clear();
    else
        SetText(value.GetString());
}

void CFrm::ShowMessage(UINT nID, LPCSTR lpszLower, LPCSTR lpszUpper) {
    const HWND owner = GetActiveWindow();
    // GetActiveWindow answers null when no window of this thread is active; the box then has no
    // owner and an empty title.
    const CString caption = owner ? TextOf(owner) : CString();
    CString name;
    GetCaption(name);
    CString text;
    // One given bound is enough to choose the message with limits; a null pointer for the other is
    // printed as the word NULL.
    if (!lpszLower && !lpszUpper)
        FormatStringId(text, nID, name.GetString());
    else
        FormatStringId(text, nID, name.GetString(), lpszLower ? lpszLower : "NULL",
                       lpszUpper ? lpszUpper : "NULL");
    MessageBoxA(owner, text, caption, MB_ICONEXCLAMATION | MB_OK);
}

void CFrm::ForwardRightButton(UINT nFlags, POINT point) {
    const HWND window = GetWindow()->GetSafeHwnd();
    const HWND parent = ::GetParent(window);
    ::ClientToScreen(window, &point);
    ::ScreenToClient(parent, &point);
    SendMessageA(parent, WM_RBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

// ---- CBoxFrm ------------------------------------------------------------------------------------

int LastFillTimerId() {
    return g_fillTimerCounter;
}

int CBoxFrm::GetFillBatch() {
    // With a tick every 250 ms, 30 rows a batch make at most about 120 rows a second.
    return 30;
}

BOOL CBoxFrm::FillRows(int nCount) {
    if (!m_pSource) return TRUE;
    m_flag = 0;
    // A negative count removes the batch limit. AddRow reads the row at m_position without
    // advancing it, so the increment has to follow the call.
    for (int added = 0; (nCount < 0 || added < nCount) && m_position < m_pSource->GetSize(); ++added) {
        AddRow(nullptr);
        ++m_position;
    }
    m_flag = 1;
    return m_position >= m_pSource->GetSize();
}

void CBoxFrm::Refill() {
    CWnd* window = GetWindow();
    if (m_fillTimer) {
        window->KillTimer(static_cast<UINT_PTR>(m_fillTimer));
        m_fillTimer = 0;
    }
    m_position = 0;
    ResetContent();
    window->SetWindowText(GetDisplayText());
    // This FillRows runs to the end when given -1, so the timer starts only for an override that
    // stops early and answers FALSE.
    if (!FillRows(-1)) {
        m_fillTimer = ++g_fillTimerCounter;
        window->SetTimer(static_cast<UINT_PTR>(m_fillTimer), kFillPeriod);
    }
    // Resetting the content lost the selection; setting the field's text again restores it from
    // the new rows.
    SetText(GetDisplayText());
}

void CBoxFrm::OnFillTimer(UINT_PTR nID) {
    // KillTimer does not remove a tick already queued. Since a refill takes a new number, a late
    // tick of timer 4 is dropped once timer 5 is running.
    if (m_fillTimer == 0 || nID != static_cast<UINT_PTR>(m_fillTimer)) return;
    if (!FillRows(GetFillBatch())) return;
    GetWindow()->KillTimer(nID);
    m_fillTimer = 0;
    SetText(GetDisplayText());
}

int CBoxFrm::AddRow(LPCSTR lpszText) {
    const CRecordD* row = m_pSource ? m_pSource->GetAt(m_position) : nullptr;
    CString text;
    if (lpszText)
        text = lpszText;
    else if (row && row->GetSize() > 0 && row->GetAt(0))
        row->GetAt(0)->Format(text, nullptr);
    const int index = AddString(text);
    // Rows of more than one cell carry the item data in the cell after the shown one.
    const CRecordD* first = m_pSource ? m_pSource->GetAt(0) : nullptr;
    // The first row decides for the whole list whether item data is set. In such a list a row
    // without an integer second cell gets 0. The index is the one the control returned, since a
    // sorted list may place the row elsewhere than at m_position.
    if (index >= 0 && first && first->GetSize() > 1) {
        int data = 0;
        if (row && row->GetSize() > 1)
            if (const auto* cell = dynamic_cast<const CIntD*>(row->GetAt(1))) data = cell->GetOrZero();
        SetItemData(index, static_cast<DWORD_PTR>(static_cast<INT_PTR>(data)));
    }
    return index;
}

CIntD* CBoxFrm::GetSelectedData() {
    auto* value = new CIntD;
    const int selected = GetCurSel();
    if (selected >= 0) value->Set(static_cast<int>(static_cast<INT_PTR>(GetItemData(selected))));
    value->m_changed = m_changed;
    return value;
}

DWORD_PTR CBoxFrm::ItemDataAt(int nIndex) {
    return GetItemData(nIndex);
}

int CBoxFrm::FindData(int nStart, DWORD_PTR dwData) {
    const int count = GetCount();
    if (count <= 0) return -1;
    // A start outside the list becomes -1, which makes the search begin at item 0.
    const int start = nStart < -1 || nStart >= count ? -1 : nStart;
    for (int n = 1; n <= count; ++n) {
        // With 5 items and start 3 the order is 4, 0, 1, 2, 3: the start item itself is tried
        // last, so repeated calls step through items with equal data.
        const int i = (start + n) % count;
        if (ItemDataAt(i) == dwData) return i;
    }
    return -1;
}

int CBoxFrm::FindValue(int nStart, const CIntD& value) {
    if (value.IsNull()) return -1;
    CWaitCursor wait;
    // Widened through INT_PTR exactly as AddRow stores it, so that a negative value such as -1
    // compares equal in a 64-bit build too.
    return FindData(nStart, static_cast<DWORD_PTR>(static_cast<INT_PTR>(value.m_value)));
}

void CBoxFrm::TextOfValue(const CIntD& value, CString& out) {
    const int index = FindValue(-1, value);
    if (index >= 0)
        GetItemText(index, out);
    else
        out.Empty();
}

void CBoxFrm::SelectValue(const CIntD& value) {
    if (value.IsNull()) {
        ClearText();
        return;
    }
    const int index = FindValue(-1, value);
    SetCurSel(index);
    // The found item's text: a combo box shows it as its window text, a list box's window text is
    // its title, which would undo the selection.
    CString text;
    if (index >= 0)
        GetItemText(index, text);
    else
        text = TextOf(GetWindow()->GetSafeHwnd());
    SetText(text);
}

BOOL CBoxFrm::Commit() {
    if (!m_modified) return TRUE;
    // Cleared before the message is posted, so a second Commit without a new change tells the
    // parent nothing. The parent handles the message after Commit has returned.
    m_modified = 0;
    const HWND window = GetWindow()->GetSafeHwnd();
    PostMessageA(::GetParent(window), WM_FRM_COMMITTED, static_cast<WPARAM>(GetDlgCtrlID(window)), 0);
    return TRUE;
}

// ---- CLBFrm -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLBFrm, CListBox)
ON_CONTROL_REFLECT(LBN_SELCHANGE, &CLBFrm::OnSelChange)
ON_WM_KEYUP()
ON_WM_TIMER()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CLBFrm::CLBFrm() = default;

CLBFrm::~CLBFrm() {
    // Without a window there is nothing to stop, because a timer ends with the window it belongs
    // to.
    if (m_fillTimer && m_hWnd) ::KillTimer(m_hWnd, static_cast<UINT_PTR>(m_fillTimer));
}

void CLBFrm::ReportInvalid() {
    ShowMessage(IDS_FRM_LISTBOX_VALUE);
}

void CLBFrm::SetMaxLength(int) {}

void CLBFrm::SetText(LPCSTR lpszText) {
    const CString text(lpszText ? lpszText : "");
    m_displayText = text;
    // The field starts out null and becomes non-null only when a row matches.
    SetNull(TRUE);
    if (!text.IsEmpty()) {
        // The search covers the whole list and compares entire strings without regard to case:
        // "abc" selects a row "ABC", while m_displayText keeps "abc".
        const int index = static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>(text.GetString())));
        if (index == LB_ERR) {
            SetWindowText(text);
            ReportInvalid();
            m_displayText.Empty();
            SetCurSel(-1);
        } else {
            SetCurSel(index);
            SetNull(FALSE);
        }
    } else {
        SetCurSel(-1);
    }
    m_validated = 1;
}

int CLBFrm::FirstSelected() {
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (SendMessage(LB_GETSEL, static_cast<WPARAM>(i)) > 0) return i;
    return -1;
}

void CLBFrm::Clear() {
    if (!Multiple()) {
        SetText("");
        return;
    }
    const int first = FirstSelected();
    if (first >= 0) SendMessage(LB_SETSEL, FALSE, first);
    SetNull(TRUE);
    // If rows 2 and 5 were selected, row 2 is now deselected and row 5 supplies the text, so the
    // field stays non-null. Clearing the whole selection takes repeated calls.
    const int next = FirstSelected();
    if (next >= 0) {
        GetItemText(next, m_displayText);
        SetNull(FALSE);
    }
    m_validated = 1;
}

void CLBFrm::ResetContent() {
    SendMessage(LB_RESETCONTENT);
}

int CLBFrm::GetCount() {
    return static_cast<int>(SendMessage(LB_GETCOUNT));
}

int CLBFrm::GetCurSel() {
    // In a multiple-selection list LB_GETCURSEL gives the item with the focus rectangle, which
    // need not be selected.
    if (Multiple()) return FirstSelected();
    return static_cast<int>(SendMessage(LB_GETCURSEL));
}

void CLBFrm::SetCurSel(int nIndex) {
    if (!Multiple()) {
        SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nIndex));
        return;
    }
    const int count = GetCount();
    // A first index above the last one makes this message deselect the range: with 5 rows it sends
    // 4 and 0.
    if (count > 0) SendMessage(LB_SELITEMRANGEEX, static_cast<WPARAM>(count - 1), 0);
    if (nIndex >= 0) SendMessage(LB_SETSEL, TRUE, nIndex);
}

DWORD_PTR CLBFrm::GetItemData(int nIndex) {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}

void CLBFrm::SetItemData(int nIndex, DWORD_PTR dwData) {
    SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwData));
}

void CLBFrm::ClearText() {
    SetText("");
}

void CLBFrm::GetItemText(int nIndex, CString& out) {
    if (CWnd::GetStyle() & LBS_OWNERDRAWFIXED)
        TextOfData(GetItemData(nIndex), out);
    else
        CListBox::GetText(nIndex, out);
}

// The item data must be null or point to a terminated string that lives as long as the row; the
// text is copied out.
void CLBFrm::TextOfData(DWORD_PTR dwData, CString& out) {
    const auto* text = reinterpret_cast<const char*>(dwData);
    out = text ? text : "";
}

int CLBFrm::InsertString(int nIndex, LPCSTR lpszItem) {
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
}

int CLBFrm::AddString(LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
}

// Windows sends LBN_SELCHANGE for user actions and not for LB_SETCURSEL, so a selection made by
// SetCurSel does not mark the field as modified.
void CLBFrm::OnSelChange() {
    const int selected = GetCurSel();
    CString text;
    if (selected < 0) {
        SetNull(TRUE);
    } else {
        GetItemText(selected, text);
        SetNull(FALSE);
    }
    // Choosing a row with the same text is no change: neither flag is set and the parent hears
    // nothing.
    if (text == m_displayText) return;
    m_displayText = text;
    m_modified = 1;
    m_changed = 1;
    ::PostMessageA(::GetParent(m_hWnd), WM_FRM_MODIFIED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CLBFrm::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The list removes no row itself; the parent decides what the key means.
    if (nChar == VK_DELETE) ::PostMessageA(::GetParent(m_hWnd), WM_FRM_DELETE, 0, 0);
    DefWindowProc(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CLBFrm::OnTimer(UINT_PTR nIDEvent) {
    OnFillTimer(nIDEvent);
}

void CLBFrm::OnRButtonDown(UINT nFlags, CPoint point) {
    ForwardRightButton(nFlags, point);
}

// ---- captions and the active form window --------------------------------------------------------

void RemoveMnemonic(CString& text) {
    // "&Save" becomes "Save", and a doubled sign as in "R&&D" is reduced to "R&D".
    const int at = text.Find('&');
    if (at >= 0) text.Delete(at);
}

CString GetControlCaption(CWnd* pControl, BOOL bKeepMnemonic) {
    const HWND control = pControl ? pControl->GetSafeHwnd() : nullptr;
    if (!control) return CString();
    const CString cls = ClassOf(control);
    HWND label = nullptr;
    if (cls.CompareNoCase("Button") == 0) {
        label = control;
    } else if (cls.CompareNoCase("Edit") == 0 || cls.CompareNoCase("ComboBox") == 0 ||
               cls.CompareNoCase("ListBox") == 0) {
        // The previous window in Z-order is normally the one created just before, so a label must
        // directly precede its control in the dialog template.
        HWND before = ::GetWindow(control, GW_HWNDPREV);
        if (before && ClassOf(before).CompareNoCase("Static") == 0) label = before;
    }
    if (!label) return CString();
    CString text = TextOf(label);
    if (!bKeepMnemonic) RemoveMnemonic(text);
    return text;
}

CWnd* ActiveFormWindow(const char** kind) {
    // An open dialog takes precedence over the main window and its MDI children.
    if (const CDlgStackEntry* top = FormDialogStack()) {
        if (kind) *kind = "Dialog\t";
        return CWnd::FromHandle(top->window);
    }
    CWnd* main = AfxGetMainWnd();
    // Here the kind word is left unset, so a caller that passes a pointer must initialize it.
    if (!main) return nullptr;
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(main))
        if (CWnd* child = frame->MDIGetActive()) {
            if (kind) *kind = "MDIChildWnd ";
            return child;
        }
    if (kind) *kind = "MDIFrameWnd ";
    return main;
}

CWnd* GetActiveFormWindow() {
    return ActiveFormWindow(nullptr);
}
