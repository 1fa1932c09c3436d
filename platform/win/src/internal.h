// Helpers shared by the sources of the Win32 stand-in (not exported).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gx {
// True when a test asked FailGdiCall to fail this call of `function` now.
bool GdiFailsNow(const char* function);
} // namespace gx

namespace gx::detail {

// Writes a whole file through a temporary file beside it and a rename, making a folder registered
// with CreateFolderOnWrite first; answers a Windows error code.
uint32_t SaveFileAtomically(const std::string& path, const std::string& data);

// Windows-1252 bytes 0x80-0x9F as UTF-16. The five bytes the page leaves undefined map to the C1
// control of the same value, so every byte survives a round trip through UTF-16.
inline constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline char16_t AnsiToWideChar(unsigned char c) {
    return (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : char16_t(c);
}

// The Windows-1252 byte of a UTF-16 unit, -1 when the page has none.
inline int WideCharToAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

// Lower-case mapping of Windows-1252: A-Z, the Latin-1 capitals (not the multiplication sign) and
// the four capitals of 0x80-0x9F (S and Z with caron, the OE ligature, Y with diaeresis).
inline constexpr std::array<unsigned char, 256> kLower1252 = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int i = 'A'; i <= 'Z'; ++i)
        t[i] = static_cast<unsigned char>(i + 32);
    for (int i = 0xC0; i <= 0xDE; ++i)
        if (i != 0xD7) t[i] = static_cast<unsigned char>(i + 32);
    t[0x8A] = 0x9A;
    t[0x8C] = 0x9C;
    t[0x8E] = 0x9E;
    t[0x9F] = 0xFF;
    return t;
}();

inline unsigned char FoldCase(char c) {
    return kLower1252[static_cast<unsigned char>(c)];
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

inline bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

} // namespace gx::detail
