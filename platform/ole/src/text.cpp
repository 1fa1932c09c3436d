// BSTR to and from narrow ANSI, UTF-8 and UTF-16 text.
#include "gxole.h"

#include "windows.h"

#include <limits>

namespace {

// U+FFFD, put in place of input that has no valid conversion, in both directions.
constexpr char16_t kReplacement = 0xFFFD;

// Decodes UTF-8 into UTF-16, one U+FFFD for each byte that does not start a well-formed sequence.
// Calls emit(char16_t) per unit; a first pass counts, a second fills.
template <typename Emit>
void decodeUtf8(std::string_view text, Emit emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            emit(char16_t(c));
            ++p;
            continue;
        }
        size_t need;
        char32_t cp, min;
        // C0 and C1 are left out because they could only begin overlong forms, and leads above F4
        // because they would exceed U+10FFFF. `need` counts the continuation bytes and `min` is
        // the smallest value that deserves this length.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3, cp = c & 0x07, min = 0x10000;
        } else {
            emit(kReplacement);
            ++p;
            continue;
        }
        // The comparison is strict because the lead byte is not part of `need`: a three-byte lead
        // with two bytes left gives 2 > 2 and fails before anything past the end is read.
        bool ok = size_t(end - p) > need;
        for (size_t k = 1; ok && k <= need; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Rejects what has the right shape but a wrong value: E0 80 80 decodes to 0, below 0x800,
        // and ED A0 80 decodes to the surrogate D800.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            emit(kReplacement);
            // Skips the lead byte alone, so the bytes after it are looked at afresh: E2 82 41
            // gives two U+FFFD and then 'A'.
            ++p;
            continue;
        }
        p += need + 1;
        if (cp >= 0x10000) {
            // For U+1F600 the remainder is 0xF600, whose upper ten bits are 0x3D and lower ten
            // 0x200, giving D83D DE00.
            cp -= 0x10000;
            emit(char16_t(0xD800 + (cp >> 10)));
            emit(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            emit(char16_t(cp));
        }
    }
}

// Walks the units once, joining surrogate pairs into one code point and replacing a lone
// surrogate, so the result is well-formed UTF-8. The reserve is a lower bound of one byte per
// unit.
std::string encodeUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t k = 0; k < length; ++k) {
        char32_t cp = text[k];
        if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < length && text[k + 1] >= 0xDC00 &&
            text[k + 1] <= 0xDFFF) {
            // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step of k then
            // passes over the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[k + 1] - 0xDC00);
            ++k;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC takes this branch and becomes E2 82 AC.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Half of INT_MAX, so that a length fits the int parameters of the Windows calls and its size in
// bytes, at two per unit, still fits an int.
constexpr size_t kMaxLength = std::numeric_limits<int>::max() / 2;

} // namespace

namespace gx {

// Gives null when the text is too long or the allocation fails, and otherwise a BSTR the caller
// must free.
BSTR BstrFromAnsi(std::string_view text) {
    if (text.size() > kMaxLength) return nullptr;
    const int length = int(text.size());
    // MultiByteToWideChar treats a zero length as an error, so empty text gets its empty BSTR
    // here.
    if (length == 0) return SysAllocStringLen(nullptr, 0);
    // With no output buffer the call just measures; the second call below fills exactly that many
    // units.
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, UINT(units));
    if (out) MultiByteToWideChar(CP_ACP, 0, text.data(), length, out, units);
    return out;
}

BSTR BstrFromUtf8(std::string_view text) {
    size_t units = 0;
    decodeUtf8(text, [&](char16_t) { ++units; });
    // The limit applies to the decoded units, not the bytes, so it has to wait for the counting
    // pass.
    if (units > kMaxLength) return nullptr;
    BSTR out = SysAllocStringLen(nullptr, UINT(units));
    if (!out) return nullptr;
    size_t k = 0;
    // Runs the same decoder over the same text, so k ends at `units` and the writes stay within
    // the allocation.
    decodeUtf8(text, [&](char16_t c) { out[k++] = c; });
    return out;
}

BSTR BstrFromU16(std::u16string_view text) {
    if (text.size() > kMaxLength) return nullptr;
    return SysAllocStringLen(text.data(), UINT(text.size()));
}

std::string BstrToAnsi(BSTR text) {
    // SysStringLen gives 0 for a null BSTR, so null and empty both become an empty string. Since
    // the length is passed on, embedded zero units are converted too.
    const int length = int(SysStringLen(text));
    if (length == 0) return {};
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string BstrToUtf8(BSTR text) {
    // A null BSTR has length 0, so the encoder's loop never touches the pointer.
    return encodeUtf8(text, SysStringLen(text));
}

std::u16string BstrToU16(BSTR text) {
    // A u16string may not be built from a null pointer, hence the test.
    if (!text) return {};
    return std::u16string(text, SysStringLen(text));
}

} // namespace gx
