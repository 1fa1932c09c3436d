// The lstr* family and Windows' own formatter wvsprintfA.
#include "gxwin.h"
#include "internal.h"

#include <climits>
#include <cstring>

using gx::detail::FoldCase;

namespace {

// A null string sorts before every other one.
int CompareNulls(LPCSTR a, LPCSTR b) {
    // Callers come here only when at least one string is null, so a non-null a means that b is the
    // null one.
    if (a) return 1;
    if (b) return -1;
    return 0;
}

// Reduces strcmp's result, of which only the sign is specified, to -1, 0 or 1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Output of wvsprintfA: at most kMax characters, then the NUL.
struct Writer {
    // With the NUL a full result takes 1024 bytes, which the caller's buffer must hold unless the
    // text is known to be shorter.
    static constexpr int kMax = 1023;
    char* out;
    int n = 0;

    void put(char c) {
        // Characters past the limit are dropped silently, so n also stops at kMax.
        if (n < kMax) out[n++] = c;
    }
    void put(const char* s, size_t len) {
        for (size_t i = 0; i < len && n < kMax; ++i)
            out[n++] = s[i];
    }
    void pad(char c, int count) {
        for (; count > 0 && n < kMax; --count)
            out[n++] = c;
    }
};

enum class Size { Default, Short, Long, Int64 };

struct Field {
    bool left = false, zero = false, alt = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: a zero value prints as "0" without
    // one and as nothing with precision 0.
    int precision = -1;
    Size size = Size::Default;
};

// Reads a decimal field, saturating far above what the output can hold.
int ReadNumber(const char*& p) {
    int v = 0;
    while (*p >= '0' && *p <= '9') {
        // The value can reach 999999 at most, so it never overflows. Further digits are still
        // consumed, or they would be taken for the conversion letter.
        if (v < 100000) v = v * 10 + (*p - '0');
        ++p;
    }
    return v;
}

void WriteInteger(Writer& w, const Field& field, uint64_t magnitude, bool negative, unsigned base,
                  bool upper) {
    // The longest 64-bit value has 20 decimal digits. They are collected last digit first and
    // written out backwards below.
    char digits[24];
    int nd = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    while (magnitude) {
        digits[nd++] = set[magnitude % base];
        magnitude /= base;
    }
    // Precision is the minimum number of digits; a zero value with precision 0 has none.
    int minDigits = field.precision >= 0 ? field.precision : 1;
    if (minDigits > Writer::kMax) minDigits = Writer::kMax;
    int zeros = minDigits > nd ? minDigits - nd : 0;
    const char* prefix = negative ? "-" : "";
    // A zero value has no digits here and so gets no 0x prefix.
    if (field.alt && base == 16 && nd > 0) prefix = upper ? "0X" : "0x";
    int prefixLen = static_cast<int>(std::strlen(prefix));
    int len = prefixLen + zeros + nd;
    int fill = field.width > len ? field.width - len : 0;
    // Zero padding goes between the sign and the digits: "%05d" with -42 has length 3 and fill 2,
    // giving "-0042". Left alignment or a given precision turns it off.
    if (field.zero && !field.left && field.precision < 0) {
        zeros += fill;
        fill = 0;
    }
    if (!field.left) w.pad(' ', fill);
    w.put(prefix, prefixLen);
    w.pad('0', zeros);
    while (nd > 0)
        w.put(digits[--nd]);
    if (field.left) w.pad(' ', fill);
}

// A narrow or wide string, cut to the precision and padded to the width.
template <class C>
void WriteString(Writer& w, const Field& field, const C* s) {
    static const C kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!s) s = kNull;
    size_t len = 0;
    size_t limit = field.precision >= 0 ? static_cast<size_t>(field.precision) : SIZE_MAX;
    // The limit is tested before the character is read, so with a precision the string needs no
    // NUL within that many characters.
    while (len < limit && s[len])
        ++len;
    int fill = field.width > static_cast<int>(len) ? field.width - static_cast<int>(len) : 0;
    if (!field.left) w.pad(' ', fill);
    for (size_t i = 0; i < len; ++i) {
        if constexpr (sizeof(C) == 1) {
            w.put(s[i]);
        } else {
            // Each wide unit yields exactly one byte, a question mark if it has no equivalent, so
            // the padding computed from len is right for both kinds.
            int b = gx::WideToCp1252(s[i]);
            w.put(b < 0 ? '?' : static_cast<char>(b));
        }
    }
    if (field.left) w.pad(' ', fill);
}

void WriteChar(Writer& w, const Field& field, char c) {
    int fill = field.width > 1 ? field.width - 1 : 0;
    if (!field.left) w.pad(' ', fill);
    w.put(c);
    if (field.left) w.pad(' ', fill);
}

} // namespace

