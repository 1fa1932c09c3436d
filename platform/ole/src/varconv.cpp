// VariantChangeType: coercion among the empty value, the integer and real types, currency, dates
// (as numbers), booleans and text.
//
// Numbers are read and written in the C convention (decimal '.', no grouping), whatever the process
// locale. Reals go to integers with round-half-to-even; a value outside the target's range gives
// DISP_E_OVERFLOW; a conversion that has no meaning (text that is no number, an object, VT_NULL)
// gives DISP_E_TYPEMISMATCH. A boolean is -1 (true) or 0; its text is "-1" or "0", or "True" or
// "False" with VARIANT_ALPHABOOL. Dates convert to and from numbers only.
#include "oleimpl.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Valid range of a DATE: the years 100 to 9999.
constexpr double kMinDate = -657434.0;
// The bound is exclusive so that times within the last day still pass: 2958465.75 is accepted,
// 2958466.0 is not.
constexpr double kMaxDateExclusive = 2958466.0;
// Currency is a signed count of ten-thousandths, so 1.5 is held as 15000. The constant is signed
// too, which keeps the sign of quotients and remainders in toSigned.
constexpr int64_t kCurrencyScale = 10000;

// The common form between numberOf or parseNumber, which fill it, and the to... functions, which
// read it. The kind says which of i, u and r holds the value; the defaults make an integer zero.
struct Number {
    enum Kind { Int, UInt, Real, Currency } kind = Int;
    int64_t i = 0; // Int, and Currency (scaled by 10000)
    uint64_t u = 0;
    double r = 0;
    // Read by toUnsigned alone, which could not otherwise tell a true, stored as -1, from a
    // negative number that must overflow.
    bool fromBool = false;
};

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3, which is odd, so
// it gives -2. NaN and the infinities come out unchanged, and the callers' range tests refuse
// them.
double roundHalfEven(double x) {
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The BSTR's text without surrounding white space, as ASCII; false when it holds anything else.
bool asciiText(BSTR text, std::string& out) {
    // SysStringLen counts a null BSTR as empty and does not stop at an embedded zero character.
    // Blank text therefore succeeds with an empty result, and the callers decide what that means.
    size_t begin = 0, end = SysStringLen(text);
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    out.clear();
    out.reserve(end - begin);
    for (size_t k = begin; k < end; ++k) {
        // The check must come before the narrowing below: U+0131 cut to one byte would be 0x31,
        // the digit 1.
        if (text[k] == 0 || text[k] > 0x7F) return false;
        out.push_back(char(text[k]));
    }
    return true;
}

// Parses [+|-]digits[.digits][(e|E)[+|-]digits], with at least one mantissa digit. A text without
// fraction or exponent that fits a 64-bit integer stays an integer, so large integers keep every
// digit.
HRESULT parseNumber(BSTR text, Number& n) {
    // The grammar is checked by hand before std::from_chars converts, since from_chars alone would
    // also take words such as "inf" and "nan" and would stop quietly at trailing characters.
    std::string s;
    if (!asciiText(text, s)) return DISP_E_TYPEMISMATCH;
    const char* p = s.data();
    const char* const end = p + s.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Conversion starts after the sign, because from_chars accepts no leading '+'. The sign is
    // applied to the result instead.
    const char* const mantissa = p;
    size_t digits = 0;
    // Decimal position of the first significant digit, for telling overflow from underflow.
    long magnitude = 0;
    bool seenNonZero = false, fraction = false, exponentPart = false;
    // A nonzero value lies below 10^magnitude and not below 10^(magnitude-1), before the exponent
    // is applied. "123" gives 3; "0.001" gives -2, one step down for each zero between the point
    // and the 1.
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (*p != '0') seenNonZero = true;
        if (seenNonZero) ++magnitude;
    }
    if (p < end && *p == '.') {
        fraction = true;
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (*p != '0') seenNonZero = true;
            if (!seenNonZero) --magnitude;
        }
    }
    // Refuses empty text, a lone sign, "." and "e5", while ".5" and "5." go on.
    if (digits == 0) return DISP_E_TYPEMISMATCH;
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        exponentPart = true;
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        if (p == end || *p < '0' || *p > '9') return DISP_E_TYPEMISMATCH;
        // The exponent stops growing once it reaches 100000, so it cannot exceed 999999 or
        // overflow a long, yet all its digits are still consumed.
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        if (negativeExponent) exponent = -exponent;
    }
    if (p != end) return DISP_E_TYPEMISMATCH;

    // Integers that do not fit here, such as 18446744073709551616 or anything below -2^63, are not
    // errors; they fall through and are read as reals.
    if (!fraction && !exponentPart) {
        uint64_t mag;
        const auto r = std::from_chars(mantissa, end, mag);
        if (r.ec == std::errc()) {
            if (negative && mag <= uint64_t(1) << 63) {
                n.kind = Number::Int;
                // -2^63 has no positive counterpart in int64_t, so it is set directly instead of
                // by negation.
                n.i = mag == uint64_t(1) << 63 ? std::numeric_limits<int64_t>::min() : -int64_t(mag);
                return S_OK;
            }
            if (!negative) {
                if (mag <= uint64_t(std::numeric_limits<int64_t>::max())) {
                    n.kind = Number::Int;
                    n.i = int64_t(mag);
                } else {
                    n.kind = Number::UInt;
                    n.u = mag;
                }
                return S_OK;
            }
        }
    }
    double value;
    const auto r = std::from_chars(mantissa, end, value);
    // from_chars reports overflow and underflow with the same code and leaves value unset. "1e400"
    // has 1 + 400 > 0 and overflows; "1e-400" has 1 - 400 < 0 and becomes 0.
    if (r.ec == std::errc::result_out_of_range) {
        if (seenNonZero && magnitude + exponent > 0) return DISP_E_OVERFLOW;
        value = 0;
    } else if (r.ec != std::errc() || r.ptr != end) {
        return DISP_E_TYPEMISMATCH;
    }
    n.kind = Number::Real;
    n.r = negative ? -value : value;
    return S_OK;
}

