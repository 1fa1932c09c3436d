/*
 * Edit, button and check box controls that each hold a typed value beside their window. A typed
 * character passes IsValidChar, then the change notice runs OnChange, which lets CheckText judge
 * the unfinished text, stores it in m_editText and posts WM_FRM_MODIFIED. Commit runs the stricter
 * Validate, which sets the typed value; on a refusal the field takes the focus back and reports.
 * Loading goes from LoadValue to SetText, which validates too. Date, time and bank fields guide
 * the typing by posting keys to themselves, so one typed character can cause several rounds of
 * OnChange.
 */
#include "ui/editfields.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kEditStyle = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;
// The notification code a button sends its parent when it gets the focus; it equals EN_SETFOCUS,
// so edits and buttons announce the focus with the same code.
constexpr UINT kSetFocusNotify = 0x100;

CString WindowTextOf(HWND window) {
    CString text;
    const int length = GetWindowTextLengthA(window);
    // The count includes the terminating null, for which the string's buffer has room beyond its
    // length.
    GetWindowTextA(window, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer(length);
    return text;
}

// Reads "07" as 7. Neither the length nor the digits are checked, so the caller must know that two
// characters stand at `at`.
int Digits2(const CString& text, int at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Tests the half-open range from..to-1. An empty range passes, so callers check separately that a
// part has characters.
bool AllDigits(const CString& text, int from, int to) {
    for (int i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int DaysInMonth(int month, int year) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index in range; a month that is none gets the longest length.
    if (month < 1 || month > 12) return 31;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

// ---- CEditFrm -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEditFrm, CEdit)
ON_WM_GETDLGCODE()
ON_WM_KEYUP()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_CONTROL_REFLECT_EX(EN_SETFOCUS, &CEditFrm::OnSetFocusNotify)
ON_CONTROL_REFLECT(EN_CHANGE, &CEditFrm::OnChangeNotify)
END_MESSAGE_MAP()

CEditFrm::CEditFrm() = default;
CEditFrm::~CEditFrm() = default;

BOOL CEditFrm::IsValidChar(UINT) {
    return TRUE;
}

BOOL CEditFrm::CheckText(CString&, int&) {
    return TRUE;
}

BOOL CEditFrm::Validate(const CString&) {
    m_displayText = m_editText;
    m_validated = 1;
    return TRUE;
}

void CEditFrm::ReportInvalid() {
    ShowMessage(IDS_FRM_TEXT);
}

void CEditFrm::SetMaxLength(int nLength) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nLength));
}

DWORD CEditFrm::DefaultStyle() const {
    return kEditStyle;
}

// A field made here gets its place later and starts as a one-pixel window in the parent's font. A
// second call keeps the existing window. m_gridMode makes OnMouseMove pass the moves on to the
// parent.
BOOL CEditFrm::Create(CWnd* pParent, DWORD dwStyle) {
    if (m_hWnd) return TRUE;
    if (!CEdit::Create(dwStyle ? dwStyle : DefaultStyle(), RECT{1, 1, 1, 1}, pParent, 1)) return FALSE;
    SendMessage(WM_SETFONT, static_cast<WPARAM>(pParent->SendMessage(WM_GETFONT)), 0);
    m_gridMode = 1;
    return TRUE;
}

void CEditFrm::PostToParent(UINT message) {
    ::PostMessageA(::GetParent(m_hWnd), message, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

// Posted, not sent: the key arrives after the current change has been handled, so CheckText can
// call this without being re-entered.
void CEditFrm::PostKey(UINT message, WPARAM key) {
    ::PostMessageA(m_hWnd, message, key, 1);
}

BOOL CEditFrm::Commit() {
    // An unmodified field passes without validation, so a loaded value is not checked again when
    // the focus just passes through.
    if (!m_modified) return TRUE;
    // A null field is accepted without Validate, which would refuse an empty number or date.
    if (IsNull() || Validate(m_editText)) {
        if (IsNull()) m_validated = 1;
        m_modified = 0;
        PostToParent(WM_FRM_COMMITTED);
        return TRUE;
    }
    // m_modified stays set on a refusal, so the next Commit validates again instead of passing.
    SetFocus();
    ReportInvalid();
    return FALSE;
}

void CEditFrm::SetText(LPCSTR lpszText) {
    const CString text(lpszText ? lpszText : "");
    // The edit text first: the change the window text makes then finds nothing new.
    m_editText = m_displayText = text;
    SetWindowText(text);
    // A text that is too long or refused leaves m_editText empty, and the difference from
    // m_displayText then triggers the message. An empty text that Validate refuses makes no
    // difference, so it loads silently as null.
    if ((m_maxLength > 0 && text.GetLength() > m_maxLength) || !Validate(m_editText)) m_editText.Empty();
    if (m_displayText != m_editText) {
        m_displayText = m_editText;
        ReportInvalid();
        SetWindowText(m_displayText);
    }
    m_caretPos = 0;
    SetNull(m_displayText.IsEmpty());
    m_validated = 1;
}

int CEditFrm::CaretIndex(const CString& text) {
    // The caret's x in the pixels of the edit's own font, as the edit places it.
    POINT caret{0, 0};
    ::GetCaretPos(&caret);
    HDC dc = ::GetDC(m_hWnd);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    const HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
    int n = text.GetLength();
    while (n > 0) {
        SIZE all{0, 0}, last{0, 0};
        ::GetTextExtentPoint32A(dc, text, n, &all);
        ::GetTextExtentPoint32A(dc, text.GetString() + n - 1, 1, &last);
        // Drops characters from the end until the caret is at or right of the middle of the last
        // one left. With characters 8 pixels wide, "abc" and a caret at 16: three need 20, two
        // need 12, so the index is 2.
        if (caret.x >= all.cx - last.cx / 2) break;
        --n;
    }
    if (previous) ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    return n;
}

void CEditFrm::OnChange() {
    CString text = WindowTextOf(m_hWnd);
    // Ends the round that the field's own SetWindowText causes, here and in SetText; without it a
    // text put back would count as a new change.
    if (text == m_editText) return;
    const CString copy = text;
    int caret = CaretIndex(text);
    SetNull(TRUE);
    BOOL accepted = TRUE;
    // An empty text skips CheckText and is always accepted, so a field can be cleared.
    if (!text.IsEmpty()) {
        SetNull(FALSE);
        accepted = CheckText(text, caret);
    }
    if (!text.IsEmpty() && !accepted) {
        // m_editText still holds the last accepted text here, so it differs from the copy and is
        // written back below.
        ReportInvalid();
        CheckText(m_editText, m_caretPos);
    } else {
        m_editText = text;
        m_caretPos = caret;
        m_validated = 0;
        m_modified = 1;
        CFrm::m_changed = 1;
        PostToParent(WM_FRM_MODIFIED);
    }
    if (m_editText != copy) {
        // The change is taken back; the caret goes where it stood.
        SetWindowText(m_editText);
        // SetWindowText leaves the caret at the start, so one Right key is posted for each
        // character before the old position.
        for (int i = 0; i < m_caretPos; ++i)
            PostKey(WM_KEYDOWN, VK_RIGHT);
    }
}

UINT CEditFrm::OnGetDlgCode() {
    return AddGridDlgCode(static_cast<UINT>(DefWindowProc(WM_GETDLGCODE, 0, 0)));
}

void CEditFrm::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (FilterKeyUp(nChar, nRepCnt, nFlags)) return;
    DefWindowProc(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CEditFrm::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (FilterKeyDown(nChar, nRepCnt, nFlags)) return;
    DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CEditFrm::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (FilterChar(nChar, nRepCnt, nFlags)) return;
    // Only printable characters are filtered; control characters such as Backspace must reach the
    // edit. The bound comes first because isprint is defined only for values of an unsigned char.
    if (nChar < 0x100 && std::isprint(static_cast<int>(nChar)) && !IsValidChar(nChar)) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CEditFrm::OnRButtonDown(UINT nFlags, CPoint point) {
    ForwardRightButton(nFlags, point);
}

void CEditFrm::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_gridMode) {
        const HWND parent = ::GetParent(m_hWnd);
        // The position is relative to the edit's client area, so it is converted through the
        // screen to the parent's before it is sent.
        POINT p = point;
        ::ClientToScreen(m_hWnd, &p);
        ::ScreenToClient(parent, &p);
        ::SendMessageA(parent, WM_MOUSEMOVE, nFlags, MAKELPARAM(p.x, p.y));
    }
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
}

BOOL CEditFrm::OnSetFocusNotify() {
    SetSel(0, -1);
    // FALSE lets the notice go on to the parent, where a dialog can track the current field.
    return FALSE;
}

void CEditFrm::OnChangeNotify() {
    OnChange();
}

// ---- CEditBase ----------------------------------------------------------------------------------

void CEditBase::OnChange() {
    CString text = WindowTextOf(m_hWnd);
    int caret = 0;
    // Unlike CEditFrm::OnChange, a refused text stays in the window: CheckText itself has posted
    // the correcting keys or selected the wrong part. An empty text also goes through CheckText,
    // so each check has to accept it.
    if (text == m_editText || !CheckText(text, caret)) return;
    SetNull(text.IsEmpty());
    m_editText = m_displayText = text;
    m_validated = 0;
    m_modified = 1;
    CFrm::m_changed = 1;
    PostToParent(WM_FRM_MODIFIED);
}

// Gives the positions just behind the first and the second separator, 0 for one that is absent.
// "12.05.1999" gives p1 = 3 and p2 = 6, so the day has p1 - 1 digits, the month p2 - p1 - 1 and
// the year length - p2. False means more than `most` separators.
bool CEditBase::ScanSeparators(const CString& text, char separator, int most, int& p1, int& p2) {
    p1 = p2 = 0;
    int count = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] != separator) continue;
        if (++count > most) return false;
        (count == 1 ? p1 : p2) = i + 1;
    }
    return true;
}

