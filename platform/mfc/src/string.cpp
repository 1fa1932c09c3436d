// CString: a byte string over std::string with the class library's clamping and error rules.
#include <afx.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

// Implements a byte string on top of one std::string, m_str, with int positions and counts.
// Substring and editing calls clamp what is out of range, while character access, buffer and token
// calls throw on arguments they can't accept. The printf-style calls all end in FormatText, which
// builds the complete text before the string changes. Code that writes through a buffer pointer
// must finish with ReleaseBuffer, since the string's length isn't otherwise adjusted.
const char kWhiteSpace[] = " \t\n\v\f\r";

// Only the 26 ASCII letters change; bytes above 127 pass through, whatever the locale.
char AsciiLower(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}
char AsciiUpper(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Reduces any magnitude to -1, 0 or 1: for -7 it is 0 - 1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Switches the calling thread to the "C" locale for the scope, so numbers format with '.' whatever
// the process locale is.
class CNumericScope {
public:
    // uselocale returns the thread's previous locale, which the destructor puts back, also when
    // formatting throws.
    CNumericScope() : m_old(uselocale(CLocale())) {}
    ~CNumericScope() { uselocale(m_old); }
    // A copy would restore the old locale a second time, at the wrong moment.
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    static locale_t CLocale() {
        // Made once on first use and kept for the life of the process, so scopes on different
        // threads share it.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }
    locale_t m_old;
};

std::string FormatText(LPCSTR format, va_list args) {
    if (!format) AfxThrowInvalidArgException();
    CNumericScope scope;
    char small[256];
    va_list probe;
    // Formatting consumes an argument list, so the measuring pass works on a copy and args stays
    // fresh for a second pass.
    va_copy(probe, args);
    int n = std::vsnprintf(small, sizeof small, format, probe);
    va_end(probe);
    if (n < 0) AfxThrowInvalidArgException();
    // n leaves out the terminator: 255 characters fit the 256-byte buffer, 256 need the second
    // pass.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    // The extra byte in the size is for the terminator, which lands on the string's own.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

} // namespace

// ---- construction and assignment ----------------------------------------------------------------

CString::CString(LPCSTR psz) {
    // A pointer value that fits in 16 bits is a string resource id, not an address, and must not
    // be read as text. If loading fails the string stays empty, as it does for null.
    if (psz && IS_INTRESOURCE(psz))
        LoadString(LOWORD(psz));
    else if (psz)
        m_str = psz;
}

CString::CString(LPCSTR pch, int nLength) {
    // The length is tested first, so a null pointer with no length gives an empty string instead
    // of an exception.
    if (nLength <= 0) return;
    if (!pch) AfxThrowInvalidArgException();
    m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat) {
    if (nRepeat > 0) m_str.assign(static_cast<size_t>(nRepeat), ch);
}

// Unlike the constructor, this doesn't recognise resource ids: any non-null pointer is read as
// text.
CString& CString::operator=(LPCSTR psz) {
    if (psz)
        m_str = psz;
    else
        m_str.clear();
    return *this;
}

CString& CString::operator=(char ch) {
    m_str.assign(1, ch);
    return *this;
}

// ---- characters ---------------------------------------------------------------------------------

char CString::GetAt(int iChar) const {
    // The index equal to the length is allowed and reads the terminator. For "abc", GetAt(3) gives
    // 0, whereas SetAt(3) throws so the terminator can't be overwritten.
    if (iChar < 0 || iChar > GetLength()) AfxThrowInvalidArgException();
    return m_str.c_str()[iChar];
}

void CString::SetAt(int iChar, char ch) {
    if (iChar < 0 || iChar >= GetLength()) AfxThrowInvalidArgException();
    m_str[static_cast<size_t>(iChar)] = ch;
}

// ---- concatenation ------------------------------------------------------------------------------

CString& CString::operator+=(const CString& str) {
    m_str += str.m_str;
    return *this;
}

CString& CString::operator+=(LPCSTR psz) {
    if (psz) m_str += psz;
    return *this;
}

CString& CString::operator+=(char ch) {
    m_str += ch;
    return *this;
}

CString AFXAPI operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString AFXAPI operator+(const CString& a, LPCSTR b) {
    CString r(a);
    r += b;
    return r;
}

CString AFXAPI operator+(LPCSTR a, const CString& b) {
    // The left operand goes through the constructor, so a resource id works here but not as a
    // right operand, which is appended as text.
    CString r(a);
    r += b;
    return r;
}

CString AFXAPI operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}

CString AFXAPI operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

// ---- comparison ---------------------------------------------------------------------------------

int CString::Compare(LPCSTR psz) const {
    // Null compares as empty, and the comparison stops at an embedded null byte.
    return Sign(std::strcmp(m_str.c_str(), psz ? psz : ""));
}

int CString::CompareNoCase(LPCSTR psz) const {
    const auto* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
    const auto* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
    for (;; ++a, ++b) {
        // Letters are folded to lower case and compared as unsigned bytes, so '_' (95) sorts
        // before 'A', which counts as 97, and bytes above 127 sort after ASCII.
        auto ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(*a)));
        auto cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(*b)));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// The "C" collation is byte order.