extern "C" {

int lstrcmpA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return CompareNulls(a, b);
    return Sign(std::strcmp(a, b));
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return CompareNulls(a, b);
    for (;; ++a, ++b) {
        // The folded characters are compared as unsigned bytes, so those from 0x80 up sort after
        // ASCII.
        unsigned char ca = FoldCase(*a), cb = FoldCase(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

int lstrlenA(LPCSTR s) {
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

LPSTR lstrcpyA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcpy(dst, src);
}

LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max) {
    // max counts the NUL: with max 4, "hello" becomes "hel". A null source leaves an empty string.
    if (!dst || max <= 0) return dst;
    int i = 0;
    if (src)
        for (; i < max - 1 && src[i]; ++i)
            dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

int wvsprintfA(LPSTR out, LPCSTR format, va_list args) {
    if (!out) return 0;
    Writer w{out};
    if (!format) {
        out[0] = '\0';
        return 0;
    }
    va_list ap;
    // Arguments are taken from a copy, so the caller's list is not advanced.
    va_copy(ap, args);
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            w.put(*p++);
            continue;
        }
        // Remembers the percent sign, so that a specification not understood can be copied out
        // whole.
        const char* start = p++;
        if (*p == '%') {
            w.put('%');
            ++p;
            continue;
        }
        Field field;
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '0')
                field.zero = true;
            else if (*p == '#')
                field.alt = true;
            else
                break;
        }
        field.width = ReadNumber(p);
        if (*p == '.') {
            ++p;
            // A point without digits reads as precision 0.
            field.precision = ReadNumber(p);
        }
        bool sizeOk = true;
        if (*p == 'h') {
            field.size = Size::Short;
            ++p;
        } else if (*p == 'l') {
            ++p;
            field.size = Size::Long;
            if (*p == 'l') {
                field.size = Size::Int64;
                ++p;
            }
        } else if (*p == 'I') {
            if (p[1] == '6' && p[2] == '4') {
                field.size = Size::Int64;
                p += 3;
            } else if (p[1] == '3' && p[2] == '2') {
                field.size = Size::Long;
                p += 3;
            } else {
                sizeOk = false;
            }
        }
        char conv = sizeOk ? *p : '\0';
        switch (conv) {
        case 'd':
        case 'i': {
            int64_t v;
            if (field.size == Size::Int64)
                v = va_arg(ap, long long);
            else if (field.size == Size::Short)
                v = static_cast<short>(va_arg(ap, int));
            else
                v = va_arg(ap, int);
            // Negating in unsigned arithmetic gives the right magnitude even for the lowest 64-bit
            // value, which has no positive counterpart.
            uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            WriteInteger(w, field, mag, v < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t v;
            if (field.size == Size::Int64)
                v = va_arg(ap, unsigned long long);
            else if (field.size == Size::Short)
                v = static_cast<unsigned short>(va_arg(ap, unsigned));
            else
                v = va_arg(ap, unsigned);
            WriteInteger(w, field, v, false, conv == 'u' ? 10 : 16, conv == 'X');
            break;
        }
        case 'p': {
            Field pf = field;
            pf.alt = false;
            // Two digits per byte: 16 for a 64-bit pointer. A given precision also disables the
            // zero flag, so a larger width pads with blanks.
            pf.precision = 2 * sizeof(void*);
            WriteInteger(w, pf, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false, 16, true);
            break;
        }
        case 'c':
        case 'C': {
            int v = va_arg(ap, int);
            // Lower case c is narrow unless l is given, upper case C wide unless h is given; s and
            // S follow the same rule.
            bool wide = conv == 'C' ? field.size != Size::Short : field.size == Size::Long;
            if (wide) {
                int b = gx::WideToCp1252(static_cast<char16_t>(v));
                WriteChar(w, field, b < 0 ? '?' : static_cast<char>(b));
            } else {
                WriteChar(w, field, static_cast<char>(v));
            }
            break;
        }
        case 's':
        case 'S': {
            bool wide = conv == 'S' ? field.size != Size::Short : field.size == Size::Long;
            if (wide)
                WriteString(w, field, va_arg(ap, const char16_t*));
            else
                WriteString(w, field, va_arg(ap, const char*));
            break;
        }
        default:
            // No floating point and no unknown conversion: the text is copied and no argument is
            // consumed.
            if (*p) ++p;
            w.put(start, static_cast<size_t>(p - start));
            // p already stands behind the copied text, so the increment after the switch must be
            // skipped.
            continue;
        }
        ++p;
    }
    va_end(ap);
    // n is at most kMax, so the NUL lands at index 1023 at the latest.
    out[w.n] = '\0';
    return w.n;
}

int wsprintfA(LPSTR out, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(out, format, args);
    va_end(args);
    return n;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The product of two ints always fits in 64 bits, and only the final quotient needs a range
    // check.
    const long long product = static_cast<long long>(number) * numerator;
    const long long magnitude = product < 0 ? -product : product;
    const long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    // Rounding works on magnitudes, so halves move away from zero: 5 * 1 / 2 gives (5 + 1) / 2 =
    // 3, and -5 gives -3.
    const long long q = (magnitude + divisor / 2) / divisor;
    const long long result = (product < 0) != (denominator < 0) ? -q : q;
    // A result outside int answers -1, the same as a zero denominator.
    if (result > INT_MAX || result < INT_MIN) return -1;
    return static_cast<int>(result);
}

} // extern "C"
