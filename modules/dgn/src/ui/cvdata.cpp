/*
 * Turns typed values into text and number text back into values, keeps values within their bounds,
 * manages owning arrays with named elements, and builds the report of an internal error. A store
 * goes from Set to CheckBounds, which tests the raw value with the kind's CompareRaw and then lets
 * StoreRaw take it. Reading a null or unchecked value through the asserting methods raises a
 * CBugException, whose report also lists the open dialogs from the shared stack. Real numbers
 * share one process-wide decimal sign, which the CFloatD constructors load and CFloatD::Format
 * applies. The arrays delete their elements themselves and find names through lower-cased keys, so
 * MapName and FindNamedIndex must fold case alike.
 */
#include "ui/cvdata.h"

#include "ui/editfrm.h"

#include "dbutil/filterutil.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

// ---- internal errors ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBugException, CException)

CBugException::CBugException(LPCSTR message, LPCSTR file, LPCSTR timestamp, LPCSTR date, LPCSTR time,
                             int line)
    : m_message(message), m_file(file), m_timestamp(timestamp), m_date(date), m_time(time), m_line(line) {}

CBugException::~CBugException() = default;

// Cuts the message to fit the buffer and terminates it: "Overflow" with nMaxError 5 gives "Over".
// A null or zero-sized buffer answers FALSE, but the help context is cleared even then.
BOOL CBugException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0) return FALSE;
    size_t n = static_cast<size_t>(m_message.GetLength());
    if (n > nMaxError - 1) n = nMaxError - 1;
    std::memcpy(lpszError, m_message.GetString(), n);
    lpszError[n] = '\0';
    return TRUE;
}

BOOL CBugException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    // The cast to const selects the other overload; without it this method would call itself
    // without end.
    return static_cast<const CBugException*>(this)->GetErrorMessage(lpszError, nMaxError, pnHelpContext);
}

namespace {

constexpr UINT kReportTemplateId = 24000;
const char kBuiltInReport[] =
    "\n*** Internal error ***\n%s\n%s\n\n%s\n\nFile:\t%s\n..created: %s\n..compiled: %s at %s\nLine %d\n";

CString Title(HWND window) {
    CString title;
    if (window) {
        const int length = GetWindowTextLengthA(window);
        // The extra character is room for the terminator, which GetWindowTextA writes and the
        // length does not count.
        GetWindowTextA(window, title.GetBufferSetLength(length), length + 1);
        title.ReleaseBuffer(length);
    }
    return title;
}

} // namespace

// Gathers the active window and the dialog stack into one text, adds the local time, and puts both
// into the report pattern together with the message and its source location.
CString CBugException::ReportText() const {
    CString windows("Active window: ");
    const char* kind = nullptr;
    CWnd* active = ActiveFormWindow(&kind);
    if (active) {
        windows += kind;
        windows += "\"" + Title(active->GetSafeHwnd()) + "\"";
    } else {
        windows += "None";
    }
    windows += "\nDialog stack:\n";
    for (const CDlgStackEntry* e = FormDialogStack(); e; e = e->next)
        windows += "  " + e->name + "\t\"" + Title(e->window) + "\"\n";

    // The local time as asctime writes it, in English whatever the process locale.
    static const char kDays[] = "SunMonTueWedThuFriSat", kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[64];
    // The names are cut from the packed strings three characters at a time: tm_wday 3 starts at
    // offset 9, "Wed", and tm_mon 4 at offset 12, "May". The remainders keep the offsets inside
    // the strings.
    std::snprintf(when, sizeof when, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays + 3 * (local.tm_wday % 7),
                  kMonths + 3 * (local.tm_mon % 12), local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);

    CString pattern;
    // The built-in pattern stands in when the resource is absent or empty. A resource text must
    // take the same arguments in the same order, seven strings and then the line number, because
    // FormatString gets one fixed list.
    if (!pattern.LoadString(kReportTemplateId) || pattern.IsEmpty()) pattern = kBuiltInReport;
    CString text;
    FormatString(text, pattern, when, windows.GetString(), m_message.GetString(), m_file, m_timestamp, m_date,
                 m_time, m_line);
    text += "\n\tTry to continue?\n";
    return text;
}