void CEditBase::GetSelection(int& start, int& end) {
    GetSel(start, end);
}

// `start` counts from 1 and `end` is the last selected character, while EM_SETSEL wants a start
// from 0 and an end behind the selection. So 4 and 5 select the "13" of "12.13.", and typing
// replaces it.
void CEditBase::SelectInvalid(int start, int end) {
    ReportInvalid();
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start - 1), end);
    // With the field marked modified and a blank as its text, Commit cannot skip validation, and a
    // non-null date or time is refused. The blank also makes the next change look new, even if the
    // earlier text is typed again.
    m_modified = 1;
    CFrm::m_changed = 1;
    m_editText = " ";
}

// ---- CEditStr -----------------------------------------------------------------------------------

BOOL CEditStr::Validate(const CString& text) {
    if (!CStringD::Set(text)) return FALSE;
    m_displayText = text;
    m_validated = 1;
    return TRUE;
}

void CEditStr::ReportInvalid() {
    ShowMessage(IDS_FRM_TEXT);
}

void CEditStr::LoadValue(const CCommonD& value) {
    CStringD::Assign(value);
    if (IsNull()) {
        Clear();
    } else {
        SetLimit(CStringD::m_maxLength);
        SetText(CStringD::GetValueOrEmpty());
    }
    // Copied last, so that the mark is the source's whatever the calls above did to it.
    CStringD::m_changed = value.m_changed;
}

