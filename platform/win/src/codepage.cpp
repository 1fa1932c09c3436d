// Conversions between narrow text (Windows-1252 or UTF-8) and UTF-16.
#include "gxwin.h"
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace {

using gx::Cp1252ToWide;
using gx::WideToCp1252;

// Converts text both ways between UTF-16 and Windows-1252 or UTF-8. The decoding and encoding
// templates write through an output object with a put method: Sink serves the Windows calls with a
// bounded buffer or a bare count, and Grow serves the gx helpers with a growing string. A false
// put ends the conversion as Status::NoRoom, and Finish turns the status into the count or 0 with
// an error set.
constexpr char16_t kReplacement = 0xFFFD;

// Output of a conversion: counts only when dst is null, else writes at most cap units.
template <class T>
struct Sink {
    T* dst;
    size_t cap;
    size_t n = 0;
    bool overflow = false;

    // With a null dst only n advances, so a counting pass runs the same code as the real one and
    // gives the size it needs.
    bool put(T c) {
        if (dst) {
            if (n >= cap) {
                overflow = true;
                return false;
            }
            dst[n] = c;
        }
        ++n;
        return true;
    }
};

enum class Status { Ok, Invalid, NoRoom };

// UTF-8 to UTF-16. A malformed sequence (its maximal valid prefix) becomes one U+FFFD, or fails
// when strict.
template <class Out>
Status DecodeUtf8(const unsigned char* s, size_t n, bool strict, Out& out) {
    size_t i = 0;
    while (i < n) {
        unsigned c = s[i];
        if (c < 0x80) {
            if (!out.put(char16_t(c))) return Status::NoRoom;
            ++i;
            continue;
        }
        int need = 0;
        uint32_t cp = 0;
        // The allowed range of the next continuation byte. Only the byte after the lead can have a
        // narrower range than 80 to BF.
        unsigned lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms, so they match no branch. Like stray
        // continuation bytes and F5 to FF, they leave need at 0 and count as malformed.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0; // no overlong forms
            if (c == 0xED) hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F; // nothing above U+10FFFF
        }
        size_t j = i + 1;
        int k = 0;
        if (need > 0) {
            for (; k < need && j < n; ++k, ++j) {
                unsigned b = s[j];
                if (b < lo || b > hi) break;
                // The narrower range held for the second byte only; later ones may be anything
                // from 80 to BF.
                lo = 0x80;
                hi = 0xBF;
                cp = (cp << 6) | (b & 0x3F);
            }
        }
        // Decoding resumes at the byte that broke the sequence, which may start a character of its
        // own: E2 82 41 gives U+FFFD and then "A". Since j starts at i + 1, the loop always moves
        // on.
        i = j;
        if (need == 0 || k < need) {
            if (strict) return Status::Invalid;
            if (!out.put(kReplacement)) return Status::NoRoom;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its top ten bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            if (!out.put(char16_t(0xD800 + (cp >> 10))) || !out.put(char16_t(0xDC00 + (cp & 0x3FF))))
                return Status::NoRoom;
        } else if (!out.put(char16_t(cp))) {
            return Status::NoRoom;
        }
    }
    return Status::Ok;
}

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD, or fails when strict.
template <class Out>
Status EncodeUtf8(const char16_t* s, size_t n, bool strict, Out& out) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // The reverse of the split in DecodeUtf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200
                // = 0x1F600. The extra step of i skips the low half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else if (strict) {
                return Status::Invalid;
            } else {
                cp = kReplacement;
            }
        }
        bool ok;
        if (cp < 0x80) {
            ok = out.put(char(cp));
        } else if (cp < 0x800) {
            ok = out.put(char(0xC0 | (cp >> 6))) && out.put(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC becomes E2 82 AC. The chain stops at the first byte that does not fit.
            ok = out.put(char(0xE0 | (cp >> 12))) && out.put(char(0x80 | ((cp >> 6) & 0x3F))) &&
                 out.put(char(0x80 | (cp & 0x3F)));
        } else {
            ok = out.put(char(0xF0 | (cp >> 18))) && out.put(char(0x80 | ((cp >> 12) & 0x3F))) &&
                 out.put(char(0x80 | ((cp >> 6) & 0x3F))) && out.put(char(0x80 | (cp & 0x3F)));
        }
        if (!ok) return Status::NoRoom;
    }
    return Status::Ok;
}

// UTF-16 to Windows-1252: a unit (or surrogate pair) the page lacks becomes the default character.
template <class Out>
Status EncodeAnsi(const char16_t* s, size_t n, char fallback, bool* usedDefault, Out& out) {
    for (size_t i = 0; i < n; ++i) {
        int b = WideToCp1252(s[i]);
        if (b < 0) {
            // Both halves of a pair are consumed, so one character outside the page gives one
            // default character, not two.
            if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
                ++i;
            b = static_cast<unsigned char>(fallback);
            if (usedDefault) *usedDefault = true;
        }
        if (!out.put(char(b))) return Status::NoRoom;
    }
    return Status::Ok;
}