// Only s is folded, so word must be given in lower case. The folding covers ASCII letters alone
// and does not depend on the locale.
bool equalsIgnoreCase(const std::string& s, const char* word) {
    const size_t n = std::strlen(word);
    if (s.size() != n) return false;
    for (size_t k = 0; k < n; ++k) {
        char c = s[k];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != word[k]) return false;
    }
    return true;
}

// The numeric value of a source VARIANT (by value). Empty is 0; a boolean is -1 or 0.
HRESULT numberOf(const VARIANT& v, Number& n) {
    // After the reset, n is an integer zero without the boolean mark, so the cases below set only
    // what differs, and VT_EMPTY sets nothing.
    n = Number{};
    switch (v.vt) {
    case VT_EMPTY:
        return S_OK;
    case VT_I1:
        // Plain char may be unsigned on some platforms; the cast makes the byte 0xFF read as -1
        // everywhere.
        n.i = int8_t(v.cVal);
        return S_OK;
    case VT_I2:
        n.i = v.iVal;
        return S_OK;
    case VT_I4:
        n.i = v.lVal;
        return S_OK;
    case VT_INT:
        n.i = v.intVal;
        return S_OK;
    case VT_I8:
        n.i = v.llVal;
        return S_OK;
    case VT_UI1:
        n.i = v.bVal;
        return S_OK;
    case VT_UI2:
        n.i = v.uiVal;
        return S_OK;
    case VT_UI4:
        n.i = v.ulVal;
        return S_OK;
    case VT_UINT:
        n.i = v.uintVal;
        return S_OK;
    case VT_UI8:
        // Kept unsigned, because values from 2^63 up do not fit the signed field.
        n.kind = Number::UInt;
        n.u = v.ullVal;
        return S_OK;
    case VT_R4:
        n.kind = Number::Real;
        n.r = v.fltVal;
        return S_OK;
    case VT_R8:
        n.kind = Number::Real;
        n.r = v.dblVal;
        return S_OK;
    case VT_DATE:
        n.kind = Number::Real;
        n.r = v.date;
        return S_OK;
    case VT_CY:
        n.kind = Number::Currency;
        n.i = v.cyVal.int64;
        return S_OK;
    case VT_BOOL:
        // Any nonzero boolVal counts as true, so a stored 1 also becomes -1.
        n.i = v.boolVal ? -1 : 0;
        n.fromBool = true;
        return S_OK;
    case VT_BSTR:
        return parseNumber(v.bstrVal, n);
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Requires lo <= 0 <= hi. The value is rounded first and checked against the range afterwards; out
// is written only on success.
HRESULT toSigned(const Number& n, int64_t lo, int64_t hi, int64_t& out) {
    int64_t value;
    switch (n.kind) {
    case Number::Int:
        value = n.i;
        break;
    case Number::UInt:
        if (n.u > uint64_t(hi)) return DISP_E_OVERFLOW;
        value = int64_t(n.u);
        break;
    case Number::Real: {
        // Because rounding comes first, 127.4 fits an 8-bit target as 127 but 127.5 becomes 128
        // and overflows. The test below is written in the negated form so that NaN, which fails
        // every comparison, is refused too.
        const double r = roundHalfEven(n.r);
        // double(hi) + 1 is the first value above the range (2^63 for the 64-bit type).
        if (!(r >= double(lo) && r < double(hi) + 1.0)) return DISP_E_OVERFLOW;
        value = int64_t(r);
        break;
    }
    case Number::Currency: {
        // Done in integers to stay exact. Division truncates toward zero and the remainder takes
        // the sign of the amount, hence one adjustment per direction. 25000 (2.5) has q 2, even,
        // and stays 2; 35000 gives 4; -35000 has q -3 and remainder -5000 and gives -4.
        int64_t q = n.i / kCurrencyScale;
        const int64_t rem = n.i % kCurrencyScale;
        const int64_t half = kCurrencyScale / 2;
        if (rem > half || (rem == half && (q & 1))) ++q;
        if (rem < -half || (rem == -half && (q & 1))) --q;
        value = q;
        break;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
    if (value < lo || value > hi) return DISP_E_OVERFLOW;
    out = value;
    return S_OK;
}

// A boolean true, -1, becomes the unsigned type's all-ones value, as the 16-bit VARIANT_BOOL's bits
// widen.
HRESULT toUnsigned(const Number& n, uint64_t hi, uint64_t& out) {
    if (n.fromBool) {
        // hi doubles as the all-ones pattern: true becomes 255 for VT_UI1 and 4294967295 for
        // VT_UI4. This must precede the switch, where -1 would be refused as negative.
        out = n.i ? hi : 0;
        return S_OK;
    }
    switch (n.kind) {
    case Number::UInt:
        if (n.u > hi) return DISP_E_OVERFLOW;
        out = n.u;
        return S_OK;
    case Number::Real: {
        // Small negatives that round to zero are accepted: -0.5 gives 0, while -0.6 gives -1 and
        // overflows.
        const double r = roundHalfEven(n.r);
        if (!(r >= 0 && r < double(hi) + 1.0)) return DISP_E_OVERFLOW;
        out = uint64_t(r);
        return S_OK;
    }
    default: {
        int64_t value;
        const HRESULT hr =
            toSigned(n, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value);
        if (FAILED(hr)) return hr;
        // The sign is tested before the cast, since -1 cast to uint64_t would pass a 64-bit hi.
        if (value < 0 || uint64_t(value) > hi) return DISP_E_OVERFLOW;
        out = uint64_t(value);
        return S_OK;
    }
    }
}

// Integers beyond 2^53 may lose low digits here. Currency is divided as a double, so 15000 gives
// 1.5.
double toReal(const Number& n) {
    switch (n.kind) {
    case Number::Int:
        return double(n.i);
    case Number::UInt:
        return double(n.u);
    case Number::Currency:
        return double(n.i) / kCurrencyScale;
    default:
        return n.r;
    }
}

HRESULT toCurrency(const Number& n, int64_t& out) {
    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / kCurrencyScale;
    switch (n.kind) {
    case Number::Int:
        // The limit, 922337203685477 whole units, is tested before multiplying because signed
        // overflow is undefined.
        if (n.i > limit || n.i < -limit) return DISP_E_OVERFLOW;
        out = n.i * kCurrencyScale;
        return S_OK;
    case Number::UInt:
        if (n.u > uint64_t(limit)) return DISP_E_OVERFLOW;
        out = int64_t(n.u) * kCurrencyScale;
        return S_OK;
    case Number::Currency:
        out = n.i;
        return S_OK;
    default: {
        // Rounds to four decimals, so 1.23456 becomes 12346. The upper bound below is exclusive,
        // as 2^63 itself does not fit, and NaN fails the test.
        const double r = roundHalfEven(n.r * kCurrencyScale);
        if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return DISP_E_OVERFLOW;
        out = int64_t(r);
        return S_OK;
    }
    }
}

// text need not be zero-terminated, and length 0 gives an empty BSTR, not a null one. On success
// out owns the string; on failure it is untouched.
HRESULT textResult(const char* text, size_t length, VARIANT& out) {
    BSTR s = SysAllocStringLen(nullptr, UINT(length));
    if (!s) return E_OUTOFMEMORY;
    for (size_t k = 0; k < length; ++k)
        s[k] = char16_t(static_cast<unsigned char>(text[k]));
    out.vt = VT_BSTR;
    out.bstrVal = s;
    return S_OK;
}

// A real with the given significant digits, as printf's "%.*G" in the C locale ("0.1", "1E+20").
size_t formatReal(char* buf, size_t size, double value, int precision, bool single) {
    // Handled apart so that negative zero is written "0" and not "-0".
    if (value == 0) {
        buf[0] = '0';
        return 1;
    }
    const auto r = single
                       ? std::to_chars(buf, buf + size, float(value), std::chars_format::general, precision)
                       : std::to_chars(buf, buf + size, value, std::chars_format::general, precision);
    // to_chars writes a lower-case exponent and no terminator, so the loop and the returned length
    // both rely on r.ptr.
    for (char* p = buf; p < r.ptr; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    return size_t(r.ptr - buf);
}

HRESULT toText(const VARIANT& v, USHORT flags, VARIANT& out) {
    char buf[64];
    size_t n = 0;
    switch (v.vt) {
    case VT_EMPTY:
        break;
    case VT_BOOL:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            return v.boolVal ? textResult("True", 4, out) : textResult("False", 5, out);
        return v.boolVal ? textResult("-1", 2, out) : textResult("0", 1, out);
    case VT_R4:
        // Seven digits suit a float: 0.1f widened to double and written with fifteen would read
        // 0.100000001490116.
        n = formatReal(buf, sizeof buf, v.fltVal, 7, true);
        break;
    case VT_R8:
        n = formatReal(buf, sizeof buf, v.dblVal, 15, false);
        break;
    case VT_CY: {
        const int64_t c = v.cyVal.int64;
        // Subtracting in unsigned arithmetic gives the right magnitude even for the most negative
        // amount, whose signed negation would overflow.
        const uint64_t mag = c < 0 ? uint64_t(0) - uint64_t(c) : uint64_t(c);
        if (c < 0) buf[n++] = '-';
        n = size_t(std::to_chars(buf + n, buf + sizeof buf, mag / kCurrencyScale).ptr - buf);
        if (unsigned fraction = unsigned(mag % kCurrencyScale)) {
            buf[n++] = '.';
            // Writes the decimals from the left and stops when nothing remains, which drops
            // trailing zeros but keeps leading ones: fraction 2500 gives ".25" and fraction 50
            // gives ".005".
            for (unsigned scale = kCurrencyScale / 10; fraction; scale /= 10) {
                buf[n++] = char('0' + fraction / scale);
                fraction %= scale;
            }
        }
        break;
    }
    case VT_DATE:
        // Dates take part as numbers only; there is no calendar text.
        return DISP_E_TYPEMISMATCH;
    default: {
        Number num;
        const HRESULT hr = numberOf(v, num);
        if (FAILED(hr)) return hr;
        const auto r = num.kind == Number::UInt ? std::to_chars(buf, buf + sizeof buf, num.u)
                                                : std::to_chars(buf, buf + sizeof buf, num.i);
        n = size_t(r.ptr - buf);
        break;
    }
    }
    return textResult(buf, n, out);
}

// Nothing is rounded first, so 0.4 and a currency of 0.0001 both count as nonzero.
bool isNonZero(const Number& n) {
    return n.kind == Number::UInt ? n.u != 0 : n.kind == Number::Real ? n.r != 0 : n.i != 0;
}

// Text is tried as the words true and false, in any case and with outer white space ignored, and
// then as a number. "2" is true, "0.0" is false, and "1e400" fails with the parser's overflow
// code.
HRESULT toBool(const VARIANT& v, VARIANT& out) {
    bool value;
    if (v.vt == VT_BSTR) {
        std::string s;
        if (asciiText(v.bstrVal, s) && equalsIgnoreCase(s, "true")) {
            value = true;
        } else if (asciiText(v.bstrVal, s) && equalsIgnoreCase(s, "false")) {
            value = false;
        } else {
            Number n;
            const HRESULT hr = parseNumber(v.bstrVal, n);
            if (FAILED(hr)) return hr;
            value = isNonZero(n);
        }
    } else {
        Number n;
        const HRESULT hr = numberOf(v, n);
        if (FAILED(hr)) return hr;
        value = isNonZero(n);
    }
    out.vt = VT_BOOL;
    out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT toInterface(const VARIANT& v, VARTYPE vt, VARIANT& out) {
    if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    out.vt = vt;
    out.punkVal = nullptr;
    // A null object converts to a null pointer of the requested interface type.
    if (!v.punkVal) return S_OK;
    void* result = nullptr;
    if (FAILED(v.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &result)) ||
        !result) {
        // VariantChangeType drops a failed result without clearing it, so out must not be left
        // claiming an interface.
        out.vt = VT_EMPTY;
        return DISP_E_TYPEMISMATCH;
    }
    out.punkVal = static_cast<IUnknown*>(result);
    return S_OK;
}

bool isValidTarget(VARTYPE vt) {
    // IsValidVariantType accepts the reference flag, so it is refused here. Array types pass this
    // test; coerce answers them with DISP_E_TYPEMISMATCH.
    if (vt & VT_BYREF) return false;
    if (vt == VT_EMPTY || vt == VT_NULL) return true;
    return gx::ole::IsValidVariantType(vt);
}

// Declared ahead because throughValue and coerce call each other.
HRESULT coerce(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT& out);

// An object read through its value member (DISPID_VALUE), whose result is converted in turn (an
// object that answers an object is not read again). A null object, or one without a value member or
// whose value member fails, does not convert.
HRESULT throughValue(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT& out) {
    if (!v.punkVal) return DISP_E_TYPEMISMATCH;
    IDispatch* disp = nullptr;
    if (FAILED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) || !disp)
        return DISP_E_TYPEMISMATCH;
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Both flags are passed so that the value member may be a method or a property.
    HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr);
    disp->Release();
    if (FAILED(hr)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    VARIANT plain;
    VariantInit(&plain);
    // The member may answer with a reference, while coerce needs a by-value source. The copy owns
    // its content, so value can be cleared before the conversion.
    hr = VariantCopyInd(&plain, &value);
    VariantClear(&value);
    if (SUCCEEDED(hr)) hr = coerce(plain, USHORT(flags | VARIANT_NOVALUEPROP), vt, out);
    VariantClear(&plain);
    return hr;
}

// Converts the by-value source v into a new value of type vt in out (VT_EMPTY on entry).
HRESULT coerce(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT& out) {
    if ((vt | v.vt) & VT_ARRAY) return DISP_E_TYPEMISMATCH;
    // out is already empty, so any source other than an array succeeds here, including VT_NULL and
    // a record.
    if (vt == VT_EMPTY) return S_OK;
    if (vt == VT_RECORD || v.vt == VT_RECORD) return DISP_E_TYPEMISMATCH; // records convert to nothing
    if (vt == VT_NULL || vt == VT_ERROR || vt == VT_DECIMAL) return DISP_E_TYPEMISMATCH;
    // Decided before the source type is looked at, so that an object asked for an interface is
    // queried and not read through its value member.
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) return toInterface(v, vt, out);
    switch (v.vt) {
    case VT_NULL:
    case VT_ERROR:
    case VT_DECIMAL:
        return DISP_E_TYPEMISMATCH;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return (flags & VARIANT_NOVALUEPROP) ? DISP_E_TYPEMISMATCH : throughValue(v, flags, vt, out);
    default:
        break;
    }
    if (vt == VT_BSTR) return toText(v, flags, out);
    if (vt == VT_BOOL) return toBool(v, out);

    Number n;
    // Without this line text such as "2.5" would parse as a number and become a date.
    if (vt == VT_DATE && v.vt == VT_BSTR) return DISP_E_TYPEMISMATCH;
    HRESULT hr = numberOf(v, n);
    if (FAILED(hr)) return hr;
    int64_t s = 0;
    uint64_t u = 0;
    // Each case stores its field only if the value fits; the type is set once, after the switch,
    // so a failure leaves out empty.
    switch (vt) {
    case VT_I1:
        if (SUCCEEDED(hr = toSigned(n, INT8_MIN, INT8_MAX, s))) out.cVal = CHAR(int8_t(s));
        break;
    case VT_I2:
        if (SUCCEEDED(hr = toSigned(n, INT16_MIN, INT16_MAX, s))) out.iVal = SHORT(s);
        break;
    case VT_I4:
        if (SUCCEEDED(hr = toSigned(n, INT32_MIN, INT32_MAX, s))) out.lVal = LONG(s);
        break;
    case VT_INT:
        if (SUCCEEDED(hr = toSigned(n, INT32_MIN, INT32_MAX, s))) out.intVal = INT(s);
        break;
    case VT_I8:
        if (SUCCEEDED(hr = toSigned(n, INT64_MIN, INT64_MAX, s))) out.llVal = s;
        break;
    case VT_UI1:
        if (SUCCEEDED(hr = toUnsigned(n, UINT8_MAX, u))) out.bVal = BYTE(u);
        break;
    case VT_UI2:
        if (SUCCEEDED(hr = toUnsigned(n, UINT16_MAX, u))) out.uiVal = USHORT(u);
        break;
    case VT_UI4:
        if (SUCCEEDED(hr = toUnsigned(n, UINT32_MAX, u))) out.ulVal = ULONG(u);
        break;
    case VT_UINT:
        if (SUCCEEDED(hr = toUnsigned(n, UINT32_MAX, u))) out.uintVal = UINT(u);
        break;
    case VT_UI8:
        if (SUCCEEDED(hr = toUnsigned(n, UINT64_MAX, u))) out.ullVal = u;
        break;
    case VT_R4: {
        const double d = toReal(n);
        // A finite 1E+39 overflows, but infinities and NaN have float forms and pass through.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
        out.fltVal = float(d);
        break;
    }
    case VT_R8:
        out.dblVal = toReal(n);
        break;
    case VT_DATE: {
        const double d = toReal(n);
        if (!(d >= kMinDate && d < kMaxDateExclusive)) return DISP_E_OVERFLOW;
        out.date = d;
        break;
    }
    case VT_CY:
        if (SUCCEEDED(hr = toCurrency(n, s))) out.cyVal.int64 = s;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    if (SUCCEEDED(hr)) out.vt = vt;
    return hr;
}

} // namespace

extern "C" {

// dst must hold a valid VARIANT on entry, because its old content is released. On a failed
// conversion it keeps that content.
HRESULT VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
    if (!dst || !src) return E_INVALIDARG;
    VARIANT view;
    // The view borrows the pointers of src and must not be cleared.
    HRESULT hr = gx::ole::Dereference(src, &view);
    if (FAILED(hr)) return hr;
    if (!isValidTarget(vt)) return DISP_E_BADVARTYPE;
    VARIANT result;
    VariantInit(&result);
    // Equal types are copied without coerce, which is how arrays, records, decimals and VT_NULL
    // can succeed. The type compared is the one behind a reference.
    hr = view.vt == vt ? VariantCopy(&result, &view) : coerce(view, flags, vt, result);
    if (FAILED(hr)) return hr;
    // The source may be dst itself: it is released only now that the result stands alone.
    hr = VariantClear(dst);
    if (FAILED(hr)) {
        // dst could not be cleared, so the new value has no owner and is released here.
        VariantClear(&result);
        return hr;
    }
    *dst = result;
    return S_OK;
}

} // extern "C"