DWORD CEditStrUpper::DefaultStyle() const {
    return kEditStyle | ES_UPPERCASE;
}

// ---- CEditInt -----------------------------------------------------------------------------------

BOOL CEditInt::IsValidChar(UINT nChar) {
    return (nChar >= '0' && nChar <= '9') || nChar == '+' || nChar == '-';
}

BOOL CEditInt::CheckText(CString& text, int&) {
    int value = 0;
    // A lone sign is let through as the beginning of a number; Validate makes no such exception.
    return text.IsEmpty() || text == "-" || text == "+" || ScanInteger(text, "%ld", value);
}

BOOL CEditInt::Validate(const CString& text) {
    int value = 0;
    // Fails for a text that is no integer and for a number that the value refuses; ReportInvalid
    // tells the two apart by m_error.
    if (!ScanInteger(text, "%ld", value) || !CIntD::Set(value)) return FALSE;
    m_displayText = text;
    m_validated = 1;
    return TRUE;
}

void CEditInt::ReportInvalid() {
    if (m_error)
        ShowBounds(IDS_FRM_INTEGER_BOUNDS);
    else
        ShowMessage(IDS_FRM_INTEGER);
}

// ---- CEditFloat ---------------------------------------------------------------------------------

namespace {
char DecimalSign() {
    const char sign = GetProcessDecimalSign();
    return sign ? sign : '.';
}
} // namespace