int CBugException::ShowReport(UINT type) {
    CWnd* owner = ActiveFormWindow(nullptr);
    // Without an active form window the message box has no owner.
    return MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, ReportText(), AfxGetAppName(), type);
}

// The exception copies only the message. It keeps file and timestamp as bare pointers, so these
// must outlive it, as string literals do.
void ThrowBugException(LPCSTR message, LPCSTR file, LPCSTR timestamp, int line) {
    auto* e =
        new (std::nothrow) CBugException(message, file, timestamp, GX_UI_BUILD_DATE, GX_UI_BUILD_TIME, line);
    // When there is no memory for the error object, MFC's memory exception is raised instead, so
    // the function still never returns.
    if (!e) AfxThrowMemoryException();
    throw e;
}

// Returns a reference to the head pointer itself, so callers can push or pop an entry by assigning
// to the result. The head is null while no dialog is listed.
CDlgStackEntry*& FormDialogStack() {
    static CDlgStackEntry* top = nullptr;
    return top;
}

// ---- dates and times ----------------------------------------------------------------------------

void CDateI::Format(CString& out, LPCSTR format) const {
    char text[1024];
    // A caller's pattern must take day, month and year in this order; 5 March 2024 gives
    // "05.03.2024" by default. wsprintfA writes at most 1024 characters, which is the size of the
    // buffer.
    wsprintfA(text, format ? format : "%02d.%02d.%04d", m_day, m_month, m_year);
    out = text;
}

bool CDateI::Parse(LPCSTR, LPCSTR) {
    return false;
}

int CompareDateValues(const CDateI& a, const CDateI& b) {
    if (a.m_year != b.m_year) return a.m_year > b.m_year ? 1 : -1;
    if (a.m_month != b.m_month) return a.m_month > b.m_month ? 1 : -1;
    if (a.m_day != b.m_day) return a.m_day > b.m_day ? 1 : -1;
    return 0;
}

void CTimeI::Format(CString& out, LPCSTR format) const {
    char text[1024];
    // The seconds are passed although the default pattern leaves them out, so that a caller's
    // pattern can show them with a third number.
    wsprintfA(text, format ? format : "%02d:%02d", m_hour, m_minute, m_second);
    out = text;
}

bool CTimeI::Parse(LPCSTR, LPCSTR) {
    return false;
}

// ---- CCommonD -----------------------------------------------------------------------------------

bool CCommonD::Parse(LPCSTR, LPCSTR) {
    return false;
}

void CCommonD::GetText(CString& out) const {
    if (m_null)
        out = "Value is NULL";
    else
        Format(out, nullptr);
}

void CCommonD::Assign(const CCommonD& source) {
    // Must come first: an unchecked source raises the error before any member here has changed.
    source.AssertChecked();
    m_null = source.m_null;
    m_error = source.m_error;
    m_hasLower = source.m_hasLower;
    m_hasUpper = source.m_hasUpper;
    m_changed = source.m_changed;
    CopyFrom(source);
}

// Uses this object's CompareRaw on the raw values of both arguments, so both must be of this
// object's kind. Null states are not looked at here; CompareTo checks them first.
int CCommonD::Compare(const CCommonD& a, const CCommonD& b) const {
    return CompareRaw(a.RawValue(), b.RawValue());
}

bool CCommonD::CheckBounds(const void* raw) {
    // Bounds are inclusive, and StoreRaw stands last so that the value is touched only after both
    // bounds have passed. With bounds 1 to 10, storing 11 fails at the upper bound: the old value
    // and null state stay and only m_error is set. StoreRaw can still refuse, as it does for a
    // text that is too long.
    const bool ok = (!m_hasLower || CompareRaw(raw, RawLower()) >= 0) &&
                    (!m_hasUpper || CompareRaw(raw, RawUpper()) <= 0) && StoreRaw(raw);
    if (!ok) {
        m_error = 1;
        return false;
    }
    m_null = 0;
    m_changed = 1;
    return true;
}