bool IsAnsiPage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == 1252;
}

// Windows' result convention: the count, or 0 with the error set.
int Finish(Status status, size_t count) {
    if (status == Status::NoRoom) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (status == Status::Invalid) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return static_cast<int>(count);
}

} // namespace

extern "C" {

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
    // A length of -1 means the text ends at its NUL; a length of 0 is an error. A dstLen of 0 asks
    // for the needed size, whatever dst is.
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsAnsiPage(codePage) && codePage != CP_UTF8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Flags are checked and used for UTF-8 only; for the ANSI pages they have no effect.
    if (codePage == CP_UTF8 && (flags & ~DWORD(MB_ERR_INVALID_CHARS))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // With -1 the terminator is converted and counted too, so "abc" gives 4. With an explicit
    // length no NUL is added.
    size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
    auto* s = reinterpret_cast<const unsigned char*>(src);
    Sink<char16_t> out{dstLen ? dst : nullptr, static_cast<size_t>(dstLen)};
    Status status = Status::Ok;
    if (codePage == CP_UTF8) {
        status = DecodeUtf8(s, n, (flags & MB_ERR_INVALID_CHARS) != 0, out);
    } else {
        for (size_t i = 0; i < n && status == Status::Ok; ++i)
            if (!out.put(Cp1252ToWide(s[i]))) status = Status::NoRoom;
    }
    return Finish(status, out.n);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefault) {
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsAnsiPage(codePage) && codePage != CP_UTF8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (codePage == CP_UTF8) {
        // These two belong to the ANSI pages; with UTF-8 a lone surrogate becomes U+FFFD or an
        // error instead.
        if (defaultChar || usedDefault) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (flags & ~DWORD(WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    }
    size_t n = srcLen;
    if (srcLen == -1) {
        n = 0;
        while (src[n])
            ++n;
        ++n;
    }
    Sink<char> out{dstLen ? dst : nullptr, static_cast<size_t>(dstLen)};
    Status status;
    if (codePage == CP_UTF8) {
        status = EncodeUtf8(src, n, (flags & WC_ERR_INVALID_CHARS) != 0, out);
    } else {
        bool used = false;
        status = EncodeAnsi(src, n, defaultChar ? *defaultChar : '?', &used, out);
        // Written even when the buffer was too small; it then covers only the text reached so far.
        if (usedDefault) *usedDefault = used ? TRUE : FALSE;
    }
    return Finish(status, out.n);
}

} // extern "C"

namespace gx {

namespace {
// Appends to a string without a bound.
template <class S>
struct Grow {
    S& s;
    // Never fails, so with strict off the conversions below cannot end early and their status is
    // not needed.
    bool put(typename S::value_type c) {
        s.push_back(c);
        return true;
    }
};
} // namespace

std::u16string AnsiToWide(std::string_view text) {
    // Each byte gives exactly one unit, so the result can be sized at once.
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = Cp1252ToWide(static_cast<unsigned char>(text[i]));
    return out;
}

std::string WideToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    Grow<std::string> sink{out};
    EncodeAnsi(text.data(), text.size(), '?', nullptr, sink);
    return out;
}

char32_t FirstNonAnsiCharacter(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (WideToCp1252(text[i]) >= 0) continue;
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        // A lone surrogate is returned as its own value. The result is 0 when the page has every
        // character.
        return pair ? 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00) : char32_t(text[i]);
    }
    return 0;
}

std::string CharacterCode(char32_t character) {
    char text[16];
    // At least four digits: 0x394 gives "U+0394", 0x1F600 gives "U+1F600". Eight digits, the
    // prefix and the NUL take 11 of the 16 bytes.
    std::snprintf(text, sizeof text, "U+%04X", unsigned(character));
    return text;
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    // Enough for any input: no sequence gives more units than it has bytes, and four bytes give
    // two units.
    out.reserve(text.size());
    Grow<std::u16string> sink{out};
    DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false, sink);
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    // Only a starting size, since one unit can take three bytes.
    out.reserve(text.size());
    Grow<std::string> sink{out};
    EncodeUtf8(text.data(), text.size(), false, sink);
    return out;
}

} // namespace gx

namespace {
// The page GetACP reports. The conversions above do not read it: CP_ACP stays Windows-1252 there
// whatever is set.
UINT g_ansiCodePage = 1252;
} // namespace

UINT GetACP() {
    return g_ansiCodePage;
}

namespace gx {
void SetAnsiCodePage(UINT codePage) {
    // Zero restores the default, 1252.
    g_ansiCodePage = codePage ? codePage : 1252;
}
} // namespace gx