BOOL CEditFloat::IsValidChar(UINT nChar) {
    return (nChar >= '0' && nChar <= '9') || nChar == '+' || nChar == '-' || nChar == 'e' || nChar == 'E' ||
           nChar == static_cast<unsigned char>(DecimalSign());
}

BOOL CEditFloat::CheckText(CString& text, int&) {
    const int length = text.GetLength();
    // An absent decimal sign or exponent counts as standing at the end of the text. Only the
    // number and order of the signs are judged here; whether the text is a number is left to
    // Validate.
    int signs = 0, points = 0, exponents = 0, s1 = -1, s2 = -1, d = length, e = length;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '+' || c == '-') {
            (signs == 0 ? s1 : s2) = i;
            ++signs;
        } else if (c == DecimalSign()) {
            d = i;
            ++points;
        } else if (c == 'e' || c == 'E') {
            e = i;
            ++exponents;
        }
    }
    if (signs > 2 || points > 1 || exponents > 1) return FALSE;
    if (e < d) return FALSE;
    // A single sign may not stand between the decimal sign and the exponent: "1.-5" has d = 1, s1
    // = 2, e = 4 and is refused, while in "1.5e-3" the sign at 4 is behind e = 3.
    if (signs == 1 && d < s1 && s1 < e) return FALSE;
    // Two signs need one in front and one behind the exponent, as in "-1.5e-3" with s1 = 0, d = 2,
    // e = 4, s2 = 5. Without an exponent e is the length, so s2 < e refuses the text.
    if (signs == 2 && (d < s1 || e < s1 || s2 < e)) return FALSE;
    return TRUE;
}

BOOL CEditFloat::Validate(const CString& text) {
    double value = 0;
    if (!ScanReal(text, value) || !CFloatD::Set(value)) return FALSE;
    m_displayText = text;
    m_validated = 1;
    return TRUE;
}

void CEditFloat::ReportInvalid() {
    if (m_error)
        ShowBounds(IDS_FRM_FLOAT_BOUNDS);
    else
        ShowMessage(IDS_FRM_FLOAT);
}

void CEditFloat::SetReal(double value, LPCSTR lpszFormat) {
    // A given format replaces the stored one for later calls too; LoadValue passes null to keep
    // it.
    if (lpszFormat) m_format = lpszFormat;
    if (!CFloatD::Set(value)) {
        ReportInvalid();
        Clear();
        CFloatD::SetNull(1);
    }
    CString text;
    CFloatD::Format(text, m_format);
    // SetText validates the formatted text, which sets the value once more from it: under "%.2f" a
    // value of 1.239 becomes 1.24.
    SetText(text);
}

void CEditFloat::LoadValue(const CCommonD& value) {
    CFloatD::Assign(value);
    if (IsNull())
        Clear();
    else
        SetReal(m_value, nullptr);
    CFloatD::m_changed = value.m_changed;
}

// ---- CEditDate ----------------------------------------------------------------------------------

BOOL CEditDate::IsValidChar(UINT nChar) {
    return (nChar >= '0' && nChar <= '9') || nChar == '.';
}