int CString::Collate(LPCSTR psz) const {
    return Compare(psz);
}

// ---- substrings ---------------------------------------------------------------------------------

CString CString::Left(int nCount) const {
    if (nCount <= 0) return CString();
    return CString(m_str.data(), std::min(nCount, GetLength()));
}

CString CString::Mid(int iFirst) const {
    // The count runs from the clamped start to the end; a start past the end makes it negative,
    // which yields an empty string.
    return Mid(iFirst, GetLength() - std::max(iFirst, 0));
}

CString CString::Mid(int iFirst, int nCount) const {
    // A negative start moves to 0 without shortening the count: on "hello", Mid(-2, 3) gives "hel"
    // and Mid(3, 10) gives "lo".
    if (iFirst < 0) iFirst = 0;
    if (nCount <= 0 || iFirst >= GetLength()) return CString();
    nCount = std::min(nCount, GetLength() - iFirst);
    return CString(m_str.data() + iFirst, nCount);
}

CString CString::Right(int nCount) const {
    if (nCount <= 0) return CString();
    nCount = std::min(nCount, GetLength());
    return CString(m_str.data() + (GetLength() - nCount), nCount);
}

// With a null or empty set nothing is included and the result is empty; SpanExcluding then returns
// the whole string.
CString CString::SpanIncluding(LPCSTR pszCharSet) const {
    size_t n = m_str.find_first_not_of(pszCharSet ? pszCharSet : "");
    return Left(n == std::string::npos ? GetLength() : static_cast<int>(n));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const {
    size_t n = m_str.find_first_of(pszCharSet ? pszCharSet : "");
    return Left(n == std::string::npos ? GetLength() : static_cast<int>(n));
}

// ---- searching ----------------------------------------------------------------------------------

int CString::Find(char ch, int iStart) const {
    if (iStart < 0 || iStart >= GetLength()) return -1;
    size_t at = m_str.find(ch, static_cast<size_t>(iStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCSTR pszSub, int iStart) const {
    // Starting at the very end is allowed here, unlike in the character search, because an empty
    // substring matches there: Find("", 3) on "abc" is 3.
    if (!pszSub || iStart < 0 || iStart > GetLength()) return -1;
    size_t at = m_str.find(pszSub, static_cast<size_t>(iStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    size_t at = m_str.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCSTR pszCharSet) const {
    if (!pszCharSet) return -1;
    size_t at = m_str.find_first_of(pszCharSet);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// ---- case and order -----------------------------------------------------------------------------

CString& CString::MakeUpper() {
    for (char& c : m_str)
        c = AsciiUpper(c);
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : m_str)
        c = AsciiLower(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

// ---- trimming -----------------------------------------------------------------------------------

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}
CString& CString::Trim(char chTarget) {
    return TrimRight(chTarget).TrimLeft(chTarget);
}
CString& CString::Trim(LPCSTR pszTargets) {
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft() {
    return TrimLeft(kWhiteSpace);
}
CString& CString::TrimRight() {
    return TrimRight(kWhiteSpace);
}

CString& CString::TrimLeft(char chTarget) {
    size_t n = m_str.find_first_not_of(chTarget);
    // No other character found means the string consists of the target alone, so all of it goes.
    m_str.erase(0, n == std::string::npos ? m_str.size() : n);
    return *this;
}

CString& CString::TrimRight(char chTarget) {
    size_t n = m_str.find_last_not_of(chTarget);
    // Erases from just after the last kept character; npos is handled apart and empties the
    // string.
    m_str.erase(n == std::string::npos ? 0 : n + 1);
    return *this;
}

CString& CString::TrimLeft(LPCSTR pszTargets) {
    if (!pszTargets || !*pszTargets) return *this;
    size_t n = m_str.find_first_not_of(pszTargets);
    m_str.erase(0, n == std::string::npos ? m_str.size() : n);
    return *this;
}

CString& CString::TrimRight(LPCSTR pszTargets) {
    if (!pszTargets || !*pszTargets) return *this;
    size_t n = m_str.find_last_not_of(pszTargets);
    m_str.erase(n == std::string::npos ? 0 : n + 1);
    return *this;
}

// ---- editing ------------------------------------------------------------------------------------

int CString::Replace(char chOld, char chNew) {
    // Equal characters report 0, not the number of occurrences.
    if (chOld == chNew) return 0;
    int count = 0;
    for (char& c : m_str) {
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCSTR pszOld, LPCSTR pszNew) {
    if (!pszOld || !*pszOld) return 0;
    const size_t oldLen = std::strlen(pszOld);
    const std::string replacement(pszNew ? pszNew : "");
    size_t at = m_str.find(pszOld, 0, oldLen);
    if (at == std::string::npos) return 0;
    std::string out;
    out.reserve(m_str.size());
    size_t from = 0;
    int count = 0;
    // Scans the original text left to right and never looks at inserted text, so "a" to "aa"
    // terminates and matches don't overlap: "aaa" with "aa" to "b" gives "ba" and a count of 1.
    for (; at != std::string::npos; at = m_str.find(pszOld, from, oldLen)) {
        out.append(m_str, from, at - from);
        out += replacement;
        from = at + oldLen;
        ++count;
    }
    out.append(m_str, from, std::string::npos);
    // m_str stays untouched until here, so pszOld may point into this string.
    m_str.swap(out);
    return count;
}

int CString::Remove(char chRemove) {
    auto end = std::remove(m_str.begin(), m_str.end(), chRemove);
    // The count must be taken before the erase, which invalidates the iterators.
    int count = static_cast<int>(m_str.end() - end);
    m_str.erase(end, m_str.end());
    return count;
}

int CString::Insert(int iIndex, char ch) {
    // A negative index inserts at the front and one past the end appends.
    iIndex = std::clamp(iIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(iIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int iIndex, LPCSTR psz) {
    iIndex = std::clamp(iIndex, 0, GetLength());
    if (psz) {
        std::string text(psz); // psz may point into this string
        m_str.insert(static_cast<size_t>(iIndex), text);
    }
    return GetLength();
}

int CString::Delete(int iIndex, int nCount) {
    // As in Mid, the count isn't reduced: Delete(-2, 3) removes the first three characters.
    if (iIndex < 0) iIndex = 0;
    if (nCount > 0 && iIndex < GetLength())
        m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(std::min(nCount, GetLength() - iIndex)));
    return GetLength();
}

// Returns the next token and moves iStart past it, skipping runs of delimiters. On "a,,b" with
// ",", a start of 0 gives "a" and 2, then "b" and 5, then an empty string and -1.
CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const {
    if (iStart < 0) AfxThrowInvalidArgException();
    if (!pszTokens || !*pszTokens) {
        // No delimiters: the rest is one token, and the next call ends the walk.
        if (iStart < GetLength()) {
            CString rest = Mid(iStart);
            iStart = GetLength();
            return rest;
        }
    } else if (iStart < GetLength()) {
        size_t from = m_str.find_first_not_of(pszTokens, static_cast<size_t>(iStart));
        if (from != std::string::npos) {
            size_t to = m_str.find_first_of(pszTokens, from);
            if (to == std::string::npos) to = m_str.size();
            // Steps over the delimiter that ended the token; after the last token this is length +
            // 1, which the next call treats as finished.
            iStart = static_cast<int>(to) + 1;
            return CString(m_str.data() + from, static_cast<int>(to - from));
        }
    }
    // -1 marks the end of the walk. Passing it back in throws, so loops must test iStart.
    iStart = -1;
    return CString();
}

// ---- formatting ---------------------------------------------------------------------------------

void CString::FormatV(LPCSTR pszFormat, va_list args) {
    // The text is complete before the assignment, so arguments may point into this string, and an
    // exception leaves the old value.
    m_str = FormatText(pszFormat, args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args) {
    m_str += FormatText(pszFormat, args);
}

void CString::FormatImpl(LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    // va_end has to run in the function that called va_start, so an exception is caught, the list
    // closed and the exception passed on.
    try {
        FormatV(pszFormat, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void CString::AppendFormatImpl(LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    try {
        AppendFormatV(pszFormat, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

// ---- buffers ------------------------------------------------------------------------------------

LPSTR CString::GetBuffer() {
    return m_str.data();
}

LPSTR CString::GetBuffer(int nMinBufferLength) {
    // Only grows the string, never shrinks it. The added bytes are nulls and count towards the
    // length until ReleaseBuffer cuts them off.
    if (nMinBufferLength > GetLength()) m_str.resize(static_cast<size_t>(nMinBufferLength));
    return m_str.data();
}

LPSTR CString::GetBufferSetLength(int nLength) {
    if (nLength < 0) AfxThrowInvalidArgException();
    m_str.resize(static_cast<size_t>(nLength));
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < -1) AfxThrowInvalidArgException();
    // -1 cuts at the first null byte, looking no further than the string's size: after
    // GetBuffer(100) and writing "abc" the length becomes 3. An explicit length beyond the size is
    // capped, not grown.
    size_t n = nNewLength == -1 ? strnlen(m_str.data(), m_str.size())
                                : std::min(static_cast<size_t>(nNewLength), m_str.size());
    m_str.resize(n);
}

// ---- resources ----------------------------------------------------------------------------------

BOOL CString::LoadString(UINT nID) {
    HINSTANCE module = AfxGetResourceHandle();
    // A string resource holds at most 65535 characters; grow the buffer until the text fits.
    std::string buffer(256, '\0');
    for (;;) {
        int n = LoadStringA(module, nID, buffer.data(), static_cast<int>(buffer.size()));
        // A missing or empty resource returns FALSE and leaves the current text alone.
        if (n <= 0) return FALSE;
        // A text that fills the buffer may have been cut, so 255 characters in 256 bytes cause a
        // retry with 512. Past 65536 bytes even the longest resource fits, which ends the loop.
        if (static_cast<size_t>(n) + 1 < buffer.size() || buffer.size() > 65536) {
            m_str.assign(buffer.data(), static_cast<size_t>(n));
            return TRUE;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}
