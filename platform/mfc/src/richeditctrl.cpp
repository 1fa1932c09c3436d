// CRichEditCtrl: the rich edit control's messages as members.
#include "afxcmn.h"

// Wraps a rich edit window: the members turn their arguments into one window message, send it to
// the control and cast the answer back. The object keeps no copy of text, selection or formatting
// here, so a getter shows what the control holds at that moment, and the window must exist before
// the calls mean anything. Text comes back through CString buffers that are sized first, filled by
// the control and then cut to the count it reports.
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

BOOL AfxInitRichEdit() {
    // Nothing is loaded or registered here; the call only reports success.
    return TRUE;
}

BOOL AfxInitRichEdit2() {
    return TRUE;
}

CRichEditCtrl::CRichEditCtrl() = default;
CRichEditCtrl::~CRichEditCtrl() = default;

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(RICHEDIT_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CRichEditCtrl::GetLineCount() const {
    return static_cast<int>(SendMessage(EM_GETLINECOUNT));
}
// A line of -1 asks for the line that holds the caret; the cast to WPARAM keeps it as all ones.
int CRichEditCtrl::LineIndex(int nLine) const {
    return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine)));
}
// EM_LINELENGTH reads its wParam as a character index, not a line number, so pass what LineIndex
// returns for the line.
int CRichEditCtrl::LineLength(int nLine) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(nLine)));
}
long CRichEditCtrl::LineFromChar(long nIndex) const {
    return static_cast<long>(SendMessage(EM_EXLINEFROMCHAR, 0, nIndex));
}
int CRichEditCtrl::GetFirstVisibleLine() const {
    return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE));
}
void CRichEditCtrl::LineScroll(int nLines, int nChars) {
    // The message takes the horizontal amount in wParam and the vertical one in lParam, the
    // reverse of this method's parameter order.
    SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines);
}
long CRichEditCtrl::GetTextLength() const {
    return static_cast<long>(SendMessage(WM_GETTEXTLENGTH));
}
int CRichEditCtrl::GetTextRange(int nFirst, int nLast, CString& refString) const {
    // A last position below the first, as in 0 and -1, asks for the text to its end, so the whole
    // text length serves as an upper bound. For 5 and 9 the buffer is 4 bytes.
    const int length = nLast >= nFirst ? nLast - nFirst : static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
    TEXTRANGEA range{{nFirst, nLast}, refString.GetBufferSetLength(length)};
    const int copied = static_cast<int>(SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
    // Cuts the string to what was really copied, which can be less than the room made above.
    refString.ReleaseBuffer(copied);
    return copied;
}
BOOL CRichEditCtrl::GetModify() const {
    return SendMessage(EM_GETMODIFY) != 0;
}
void CRichEditCtrl::SetModify(BOOL bModified) {
    SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified));
}
BOOL CRichEditCtrl::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
}
void CRichEditCtrl::LimitText(long nChars) {
    SendMessage(EM_EXLIMITTEXT, 0, nChars);
}

// cpMin is the first selected position and cpMax the one after the last; equal values mean a bare
// caret.
void CRichEditCtrl::GetSel(CHARRANGE& cr) const {
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}
void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
    CHARRANGE cr{0, 0};
    GetSel(cr);
    nStartChar = cr.cpMin;
    nEndChar = cr.cpMax;
}
void CRichEditCtrl::SetSel(CHARRANGE& cr) {
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}
// 0 and -1 select the whole text.
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
    CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
    SetSel(cr);
}
CString CRichEditCtrl::GetSelText() const {
    CHARRANGE cr{0, 0};
    GetSel(cr);
    CString text;
    // The buffer is sized from the selection read just before, so nothing may change the selection
    // between the two messages.
    const int copied = static_cast<int>(
        SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.GetBufferSetLength(cr.cpMax - cr.cpMin))));
    text.ReleaseBuffer(copied);
    return text;
}
// Without a selection the text goes in at the caret. With bCanUndo zero the change can't be
// undone.
void CRichEditCtrl::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}
void CRichEditCtrl::HideSelection(BOOL bHide, BOOL bPerm) {
    SendMessage(EM_HIDESELECTION, static_cast<WPARAM>(bHide), bPerm);
}
CPoint CRichEditCtrl::GetCharPos(long lChar) const {
    POINTL at{0, 0};
    // The rich edit form of this message writes the point through wParam and takes the character
    // index in lParam.
    SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), lChar);
    return CPoint(static_cast<int>(at.x), static_cast<int>(at.y));
}
int CRichEditCtrl::CharFromPos(CPoint pt) const {
    POINTL at{pt.x, pt.y};
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at)));
}
// Returns the position of the match or -1, and the control also writes the matched range to
// pFindText's chrgText.
long CRichEditCtrl::FindText(DWORD dwFlags, FINDTEXTEXA* pFindText) const {
    return static_cast<long>(SendMessage(EM_FINDTEXTEX, dwFlags, reinterpret_cast<LPARAM>(pFindText)));
}