BOOL CEditDate::CheckText(CString& text, int&) {
    if (text.IsEmpty()) return TRUE;
    int p1 = 0, p2 = 0;
    if (!ScanSeparators(text, '.', 2, p1, p2)) {
        // A separator too many has just been typed; the posted Backspace takes it out again.
        PostKey(WM_CHAR, VK_BACK);
        return FALSE;
    }
    // Adds one missing point and steps back in front of it. The posted point causes another round,
    // so typing "1" ends as "1..", with the caret still behind the 1.
    if (p2 == 0) {
        PostKey(WM_CHAR, '.');
        PostKey(WM_KEYDOWN, VK_LEFT);
        return FALSE;
    }
    const int length = text.GetLength();
    // A part is checked for its range only once it has two digits, since a single 0 may still
    // become 05. "31." gives p1 = 3, so p1 < 3 means fewer than two day digits.
    const bool dayOk = p1 <= 3 && (p1 < 3 || (Digits2(text, 0) >= 1 && Digits2(text, 0) <= 31));
    const bool monthOk = p2 - p1 <= 3 && (p2 - p1 < 3 || (Digits2(text, p1) >= 1 && Digits2(text, p1) <= 12));
    const bool yearOk = length - p2 <= 4;
    if (dayOk && monthOk && yearOk) {
        // The day or the month has just grown from one digit to two, so the caret moves on over
        // the point.
        if ((m_prevFirst == 2 && p1 == 3) || (m_prevSecond - m_prevFirst == 2 && p2 - p1 == 3)) {
            PostKey(WM_KEYDOWN, VK_RIGHT);
            int s = 0, e = 0;
            GetSelection(s, e);
            // A digit typed in front of the other leaves the caret between the two, which takes a
            // second step. In "12.." with the caret at 2, p2 - s is also 2, but the month is empty
            // (p2 - p1 = 1), so one step is enough.
            if (p1 - s == 2 || (p2 - s == 2 && p2 - p1 > 1)) PostKey(WM_KEYDOWN, VK_RIGHT);
        }
        m_prevFirst = p1;
        m_prevSecond = p2;
        return TRUE;
    }
    int s = 0, e = 0;
    GetSelection(s, e);
    // All lengths fit, so a value is wrong. If the day is good the month is selected: "12.13."
    // gives 4 and 5; otherwise the day, 1 and 2.
    if (p1 <= 3 && p2 - p1 <= 3 && length - p2 <= 4) {
        // A value out of range.
        if (p1 < 3 || (Digits2(text, 0) >= 1 && Digits2(text, 0) <= 31))
            s = p1 + 1, e = p1 + 2;
        else
            s = 1, e = 2;
    } else if (p1 > 3) {
        // With one digit too many and the caret still in the day, s and e stay, and the last typed
        // digit is selected: 3 and 3 mark the 3 in "123..". Otherwise the whole day is marked. The
        // month and the year follow the same pattern.
        if (p1 < s || p1 > 4) s = 1, e = p1 - 1;
    } else if (p2 - p1 > 3) {
        if (s < p1 || p2 < s || p2 - p1 > 4) s = p1 + 1, e = p2 - 1;
    } else if (s < p2 || length - p2 > 5) {
        s = p2 + 1, e = length;
    }
    SelectInvalid(s, e);
    return FALSE;
}

BOOL CEditDate::Validate(const CString& text) {
    int p1 = 0, p2 = 0;
    const int length = text.GetLength();
    if (!ScanSeparators(text, '.', 2, p1, p2) || p2 == 0) return FALSE;
    // Each of the three parts needs at least one character, which CheckText does not ask for.
    if (p1 <= 1 || p2 - p1 <= 1 || length - p2 < 1) return FALSE;
    if (!AllDigits(text, 0, p1 - 1) || !AllDigits(text, p1, p2 - 1) || !AllDigits(text, p2, length)) return FALSE;
    // Catches a single "0", which the range tests below miss because they look at two-digit parts
    // only.
    if (std::atoi(text.Left(p1 - 1)) == 0 || std::atoi(text.Mid(p1, p2 - p1 - 1)) == 0) return FALSE;
    if (p1 > 3 || (p1 == 3 && (Digits2(text, 0) < 1 || Digits2(text, 0) > 31))) return FALSE;
    if (p2 - p1 > 3 || (p2 - p1 == 3 && (Digits2(text, p1) < 1 || Digits2(text, p1) > 12))) return FALSE;
    if (length - p2 > 4) return FALSE;
    const int day = static_cast<int>(std::strtol(text.Left(p1 - 1), nullptr, 10));
    const int month = static_cast<int>(std::strtol(text.Mid(p1, p2 - p1 - 1), nullptr, 10));
    int year = static_cast<int>(std::strtol(text.Mid(p2), nullptr, 10));
    // A year of one or two digits belongs to the 1900s: "99" is 1999 and "05" is 1905. Three
    // digits are taken as they stand. This comes before the day check, which needs the full year
    // for February.
    if (length - p2 < 3) year += 1900;
    // A day past the end of its month is no date.
    if (day > DaysInMonth(month, year)) return FALSE;
    m_displayText = text;
    m_validated = CDateD::Set(CDateI(day, month, year)) ? 1 : 0;
    // The value can still refuse a real date; the field then stays unvalidated and the caller gets
    // FALSE.
    return m_validated;
}