int CCommonD::CompareTo(const CCommonD& other) const {
    AssertReadable();
    other.AssertReadable();
    return Compare(*this, other);
}

namespace {

template <class T>
int Order(const T& a, const T& b) {
    // Compares rather than subtracts, because a difference such as INT_MIN - 1 would overflow.
    return a > b ? 1 : (a < b ? -1 : 0);
}

} // namespace

// ---- text ---------------------------------------------------------------------------------------

void CStringD::Format(CString& out, LPCSTR) const {
    // A null text formats as the empty text; GetText is the one that spells out the null state.
    out = m_null ? CString() : m_value;
}

bool CStringD::Parse(LPCSTR text, LPCSTR) {
    return Set(text);
}

int CStringD::CompareRaw(const void* a, const void* b) const {
    // The order is by character and case-sensitive, so bounds on texts work the same way: "10"
    // lies below "9".
    return static_cast<const CString*>(a)->Compare(*static_cast<const CString*>(b));
}

bool CStringD::StoreRaw(const void* raw) {
    const auto& text = *static_cast<const CString*>(raw);
    if (m_maxLength > 0 && text.GetLength() > m_maxLength) return false;
    m_value = text;
    return true;
}

void CStringD::Assign(const CCommonD& source) {
    CCommonD::Assign(source);
    // The length limit is not among the members CValueD copies, so it is taken over here. The cast
    // requires the source to be a CStringD.
    m_maxLength = static_cast<const CStringD&>(source).m_maxLength;
}

// ---- integers -----------------------------------------------------------------------------------

void CIntD::Format(CString& out, LPCSTR format) const {
    char text[1024];
    wsprintfA(text, format ? format : "%ld", static_cast<long>(m_null ? 0 : m_value));
    out = text;
}

int CIntD::CompareRaw(const void* a, const void* b) const {
    return Order(*static_cast<const int*>(a), *static_cast<const int*>(b));
}

// ---- reals --------------------------------------------------------------------------------------