DWORD CRichEditCtrl::GetEventMask() const {
    return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK));
}
// Returns the previous mask, so a caller can silence notifications and put the mask back
// afterwards.
DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask) {
    return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask)));
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMATA& cf) const {
    // The control tells the structure's version by cbSize, so it must be set before the message
    // goes out; callers needn't fill it.
    cf.cbSize = sizeof(CHARFORMATA);
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMATA& cf) const {
    cf.cbSize = sizeof(CHARFORMATA);
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}
// Only the attributes flagged in cf.dwMask change; the rest of the selection's formatting stays.
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMATA& cf) {
    cf.cbSize = sizeof(CHARFORMATA);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMATA& cf) {
    cf.cbSize = sizeof(CHARFORMATA);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}
// With bSysColor nonzero the control uses the system's window colour and ignores cr. The previous
// colour is returned.
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
    return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, static_cast<WPARAM>(bSysColor), static_cast<LPARAM>(cr)));
}

// The control calls the callback in es repeatedly until it delivers no more bytes, all before this
// returns; a failure is left in es.dwError.
long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}
long CRichEditCtrl::StreamOut(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(SendMessage(EM_STREAMOUT, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}

BOOL CRichEditCtrl::CanUndo() const {
    return SendMessage(EM_CANUNDO) != 0;
}
BOOL CRichEditCtrl::CanRedo() const {
    return SendMessage(EM_CANREDO) != 0;
}
BOOL CRichEditCtrl::Undo() {
    return SendMessage(EM_UNDO) != 0;
}
BOOL CRichEditCtrl::Redo() {
    return SendMessage(EM_REDO) != 0;
}
void CRichEditCtrl::EmptyUndoBuffer() {
    SendMessage(EM_EMPTYUNDOBUFFER);
}
UNDONAMEID CRichEditCtrl::GetUndoName() const {
    return static_cast<UNDONAMEID>(SendMessage(EM_GETUNDONAME));
}
UNDONAMEID CRichEditCtrl::GetRedoName() const {
    return static_cast<UNDONAMEID>(SendMessage(EM_GETREDONAME));
}
// Ends the current run of typing as an undo unit, so later keystrokes are undone separately.
void CRichEditCtrl::StopGroupTyping() {
    SendMessage(EM_STOPGROUPTYPING);
}
void CRichEditCtrl::Cut() {
    SendMessage(WM_CUT);
}
void CRichEditCtrl::Copy() {
    SendMessage(WM_COPY);
}
void CRichEditCtrl::Paste() {
    SendMessage(WM_PASTE);
}
void CRichEditCtrl::Clear() {
    SendMessage(WM_CLEAR);
}
// A format of 0 asks whether any clipboard format can be pasted.
BOOL CRichEditCtrl::CanPaste(UINT nFormat) const {
    return SendMessage(EM_CANPASTE, nFormat) != 0;
}

BOOL CRichEditCtrl::SetOLECallback(IRichEditOleCallback* pCallback) {
    return SendMessage(EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(pCallback)) != 0;
}
IRichEditOle* CRichEditCtrl::GetIRichEditOle() const {
    // Stays null when the control hands out no interface. One that is returned carries a reference
    // the caller must release.
    IRichEditOle* ole = nullptr;
    SendMessage(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
    return ole;
}