void CEditDate::ReportInvalid() {
    if (m_error)
        ShowBounds(IDS_FRM_DATE_BOUNDS);
    else
        ShowMessage(IDS_FRM_DATE);
}

// ---- CEditTime ----------------------------------------------------------------------------------

BOOL CEditTime::IsValidChar(UINT nChar) {
    return (nChar >= '0' && nChar <= '9') || nChar == ':';
}

BOOL CEditTime::CheckText(CString& text, int&) {
    if (text.IsEmpty()) return TRUE;
    int p = 0, unused = 0;
    if (!ScanSeparators(text, ':', 1, p, unused)) {
        PostKey(WM_CHAR, VK_BACK);
        return FALSE;
    }
    // Typing "1" becomes "1:" with the caret in front of the colon.
    if (p == 0) {
        PostKey(WM_CHAR, ':');
        PostKey(WM_KEYDOWN, VK_LEFT);
        return FALSE;
    }
    const int length = text.GetLength();
    const bool hoursOk = p <= 3 && (p < 3 || Digits2(text, 0) <= 23);
    const bool minutesOk = length - p <= 2 && (length - p < 2 || Digits2(text, p) < 60);
    int s = 0, e = 0;
    GetSelection(s, e);
    if (hoursOk && minutesOk) {
        // With two hour digits and the caret still in front of the colon, it moves into the
        // minutes: one step from 2, two from 1, where a digit was typed before the other.
        if (p == 3 && s < p) {
            PostKey(WM_KEYDOWN, VK_RIGHT);
            if (s == 1) PostKey(WM_KEYDOWN, VK_RIGHT);
        }
        m_prevSeparator = p;
        return TRUE;
    }
    // The lengths fit, so a value is wrong: "12:75" has good hours and selects 4 to 5, the
    // minutes; "24:" selects 1 to 2, the hours.
    if (p <= 3 && length - p <= 2) {
        if (p < 3 || Digits2(text, 0) < 24)
            s = p + 1, e = length;
        else
            s = 1, e = 2;
    } else if (p > 3) {
        // As in the date: a single surplus digit at the caret is marked alone, anything else marks
        // the whole part.
        if (p < s || p > 4) s = 1, e = p - 1;
    } else if (s < p || length - p > 3) {
        s = p + 1, e = length;
    }
    SelectInvalid(s, e);
    return FALSE;
}

BOOL CEditTime::Validate(const CString& text) {
    int p = 0, unused = 0;
    const int length = text.GetLength();
    if (!ScanSeparators(text, ':', 1, p, unused) || p == 0) return FALSE;
    // One or two digits are enough for either part, so "9:5" is five minutes past nine.
    if (p < 2 || p > 3 || length - p < 1 || length - p > 2) return FALSE;
    if (!AllDigits(text, 0, p - 1) || !AllDigits(text, p, length)) return FALSE;
    const int hours = static_cast<int>(std::strtol(text.Left(p - 1), nullptr, 10));
    const int minutes = static_cast<int>(std::strtol(text.Mid(p), nullptr, 10));
    if (hours > 23 || minutes >= 60) return FALSE;
    m_displayText = text;
    m_validated = CTimeD::Set(CTimeI(hours, minutes, 0)) ? 1 : 0;
    return m_validated;
}

void CEditTime::ReportInvalid() {
    if (m_error)
        ShowBounds(IDS_FRM_TIME_BOUNDS);
    else
        ShowMessage(IDS_FRM_TIME);
}

// ---- CEditBank ----------------------------------------------------------------------------------

BOOL CEditBank::IsValidChar(UINT nChar) {
    return (nChar >= '0' && nChar <= '9') || nChar == '-';
}