namespace {

char g_decimalSign = 0;

void RefreshDecimalSign() {
    char sign[2] = "";
    // The two-byte buffer holds one character and the terminator, so just the first character of
    // the profile entry survives. An empty entry leaves 0, which CFloatD::Format replaces by ".".
    GetProfileStringA("initl", "sDecimal", ".", sign, sizeof sign);
    g_decimalSign = sign[0];
}

// printf's %f, %e and %g with flags, width and precision, in the C conventions whatever the process
// locale. Answers false for any other pattern.
bool FormatReal(CString& out, LPCSTR format, double value) {
    const char* p = format;
    std::string prefix;
    while (*p && *p != '%')
        prefix += *p++;
    if (*p != '%') return false;
    ++p;
    bool left = false, plus = false, space = false, zero = false;
    for (;; ++p) {
        if (*p == '-')
            left = true;
        else if (*p == '+')
            plus = true;
        else if (*p == ' ')
            space = true;
        else if (*p == '0')
            zero = true;
        else
            break;
    }
    int width = 0;
    // The caps on width and precision keep huge numbers in a pattern from overflowing the int. The
    // precision cap also bounds the digits buffer: a double in fixed form needs at most a sign,
    // 309 digits, a point and 340 decimals, 651 of the 720 characters.
    while (*p >= '0' && *p <= '9')
        width = std::min(width * 10 + (*p++ - '0'), 512);
    int precision = 6;
    if (*p == '.') {
        ++p;
        precision = 0;
        while (*p >= '0' && *p <= '9')
            precision = std::min(precision * 10 + (*p++ - '0'), 340);
    }
    if (*p == 'l') ++p;
    const char conversion = *p;
    std::chars_format style;
    if (conversion == 'f' || conversion == 'F')
        style = std::chars_format::fixed;
    else if (conversion == 'e' || conversion == 'E')
        style = std::chars_format::scientific;
    else if (conversion == 'g' || conversion == 'G')
        style = std::chars_format::general;
    else
        return false;
    const char* suffix = p + 1;
    if (std::strchr(suffix, '%')) return false;

    char digits[720];
    std::string body;
    if (!std::isfinite(value)) {
        body = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
        // Infinity and NaN are padded with blanks even under the zero flag, as in C.
        zero = false;
    } else {
        // C treats precision 0 as 1 for %g.
        if (style == std::chars_format::general && precision == 0) precision = 1;
        auto result = std::to_chars(digits, digits + sizeof digits, value, style, precision);
        body.assign(digits, result.ptr);
    }
    if (conversion == 'E' || conversion == 'G' || conversion == 'F')
        for (char& c : body)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (body[0] != '-' && (plus || space)) body.insert(body.begin(), plus ? '+' : ' ');
    if (static_cast<int>(body.size()) < width) {
        const size_t pad = static_cast<size_t>(width) - body.size();
        if (left)
            body.append(pad, ' ');
        else if (zero)
            body.insert(body[0] == '-' || body[0] == '+' || body[0] == ' ' ? 1 : 0, pad, '0');
        else
            body.insert(0, pad, ' ');
    }
    out = (prefix + body + suffix).c_str();
    return true;
}

bool OnlyNumberCharacters(const char* text) {
    for (const char* p = text; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && !std::strchr(",.Ee", *p)) return false;
    return true;
}

// Replaces the first "." or "," by `sign` when the text holds only digits and ",.Ee".
void NormaliseDecimalSign(CString& text, char sign) {
    if (!OnlyNumberCharacters(text)) return;
    const int at = text.FindOneOf(".,");
    if (at >= 0) text.SetAt(at, sign);
}

} // namespace

char GetProcessDecimalSign() {
    return g_decimalSign;
}

CFloatD::CFloatD() {
    RefreshDecimalSign();
}

CFloatD::CFloatD(double value) {
    RefreshDecimalSign();
    // Set goes through CheckBounds, so the new value is no longer null and counts as changed.
    Set(value);
}

CFloatD::CFloatD(const CFloatD& other) : CValueD<double>(other) {
    RefreshDecimalSign();
}

void CFloatD::Format(CString& out, LPCSTR format) const {
    const double value = m_null ? 0.0 : m_value;
    if (!FormatReal(out, format ? format : "%3.5f", value)) {
        char text[1024];
        // Reached only with a caller's format, since FormatReal accepts the default pattern;
        // format is therefore not null here.
        std::snprintf(text, sizeof text, format, value);
        out = text;
    }
    char locale[4] = "";
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, locale, sizeof locale) == 0)
        std::strcpy(locale, ".");
    const int sign = out.Find(locale[0]);
    if (locale[0] && sign >= 0) {
        // Counts back over the trailing zeros but cuts only when they reach the decimal sign.
        // Where the locale's sign is ".", 3 shrinks from "3.00000" to "3.0", while 2.5 stays
        // "2.50000".
        int end = out.GetLength();
        while (end > 0 && out[end - 1] == '0')
            --end;
        // All fractional digits zero: one stays.
        if (end - 1 >= 0 && out[end - 1] == locale[0]) out = out.Left(end + 1);
    }
    NormaliseDecimalSign(out, g_decimalSign ? g_decimalSign : '.');
}

int CFloatD::CompareRaw(const void* a, const void* b) const {
    return Order(*static_cast<const double*>(a), *static_cast<const double*>(b));
}

// ---- dates and times as values ------------------------------------------------------------------

void CDateD::Format(CString& out, LPCSTR format) const {
    // A null date raises an internal error here, whereas null numbers format as zero. GetText
    // avoids this by testing the null state before it calls Format.
    AssertReadable();
    m_value.Format(out, format);
}