BOOL CEditBank::CheckText(CString& text, int&) {
    if (text.IsEmpty()) return TRUE;
    int p1 = 0, p2 = 0;
    if (!ScanSeparators(text, '-', 2, p1, p2)) {
        PostKey(WM_CHAR, VK_BACK);
        return FALSE;
    }
    if (p2 == 0) {
        PostKey(WM_CHAR, '-');
        PostKey(WM_KEYDOWN, VK_LEFT);
        return FALSE;
    }
    const int length = text.GetLength();
    // The groups hold at most 3, 3 and 2 characters; the separator is counted in the first two.
    if (p1 <= 4 && p2 - p1 <= 4 && length - p2 <= 2) {
        // The first or second group has just received its third character, so the caret steps over
        // the dash.
        if ((m_prevFirst == 3 && p1 == 4) || (m_prevSecond - m_prevFirst == 3 && p2 - p1 == 4))
            PostKey(WM_KEYDOWN, VK_RIGHT);
        m_prevFirst = p1;
        m_prevSecond = p2;
        return TRUE;
    }
    ReportInvalid();
    PostKey(WM_CHAR, VK_BACK);
    return FALSE;
}

BOOL CEditBank::Validate(const CString& text) {
    int p1 = 0, p2 = 0;
    // Only the full form passes: "123-456-78" has p1 = 4, p2 = 8 and ten characters. CheckText
    // lets shorter groups stand while they are typed.
    if (!ScanSeparators(text, '-', 2, p1, p2) || p1 != 4 || p2 != 8 || text.GetLength() != 10) return FALSE;
    m_displayText = text;
    m_validated = 1;
    return TRUE;
}

void CEditBank::ReportInvalid() {
    ShowMessage(IDS_FRM_BANK);
}

void CEditBank::ValueText(CString& out, const CString& text) {
    out = text;
    // The value is kept without the dashes that SetText puts in: "123-456-78" gives "12345678".
    out.Remove('-');
}

void CEditBank::SetText(LPCSTR lpszText) {
    CString text(lpszText ? lpszText : "");
    // Expects the text without dashes. A short one such as "1234" becomes "123-4-", which Validate
    // refuses, so the field ends up empty with a message.
    if (!text.IsEmpty()) text = text.Left(3) + "-" + text.Mid(3, 3) + "-" + text.Mid(6, 2);
    // Forgets the groups of the previous text, so the next change is not taken for a group just
    // completed.
    m_prevFirst = m_prevSecond = 0;
    SetLimit(10);
    CEditFrm::SetText(text);
}

void CEditBank::LoadValue(const CCommonD& value) {
    // A value that is not a string leaves the field as it is.
    if (const auto* text = dynamic_cast<const CStringD*>(&value)) LoadText(*text);
}

void CEditBank::LoadFromField(CFrm* pOther) {
    if (pOther) LoadValue(*pOther->GetValue());
}

// ---- CButtonFrm ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CButtonFrm, CButton)
ON_WM_GETDLGCODE()
ON_WM_KEYUP()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

WNDPROC* CButtonFrm::GetSuperWndProcAddr() {
    // The parent is looked up the first time this runs with a window; OnSetFocus sends its notice
    // there.
    if (!m_parentWnd && m_hWnd) m_parentWnd = ::GetParent(m_hWnd);
    return &m_superProc;
}

BOOL CButtonFrm::Create(CWnd* pParent, DWORD dwStyle) {
    if (m_hWnd) return TRUE;
    if (!CButton::Create("", dwStyle ? dwStyle : DefaultStyle(), RECT{1, 1, 1, 1}, pParent, 1)) return FALSE;
    SendMessage(WM_SETFONT, static_cast<WPARAM>(pParent->SendMessage(WM_GETFONT)), 0);
    m_gridMode = 1;
    return TRUE;
}

UINT CButtonFrm::OnGetDlgCode() {
    return AddGridDlgCode(static_cast<UINT>(DefWindowProc(WM_GETDLGCODE, 0, 0)));
}