bool CDateD::Parse(LPCSTR text, LPCSTR format) {
    CDateI parsed;
    return parsed.Parse(text, format);
}

int CDateD::CompareRaw(const void* a, const void* b) const {
    return CompareDateValues(*static_cast<const CDateI*>(a), *static_cast<const CDateI*>(b));
}

void CTimeD::Format(CString& out, LPCSTR format) const {
    AssertReadable();
    m_value.Format(out, format);
}

bool CTimeD::Parse(LPCSTR text, LPCSTR format) {
    CTimeI parsed;
    return parsed.Parse(text, format);
}

int CTimeD::CompareRaw(const void* a, const void* b) const {
    const auto& x = *static_cast<const CTimeI*>(a);
    const auto& y = *static_cast<const CTimeI*>(b);
    if (x.m_hour != y.m_hour) return Order(x.m_hour, y.m_hour);
    if (x.m_minute != y.m_minute) return Order(x.m_minute, y.m_minute);
    return Order(x.m_second, y.m_second);
}

// ---- scanners -----------------------------------------------------------------------------------

namespace {

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// The conversion character of a printf pattern ("%ld" -> 'd').
char ConversionOf(LPCSTR format) {
    const char* p = format ? std::strchr(format, '%') : nullptr;
    if (!p) return 'd';
    ++p;
    while (*p && std::strchr("-+ #0123456789.lhL", *p))
        ++p;
    return *p;
}

// The longest prefix of `p` in decimal form: sign, digits with at most one point, an exponent.
// Answers its length, 0 when no digit is there.
size_t DecimalPrefix(const char* p) {
    size_t n = 0;
    if (p[n] == '+' || p[n] == '-') ++n;
    size_t digits = 0;
    while (p[n] >= '0' && p[n] <= '9')
        ++n, ++digits;
    if (p[n] == '.') {
        ++n;
        while (p[n] >= '0' && p[n] <= '9')
            ++n, ++digits;
    }
    if (digits == 0) return 0;
    if (p[n] == 'e' || p[n] == 'E') {
        size_t e = n + 1;
        if (p[e] == '+' || p[e] == '-') ++e;
        if (p[e] >= '0' && p[e] <= '9') {
            while (p[e] >= '0' && p[e] <= '9')
                ++e;
            n = e;
        }
    }
    return n;
}

} // namespace

bool ScanInteger(LPCSTR text, LPCSTR format, int& out) {
    const char* p = SkipBlanks(text ? text : "");
    char* end = nullptr;
    long long value;
    // Cleared because the unsigned branch reads errno afterwards, and strtoull sets it on overflow
    // but never resets it.
    errno = 0;
    if (ConversionOf(format) == 'd') {
        const long long v = std::strtoll(p, &end, 10);
        // Out-of-range input is clamped, not refused: "3000000000" gives 2147483647.
        value = v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v);
    } else {
        // strtoul of a 32-bit long: clamped to 32 bits, a negative text wrapping as it does.
        const unsigned long long v = std::strtoull(p, &end, 10);
        const bool negative = *SkipBlanks(p) == '-';
        // strtoull has already negated a text with a minus sign in 64 bits, so this undoes it to
        // test the size. "-5" gives magnitude 5, is negated again in 32 bits and ends as -5;
        // "5000000000" is clamped to UINT_MAX and ends as -1 in the int.
        unsigned long long magnitude = negative ? 0 - v : v;
        unsigned int clamped =
            magnitude > UINT_MAX || errno == ERANGE ? UINT_MAX : static_cast<unsigned>(magnitude);
        if (negative && clamped != UINT_MAX) clamped = 0u - clamped;
        value = static_cast<int>(clamped);
    }
    // Anything but blanks after the number refuses the text and leaves out untouched. Without
    // digits end stays at the start, so "abc" fails here while the empty text passes as 0.
    if (*SkipBlanks(end) != '\0') return false;
    out = static_cast<int>(value);
    return true;
}