void CButtonFrm::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The blank always reaches the button, so that it still toggles.
    if (nChar != VK_SPACE && FilterKeyUp(nChar, nRepCnt, nFlags)) return;
    DefWindowProc(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CButtonFrm::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (FilterKeyDown(nChar, nRepCnt, nFlags)) return;
    DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CButtonFrm::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (FilterChar(nChar, nRepCnt, nFlags)) return;
    DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CButtonFrm::OnRButtonDown(UINT nFlags, CPoint point) {
    ForwardRightButton(nFlags, point);
}

void CButtonFrm::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_gridMode) ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
}

// The parent hears of the focus before the button's own handling runs, and it is sent, not posted,
// so the field left behind can commit first.
void CButtonFrm::OnSetFocus(CWnd* pOldWnd) {
    ::SendMessageA(m_parentWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kSetFocusNotify), reinterpret_cast<LPARAM>(m_hWnd));
    DefWindowProc(WM_SETFOCUS, reinterpret_cast<WPARAM>(pOldWnd ? pOldWnd->GetSafeHwnd() : nullptr), 0);
}

// ---- CCheckBoxFrm -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCheckBoxFrm, CButtonFrm)
ON_CONTROL_REFLECT(BN_CLICKED, &CCheckBoxFrm::OnClicked)
END_MESSAGE_MAP()

void CCheckBoxFrm::ReportInvalid() {
    ShowMessage(IDS_FRM_CHECKBOX);
}

DWORD CCheckBoxFrm::DefaultStyle() const {
    return m_createStyle ? static_cast<DWORD>(m_createStyle) : WS_CHILD | BS_AUTOCHECKBOX;
}

BOOL CCheckBoxFrm::Create(CWnd* pParent, DWORD dwStyle) {
    return CButtonFrm::Create(pParent, dwStyle);
}

BOOL CCheckBoxFrm::IsNull() {
    // Null is read from the button, not from the value: a two-state box is never null here.
    return SendMessage(BM_GETCHECK) == BST_INDETERMINATE;
}

void CCheckBoxFrm::LoadValue(const CCommonD& value) {
    CIntD::Assign(value);
    SetBounds(0, 2);
    // Asks the value itself, because the override of IsNull would answer with the button's state
    // from before the load.
    if (CIntD::IsNull())
        ClearState();
    else
        SetState(m_value);
    CIntD::m_changed = value.m_changed;
}

void CCheckBoxFrm::LoadFromField(CFrm* pOther) {
    if (pOther) LoadValue(*pOther->GetValue());
}

void CCheckBoxFrm::GetCaption(CString& out) {
    if (!m_caption.IsEmpty()) {
        out = m_caption;
        return;
    }
    out = WindowTextOf(m_hWnd);
    RemoveMnemonic(out);
}

void CCheckBoxFrm::SetState(int nState) {
    if (nState == 0 || nState == 1) {
        CFrm::SetText("");
        SendMessage(BM_SETCHECK, static_cast<WPARAM>(nState));
        // A value that refuses the state is reported, and the box goes back to null rather than
        // showing what was not stored.
        if (CIntD::Set(nState)) return;
        ReportInvalid();
        ClearState();
        return;
    }
    // 2 is the null state and clears without a message; other numbers are reported first.
    if (nState != 2) ReportInvalid();
    ClearState();
}

void CCheckBoxFrm::ClearState() {
    CFrm::SetText("");
    CIntD::SetNull(1);
    const DWORD type = CWnd::GetStyle() & BS_TYPEMASK;
    // Only a three-state box can show null as indeterminate; a two-state box shows unchecked while
    // its value is null.
    SendMessage(BM_SETCHECK, type == BS_3STATE || type == BS_AUTO3STATE ? BST_INDETERMINATE : BST_UNCHECKED);
}

int CCheckBoxFrm::GetState() {
    if (IsNull()) {
        m_validated = 1;
        return 0;
    }
    if (!Validate(m_displayText)) return 0;
    return static_cast<int>(SendMessage(BM_GETCHECK));
}

void CCheckBoxFrm::OnClicked() {
    // An automatic box has already switched when the click is reported, so its new state is copied
    // into the value. GetState answers 0 for the indeterminate state, so a click that lands there
    // ends as unchecked.
    SetState(GetState());
    ::PostMessageA(::GetParent(m_hWnd), WM_FRM_MODIFIED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}