bool ScanReal(LPCSTR text, double& out) {
    CString rest(SkipBlanks(text ? text : ""));
    NormaliseDecimalSign(rest, '.');
    const char* p = rest.GetString();
    const size_t length = DecimalPrefix(p);
    double value = 0.0;
    if (length > 0) {
        // from_chars does not accept a leading plus sign, so it is stepped over.
        const char* from = *p == '+' ? p + 1 : p;
        const auto result = std::from_chars(from, p + length, value, std::chars_format::general);
        if (result.ec != std::errc() || result.ptr != p + length) return false;
        if (!std::isfinite(value)) return false;
        // strtod reports a range error for a result too small to be held, too.
        if (value != 0.0 && std::fabs(value) < 2.2250738585072014e-308) return false;
    }
    // Without a numeric prefix value is still 0, so this refuses "abc" while the empty text passes
    // as zero.
    if (value == 0.0 && *p != '\0' && *p != '0') return false;
    if (*SkipBlanks(p + length) != '\0') return false;
    out = value;
    return true;
}

// ---- named arrays -------------------------------------------------------------------------------

int FindNamedIndex(const CMapStringToPtr& map, LPCSTR name) {
    if (!name) return -1;
    CString key(name);
    key.MakeLower();
    void* value = nullptr;
    // Lookup's result must decide, not the pointer, because index 0 is stored as a null pointer.
    if (!map.Lookup(key, value)) return -1;
    return static_cast<int>(reinterpret_cast<INT_PTR>(value));
}

void CNamedArray::MapName(LPCSTR name, int index) {
    // Lower-cased as in FindNamedIndex; otherwise a name with capitals would never be found.
    // Mapping a name again replaces its index.
    CString key(name);
    key.MakeLower();
    m_names.SetAt(key, reinterpret_cast<void*>(static_cast<INT_PTR>(index)));
}

CRecordD::~CRecordD() {
    // The array holds untyped pointers, so the cast is needed for the value's virtual destructor
    // to run.
    for (int i = GetSize() - 1; i >= 0; --i)
        delete static_cast<CCommonD*>(m_items[i]);
}

void CRecordD::SetAt(int index, CCommonD* value, LPCSTR name) {
    if (index < 0) CVDATA_BUG("Dynset overflow , number of rows is negative.");
    // The old element is deleted before the new one is stored, so value must not be the element
    // already at this index.
    if (index < GetSize()) delete static_cast<CCommonD*>(m_items[index]);
    // Growing past the end fills the gap with null pointers: index 5 in an array of 2 leaves 2 to
    // 4 null. GetAt then answers null for them, and deleting them does nothing.
    m_items.SetAtGrow(index, value);
    if (name) MapName(name, index);
}

void CRecordD::RemoveRange(int first, int last) {
    // Goes downwards because RemoveAt shifts the later elements; the indexes still to be visited
    // stay valid. With 5 elements, removing 1 to 9 starts at 4 and leaves only element 0.
    for (int i = std::min(last, GetSize() - 1); i >= first && i >= 0; --i) {
        delete static_cast<CCommonD*>(m_items[i]);
        m_items.RemoveAt(i);
    }
}

CRecordDArray::~CRecordDArray() {
    for (int i = GetSize() - 1; i >= 0; --i)
        delete static_cast<CRecordD*>(m_items[i]);
}

void CRecordDArray::SetAt(int index, CRecordD* record, LPCSTR name) {
    if (index < 0) CVDATA_BUG("Dynset overflow , number of rows is negative.");
    // The replaced record goes together with its values, so pointers to either must not be used
    // afterwards.
    if (index < GetSize()) delete static_cast<CRecordD*>(m_items[index]);
    m_items.SetAtGrow(index, record);
    if (name) MapName(name, index);
}

void CRecordDArray::RemoveRange(int first, int last) {
    for (int i = std::min(last, GetSize() - 1); i >= first && i >= 0; --i) {
        delete static_cast<CRecordD*>(m_items[i]);
        m_items.RemoveAt(i);
    }
}
